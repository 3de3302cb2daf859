#include "archive/nio/pipe.h"

#include <thread>

#include <gtest/gtest.h>

#include "archive/basic/exception.h"
#include "archive/archive_test_support.h"

namespace {

TEST(PipeTest, SizeMustBeAPowerOfTwo)
{
	EXPECT_THROW(nio::pipe(0), basic::exception);
	try {
		nio::pipe p(1000);
		FAIL();
	} catch (const basic::exception& e) {
		EXPECT_STREQ(e.message(), "pipe size must be a power of 2");
	}
}

TEST(PipeTest, ShortDataThenEnd)
{
	nio::pipe p;
	p.open();
	std::thread producer([&] {
		p.write("0123456789", 10);
		p.finish();
	});
	char got[100];
	EXPECT_EQ(p.read(got, 100), 10u);
	EXPECT_EQ(std::string(got, 10), "0123456789");
	EXPECT_EQ(p.read(got, 100), 0u);
	EXPECT_EQ(p.get(), -1);
	producer.join();
}

TEST(PipeTest, MovesManyRingsInOrder)
{
	const std::string data = archive_test::sample_bytes(1000003, 11);
	nio::pipe p;
	p.open();
	std::thread producer([&] {
		size_t at = 0;
		size_t step = 1;
		while (at < data.size()) {
			const size_t n = std::min(step, data.size() - at);
			if (n == 1)
				p.put(static_cast<uint8_t>(data[at]));
			else
				p.write(data.data() + at, n);
			at += n;
			step = step * 7 % 70001 + 1;
		}
		p.finish();
	});
	std::string got;
	char chunk[4099];
	for (;;) {
		const int byte = p.get();
		if (byte < 0)
			break;
		got.push_back(static_cast<char>(byte));
		const size_t n = p.read(chunk, sizeof(chunk));
		got.append(chunk, n);
	}
	producer.join();
	EXPECT_EQ(got, data);
}

TEST(PipeTest, RingHoldsOneLessThanItsSize)
{
	nio::pipe p(16);
	p.open();
	const std::string fifteen(15, 'f');
	p.write(fifteen.data(), 15);
	bool cancelled = false;
	std::thread producer([&] {
		try {
			p.put('x');
		} catch (const basic::cancel_exception& e) {
			cancelled = std::string(e.message()) == "writing to abandoned pipe";
		}
	});
	// The sixteenth byte can only go in after a read; abandoning ends the wait.
	p.abandon();
	producer.join();
	EXPECT_TRUE(cancelled);
}

TEST(PipeTest, ReadingAnAbandonedPipeFails)
{
	nio::pipe p;
	p.open();
	std::thread other([&] { p.abandon(); });
	char c;
	try {
		p.read(&c, 1);
		FAIL();
	} catch (const basic::cancel_exception& e) {
		EXPECT_STREQ(e.message(), "reading from abandoned pipe");
	}
	other.join();
}

TEST(PipeTest, PutStoresWhileThereIsRoomEvenWhenClosed)
{
	nio::pipe p(8);
	p.open();
	p.finish();
	EXPECT_NO_THROW(p.put('a'));
	EXPECT_THROW(p.write("bc", 2), basic::cancel_exception);
	EXPECT_EQ(p.get(), 'a');
}

} // namespace
