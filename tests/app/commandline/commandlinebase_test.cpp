#include "commandline/commandlinebase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app_test_util.h"

namespace {

TEST(CommandLineBase, KeepsACopyOfTheArguments)
{
	VD_StringList list = Arguments({"-render", "scene.kovo"});
	CommandLineBase base(list);
	list.RemoveAll();
	ASSERT_EQ(base.CountArguments(), 2);
	EXPECT_STREQ(base.GetArgument(0).Buffer(), "-render");
	EXPECT_STREQ(base.GetArgument(1).Buffer(), "scene.kovo");
	EXPECT_TRUE(base.GetArgument(2).IsEmpty());
	EXPECT_TRUE(base.GetArgument(-1).IsEmpty());
	EXPECT_FALSE(base.verbose || base.quiet || base.console || base.pause);
}

TEST(CommandLineBase, ErrorLineGoesToStandardErrorAndIsKept)
{
	CommandLineBase base(Arguments({}));
	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	EXPECT_EQ(base.ReportError(103, "No input file specified.", ""), 103);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (103): No input file specified.\n");
	EXPECT_STREQ(base.lastError.Buffer(), "Error (103): No input file specified.\n");
}

TEST(CommandLineBase, ArgumentFillsTheOnePlaceholderAsPlainText)
{
	CommandLineBase base(Arguments({}));
	base.quiet = true;
	(void)base.ReportError(107, "Missing: %s", "/a/%n%s.kovo");
	EXPECT_STREQ(base.lastError.Buffer(), "Error (107): Missing: /a/%n%s.kovo\n");
	// Without an argument the format is taken literally.
	(void)base.ReportError(104, "Folder %s", nullptr);
	EXPECT_STREQ(base.lastError.Buffer(), "Error (104): Folder %s\n");
	(void)base.ReportError(104, "Folder %s", "");
	EXPECT_STREQ(base.lastError.Buffer(), "Error (104): Folder %s\n");
}

TEST(CommandLineBase, QuietWritesNothingButStillReports)
{
	CommandLineBase base(Arguments({}));
	base.quiet = true;
	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	base.Print("hello\n");
	EXPECT_EQ(base.ReportError(108, "Bad %s", "x"), 108);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_STREQ(base.lastError.Buffer(), "Error (108): Bad x\n");
}

TEST(CommandLineBase, LogTakesPrintedLinesAndErrorsAlsoGoToStandardError)
{
	TempFolder folder;
	const std::string log = folder.File("run.log");
	CommandLineBase base(Arguments({}));
	base.logPath.Set(log.c_str());
	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	base.Print("Frame 1\n");
	(void)base.ReportError(109, "Cannot write %s", "movie.mp4");
	base.Print("Done!\n");
	base.CloseLog();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (109): Cannot write movie.mp4\n");
	EXPECT_EQ(FileText(log), "Frame 1\nError (109): Cannot write movie.mp4\nDone!\n");
}

TEST(CommandLineBase, TwoRunsAppendToOneLog)
{
	TempFolder folder;
	const std::string log = folder.Write("run.log", "earlier\n");
	for (const char* line : {"first\n", "second\n"}) {
		CommandLineBase base(Arguments({}));
		base.logPath.Set(log.c_str());
		base.Print(line);
	}
	EXPECT_EQ(FileText(log), "earlier\nfirst\nsecond\n");
}

TEST(CommandLineBase, UnwritableLogLosesTheLineQuietly)
{
	TempFolder folder;
	CommandLineBase base(Arguments({}));
	base.logPath.Set(folder.File("missing/run.log").c_str());
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	base.Print("lost\n");
	(void)base.ReportError(103, "still on stderr", nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (103): still on stderr\n");
	EXPECT_EQ(base.logFile, nullptr);
}

TEST(CommandLineBase, OverlongMessagesAreCutToTheLineBuffer)
{
	CommandLineBase base(Arguments({}));
	base.quiet = true;
	const std::string longPath(5000, 'x');
	(void)base.ReportError(107, "Missing: %s", longPath.c_str());
	EXPECT_LT(base.lastError.Length(), CommandLineBase::kLineBufferSize);
	EXPECT_TRUE(base.lastError.StartsWith("Error (107): Missing: xxx"));
	EXPECT_TRUE(base.lastError.EndsWith("x\n"));
}

} // namespace
