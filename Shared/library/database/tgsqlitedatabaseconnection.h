#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "library/utility/barray.h"
#include "library/utility/bstring.h"

struct sqlite3;

// A typed SQL value. Integers and texts travel as bound parameters; "now" is the database's
// own DATETIME() in the statement text.
struct TGSQLiteDatabaseValue {
	static constexpr int32_t kValueInteger = 1;
	static constexpr int32_t kValueText = 2;
	static constexpr int32_t kValueNow = 3;

	int32_t type = 0;
	int32_t integer = 0;
	BString text;

	static TGSQLiteDatabaseValue Integer(int32_t value);
	static TGSQLiteDatabaseValue Text(const char* value);
	static TGSQLiteDatabaseValue Now();

	// The value's place in SQL text ("?", "DATETIME()" or nothing); a bound value is appended
	// to bound.
	BString ToSQL(BArray<TGSQLiteDatabaseValue>& bound) const;
	// As ToSQL for a text; every other type renders as nothing.
	BString ToLikeSQL(BArray<TGSQLiteDatabaseValue>& bound) const;
};

// One SQL statement and the values bound to its parameters, in order.
struct TGSQLiteDatabaseStatement {
	BString sql;
	BArray<TGSQLiteDatabaseValue> values;

	TGSQLiteDatabaseStatement() = default;
	TGSQLiteDatabaseStatement(const char* text) : sql(text) {}
	TGSQLiteDatabaseStatement(const BString& text, const BArray<TGSQLiteDatabaseValue>& bound)
		: sql(text), values(bound)
	{
	}
};

// The process's one connection to the index, with the queue of item-row statements that are
// committed in batches.
class TGSQLiteDatabaseConnection {
public:
	// Receives the argument, the column count, the column texts (null for NULL) and names;
	// a result other than 0 aborts the statement.
	using RowCallback = int (*)(void* argument, int count, char** texts, char** names);

	TGSQLiteDatabaseConnection();
	~TGSQLiteDatabaseConnection();
	TGSQLiteDatabaseConnection(const TGSQLiteDatabaseConnection&) = delete;
	TGSQLiteDatabaseConnection& operator=(const TGSQLiteDatabaseConnection&) = delete;

	// Opens (creating when missing) the database file for reading and writing with a busy
	// time-out; 0 or SQLite's code, and db stays null on failure.
	[[nodiscard]] int Open(const char* path);

	// Runs one statement at once; 0 or SQLite's code, -1 without a database. A statement text
	// holding more than one statement, or a text value holding a NUL byte, is refused.
	int Execute(const TGSQLiteDatabaseStatement& statement, RowCallback callback, void* argument,
	            BString* errorText);
	// Appends the statement under queueLock, which the calling thread keeps until it commits;
	// commits when batchSize statements are queued. 0, or the commit's answer when it committed.
	int QueueStatement(const TGSQLiteDatabaseStatement& statement);
	// Runs the queued statements in one transaction under queueLock and ends the caller's hold
	// on the queue. A batch that fails is rolled back and each statement retried alone: 0, or
	// the code of the last statement that failed.
	int CommitQueue();

	sqlite3* db = nullptr;
	BArray<TGSQLiteDatabaseStatement> pending;
	int32_t batchSize = 100;
	std::recursive_mutex queueLock;
	std::atomic<std::thread::id> queueOwner{};
};
