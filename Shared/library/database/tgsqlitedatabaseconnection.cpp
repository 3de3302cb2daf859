#include "library/database/tgsqlitedatabaseconnection.h"

#include <cstring>
#include <vector>

#include <sqlite3.h>

namespace {

// How long a statement waits for another process's lock before it fails busy.
constexpr int kTGSQLiteBusyMilliseconds = 5000;

int TGSQLiteIgnoreRows(void*, int, char**, char**)
{
	return 0;
}

bool TGSQLiteOnlyBlanks(const char* text)
{
	for (; *text != '\0'; ++text)
		if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != ';')
			return false;
	return true;
}

} // namespace

TGSQLiteDatabaseValue TGSQLiteDatabaseValue::Integer(int32_t value)
{
	TGSQLiteDatabaseValue v;
	v.type = kValueInteger;
	v.integer = value;
	return v;
}

TGSQLiteDatabaseValue TGSQLiteDatabaseValue::Text(const char* value)
{
	TGSQLiteDatabaseValue v;
	v.type = kValueText;
	v.text = value;
	return v;
}

TGSQLiteDatabaseValue TGSQLiteDatabaseValue::Now()
{
	TGSQLiteDatabaseValue v;
	v.type = kValueNow;
	return v;
}

BString TGSQLiteDatabaseValue::ToSQL(BArray<TGSQLiteDatabaseValue>& bound) const
{
	switch (type) {
	case kValueInteger:
	case kValueText:
		bound.Add(*this);
		return BString("?");
	case kValueNow:
		return BString("DATETIME()");
	default:
		return BString();
	}
}

BString TGSQLiteDatabaseValue::ToLikeSQL(BArray<TGSQLiteDatabaseValue>& bound) const
{
	if (type != kValueText)
		return BString();
	return ToSQL(bound);
}

TGSQLiteDatabaseConnection::TGSQLiteDatabaseConnection() = default;

TGSQLiteDatabaseConnection::~TGSQLiteDatabaseConnection()
{
	if (db != nullptr)
		sqlite3_close_v2(db);
}

int TGSQLiteDatabaseConnection::Open(const char* path)
{
	if (db != nullptr) {
		sqlite3_close_v2(db);
		db = nullptr;
	}
	sqlite3* handle = nullptr;
	int result = sqlite3_open_v2(path, &handle,
	                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
	                             nullptr);
	if (result != SQLITE_OK) {
		sqlite3_close_v2(handle);
		return result;
	}
	sqlite3_busy_timeout(handle, kTGSQLiteBusyMilliseconds);
	// A file that is not a database opens without complaint; reading its schema tells.
	result = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
	if (result != SQLITE_OK && result != SQLITE_BUSY) {
		sqlite3_close_v2(handle);
		return result;
	}
	db = handle;
	return SQLITE_OK;
}

int TGSQLiteDatabaseConnection::Execute(const TGSQLiteDatabaseStatement& statement,
                                        RowCallback callback, void* argument, BString* errorText)
{
	if (db == nullptr)
		return -1;
	if (callback == nullptr)
		callback = TGSQLiteIgnoreRows;
	auto fail = [&](int code, const char* text) {
		if (errorText != nullptr)
			*errorText = text;
		return code;
	};
	for (int32_t i = 0; i < statement.values.Count(); ++i) {
		const TGSQLiteDatabaseValue& value = statement.values[i];
		if (value.type == TGSQLiteDatabaseValue::kValueText &&
		    std::strlen(value.text.String()) != value.text.Length())
			return fail(SQLITE_MISUSE, "a text value holds a NUL byte");
	}
	// The connection's own mutex keeps the prepare, the steps and the error text together.
	sqlite3_mutex* mutex = sqlite3_db_mutex(db);
	sqlite3_mutex_enter(mutex);
	struct Leave {
		sqlite3_mutex* mutex;
		~Leave() { sqlite3_mutex_leave(mutex); }
	} leave{mutex};

	sqlite3_stmt* prepared = nullptr;
	const char* tail = nullptr;
	int result = sqlite3_prepare_v2(db, statement.sql.String(), int(statement.sql.Length()),
	                                &prepared, &tail);
	if (result != SQLITE_OK)
		return fail(result, sqlite3_errmsg(db));
	struct Finalize {
		sqlite3_stmt* statement;
		~Finalize() { sqlite3_finalize(statement); }
	} finalize{prepared};
	if (prepared == nullptr)
		return SQLITE_OK; // only blanks or a comment
	if (tail != nullptr && !TGSQLiteOnlyBlanks(tail))
		return fail(SQLITE_MISUSE, "more than one statement in one call");
	if (sqlite3_bind_parameter_count(prepared) != statement.values.Count())
		return fail(SQLITE_RANGE, "the bound values do not match the statement's parameters");
	for (int32_t i = 0; i < statement.values.Count(); ++i) {
		const TGSQLiteDatabaseValue& value = statement.values[i];
		int bound = value.type == TGSQLiteDatabaseValue::kValueInteger
		                ? sqlite3_bind_int64(prepared, i + 1, value.integer)
		                : sqlite3_bind_text(prepared, i + 1, value.text.String(),
		                                    int(value.text.Length()), SQLITE_TRANSIENT);
		if (bound != SQLITE_OK)
			return fail(bound, sqlite3_errmsg(db));
	}
	int columns = sqlite3_column_count(prepared);
	std::vector<char*> names(size_t(columns) + 1, nullptr);
	std::vector<char*> texts(size_t(columns) + 1, nullptr);
	for (bool first = true;; first = false) {
		result = sqlite3_step(prepared);
		if (result == SQLITE_DONE)
			return SQLITE_OK;
		if (result != SQLITE_ROW)
			return fail(result, sqlite3_errmsg(db));
		// Names are read after the first step: binding a LIKE pattern can make SQLite prepare
		// the statement again there, which frees names read before.
		if (first)
			for (int c = 0; c < columns; ++c)
				names[size_t(c)] = const_cast<char*>(sqlite3_column_name(prepared, c));
		for (int c = 0; c < columns; ++c)
			texts[size_t(c)] = reinterpret_cast<char*>(
				const_cast<unsigned char*>(sqlite3_column_text(prepared, c)));
		if (callback(argument, columns, texts.data(), names.data()) != 0)
			return fail(SQLITE_ABORT, "query aborted");
	}
}

int TGSQLiteDatabaseConnection::QueueStatement(const TGSQLiteDatabaseStatement& statement)
{
	if (queueOwner.load() != std::this_thread::get_id()) {
		// Held across calls until this thread commits: its batch is its own.
		queueLock.lock();
		queueOwner.store(std::this_thread::get_id());
	}
	pending.Add(statement);
	if (pending.Count() >= batchSize)
		return CommitQueue();
	return 0;
}

int TGSQLiteDatabaseConnection::CommitQueue()
{
	std::lock_guard<std::recursive_mutex> guard(queueLock);
	int answer = 0;
	if (pending.Count() > 0 && db != nullptr) {
		int result = Execute("BEGIN;", nullptr, nullptr, nullptr);
		for (int32_t i = 0; result == SQLITE_OK && i < pending.Count(); ++i)
			result = Execute(pending[i], nullptr, nullptr, nullptr);
		if (result == SQLITE_OK)
			result = Execute("COMMIT;", nullptr, nullptr, nullptr);
		if (result != SQLITE_OK) {
			// Nothing of the batch stays half-done: end the transaction, then keep every
			// statement that works on its own.
			if (!sqlite3_get_autocommit(db))
				(void)Execute("ROLLBACK;", nullptr, nullptr, nullptr);
			for (int32_t i = 0; i < pending.Count(); ++i) {
				int single = Execute(pending[i], nullptr, nullptr, nullptr);
				if (single != SQLITE_OK)
					answer = single;
			}
		}
	} else if (pending.Count() > 0) {
		answer = -1;
	}
	pending.MakeEmpty();
	pending.SetCapacity(8);
	if (queueOwner.load() == std::this_thread::get_id()) {
		queueOwner.store(std::thread::id());
		queueLock.unlock();
	}
	return answer;
}
