#include "library/database/tgsqlitedatabaseagent.h"

#include <cstring>
#include <ctime>

namespace {

struct TGSQLiteAgentColumn {
	const char* name;
	const char* fragment;
};

// The generic item table, in column order.
constexpr TGSQLiteAgentColumn kTGSQLiteGenericResourceColumns[] = {
	{"id", "%s INTEGER PRIMARY KEY, "},
	{"uti", "%s TEXT, "},
	{"fileSignature", "%s TEXT, "},
	{"label", "%s TEXT, "},
	{"uri", "%s TEXT UNIQUE COLLATE NOCASE, "},
	{"thumbnail", "%s TEXT, "},
	{"description", "%s TEXT, "},
	{"library_item_url", "%s TEXT, "},
	{"dateAdded", "%s DATETIME, "},
	{"dateValidated", "%s DATETIME, "},
	{"dateLastUsed", "%s DATETIME, "},
	{"useCount", "%s INT, "},
	{"creator", "%s TEXT, "},
	{"isRemote", "%s INT, "},
	{"isDir", "%s INT, "},
	{"contentProvider", "%s TEXT, "},
	{"price", "%s TEXT, "},
	{"carturl", "%s TEXT);"},
};

const char* TGSQLitePhaseColumn(int32_t phase)
{
	switch (phase) {
	case 0:
		return "dateModified_Phase1";
	case 1:
		return "dateModified_Phase2";
	default:
		return nullptr;
	}
}

BString TGSQLiteKeyCondition(const TGSQLiteDatabaseAgent::FieldValuePair& key,
                             BArray<TGSQLiteDatabaseValue>& bound)
{
	BString condition;
	condition.Format("%s = %s", key.field.String(), key.value.ToSQL(bound).String());
	return condition;
}

} // namespace

int TGSQLiteDatabaseAgent::_Execute(const TGSQLiteDatabaseStatement& statement,
                                    TGSQLiteDatabaseConnection::RowCallback callback,
                                    void* argument)
{
	if (!_HasDatabase())
		return -1;
	return connection->Execute(statement, callback, argument, nullptr);
}

int TGSQLiteDatabaseAgent::_Queue(const TGSQLiteDatabaseStatement& statement)
{
	if (!_HasDatabase())
		return -1;
	return connection->QueueStatement(statement);
}

int32_t TGSQLiteDatabaseAgent::_Now()
{
	return int32_t(std::time(nullptr));
}

void TGSQLiteDatabaseAgent::_CreateTable(const char* name, const BString& statement)
{
	bool exists = false;
	if (TableExists(name, exists) == 0 && !exists)
		(void)_Execute(TGSQLiteDatabaseStatement(statement.String()));
}

void TGSQLiteDatabaseAgent::CreateResourceTable()
{
	BString statement;
	statement.Format("CREATE TABLE %s(", "resource");
	for (const TGSQLiteAgentColumn& column : kTGSQLiteGenericResourceColumns) {
		BString fragment;
		fragment.Format(column.fragment, column.name);
		statement.Append(fragment);
	}
	_CreateTable("resource", statement);
}

void TGSQLiteDatabaseAgent::CreateRelationsTable()
{
	BString statement;
	statement.Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s INT, %s INT, UNIQUE (%s, %s) ON "
	                 "CONFLICT IGNORE);",
	                 "relations", "id", "fileSignature1", "fileSignature2", "fileSignature1",
	                 "fileSignature2");
	_CreateTable("relations", statement);
}

void TGSQLiteDatabaseAgent::CreateSearchHistoryTable()
{
	BString statement;
	statement.Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT, %s INT, %s DATETIME);",
	                 "searchHistory", "id", "search", "tally", "dateLastSearched");
	_CreateTable("searchHistory", statement);
}

void TGSQLiteDatabaseAgent::CreateDirectoryTable()
{
	BString statement;
	statement.Format(
		"CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT UNIQUE COLLATE NOCASE, %s INT, %s INT, "
		"%s INT);",
		"directory", "id", "path", "dateModified_Phase1", "dateModified_Phase2", "dateValidated");
	_CreateTable("directory", statement);
}

void TGSQLiteDatabaseAgent::CreateTagTable()
{
	BString statement;
	statement.Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT, %s TEXT);", "tag", "id",
	                 "tagString", "uri");
	_CreateTable("tag", statement);
}

int TGSQLiteDatabaseAgent::TableExists(const char* name, bool& exists)
{
	exists = false;
	BArray<Value> bound;
	Value(Value::Text(name)).ToSQL(bound);
	int32_t rows = 0;
	int result = _Execute(
		TGSQLiteDatabaseStatement("SELECT * FROM sqlite_master WHERE name =? and type='table';",
		                          bound),
		CountRows, &rows);
	exists = rows > 0;
	return result;
}

int TGSQLiteDatabaseAgent::ResourceExists(const FieldValuePair& key, bool& exists)
{
	exists = false;
	BArray<Value> bound;
	BString sql;
	sql.Format("SELECT * FROM %s WHERE (%s=%s)", "resource", key.field.String(),
	           key.value.ToSQL(bound).String());
	int32_t rows = 0;
	int result = _Execute(TGSQLiteDatabaseStatement(sql, bound), CountRows, &rows);
	exists = rows > 0;
	return result;
}

int TGSQLiteDatabaseAgent::InsertResource(const BArray<FieldValuePair>& pairs)
{
	if (pairs.Count() == 0)
		return -2;
	BArray<Value> bound;
	BString columns("(");
	BString values("(");
	for (int32_t i = 0; i < pairs.Count(); ++i) {
		if (i > 0) {
			columns.Append(", ");
			values.Append(", ");
		}
		columns.Append(pairs[i].field);
		values.Append(pairs[i].value.ToSQL(bound));
	}
	columns.Append(", dateAdded");
	columns.Append(", dateValidated");
	columns.Append(")");
	values.Append(", DATETIME()");
	values.Append(", DATETIME()");
	values.Append(")");
	BString sql;
	sql.Format("INSERT INTO %s %s VALUES %s;", "resource", columns.String(), values.String());
	return _Queue(TGSQLiteDatabaseStatement(sql, bound));
}

int TGSQLiteDatabaseAgent::UpdateResource(const FieldValuePair& key,
                                          const BArray<FieldValuePair>& pairs)
{
	if (pairs.Count() == 0)
		return -2;
	BArray<Value> bound;
	BString assignments;
	for (int32_t i = 0; i < pairs.Count(); ++i) {
		if (i > 0)
			assignments.Append(", ");
		BString one;
		one.Format("%s = %s", pairs[i].field.String(), pairs[i].value.ToSQL(bound).String());
		assignments.Append(one);
	}
	assignments.Append(", dateValidated=DATETIME()");
	BString condition = TGSQLiteKeyCondition(key, bound);
	BString sql;
	sql.Format("UPDATE %s SET %s WHERE %s;", "resource", assignments.String(), condition.String());
	return _Queue(TGSQLiteDatabaseStatement(sql, bound));
}

int TGSQLiteDatabaseAgent::DeleteResource(const FieldValuePair& key)
{
	BArray<Value> bound;
	BString condition = TGSQLiteKeyCondition(key, bound);
	BString sql;
	sql.Format("DELETE FROM %s WHERE %s;", "resource", condition.String());
	return _Queue(TGSQLiteDatabaseStatement(sql, bound));
}

int TGSQLiteDatabaseAgent::Commit()
{
	if (!_HasDatabase())
		return -1;
	return connection->CommitQueue();
}

BString TGSQLiteDatabaseAgent::BuildCriteria(const BArray<TGSQLiteDatabaseCriterionGroup>& groups,
                                             BArray<Value>& bound)
{
	BString out;
	for (int32_t g = 0; g < groups.Count(); ++g) {
		if (g > 0)
			out.Append(" AND ");
		out.Append(" ( ");
		const TGSQLiteDatabaseCriterionGroup& group = groups[g];
		bool first = true;
		for (int32_t c = 0; c < group.Count(); ++c) {
			const TGSQLiteDatabaseCriterion& criterion = group[c];
			for (int32_t v = 0; v < criterion.values.Count(); ++v) {
				if (!first)
					out.Append(" OR ");
				first = false;
				out.Append(criterion.field);
				const Value& value = criterion.values[v];
				if (criterion.comparison == kCompareEqual) {
					out.Append(criterion.negate ? " IS NOT " : " = ");
					out.Append(value.ToSQL(bound));
				} else if (criterion.comparison == kCompareLike) {
					out.Append(criterion.negate ? " NOT LIKE" : " LIKE ");
					out.Append(value.ToLikeSQL(bound));
					out.Append(kLikeEscape);
				}
			}
		}
		out.Append(" ) ");
	}
	return out;
}

BString TGSQLiteDatabaseAgent::EscapeLike(const char* text)
{
	BString out;
	if (text == nullptr)
		return out;
	for (const char* c = text; *c != '\0'; ++c) {
		if (*c == kLikeEscapeChar || *c == '%' || *c == '_')
			out.Append(kLikeEscapeChar);
		out.Append(*c);
	}
	return out;
}

BString TGSQLiteDatabaseAgent::_TermsText(const BArray<BString>& terms, BArray<Value>& bound)
{
	BString text("(");
	if (terms.Count() == 0) {
		text.Append("1");
	} else {
		for (int32_t i = 0; i < terms.Count(); ++i) {
			if (i > 0)
				text.Append(" OR ");
			BString pattern;
			pattern.Format("%%%s%%", EscapeLike(terms[i].String()).String());
			BString comparison;
			comparison.Format("%s LIKE %s%s", "label",
			                  Value(Value::Text(pattern.String())).ToSQL(bound).String(),
			                  kLikeEscape);
			text.Append(comparison);
		}
	}
	text.Append(")");
	return text;
}

int TGSQLiteDatabaseAgent::Search(const BArray<BString>& terms,
                                  const BArray<TGSQLiteDatabaseCriterionGroup>* criteria,
                                  const BArray<TGSQLiteDatabaseCriterionGroup>* tagCriteria,
                                  BArray<SearchResult>& results, int32_t limit, int32_t offset)
{
	if (!_HasDatabase())
		return -1;
	// Values in the order their parameters stand: terms, criteria, tag criteria.
	BArray<Value> bound;
	BString text = _TermsText(terms, bound);
	BString partA;
	if (criteria != nullptr) {
		BString whereA = BuildCriteria(*criteria, bound);
		if (!whereA.IsEmpty())
			partA.Format("AND (%s) ", whereA.String());
	}
	BString whereB;
	if (tagCriteria != nullptr)
		whereB = BuildCriteria(*tagCriteria, bound);
	BString partB;
	if (!whereB.IsEmpty())
		partB.Format("AND (%s AND (%s) )", "tag.uri=resource.uri", whereB.String());
	BString order;
	order.Format(" ORDER BY %s ", "label");
	BString from;
	if (!whereB.IsEmpty())
		from.Format("FROM %s, %s", "resource", "tag");
	else
		from.Format("FROM %s", "resource");
	BString sql;
	sql.Format("SELECT DISTINCT %s.* %s WHERE %s %s%s%s COLLATE NOCASE LIMIT %d OFFSET %d;",
	           "resource", from.String(), text.String(), partA.String(), partB.String(),
	           order.String(), limit, offset);
	return _Execute(TGSQLiteDatabaseStatement(sql, bound), AddSearchResult, &results);
}

int TGSQLiteDatabaseAgent::DirectoryExists(const char* path, bool& exists)
{
	exists = false;
	BArray<Value> bound;
	BString sql;
	sql.Format("SELECT * FROM %s WHERE (%s=%s)", "directory", "path",
	           Value(Value::Text(path)).ToSQL(bound).String());
	int32_t rows = 0;
	int result = _Execute(TGSQLiteDatabaseStatement(sql, bound), CountRows, &rows);
	exists = rows > 0;
	return result;
}

int32_t TGSQLiteDatabaseAgent::GetDirectoryPhaseDate(int32_t phase, const char* path)
{
	const char* column = TGSQLitePhaseColumn(phase);
	if (column == nullptr || !_HasDatabase())
		return 0;
	BArray<Value> bound;
	BString sql;
	sql.Format("SELECT * FROM %s WHERE (%s=%s)", "directory", "path",
	           Value(Value::Text(path)).ToSQL(bound).String());
	int32_t date = 0;
	IntegerColumn read{column, &date};
	if (_Execute(TGSQLiteDatabaseStatement(sql, bound), ReadIntegerColumn, &read) != 0)
		return 0;
	return date;
}

int TGSQLiteDatabaseAgent::SetDirectoryPhaseDate(int32_t phase, const char* path, int32_t seconds)
{
	const char* column = TGSQLitePhaseColumn(phase);
	if (column == nullptr)
		return -1;
	bool exists = false;
	int result = DirectoryExists(path, exists);
	if (result != 0)
		return result;
	BArray<Value> bound;
	BString sql;
	if (exists) {
		BString secondsSQL = Value::Integer(seconds).ToSQL(bound);
		BString suffix;
		suffix.Format(", %s=%s", "dateValidated", Value::Integer(_Now()).ToSQL(bound).String());
		sql.Format("UPDATE %s SET %s=%s%s WHERE %s=%s;", "directory", column, secondsSQL.String(),
		           suffix.String(), "path", Value(Value::Text(path)).ToSQL(bound).String());
	} else {
		BString pathSQL = Value(Value::Text(path)).ToSQL(bound);
		BString secondsSQL = Value::Integer(seconds).ToSQL(bound);
		BString nameSuffix;
		nameSuffix.Format(", %s", "dateValidated");
		BString valueSuffix;
		valueSuffix.Format(", %s", Value::Integer(_Now()).ToSQL(bound).String());
		sql.Format("INSERT INTO %s (%s, %s%s) VALUES(%s, %s%s);", "directory", "path", column,
		           nameSuffix.String(), pathSQL.String(), secondsSQL.String(),
		           valueSuffix.String());
	}
	return _Execute(TGSQLiteDatabaseStatement(sql, bound));
}

int TGSQLiteDatabaseAgent::MarkDirectoryValidated(const char* path)
{
	bool exists = false;
	int result = DirectoryExists(path, exists);
	if (result != 0)
		return result;
	BArray<Value> bound;
	BString sql;
	if (exists) {
		BString now = Value::Integer(_Now()).ToSQL(bound);
		sql.Format("UPDATE %s SET %s=%s WHERE %s=%s;", "directory", "dateValidated", now.String(),
		           "path", Value(Value::Text(path)).ToSQL(bound).String());
	} else {
		BString pathSQL = Value(Value::Text(path)).ToSQL(bound);
		sql.Format("INSERT INTO %s (%s, %s) VALUES (%s, %s);", "directory", "path",
		           "dateValidated", pathSQL.String(),
		           Value::Integer(_Now()).ToSQL(bound).String());
	}
	return _Execute(TGSQLiteDatabaseStatement(sql, bound));
}

int32_t TGSQLiteDatabaseAgent::GetDirectoryDateValidated(const char* path)
{
	if (!_HasDatabase())
		return 0;
	BArray<Value> bound;
	BString sql;
	sql.Format("SELECT * FROM %s WHERE (%s=%s)", "directory", "path",
	           Value(Value::Text(path)).ToSQL(bound).String());
	int32_t date = 0;
	IntegerColumn read{"dateValidated", &date};
	if (_Execute(TGSQLiteDatabaseStatement(sql, bound), ReadIntegerColumn, &read) != 0)
		return 0;
	return date;
}

int TGSQLiteDatabaseAgent::DeleteDirectory(const char* path)
{
	BArray<Value> bound;
	BString condition;
	condition.Format("%s = %s", "path", Value(Value::Text(path)).ToSQL(bound).String());
	BString sql;
	sql.Format("DELETE FROM %s WHERE %s;", "directory", condition.String());
	return _Queue(TGSQLiteDatabaseStatement(sql, bound));
}

int TGSQLiteDatabaseAgent::CountRows(void* counter, int, char**, char**)
{
	if (counter == nullptr)
		return -1;
	++*static_cast<int32_t*>(counter);
	return 0;
}

int TGSQLiteDatabaseAgent::ReadIntegerColumn(void* column, int count, char** texts, char** names)
{
	if (column == nullptr)
		return -1;
	IntegerColumn* read = static_cast<IntegerColumn*>(column);
	for (int i = 0; i < count; ++i) {
		if (std::strcmp(names[i], read->name) != 0 || texts[i] == nullptr)
			continue;
		int32_t value = 0;
		if (BString(texts[i]).ToInt32(value))
			*read->target = value;
	}
	return 0;
}

int TGSQLiteDatabaseAgent::AddSearchResult(void* results, int count, char** texts, char** names)
{
	if (results == nullptr)
		return -1;
	SearchResult result;
	struct Field {
		const char* name;
		BString* target;
	};
	const Field fields[] = {
		{"uri", &result.uri},
		{"label", &result.label},
		{"thumbnail", &result.thumbnail},
		{"description", &result.description},
		{"library_item_url", &result.library_item_url},
		{"contentProvider", &result.contentProvider},
		{"price", &result.price},
		{"carturl", &result.carturl},
	};
	for (int i = 0; i < count; ++i) {
		if (texts[i] == nullptr)
			continue;
		for (const Field& field : fields)
			if (std::strcmp(names[i], field.name) == 0)
				*field.target = texts[i];
	}
	static_cast<BArray<SearchResult>*>(results)->Add(result);
	return 0;
}
