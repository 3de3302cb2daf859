#pragma once

#include <cstdint>

#include "library/database/tgsqlitedatabaseconnection.h"
#include "library/utility/barray.h"
#include "library/utility/bstring.h"

// The handle through which code reads and writes the index. Every value reaches the database
// as a bound parameter; column and table names come from the program.
class TGSQLiteDatabaseAgent {
public:
	using Value = TGSQLiteDatabaseValue;
	static constexpr int32_t kValueInteger = Value::kValueInteger;
	static constexpr int32_t kValueText = Value::kValueText;
	static constexpr int32_t kValueNow = Value::kValueNow;
	static constexpr int32_t kCompareEqual = 0;
	static constexpr int32_t kCompareLike = 1;
	// Every LIKE comparison names its escape character.
	static constexpr char kLikeEscapeChar = '\\';
	static constexpr const char* kLikeEscape = " ESCAPE '\\'";

	// The text as a LIKE pattern that matches it literally: "%", "_" and the escape character
	// itself are escaped.
	static BString EscapeLike(const char* text);

	struct FieldValuePair {
		BString field;
		Value value;
	};

	struct TGSQLiteDatabaseCriterion {
		BString field;
		BArray<Value> values;
		int32_t comparison = kCompareEqual;
		bool negate = false;
	};
	using TGSQLiteDatabaseCriterionGroup = BArray<TGSQLiteDatabaseCriterion>;

	struct SearchResult {
		BString uri;
		BString label;
		BString thumbnail;
		BString description;
		BString library_item_url;
		BString contentProvider;
		BString price;
		BString carturl;
	};

	explicit TGSQLiteDatabaseAgent(TGSQLiteDatabaseConnection* connection = nullptr)
		: connection(connection)
	{
	}
	virtual ~TGSQLiteDatabaseAgent() = default;

	virtual void CreateResourceTable();
	virtual void CreateRelationsTable();
	virtual void CreateSearchHistoryTable();
	virtual void CreateDirectoryTable();
	virtual void CreateTagTable();

	// Each answers 0 or SQLite's code, -1 without a connection.
	int TableExists(const char* name, bool& exists);
	int ResourceExists(const FieldValuePair& key, bool& exists);
	// -2 for no pairs.
	int InsertResource(const BArray<FieldValuePair>& pairs);
	int UpdateResource(const FieldValuePair& key, const BArray<FieldValuePair>& pairs);
	int DeleteResource(const FieldValuePair& key);
	int Commit();
	int Search(const BArray<BString>& terms, const BArray<TGSQLiteDatabaseCriterionGroup>* criteria,
	           const BArray<TGSQLiteDatabaseCriterionGroup>* tagCriteria,
	           BArray<SearchResult>& results, int32_t limit, int32_t offset);
	// The WHERE fragment of the groups; each value's parameter is appended to bound. A LIKE
	// value is a pattern: its "%" and "_" are wildcards unless escaped (EscapeLike).
	static BString BuildCriteria(const BArray<TGSQLiteDatabaseCriterionGroup>& groups,
	                             BArray<Value>& bound);

	int DirectoryExists(const char* path, bool& exists);
	// 0 when there is no row, no such phase or the query failed.
	int32_t GetDirectoryPhaseDate(int32_t phase, const char* path);
	// -1 for a phase other than 0 or 1.
	int SetDirectoryPhaseDate(int32_t phase, const char* path, int32_t seconds);
	int MarkDirectoryValidated(const char* path);
	int32_t GetDirectoryDateValidated(const char* path);
	int DeleteDirectory(const char* path);

	// Row callbacks; a null argument aborts the statement.
	static int CountRows(void* counter, int count, char** texts, char** names);
	struct IntegerColumn {
		const char* name;
		int32_t* target;
	};
	static int ReadIntegerColumn(void* column, int count, char** texts, char** names);
	static int AddSearchResult(void* results, int count, char** texts, char** names);

	TGSQLiteDatabaseConnection* connection;

protected:
	bool _HasDatabase() const { return connection != nullptr && connection->db != nullptr; }
	int _Execute(const TGSQLiteDatabaseStatement& statement,
	             TGSQLiteDatabaseConnection::RowCallback callback = nullptr,
	             void* argument = nullptr);
	int _Queue(const TGSQLiteDatabaseStatement& statement);
	void _CreateTable(const char* name, const BString& statement);
	// "(1)" for no terms, else each term as a LIKE of "label" with a bound "%term%", joined by OR.
	static BString _TermsText(const BArray<BString>& terms, BArray<Value>& bound);
	static int32_t _Now();
};
