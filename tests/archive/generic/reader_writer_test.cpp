#include "archive/generic/reader.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/basic/exception.h"
#include "archive/generic/writer.h"
#include "archive/generic/writer_pimpl.h"

namespace {

using archive_test::memory_input;
using archive_test::memory_output;

TEST(GenericReaderTest, PlainReaderEndsAtOnce)
{
	memory_input archive("");
	generic::reader reader(&archive);
	reader.start();
	EXPECT_EQ(reader.next(), nullptr);
	// Asking again after the end does not wait for a worker that has ended.
	EXPECT_EQ(reader.next(), nullptr);
	EXPECT_NO_THROW(reader.finish());
}

// A reader that produces one element, then fails.
class failing_reader : public generic::reader {
public:
	using generic::reader::reader;
	~failing_reader() override { stop(); }

	void run() override
	{
		try {
			wait_to_proceed();
			fFileElement.set_name("one");
			produce(&fFileElement);
			wait_to_proceed();
			throw basic::format_exception("bad zip item header");
		} catch (...) {
			produce_failure();
			throw;
		}
	}
};

TEST(GenericReaderTest, WorkerFailureEndsTheListingAndReachesFinish)
{
	memory_input archive("");
	failing_reader reader(&archive);
	reader.start();
	generic::element* first = reader.next();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->name(), "one");
	EXPECT_TRUE(first->as_item());
	EXPECT_TRUE(first->as_file());
	EXPECT_FALSE(first->as_fork());
	reader.resume();
	EXPECT_EQ(reader.next(), nullptr);
	EXPECT_THROW(reader.finish(), basic::format_exception);
}

TEST(GenericReaderTest, DestroyingAWaitingReaderCancelsIt)
{
	memory_input archive("");
	{
		failing_reader reader(&archive);
		reader.start();
		ASSERT_NE(reader.next(), nullptr);
	}
	SUCCEED();
}

class inspecting_writer : public generic::writer_pimpl {
public:
	using generic::writer_pimpl::writer_pimpl;
	~inspecting_writer() override { stop(); }
	const std::vector<generic::item>& items() const { return fItems; }
	const std::map<fork_key, generic::fork>& forks() const { return fForks; }
	const generic::writer_settings& settings() const { return fSettings; }
};

TEST(GenericWriterTest, PutKeepsItemsAndTheFirstForkOfAName)
{
	memory_output out;
	inspecting_writer writer(&out);
	generic::file file("f");
	file.set_attributes(0x20);
	writer.put(file);
	writer.put(generic::directory("d"));
	writer.put(generic::mover("m"));
	writer.put(generic::passphrase("p"));
	generic::fork first("f");
	first.set_uncompressed_size(10);
	writer.put(first);
	generic::fork second("f");
	second.set_uncompressed_size(20);
	writer.put(second);
	generic::fork other("f");
	other.set_index(1);
	writer.put(other);
	ASSERT_EQ(writer.items().size(), 2u);
	EXPECT_EQ(writer.items()[0].kind(), generic::element::kFile);
	EXPECT_EQ(writer.items()[0].attributes(), 0x20u);
	EXPECT_EQ(writer.items()[1].kind(), generic::element::kDirectory);
	EXPECT_EQ(writer.items()[1].mode(), 0750u);
	ASSERT_EQ(writer.forks().size(), 2u);
	EXPECT_EQ(writer.forks().begin()->second.uncompressed_size(), 10);
}

TEST(GenericWriterTest, ForkMapOrdersNamesBytewise)
{
	memory_output out;
	inspecting_writer writer(&out);
	for (const char* name : {"b", "ab", "a", "\xC3\xA9", "B"})
		writer.put(generic::fork(name));
	std::vector<std::string> order;
	for (const auto& [key, fork] : writer.forks())
		order.push_back(key.first);
	EXPECT_EQ(order, (std::vector<std::string> {"B", "a", "ab", "b", "\xC3\xA9"}));
}

TEST(GenericWriterTest, SettingsAreKept)
{
	memory_output out;
	inspecting_writer writer(&out);
	EXPECT_EQ(writer.settings().label, "generic");
	EXPECT_EQ(writer.settings().method, -1);
	writer.set_compression({{8, 0, 9}}, 9, 1, 7);
	writer.set_reproducible(true);
	writer.set_text2("two");
	EXPECT_EQ(writer.settings().method, 9);
	EXPECT_EQ(writer.settings().level, 7);
	EXPECT_EQ(writer.settings().compression_list.size(), 1u);
	EXPECT_TRUE(writer.settings().reproducible);
	EXPECT_EQ(writer.settings().text2, "two");
}

TEST(GenericWriterTest, PlainWriterPublishesNone)
{
	memory_output out;
	generic::writer writer(&out);
	writer.start();
	EXPECT_EQ(writer.step(), nullptr);
	EXPECT_EQ(writer.step(), nullptr);
	EXPECT_NO_THROW(writer.finish());
}

} // namespace
