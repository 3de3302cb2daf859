#include "archive/bzip2/output.h"
#include "support/skip_missing.h"

#include <gtest/gtest.h>

#include "archive/basic/exception.h"
#include "archive/archive_test_support.h"
#include "archive/bzip2/bzip2_test_support.h"

namespace {

using archive_test::have_tool;
using archive_test::memory_output;
using archive_test::run_tool;
using archive_test::sample_bytes;
using bzip2_test::Compress;
using bzip2_test::Decompress;

TEST(Bzip2OutputTest, EmptyStream)
{
	const std::string empty = Compress("", 9);
	EXPECT_EQ(empty, std::string("\x42\x5A\x68\x39\x17\x72\x45\x38\x50\x90\0\0\0\0", 14));
	EXPECT_EQ(Decompress(empty).data, "");
}

TEST(Bzip2OutputTest, LevelIsHeldInRange)
{
	const struct {
		int level;
		char digit;
	} cases[] = {{-1, '5'}, {0, '1'}, {-7, '1'}, {1, '1'}, {9, '9'}, {12, '9'}};
	for (const auto& c : cases) {
		const std::string stream = Compress("abc", c.level);
		ASSERT_GE(stream.size(), 4u);
		EXPECT_EQ(stream[3], c.digit) << c.level;
	}
}

TEST(Bzip2OutputTest, WriteAfterCloseFails)
{
	memory_output target;
	bzip2::output out(&target, 9);
	out.open();
	out.write("abc", 3);
	out.close();
	const size_t size = target.fData.size();
	out.close();
	EXPECT_EQ(target.fData.size(), size);
	try {
		out.write("x", 1);
		FAIL() << "write after close accepted";
	} catch (const basic::algorithm_exception& e) {
		EXPECT_STREQ(e.message(), "bzip2 output output already finalized");
	}
}

TEST(Bzip2OutputTest, FlushWithNothingWaitingDoesNothing)
{
	memory_output target;
	bzip2::output out(&target, 9);
	out.open();
	out.write("some bytes", 10);
	out.flush();
	EXPECT_EQ(target.fWrites, 0);
	out.close();
	EXPECT_EQ(Decompress(target.fData).data, "some bytes");
}

TEST(Bzip2OutputTest, FlushEndsTheBlockWhenBytesWait)
{
	// Level 1 blocks fill at 99,981 bytes: the first block's bytes wait
	// until a flush, which also ends the second block.
	const std::string data = sample_bytes(150000, 3);
	memory_output target;
	bzip2::output out(&target, 1);
	out.open();
	out.write(data.data(), data.size());
	const size_t waiting = target.fData.size();
	out.flush();
	EXPECT_GT(target.fData.size(), waiting);
	out.write("tail", 4);
	out.close();
	EXPECT_EQ(Decompress(target.fData).data, data + "tail");
}

TEST(Bzip2OutputTest, CompressedBytesLeaveInPiecesOf64KiB)
{
	std::string data;
	for (uint32_t i = 0; data.size() < 600000; ++i)
		data += std::to_string(i * 2654435761u);
	memory_output target;
	bzip2::output out(&target, 2);
	out.open();
	out.write(data.data(), data.size());
	out.close();
	ASSERT_GT(target.fWriteSizes.size(), 1u);
	for (size_t i = 0; i + 1 < target.fWriteSizes.size(); ++i)
		EXPECT_EQ(target.fWriteSizes[i], 65536u) << i;
	EXPECT_EQ(Decompress(target.fData).data, data);
}

// Runs, the 255-byte run limit, runs across writes and blocks, few and many
// distinct bytes.
TEST(Bzip2OutputTest, RoundTrips)
{
	std::string runs;
	runs.append(300, 'a').append(255, 'b').append(256, 'c').append("xyz");
	runs.append(4, 'd').append(5, 'e').append(1000, '\0');
	std::string allBytes;
	for (int i = 0; i < 256 * 40; ++i)
		allBytes.push_back(static_cast<char>((i * 7) ^ (i >> 8)));
	const struct {
		const char* name;
		std::string data;
		int level;
		size_t piece;
	} cases[] = {
	    {"one byte", "x", 9, 1},
	    {"runs", runs, 9, 7},
	    {"runs in single bytes", runs, 9, 1},
	    {"all bytes", allBytes, 9, 1000},
	    {"text over blocks", sample_bytes(250000, 5), 1, 4096},
	    {"run across blocks", std::string(350000, 'z'), 1, 65536},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const bzip2_test::decoded d = Decompress(Compress(c.data, c.level, c.piece));
		EXPECT_EQ(d.error, "");
		EXPECT_TRUE(d.data == c.data);
	}
}

class Bzip2ToolTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (!have_tool("bzip2"))
			KOVO_SKIP_MISSING() << "bzip2 is not installed";
	}

	// Runs bzip2 with the bytes on its standard input; answers its output.
	std::string Tool(const std::vector<std::string>& argv, const std::string& in)
	{
		const std::string path = fDir.file("in");
		archive_test::write_file(path, in);
		std::string out;
		EXPECT_EQ(run_tool(argv, &out, {}, path), 0);
		return out;
	}

	archive_test::scratch_dir fDir;
};

TEST_F(Bzip2ToolTest, ToolReadsOurStreams)
{
	for (int level : {1, 6, 9}) {
		SCOPED_TRACE(level);
		const std::string data = sample_bytes(230000, level) + std::string(70000, 'q');
		const std::string stream = Compress(data, level, 30000);
		EXPECT_TRUE(Tool({"bzip2", "-dc"}, stream) == data);
	}
}

TEST_F(Bzip2ToolTest, SameBytesAsTheTool)
{
	// The block sort, the table choice and the code lengths follow the
	// published reference, so ordinary data gives the tool's bytes exactly.
	const std::string data = sample_bytes(300000, 11);
	for (const char* level : {"-1", "-9"}) {
		const std::string theirs = Tool({"bzip2", "-c", level}, data);
		EXPECT_TRUE(Compress(data, level[1] - '0') == theirs) << level;
	}
}

TEST_F(Bzip2ToolTest, WeReadTheToolsStreams)
{
	std::string binary;
	for (uint32_t i = 0, x = 1; i < 400000; ++i) {
		x = x * 1103515245u + 12345u;
		binary.push_back(static_cast<char>((x >> 16) % ((i / 50000) * 30 + 2)));
	}
	for (const std::string& data : {sample_bytes(260000, 9), binary, std::string(1, '\xff')}) {
		for (const char* level : {"-1", "-9"}) {
			const std::string theirs = Tool({"bzip2", "-c", level}, data);
			const bzip2_test::decoded d = Decompress(theirs);
			EXPECT_EQ(d.error, "");
			EXPECT_TRUE(d.data == data) << level;
		}
	}
}

} // namespace
