#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sqlite3.h>

#include "library/database/kovosqlitedatabaseagent.h"
#include "library/library_test_support.h"

// A fresh index file with the library's tables on a connection of the test's own, and a
// record of the statements the connection prepares and the values bound to them.
class LibraryDatabaseFixture : public ::testing::Test {
public:
	static TGSQLiteDatabaseAgent::FieldValuePair Pair(const char* field,
	                                                  const TGSQLiteDatabaseValue& value)
	{
		TGSQLiteDatabaseAgent::FieldValuePair pair;
		pair.field = field;
		pair.value = value;
		return pair;
	}

	// The columns the indexer writes for a file.
	static BArray<TGSQLiteDatabaseAgent::FieldValuePair> FileRow(const std::string& label,
	                                                             const std::string& uri)
	{
		BArray<TGSQLiteDatabaseAgent::FieldValuePair> pairs;
		pairs.Add(Pair("label", TGSQLiteDatabaseValue::Text(label.c_str())));
		pairs.Add(Pair("uri", TGSQLiteDatabaseValue::Text(uri.c_str())));
		pairs.Add(Pair("thumbnail", TGSQLiteDatabaseValue::Text("")));
		return pairs;
	}

protected:
	void SetUp() override
	{
		ASSERT_FALSE(fFolder.Path().empty());
		fPath = fFolder.Join("LibraryIndex_1.db");
		ASSERT_EQ(fConnection.Open(fPath.c_str()), 0);
		KovoSQLiteDatabaseAgent make(&fConnection);
		sqlite3_trace_v2(fConnection.db, SQLITE_TRACE_STMT, &LibraryDatabaseFixture::_Trace, this);
	}

	void ClearTrace()
	{
		fPrepared.clear();
		fExpanded.clear();
	}

	// One integer from a query typed by hand.
	int64_t QueryInteger(const char* sql)
	{
		sqlite3_stmt* statement = nullptr;
		EXPECT_EQ(sqlite3_prepare_v2(fConnection.db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
		int64_t value = -1;
		if (sqlite3_step(statement) == SQLITE_ROW)
			value = sqlite3_column_int64(statement, 0);
		sqlite3_finalize(statement);
		return value;
	}

	std::vector<std::string> QueryTexts(const char* sql)
	{
		sqlite3_stmt* statement = nullptr;
		EXPECT_EQ(sqlite3_prepare_v2(fConnection.db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
		std::vector<std::string> texts;
		while (sqlite3_step(statement) == SQLITE_ROW) {
			const unsigned char* text = sqlite3_column_text(statement, 0);
			texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
		}
		sqlite3_finalize(statement);
		return texts;
	}

	LibraryTestFolder fFolder;
	std::string fPath;
	TGSQLiteDatabaseConnection fConnection;
	std::vector<std::string> fPrepared;
	std::vector<std::string> fExpanded;

private:
	static int _Trace(unsigned, void* context, void* p, void*)
	{
		auto* self = static_cast<LibraryDatabaseFixture*>(context);
		auto* statement = static_cast<sqlite3_stmt*>(p);
		self->fPrepared.emplace_back(sqlite3_sql(statement));
		char* expanded = sqlite3_expanded_sql(statement);
		self->fExpanded.emplace_back(expanded ? expanded : "");
		sqlite3_free(expanded);
		return 0;
	}
};

// The statement as the design writes it, with each quoted value turned into a parameter.
inline std::string LibraryDatabaseTemplateToPrepared(const std::string& text)
{
	std::string out;
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] != '\'') {
			out += text[i];
			continue;
		}
		// Skip to the closing apostrophe; a doubled one stays inside the value.
		size_t j = i + 1;
		for (; j < text.size(); ++j) {
			if (text[j] == '\'' && j + 1 < text.size() && text[j + 1] == '\'')
				++j;
			else if (text[j] == '\'')
				break;
		}
		// The escape character of a LIKE is written into the statement, not bound.
		const std::string escape = "ESCAPE ";
		if (out.size() >= escape.size() && out.compare(out.size() - escape.size(), escape.size(), escape) == 0)
			out += text.substr(i, j - i + 1);
		else
			out += '?';
		i = j;
	}
	return out;
}
