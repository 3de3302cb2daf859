#include "vd_base/foundation/vd_fileoperation.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/foundation/interface_thread.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace fs = std::filesystem;

namespace {

struct Report {
	long long operation;
	std::string fraction;
	std::string complete;
	int32_t error;
	bool onInterfaceThread;
};

// Follows every file-operation report; can press "cancel" at a chosen progress report.
class ReportCollector : public VD_Handler {
public:
	ReportCollector() { VD_NotificationCenter::Get()->AddObserver(this, kFileOpReportCode); }

	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat != kFileOpReportCode)
			return VD_Handler::HandleMessage(message);
		int64_t operation = 0;
		message->FindPointer("VD_FileOp", operation);
		reports.push_back(
		    Report {static_cast<long long>(operation), message->GetString("percentDone").Buffer(),
		        message->GetString("complete").Buffer(), message->GetInt("Error"), IsMainThread()});
		if (reports.back().complete == "FALSE" && ++progressSeen == cancelAtProgress)
			*cancelFlag = 1;
	}

	bool HasFinal() const
	{
		for (const Report& report : reports) {
			if (report.complete == "TRUE")
				return true;
		}
		return false;
	}

	// Delivers reports on this (the interface) thread until the final one has arrived.
	void PumpUntilFinal()
	{
		while (!HasFinal())
			vdp::MessagePump::Shared().PumpOne(true);
	}

	std::vector<Report> reports;
	uint8_t* cancelFlag = nullptr;
	int cancelAtProgress = 0;
	int progressSeen = 0;
};

void WriteOperationFile(const fs::path& path, const std::string& text)
{
	fs::create_directories(path.parent_path());
	WriteTextFile(path.string(), text);
}

// A tree of folders * files small files, with hidden ones, a link and one file of several
// copy pieces.
void MakeTree(const fs::path& root, int folders, int files)
{
	for (int f = 0; f < folders; f++) {
		const fs::path folder = root / ("folder" + std::to_string(f));
		for (int i = 0; i < files; i++)
			WriteOperationFile(folder / ("file" + std::to_string(i) + ".txt"),
			    "content " + std::to_string(f) + "/" + std::to_string(i));
	}
	WriteOperationFile(root / ".hidden" / ".dotfile", "hidden");
	WriteOperationFile(root / "big.bin", std::string(2 * 1024 * 1024 + 17, 'x'));
	fs::create_symlink("big.bin", root / "link-to-big");
}

// The relative names and contents under root, links by their targets.
std::vector<std::string> Describe(const fs::path& root)
{
	std::vector<std::string> lines;
	for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
		const std::string name = entry.path().lexically_relative(root).string();
		if (entry.is_symlink())
			lines.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
		else if (entry.is_directory())
			lines.push_back(name + "/");
		else
			lines.push_back(name + ": " + ReadTextFile(entry.path().string()));
	}
	std::sort(lines.begin(), lines.end());
	return lines;
}

std::vector<std::string> OperationNames(const fs::path& folder)
{
	std::vector<std::string> names;
	for (const fs::directory_entry& entry : fs::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

class FileOperationTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fScratch.Path().empty());
		fRoot = fScratch.Path();
	}

	long long Identity() const { return reinterpret_cast<intptr_t>(&fFlag); }

	ScratchFolder fScratch;
	fs::path fRoot;
	ScopedMainWindow fWindow;
	ReportCollector fCollector;
	uint8_t fFlag = 7;
};

TEST_F(FileOperationTest, CopyingAFolderOfThousandsOfFilesReportsRisingProgressThenOneFinalReport)
{
	const fs::path source = fRoot / "source";
	const fs::path destination = fRoot / "copy";
	MakeTree(source, 40, 50);
	const VD_Path from(source.c_str()), to(destination.c_str());

	ASSERT_EQ(StartCopyItem(&fFlag, &from, &to), kFileOpDone);
	EXPECT_EQ(fFlag, 0);
	fCollector.PumpUntilFinal();

	const std::vector<Report>& reports = fCollector.reports;
	ASSERT_GE(reports.size(), 100u);
	double previous = 0;
	for (size_t i = 0; i + 1 < reports.size(); i++) {
		EXPECT_EQ(reports[i].complete, "FALSE");
		EXPECT_EQ(reports[i].error, 0);
		const double fraction = std::stod(reports[i].fraction);
		EXPECT_GT(fraction, previous) << i;
		EXPECT_LT(fraction, 1.0);
		previous = fraction;
	}
	EXPECT_EQ(reports.back().complete, "TRUE");
	EXPECT_EQ(reports.back().fraction, "1.000000");
	EXPECT_EQ(reports.back().error, kFileOpDone);
	for (const Report& report : reports) {
		EXPECT_EQ(report.operation, Identity());
		EXPECT_TRUE(report.onInterfaceThread);
	}

	EXPECT_EQ(Describe(destination), Describe(source));
	EXPECT_EQ(OperationNames(fScratch.Path()), (std::vector<std::string> {"copy", "source"}));
}

TEST_F(FileOperationTest, CancellingAtAReportEndsWithMinus17AndLeavesNothingBehind)
{
	const fs::path source = fRoot / "source";
	MakeTree(source, 10, 30);
	const std::vector<std::string> before = Describe(source);
	const VD_Path from(source.c_str()), to((fRoot / "copy").c_str());
	fCollector.cancelFlag = &fFlag;
	fCollector.cancelAtProgress = 3;

	ASSERT_EQ(StartCopyItem(&fFlag, &from, &to), kFileOpDone);
	fCollector.PumpUntilFinal();

	// The operation stops at the report that set the flag.
	ASSERT_EQ(fCollector.reports.size(), 4u);
	EXPECT_EQ(fCollector.reports.back().complete, "TRUE");
	EXPECT_EQ(fCollector.reports.back().error, kFileOpCancelled);
	EXPECT_EQ(OperationNames(fScratch.Path()), std::vector<std::string> {"source"});
	EXPECT_EQ(Describe(source), before);
}

TEST_F(FileOperationTest, CancellingAMoveAcrossFileSystemsKeepsTheSource)
{
	// Moves within one file system are renames without progress: another one is needed.
	const char* shared = "/dev/shm";
	struct stat tmp, shm;
	if (stat(shared, &shm) != 0 || access(shared, W_OK) != 0
	    || stat(fScratch.Path().c_str(), &tmp) != 0 || tmp.st_dev == shm.st_dev)
		GTEST_SKIP() << "no second writable file system";
	std::string other = std::string(shared) + "/kovo-test-XXXXXX";
	ASSERT_NE(mkdtemp(other.data()), nullptr);
	const fs::path source = fs::path(other) / "item";
	MakeTree(source, 4, 20);
	const std::vector<std::string> before = Describe(source);
	const VD_Path from(source.c_str()), to((fRoot / "moved").c_str());

	fCollector.cancelFlag = &fFlag;
	fCollector.cancelAtProgress = 1;
	ASSERT_EQ(StartMoveItem(&fFlag, &from, &to), kFileOpDone);
	fCollector.PumpUntilFinal();
	EXPECT_EQ(fCollector.reports.back().error, kFileOpCancelled);
	EXPECT_TRUE(OperationNames(fScratch.Path()).empty());
	EXPECT_EQ(Describe(source), before);

	fCollector.reports.clear();
	fCollector.cancelAtProgress = 0;
	ASSERT_EQ(StartMoveItem(&fFlag, &from, &to), kFileOpDone);
	fCollector.PumpUntilFinal();
	EXPECT_EQ(fCollector.reports.back().error, kFileOpDone);
	EXPECT_FALSE(fs::exists(source));
	EXPECT_EQ(Describe(fRoot / "moved"), before);
	(void)vdp::RemoveTree(other.c_str());
}

TEST_F(FileOperationTest, MovingWithinAFileSystemRenames)
{
	WriteOperationFile(fRoot / "a" / "inner.txt", "inside");
	fs::create_directory(fRoot / "b");
	const VD_Path from((fRoot / "a").c_str()), to((fRoot / "b" / "renamed").c_str());
	ASSERT_EQ(StartMoveItem(&fFlag, &from, &to), kFileOpDone);
	fCollector.PumpUntilFinal();
	ASSERT_EQ(fCollector.reports.size(), 1u);
	EXPECT_EQ(fCollector.reports[0].error, kFileOpDone);
	EXPECT_FALSE(fs::exists(fRoot / "a"));
	EXPECT_EQ(ReadTextFile((fRoot / "b" / "renamed" / "inner.txt").string()), "inside");
}

TEST_F(FileOperationTest, AFileIsCopiedWithItsRights)
{
	WriteOperationFile(fRoot / "tool.sh", "#!/bin/sh\n");
	fs::permissions(fRoot / "tool.sh", fs::perms(0750));
	const VD_Path from((fRoot / "tool.sh").c_str()), to((fRoot / "copy.sh").c_str());
	ASSERT_EQ(StartCopyItem(&fFlag, &from, &to), kFileOpDone);
	fCollector.PumpUntilFinal();
	EXPECT_EQ(fCollector.reports.back().error, kFileOpDone);
	EXPECT_EQ(ReadTextFile((fRoot / "copy.sh").string()), "#!/bin/sh\n");
	EXPECT_EQ(fs::status(fRoot / "copy.sh").permissions(), fs::perms(0750));
}

TEST_F(FileOperationTest, TheSameItemGivesItsFinalReportBeforeTheCallReturns)
{
	const VD_Path path((fRoot / "whatever").c_str());
	ASSERT_EQ(StartCopyItem(&fFlag, &path, &path), kFileOpDone);
	ASSERT_EQ(fCollector.reports.size(), 1u);
	EXPECT_EQ(fCollector.reports[0].complete, "TRUE");
	EXPECT_EQ(fCollector.reports[0].error, kFileOpDone);
	EXPECT_EQ(fCollector.reports[0].operation, Identity());
}

TEST_F(FileOperationTest, RefusedOperationsSendNoReport)
{
	WriteOperationFile(fRoot / "file", "x");
	const VD_Path file((fRoot / "file").c_str()), missing((fRoot / "missing").c_str()),
	    inMissingFolder((fRoot / "nowhere" / "file").c_str());
	EXPECT_EQ(StartCopyItem(&fFlag, nullptr, &file), kFileOpMissingArgument);
	EXPECT_EQ(StartCopyItem(&fFlag, &file, nullptr), kFileOpMissingArgument);
	EXPECT_EQ(StartCopyItem(&fFlag, &missing, &inMissingFolder), kFileOpSourceMissing);
	EXPECT_EQ(StartMoveItem(&fFlag, &file, &inMissingFolder), kFileOpFolderMissing);
	vdp::MessagePump::Shared().PumpOne(false);
	EXPECT_TRUE(fCollector.reports.empty());
	EXPECT_TRUE(fs::exists(fRoot / "file"));
}

struct FailureCase {
	const char* what;
	std::function<void(const fs::path& scratch)> prepare;
	const char* destination;
	uint8_t kind;
};

TEST_F(FileOperationTest, FailuresEndWithMinus5AndTouchNothing)
{
	const FailureCase cases[] = {
	    {"an existing file is not replaced",
	        [](const fs::path& s) { WriteOperationFile(s / "existing", "keep me"); }, "existing",
	        kFileOpCopy},
	    {"nor by a move", [](const fs::path& s) { WriteOperationFile(s / "existing", "keep me"); },
	        "existing", kFileOpMove},
	    {"a folder cannot be copied into itself", [](const fs::path&) {}, "source/inner/copy",
	        kFileOpCopy},
	};
	for (const FailureCase& c : cases) {
		SCOPED_TRACE(c.what);
		ScratchFolder scratch;
		const fs::path root = scratch.Path();
		WriteOperationFile(root / "source" / "inner" / "file", "data");
		c.prepare(root);
		const std::vector<std::string> before = Describe(root);
		const VD_Path from((root / "source").c_str()), to((root / c.destination).c_str());
		fCollector.reports.clear();

		ASSERT_EQ(StartFileOperation(c.kind, &from, &to, &fFlag), kFileOpDone);
		fCollector.PumpUntilFinal();
		EXPECT_EQ(fCollector.reports.back().error, kFileOpFailed);
		EXPECT_EQ(Describe(root), before);
	}
}

TEST_F(FileOperationTest, AnAbandonedFlagCancelsTheOperationAndIsFreedByIt)
{
	MakeTree(fRoot / "source", 5, 20);
	const VD_Path from((fRoot / "source").c_str()), to((fRoot / "copy").c_str());
	auto* flag = new uint8_t(0);
	ASSERT_EQ(StartCopyItem(flag, &from, &to), kFileOpDone);
	// The first report cannot be handled before this: the worker stops at it.
	AbandonFileOperation(flag);
	fCollector.PumpUntilFinal();
	EXPECT_EQ(fCollector.reports.back().error, kFileOpCancelled);
	EXPECT_FALSE(fs::exists(fRoot / "copy"));
	// A flag whose operation has ended is freed at once (the sanitizers see a leak otherwise).
	AbandonFileOperation(new uint8_t(0));
}

TEST_F(FileOperationTest, ReportsCarryTheirValuesAsText)
{
	fFlag = 0;
	EXPECT_TRUE(NotifyFileOpProgress(&fFlag, 0.25, false, 0));
	fFlag = 1;
	EXPECT_FALSE(NotifyFileOpProgress(&fFlag, 0.5, false, 0));
	// After the final report the flag may be gone: it is not looked at.
	EXPECT_TRUE(NotifyFileOpProgress(&fFlag, 1, true, kFileOpCancelled));
	ASSERT_EQ(fCollector.reports.size(), 3u);
	EXPECT_EQ(fCollector.reports[0].fraction, "0.250000");
	EXPECT_EQ(fCollector.reports[0].complete, "FALSE");
	EXPECT_EQ(fCollector.reports[2].complete, "TRUE");
	EXPECT_EQ(fCollector.reports[2].error, -17);
	EXPECT_EQ(fCollector.reports[2].operation, Identity());
}

// #pragma mark - CopyFolder and RenameItem

class SyncFileOperationTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fScratch.Path().empty());
		fRoot = fScratch.Path();
	}
	ScratchFolder fScratch;
	fs::path fRoot;
};

TEST_F(SyncFileOperationTest, CopyFolderSkipsDotFoldersButCopiesDotFiles)
{
	const fs::path source = fRoot / "source";
	WriteOperationFile(source / "a.txt", "new a");
	WriteOperationFile(source / ".dotfile", "dot");
	WriteOperationFile(source / ".git" / "config", "skipped");
	WriteOperationFile(source / "sub" / "deep" / "b.txt", "b");
	const fs::path destination = fRoot / "destination";
	WriteOperationFile(destination / "a.txt", "old a");
	WriteOperationFile(destination / "kept.txt", "kept");

	ASSERT_TRUE(CopyFolder(VD_Path(source.c_str()), VD_Path(destination.c_str())));
	EXPECT_EQ(Describe(destination),
	    (std::vector<std::string> {".dotfile: dot", "a.txt: new a", "kept.txt: kept", "sub/",
	        "sub/deep/", "sub/deep/b.txt: b"}));
}

TEST_F(SyncFileOperationTest, CopyFolderOfAnEmptyFolderMakesTheDestination)
{
	fs::create_directory(fRoot / "empty");
	EXPECT_TRUE(CopyFolder(VD_Path((fRoot / "empty").c_str()), VD_Path((fRoot / "made").c_str())));
	EXPECT_TRUE(fs::is_directory(fRoot / "made"));
	// Only one level is made.
	EXPECT_FALSE(CopyFolder(
	    VD_Path((fRoot / "empty").c_str()), VD_Path((fRoot / "no" / "such" / "place").c_str())));
}

TEST_F(SyncFileOperationTest, CopyFolderNeverCopiesIntoItselfNorFollowsLinksUpTheTree)
{
	const fs::path source = fRoot / "source";
	WriteOperationFile(source / "file", "f");
	EXPECT_FALSE(CopyFolder(VD_Path(source.c_str()), VD_Path((source / "inside").c_str())));
	EXPECT_FALSE(fs::exists(source / "inside"));

	fs::create_directory_symlink("..", source / "up");
	ASSERT_TRUE(CopyFolder(VD_Path(source.c_str()), VD_Path((fRoot / "copy").c_str())));
	EXPECT_EQ(Describe(fRoot / "copy"), (std::vector<std::string> {"file: f", "up -> .."}));
}

TEST_F(SyncFileOperationTest, RenameItemNeverReplaces)
{
	WriteOperationFile(fRoot / "a", "A");
	WriteOperationFile(fRoot / "b", "B");
	const VD_Path a((fRoot / "a").c_str()), b((fRoot / "b").c_str()), c((fRoot / "c").c_str()),
	    missing((fRoot / "missing").c_str()), nowhere((fRoot / "no" / "c").c_str());

	EXPECT_EQ(RenameItem(&a, &b), kFileOpDestinationExists);
	EXPECT_EQ(ReadTextFile((fRoot / "a").string()), "A");
	EXPECT_EQ(ReadTextFile((fRoot / "b").string()), "B");
	EXPECT_EQ(RenameItem(nullptr, &c), kFileOpMissingArgument);
	EXPECT_EQ(RenameItem(&missing, &c), kFileOpSourceMissing);
	EXPECT_EQ(RenameItem(&a, &nowhere), kFileOpRenameFailed);
	EXPECT_EQ(RenameItem(&a, &c), kFileOpDone);
	EXPECT_EQ(ReadTextFile((fRoot / "c").string()), "A");
	EXPECT_FALSE(fs::exists(fRoot / "a"));
}

} // namespace
