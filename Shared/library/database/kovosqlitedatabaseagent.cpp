#include "library/database/kovosqlitedatabaseagent.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <sqlite3.h>

#include "library/utility/bpath.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_userprefs.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

struct KovoAgentColumn {
	const char* name;
	const char* fragment;
};

// The library's item table, in column order: the index file's format.
constexpr KovoAgentColumn kKovoAgentResourceColumns[] = {
	{"id", "%s INTEGER PRIMARY KEY, "},
	{"uti", "%s TEXT, "},
	{"label", "%s TEXT, "},
	{"uri", "%s TEXT UNIQUE COLLATE NOCASE, "},
	{"thumbnail", "%s TEXT, "},
	{"description", "%s TEXT, "},
	{"library_item_url", "%s TEXT, "},
	{"user_comments", "%s TEXT, "},
	{"framerate", "%s TEXT, "},
	{"dateAdded", "%s DATETIME, "},
	{"dateValidated", "%s DATETIME, "},
	{"dateLastUsed", "%s DATETIME, "},
	{"useCount", "%s INT, "},
	{"creator", "%s TEXT, "},
	{"isDir", "%s INT, "},
	{"type", "%s TEXT, "},
	{"title", "%s TEXT, "},
	{"contributor", "%s TEXT, "},
	{"rights", "%s TEXT, "},
	{"rightsholder", "%s TEXT, "},
	{"created", "%s TEXT, "},
	{"hasVersion", "%s TEXT, "},
	{"audience", "%s TEXT, "},
	{"instructionalMethod", "%s TEXT, "},
	{"subject", "%s TEXT, "},
	{"requires", "%s TEXT);"},
};

std::atomic<KovoSQLiteDatabaseAgent::PrefsFolderFunction> sKovoAgentPrefsFolder{nullptr};
std::once_flag sKovoAgentConnectionOnce;
std::atomic<TGSQLiteDatabaseConnection*> sKovoAgentConnection{nullptr};

BString KovoAgentDefaultPrefsFolder()
{
	VD_Path folder = VD_App::Instance() != nullptr ? VD_App::Instance()->UserPrefsDir()
	                                               : Kovo::UserPrefsDir();
	return BString(folder.Buffer());
}

void KovoAgentMakeConnection()
{
	BString path = KovoSQLiteDatabaseAgent::IndexPath();
	// Lives until the process ends; agents on other threads may still hold it.
	auto* connection = new TGSQLiteDatabaseConnection();
	int result = connection->Open(path.String());
	if (result != SQLITE_OK) {
		std::fprintf(stderr, "The library index \"%s\" cannot be opened: %s\n", path.String(),
		             sqlite3_errstr(result));
		delete connection;
		return;
	}
	sKovoAgentConnection.store(connection);
}

} // namespace

void KovoSQLiteDatabaseAgent::SetPrefsFolderFunction(PrefsFolderFunction function)
{
	sKovoAgentPrefsFolder.store(function);
}

BString KovoSQLiteDatabaseAgent::IndexPath()
{
	PrefsFolderFunction function = sKovoAgentPrefsFolder.load();
	BPath path(function != nullptr ? function() : KovoAgentDefaultPrefsFolder());
	BString name;
	name.Format("%s_%d.db", kIndexName, kSchemaVersion);
	path.Append(name.String());
	return path.FullPath();
}

TGSQLiteDatabaseConnection* KovoSQLiteDatabaseAgent::ProcessConnection()
{
	return sKovoAgentConnection.load();
}

KovoSQLiteDatabaseAgent::KovoSQLiteDatabaseAgent()
{
	std::call_once(sKovoAgentConnectionOnce, KovoAgentMakeConnection);
	connection = sKovoAgentConnection.load();
	_CreateTables();
}

KovoSQLiteDatabaseAgent::KovoSQLiteDatabaseAgent(TGSQLiteDatabaseConnection* connection)
	: TGSQLiteDatabaseAgent(connection)
{
	_CreateTables();
}

void KovoSQLiteDatabaseAgent::_CreateTables()
{
	if (!_HasDatabase())
		return;
	CreateResourceTable();
	CreateRelationsTable();
	CreateSearchHistoryTable();
	CreateTagTable();
	CreateDirectoryTable();
	BString assets;
	assets.Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT, %s TEXT, %s TEXT);", "assets",
	              "id", "asset_name", "asset_uri", "uri");
	_CreateTable("assets", assets);
}

void KovoSQLiteDatabaseAgent::CreateResourceTable()
{
	BString statement;
	statement.Format("CREATE TABLE %s(", "resource");
	for (const KovoAgentColumn& column : kKovoAgentResourceColumns) {
		BString fragment;
		fragment.Format(column.fragment, column.name);
		statement.Append(fragment);
	}
	_CreateTable("resource", statement);
}

int KovoSQLiteDatabaseAgent::SearchAssets(const BArray<BString>& terms,
                                          const BArray<TGSQLiteDatabaseCriterionGroup>& criteria,
                                          BArray<SearchResult>& results, int32_t limit,
                                          int32_t offset)
{
	if (!_HasDatabase())
		return -1;
	// Values in the order their parameters stand: terms, then criteria.
	BArray<Value> bound;
	BString text = _TermsText(terms, bound);
	BString where = BuildCriteria(criteria, bound);
	BString part;
	if (!where.IsEmpty())
		part.Format("AND (%s AND (%s) )", "assets.uri=resource.uri", where.String());
	BString from;
	from.Format("FROM %s, %s", "resource", "assets");
	BString sql;
	sql.Format("SELECT DISTINCT %s.* %s WHERE %s %s COLLATE NOCASE LIMIT %d OFFSET %d;",
	           "resource", from.String(), text.String(), part.String(), limit, offset);
	return _Execute(TGSQLiteDatabaseStatement(sql, bound), AddSearchResult, &results);
}

int KovoSQLiteDatabaseAgent::DeleteFolderRows(const char* folder)
{
	if (!_HasDatabase() || folder == nullptr || folder[0] == '\0')
		return -1;
	BString path(folder);
	while (path.Length() > 1 && path.String()[path.Length() - 1] == '/')
		path.Truncate(path.Length() - 1);
	BString inside(path);
	inside.Append('/');
	BString uri("file://");
	uri.Append(path);
	BString uriInside(uri);
	uriInside.Append('/');
	// substr over blobs counts and compares bytes, so "%" and "_" in a folder name are plain characters here.
	struct Target {
		const char* table;
		const char* column;
		const BString* exact;
		const BString* prefix;
	};
	const Target targets[] = {
		{"assets", "uri", &uri, &uriInside},
		{"resource", "uri", &uri, &uriInside},
		{"directory", "path", &path, &inside},
	};
	int result = 0;
	for (const Target& target : targets) {
		BArray<Value> bound;
		BString exact = Value(Value::Text(target.exact->String())).ToSQL(bound);
		BString prefix = Value(Value::Text(target.prefix->String())).ToSQL(bound);
		BString sql;
		sql.Format("DELETE FROM %s WHERE %s = %s OR substr(CAST(%s AS BLOB), 1, %d) = CAST(%s AS BLOB);",
		           target.table,
		           target.column, exact.String(), target.column, int(target.prefix->Length()),
		           prefix.String());
		const int queued = _Queue(TGSQLiteDatabaseStatement(sql, bound));
		if (queued != 0 && result == 0)
			result = queued;
	}
	return result;
}
