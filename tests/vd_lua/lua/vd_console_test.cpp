#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

struct Line {
	std::string text;
	uint32_t color;
	bool isError;
};

class ConsoleTest : public testing::Test {
protected:
	void SetUp() override { SetConsoleColorSink(&ConsoleTest::_Sink, this); }
	void TearDown() override { SetConsoleColorSink(nullptr, nullptr); }

	static void _Sink(const char* text, uint32_t color, bool isError, void* cookie)
	{
		auto* self = static_cast<ConsoleTest*>(cookie);
		// The sink runs under the script lock, so this thread can take it again at once.
		const bool got = VD_ScriptLock::TryLock();
		if (got)
			VD_ScriptLock::Unlock();
		self->fLockHeldInSink = self->fLockHeldInSink && got;
		self->fLines.push_back({text, color, isError});
	}

	std::vector<Line> fLines;
	bool fLockHeldInSink = true;
};

TEST_F(ConsoleTest, LinesReachTheSinkFormattedAndMarked)
{
	ConsolePrint("frame %d of %s", 3, "walk");
	ConsolePrintError("AnimVal:GetValueByID - out of range\n");
	ASSERT_EQ(fLines.size(), 2u);
	EXPECT_EQ(fLines[0].text, "frame 3 of walk");
	EXPECT_FALSE(fLines[0].isError);
	// A trailing line feed is not part of the line.
	EXPECT_EQ(fLines[1].text, "AnimVal:GetValueByID - out of range");
	EXPECT_TRUE(fLines[1].isError);
	EXPECT_EQ(fLines[0].color, kConsoleTextColor);
	EXPECT_EQ(fLines[1].color, kConsoleErrorColor);
	EXPECT_TRUE(fLockHeldInSink);
}

TEST_F(ConsoleTest, LongLinesAreKeptWhole)
{
	const std::string longText(5000, 'x');
	ConsolePrint("%s!", longText.c_str());
	ASSERT_EQ(fLines.size(), 1u);
	EXPECT_EQ(fLines[0].text, longText + "!");
}

TEST_F(ConsoleTest, CallableFromManyThreads)
{
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([t] {
			for (int i = 0; i < 50; i++)
				ConsolePrint("%d:%d", t, i);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(fLines.size(), 200u);
}

TEST_F(ConsoleTest, ColoredLinesKeepTheirColour)
{
	ConsolePrintColored("tinted\n", 0xFF336699);
	ASSERT_EQ(fLines.size(), 1u);
	EXPECT_EQ(fLines[0].text, "tinted");
	EXPECT_EQ(fLines[0].color, 0xFF336699u);
	EXPECT_FALSE(fLines[0].isError);
}

TEST_F(ConsoleTest, ErrorFromASecondThreadWaitsForTheLockHolderAndPrintsOnce)
{
	std::atomic<bool> printed {false};
	std::thread other;
	{
		VD_ScriptLock held;
		other = std::thread([&printed] {
			ConsolePrintError("from the worker");
			printed = true;
		});
		// The worker cannot print while this thread holds the lock.
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_FALSE(printed);
		EXPECT_TRUE(fLines.empty());
	}
	other.join();
	ASSERT_EQ(fLines.size(), 1u);
	EXPECT_EQ(fLines[0].text, "from the worker");
	EXPECT_TRUE(fLines[0].isError);
}

TEST(ConsoleStdStreamsTest, PlainLinesGoToStandardOutputErrorsToStandardError)
{
	SetScriptOutputToStdStreams(true);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	ConsolePrint("plain %d", 1);
	ConsolePrintError("error %d", 2);
	const std::string out = testing::internal::GetCapturedStdout();
	const std::string err = testing::internal::GetCapturedStderr();
	SetScriptOutputToStdStreams(false);
	EXPECT_EQ(out, "plain 1\n");
	EXPECT_EQ(err, "error 2\n");
}

TEST(ConsolePlainSinkTest, ReceivesLinesWhileNoColourSinkIsInstalled)
{
	struct Seen {
		std::vector<std::string> lines;
		std::vector<bool> errors;
	} seen;
	SetConsoleSink(
	    [](const char* text, bool isError, void* cookie) {
		    auto* target = static_cast<Seen*>(cookie);
		    target->lines.push_back(text);
		    target->errors.push_back(isError);
	    },
	    &seen);
	EXPECT_TRUE(HasConsoleSink());
	ConsolePrint("plain");
	ConsolePrintError("bad");
	SetConsoleSink(nullptr, nullptr);
	EXPECT_FALSE(HasConsoleSink());
	EXPECT_EQ(seen.lines, (std::vector<std::string> {"plain", "bad"}));
	EXPECT_EQ(seen.errors, (std::vector<bool> {false, true}));
}

TEST(ConsoleFallbackTest, WithoutASinkLinesGoToStandardError)
{
	testing::internal::CaptureStderr();
	ConsolePrint("no console yet %d", 7);
	const std::string output = testing::internal::GetCapturedStderr();
	EXPECT_EQ(output, "no console yet 7\n");
}

TEST(ScriptLockTest, RecursiveForItsHolderExclusiveForOthers)
{
	VD_ScriptLock outer;
	{
		VD_ScriptLock inner;
		std::atomic<bool> otherGotIt {true};
		std::thread other([&otherGotIt] {
			otherGotIt = VD_ScriptLock::TryLock();
			if (otherGotIt)
				VD_ScriptLock::Unlock();
		});
		other.join();
		EXPECT_FALSE(otherGotIt);
	}
	std::atomic<bool> stillHeld {true};
	std::thread other([&stillHeld] {
		stillHeld = !VD_ScriptLock::TryLock();
		if (!stillHeld)
			VD_ScriptLock::Unlock();
	});
	other.join();
	EXPECT_TRUE(stillHeld);
}

} // namespace
