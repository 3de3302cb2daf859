#include "archive/nio/transform.h"

#include <cctype>

#include <gtest/gtest.h>

#include "archive/basic/exception.h"
#include "archive/nio/transform_input.h"
#include "archive/nio/transform_output.h"
#include "archive/archive_test_support.h"

namespace {

using archive_test::memory_input;
using archive_test::memory_output;

// Upper-cases its source; fails at a chosen offset with a chosen failure.
class upper_coder : public nio::transform {
public:
	enum class failure { none, algorithm, integer };

	upper_coder(nio::input* source, nio::output* target, failure f, size_t at)
	    : nio::transform(source, target)
	    , fFailure(f)
	    , fAt(at)
	{
	}

	void process() override
	{
		size_t done = 0;
		for (int c; (c = fSource->get()) >= 0; ++done) {
			if (done == fAt && fFailure == failure::algorithm)
				throw basic::algorithm_exception("bad deflate block type");
			if (done == fAt && fFailure == failure::integer)
				throw 7;
			fTarget->put(static_cast<uint8_t>(std::toupper(c)));
		}
	}

private:
	failure fFailure;
	size_t fAt;
};

class upper_input : public nio::transform_input<upper_coder> {
public:
	upper_input(
	    nio::input* source, upper_coder::failure f = upper_coder::failure::none, size_t at = 0)
	    : nio::transform_input<upper_coder>(source)
	{
		fCoder = std::make_unique<upper_coder>(source, &fPipe, f, at);
	}
};

class upper_output : public nio::transform_output<upper_coder> {
public:
	upper_output(
	    nio::output* target, upper_coder::failure f = upper_coder::failure::none, size_t at = 0)
	    : nio::transform_output<upper_coder>(target)
	{
		fCoder = std::make_unique<upper_coder>(&fPipe, target, f, at);
	}
};

std::string ReadAll(nio::input& in)
{
	std::string all;
	char chunk[1000];
	size_t n;
	while ((n = in.read(chunk, sizeof(chunk))) > 0)
		all.append(chunk, n);
	return all;
}

TEST(TransformInputTest, ReadsToTheEndThenCloses)
{
	memory_input source(std::string(200000, 'a'));
	upper_input in(&source);
	in.open();
	EXPECT_EQ(ReadAll(in), std::string(200000, 'A'));
	char c;
	EXPECT_EQ(in.read(&c, 1), 0u);
	EXPECT_EQ(in.tell(), 200000u);
	EXPECT_NO_THROW(in.close());
}

TEST(TransformInputTest, CoderFailureReachesTheReader)
{
	memory_input source(std::string(300000, 'a'));
	upper_input in(&source, upper_coder::failure::algorithm, 150000);
	in.open();
	try {
		ReadAll(in);
		FAIL();
	} catch (const basic::algorithm_exception& e) {
		EXPECT_STREQ(e.message(), "bad deflate block type");
	}
}

TEST(TransformInputTest, ForeignFailureBecomesTransformFailure)
{
	memory_input source(std::string(100, 'a'));
	upper_input in(&source, upper_coder::failure::integer, 10);
	in.open();
	try {
		ReadAll(in);
		FAIL();
	} catch (const basic::algorithm_exception& e) {
		EXPECT_STREQ(e.message(), "transform failure (algorithm error or bad input)");
	}
}

TEST(TransformInputTest, ClosingEarlyRaisesNothing)
{
	memory_input source(std::string(500000, 'a'));
	upper_input in(&source);
	in.open();
	char some[10];
	ASSERT_EQ(in.read(some, 10), 10u);
	EXPECT_NO_THROW(in.close());
}

TEST(TransformInputTest, DestroyingAnOpenInputStopsTheWorker)
{
	memory_input source(std::string(500000, 'a'));
	{
		upper_input in(&source);
		in.open();
		char some[10];
		in.read(some, 10);
	}
	SUCCEED();
}

TEST(TransformOutputTest, WritesThroughTheCoder)
{
	memory_output target;
	upper_output out(&target);
	out.open();
	const std::string data = archive_test::sample_bytes(150000, 5);
	out.write(data.data(), data.size());
	out.put('z');
	out.close();
	std::string expected = data;
	for (char& c : expected)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	EXPECT_EQ(target.fData, expected + "Z");
	EXPECT_EQ(out.tell(), data.size() + 1);
}

TEST(TransformOutputTest, CoderFailureReachesTheWriter)
{
	memory_output target;
	upper_output out(&target, upper_coder::failure::algorithm, 1000);
	out.open();
	const std::string data(400000, 'q');
	try {
		out.write(data.data(), data.size());
		out.close();
		FAIL();
	} catch (const basic::algorithm_exception& e) {
		EXPECT_STREQ(e.message(), "bad deflate block type");
	}
}

TEST(TransformOutputTest, FailureAfterTheLastWriteComesFromClose)
{
	memory_output target;
	upper_output out(&target, upper_coder::failure::integer, 5);
	out.open();
	out.write("abcdefgh", 8);
	EXPECT_THROW(out.close(), basic::algorithm_exception);
}

TEST(TransformOutputTest, UnopenedOutputIgnoresWrites)
{
	memory_output target;
	upper_output out(&target);
	out.write("abc", 3);
	out.put('d');
	EXPECT_EQ(out.tell(), 0u);
	EXPECT_TRUE(target.fData.empty());
}

TEST(TransformOutputTest, DestroyingWithoutCloseRaisesNothing)
{
	memory_output target;
	{
		upper_output out(&target);
		out.open();
		out.write("abc", 3);
	}
	SUCCEED();
}

} // namespace
