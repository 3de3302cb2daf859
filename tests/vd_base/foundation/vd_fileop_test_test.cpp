#include "vd_base/foundation/vd_fileop_test.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/interface_thread.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_fileoperation.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_progresshook.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& text)
{
	WriteTextFile(path.string(), text);
}

std::string Read(const fs::path& path)
{
	return ReadTextFile(path.string());
}

// The stand-ins for the widget layer and the choosers, and what they saw.
struct Desk {
	std::vector<std::string> alerts;
	std::deque<int32_t> buttons;
	std::deque<std::optional<std::string>> chosen;
	std::function<void()> beforeChoosing;

	std::vector<std::string> windows;
	std::vector<float> values;
	int closed = 0;
	VD_Handler* cancelHandler = nullptr;
	int32_t cancelCode = 0;
	// Pressed on the first progress value.
	bool pressCancel = false;
	std::function<void()> onFirstValue;
};

Desk* sDesk = nullptr;
char sWindow;

int32_t Alert(VD_View*, int32_t, const char* message, const char*, const char*, const char*,
    const char*, const char*)
{
	sDesk->alerts.push_back(message);
	if (sDesk->buttons.empty())
		return 0;
	const int32_t button = sDesk->buttons.front();
	sDesk->buttons.pop_front();
	return button;
}

std::optional<std::string> Choose()
{
	if (sDesk->beforeChoosing)
		sDesk->beforeChoosing();
	if (sDesk->chosen.empty())
		return std::nullopt;
	std::optional<std::string> path = sDesk->chosen.front();
	sDesk->chosen.pop_front();
	return path;
}

VD_ProgressWnd* OpenWindow(
    const char* title, int32_t cancelCode, const char* cancelLabel, VD_Handler* handler)
{
	sDesk->windows.push_back(std::string(title) + "|" + cancelLabel);
	sDesk->cancelHandler = handler;
	sDesk->cancelCode = cancelCode;
	return reinterpret_cast<VD_ProgressWnd*>(&sWindow);
}

void SetValue(VD_ProgressWnd* window, float fraction)
{
	EXPECT_EQ(window, reinterpret_cast<VD_ProgressWnd*>(&sWindow));
	sDesk->values.push_back(fraction);
	if (sDesk->values.size() > 1)
		return;
	if (sDesk->onFirstValue)
		sDesk->onFirstValue();
	if (sDesk->pressCancel)
		sDesk->cancelHandler->SendMessage(sDesk->cancelCode);
}

void CloseWindow(VD_ProgressWnd*)
{
	sDesk->closed++;
}

const VD_ProgressWindowFunctions kProgressWindow = {OpenWindow, SetValue, CloseWindow};

int sDeleted = 0;

class CountedFileOpTest : public VD_FileOp_Test {
public:
	CountedFileOpTest()
	    : VD_FileOp_Test(nullptr)
	{
	}
	~CountedFileOpTest() override { sDeleted++; }
};

class FileOpTestTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fScratch.Path().empty());
		fRoot = fScratch.Path();
		sDesk = &fDesk;
		sDeleted = 0;
		SetAlertHook(Alert);
		SetProgressWindowHook(&kProgressWindow);
		vdp::SetFileChooser(
		    [](const std::string&, const std::vector<std::string>&) { return Choose(); });
		vdp::SetFolderChooser([](const std::string&) { return Choose(); });
		Write(fRoot / "file.txt", "a file");
		fs::create_directories(fRoot / "folder" / "sub");
		Write(fRoot / "folder" / "sub" / "inner.txt", "inner");
		fs::create_directory(fRoot / "target");
	}

	void TearDown() override
	{
		SetAlertHook(nullptr);
		SetProgressWindowHook(nullptr);
		vdp::SetFileChooser(nullptr);
		vdp::SetFolderChooser(nullptr);
		sDesk = nullptr;
	}

	// Starts a test and lets the interface thread run until it has deleted itself.
	void Run()
	{
		(new CountedFileOpTest)->Start();
		while (sDeleted == 0)
			vdp::MessagePump::Shared().PumpOne(true);
		EXPECT_EQ(sDeleted, 1);
	}

	ScratchFolder fScratch;
	fs::path fRoot;
	ScopedMainWindow fWindow;
	Desk fDesk;
};

const char kQuestion[] = "Would you like to test COPYING a file or a folder?";

TEST_F(FileOpTestTest, CopiesAChosenFolderShowingItsProgress)
{
	fDesk.buttons = {1};
	fDesk.chosen = {(fRoot / "folder").string(), (fRoot / "target").string()};
	Run();

	EXPECT_EQ(fDesk.alerts, (std::vector<std::string> {kQuestion, "Operation successful!"}));
	EXPECT_EQ(fDesk.windows, std::vector<std::string> {"Copying Item...|Cancel"});
	ASSERT_FALSE(fDesk.values.empty());
	EXPECT_EQ(fDesk.values.back(), 1.0f);
	EXPECT_TRUE(std::is_sorted(fDesk.values.begin(), fDesk.values.end()));
	EXPECT_EQ(fDesk.closed, 1);
	EXPECT_EQ(Read(fRoot / "target" / "folder" / "sub" / "inner.txt"), "inner");
}

TEST_F(FileOpTestTest, WithoutAProgressWindowAChosenFileIsStillCopied)
{
	SetProgressWindowHook(nullptr);
	fDesk.buttons = {0};
	fDesk.chosen = {(fRoot / "file.txt").string(), (fRoot / "target").string()};
	Run();
	EXPECT_EQ(fDesk.alerts, (std::vector<std::string> {kQuestion, "Operation successful!"}));
	EXPECT_TRUE(fDesk.windows.empty());
	EXPECT_EQ(Read(fRoot / "target" / "file.txt"), "a file");
}

TEST_F(FileOpTestTest, TheCancelButtonStopsTheCopyAndNothingIsShown)
{
	// A folder big enough to give several progress reports.
	for (int i = 0; i < 50; i++)
		Write(fRoot / "folder" / ("f" + std::to_string(i)), std::string(100, 'x'));
	fDesk.buttons = {1};
	fDesk.chosen = {(fRoot / "folder").string(), (fRoot / "target").string()};
	fDesk.pressCancel = true;
	Run();

	EXPECT_EQ(fDesk.alerts, std::vector<std::string> {kQuestion});
	EXPECT_EQ(fDesk.closed, 1);
	EXPECT_TRUE(fs::is_empty(fRoot / "target"));
}

TEST_F(FileOpTestTest, AnotherOperationsReportsAreNotTakenForItsOwn)
{
	for (int i = 0; i < 50; i++)
		Write(fRoot / "folder" / ("f" + std::to_string(i)), std::string(100, 'x'));
	uint8_t foreign = 0;
	fDesk.buttons = {1};
	fDesk.chosen = {(fRoot / "folder").string(), (fRoot / "target").string()};
	fDesk.onFirstValue = [&] { NotifyFileOpProgress(&foreign, 1.0, true, kFileOpFailed); };
	Run();
	EXPECT_EQ(fDesk.alerts, (std::vector<std::string> {kQuestion, "Operation successful!"}));
	EXPECT_EQ(fDesk.closed, 1);
}

TEST_F(FileOpTestTest, FailuresAreShown)
{
	struct Case {
		const char* what;
		std::function<void()> prepare;
		const char* shown;
	};
	const Case cases[] = {
	    {"the copy fails: its name is taken", [&] { Write(fRoot / "target" / "file.txt", "old"); },
	        "Operation failed with error: -5"},
	    {"the source has gone before the start",
	        [&] {
		        fDesk.beforeChoosing = [&] {
			        if (fDesk.chosen.size() == 1)
				        fs::remove(fRoot / "file.txt");
		        };
	        },
	        "Copy failed with error: -6"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fDesk = Desk();
		sDeleted = 0;
		Write(fRoot / "file.txt", "a file");
		fs::remove(fRoot / "target" / "file.txt");
		c.prepare();
		fDesk.buttons = {0};
		fDesk.chosen = {(fRoot / "file.txt").string(), (fRoot / "target").string()};
		Run();
		EXPECT_EQ(fDesk.alerts, (std::vector<std::string> {kQuestion, c.shown}));
		EXPECT_EQ(fDesk.closed, 1);
	}
}

TEST_F(FileOpTestTest, DecliningAtAnyStepEndsTheTest)
{
	const std::vector<std::pair<int32_t, std::deque<std::optional<std::string>>>> steps = {
	    {2, {}}, // Cancel in the question
	    {0, {std::nullopt}}, // no file chosen
	    {1, {(fRoot / "file.txt").string()}}, // a file is no folder
	    {1, {(fRoot / "folder").string(), std::nullopt}}, // no destination chosen
	};
	for (const auto& [button, chosen] : steps) {
		fDesk = Desk();
		sDeleted = 0;
		fDesk.buttons = {button};
		fDesk.chosen = chosen;
		(new CountedFileOpTest)->Start();
		EXPECT_EQ(sDeleted, 1);
		EXPECT_EQ(fDesk.alerts, std::vector<std::string> {kQuestion});
		EXPECT_TRUE(fDesk.windows.empty());
	}
	EXPECT_TRUE(fs::is_empty(fRoot / "target"));
}

} // namespace
