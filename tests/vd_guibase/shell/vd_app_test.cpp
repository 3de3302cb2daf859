#include "vd_guibase/shell/vd_app.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/fonts/vdp_fonts.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scoped_file_size_limit.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/registry/vdp_registry.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_taskbar.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

constexpr int32_t kQuitCode = 4711;

// Quits the application when it receives kQuitCode; records the thread it ran on.
class QuitHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat != kQuitCode) {
			VD_Handler::HandleMessage(message);
			return;
		}
		thread = std::this_thread::get_id();
		payload = message->GetString("payload").Buffer();
		VD_App::Instance()->Quit(false);
	}

	std::thread::id thread;
	std::string payload;
};

// Stands in for the program's application class: its start hands work to a worker thread,
// which notifies the handler through the message target, as other threads do.
class TestApp : public VD_App {
public:
	explicit TestApp(const char* name = "Kovo Test")
	    : VD_App(name)
	{
	}
	~TestApp() override
	{
		if (fWorker.joinable())
			fWorker.join();
		SetMessageTargetWindow(nullptr);
	}

	void Start(const char* firstDocumentPath) override
	{
		calls.push_back(std::string("Start ") + firstDocumentPath);
		if (quitInStart) {
			Quit(false);
			return;
		}
		SetMessageTargetWindow(&fTarget);
		VD_NotificationCenter::Get()->AddObserver(&handler, kQuitCode);
		fWorker = std::thread([] {
			auto message = std::make_unique<VD_Message>(kQuitCode);
			message->Set("payload", "from the worker");
			VD_NotificationCenter::Get()->Notify(message.get());
		});
	}
	void OnQuit() override { calls.push_back("OnQuit"); }
	VD_Path SupportFolder() override
	{
		return supportFolder.empty() ? VD_App::SupportFolder() : VD_Path(supportFolder.c_str());
	}
	void LoadColorTheme() override
	{
		calls.push_back("LoadColorTheme");
		VD_App::LoadColorTheme();
	}
	void SaveColorTheme() override
	{
		calls.push_back("SaveColorTheme");
		VD_App::SaveColorTheme();
	}
	void HandleMessage(VD_Message* message) override
	{
		calls.push_back("HandleMessage " + std::to_string(message->fWhat));
	}

	bool quitInStart = false;
	std::string supportFolder;
	std::vector<std::string> calls;
	QuitHandler handler;

private:
	VD_Handler fTarget;
	std::thread fWorker;
};

// Scratch XDG folders and a fake window system for each test.
class AppTest : public ::testing::Test {
protected:
	AppTest()
	    : fHome("HOME", fScratch.Path().c_str())
	    , fConfig("XDG_CONFIG_HOME", (fScratch / "config").c_str())
	    , fData("XDG_DATA_DIRS", (fScratch / "share").c_str())
	    , fRuntime("XDG_RUNTIME_DIR", fScratch.Path().c_str())
	{
	}
	void SetUp() override
	{
		vdp::ClearQuit();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>()));
	}
	void TearDown() override
	{
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
	}

	std::string UserFolder() const { return fScratch / "config/Vardel/Kovo Test/13"; }
	std::string SharedFolder() const { return fScratch / "share/Vardel/Kovo Test/13"; }
	void MakeSharedFolder()
	{
		ASSERT_TRUE(VD_Path(SharedFolder().c_str()).CreateFolder(false, true));
	}

	ScratchFolder fScratch;
	ScopedEnvironment fHome;
	ScopedEnvironment fConfig;
	ScopedEnvironment fData;
	// Instance locks of parallel test runs stay apart.
	ScopedEnvironment fRuntime;
};

} // namespace

TEST_F(AppTest, AWorkersMessageQuitsTheRunAndTheSettingsAreSaved)
{
	MakeSharedFolder();
	WriteTextFile(SharedFolder() + "/Kovo Test13.default.settings", "\"ShippedOption\"\t\"7\"\n");
	{
		TestApp app;
		EXPECT_EQ(VD_App::Instance(), &app);
		app.GetAppSettings().Set("LastRun", "today");
		app.Run();
		EXPECT_EQ(app.handler.thread, std::this_thread::get_id())
		    << "delivered on the interface thread";
		EXPECT_EQ(app.handler.payload, "from the worker");
		EXPECT_EQ(app.calls,
		    (std::vector<std::string> {"LoadColorTheme", "Start ", "OnQuit", "SaveColorTheme"}));
		EXPECT_EQ(app.GetPrefs().GetString("prefs_path"),
		    VD_String((UserFolder() + "/Kovo Test13.user.settings").c_str()));
		EXPECT_EQ(app.GetPrefs().GetString("Locale"), VD_String("EN"));
		EXPECT_EQ(app.GetPrefs().GetInt("ShippedOption"), 7);
	}
	EXPECT_EQ(VD_App::Instance(), nullptr);

	VD_Message saved;
	ASSERT_TRUE(saved.LoadFromFile((UserFolder() + "/Kovo Test13.user.settings").c_str()));
	EXPECT_EQ(saved.GetString("prefs_path"),
	    VD_String((UserFolder() + "/Kovo Test13.user.settings").c_str()));
	EXPECT_EQ(saved.GetString("Locale"), VD_String("EN"));
	EXPECT_EQ(saved.GetInt("ShippedOption"), 7);
	// The theme's colours went into the preferences too.
	EXPECT_GT(saved.CountKeys(), 3);
	// Application settings are the user's own; the installation's folder is never written.
	VD_Message settings;
	ASSERT_TRUE(settings.LoadFromFile((UserFolder() + "/Kovo Test13.app.settings").c_str()));
	EXPECT_EQ(settings.GetString("LastRun"), VD_String("today"));
	EXPECT_FALSE(VD_Path((SharedFolder() + "/Kovo Test13.app.settings").c_str()).Exists());

	// The next run reads the user's file, not the defaults, and the colours come back unchanged.
	WriteTextFile(SharedFolder() + "/Kovo Test13.default.settings", "\"ShippedOption\"\t\"8\"\n");
	TestApp again;
	again.LoadPreferences();
	again.LoadAppSettings();
	EXPECT_EQ(again.GetPrefs().GetInt("ShippedOption"), 7);
	EXPECT_EQ(again.GetAppSettings().GetString("LastRun"), VD_String("today"));
	for (int32_t i = 0; i < saved.CountKeys(); i++) {
		const char* key = saved.GetKeyName(i);
		EXPECT_EQ(again.GetPrefs().GetString(key), saved.GetString(key)) << key;
	}
}

TEST_F(AppTest, AStartThatQuitsSkipsTheLoopAndSavesNothingWhenAsked)
{
	TestApp app;
	app.quitInStart = true;
	app.fSaveAtQuit = false;
	app.Run();
	EXPECT_EQ(app.calls, (std::vector<std::string> {"LoadColorTheme", "Start ", "OnQuit"}));
	EXPECT_FALSE(vdp::QuitPending()) << "the start's quit is not left for a later loop";
	EXPECT_FALSE(VD_Path((UserFolder() + "/Kovo Test13.user.settings").c_str()).Exists());
}

TEST_F(AppTest, TheFirstDocumentIsHandedToStart)
{
	VD_App::FirstDocumentPath() = "/some/doc.kovo";
	TestApp app;
	app.quitInStart = true;
	app.fSaveAtQuit = false;
	app.Run();
	VD_App::FirstDocumentPath() = "";
	EXPECT_EQ(app.calls[1], "Start /some/doc.kovo");
}

TEST_F(AppTest, PreferencesComeFromTheUserFileElseTheDefaults)
{
	TestApp app;
	// No defaults at all: the preferences only name the user file.
	app.LoadPreferences();
	EXPECT_EQ(app.GetPrefs().CountKeys(), 1);
	EXPECT_EQ(app.UserPrefsFile(), VD_Path((UserFolder() + "/Kovo Test13.user.settings").c_str()));
	EXPECT_EQ(app.GetExporterSettingsPath(),
	    VD_Path((UserFolder() + "/Kovo Test13.exporter.settings").c_str()));
	EXPECT_EQ(app.UserPrefsParentFolder(), VD_Path((fScratch / "config/Vardel/Kovo Test").c_str()));
	struct stat info;
	ASSERT_EQ(stat(UserFolder().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0002, 0u) << "nothing the program makes is world-writable";

	// A folder in place of the user file: the defaults are read.
	MakeSharedFolder();
	WriteTextFile(SharedFolder() + "/Kovo Test13.default.settings", "\"A\"\t\"default\"\n");
	ASSERT_EQ(mkdir((UserFolder() + "/Kovo Test13.user.settings").c_str(), 0700), 0);
	app.LoadPreferences();
	EXPECT_EQ(app.GetPrefs().GetString("A"), VD_String("default"));
	rmdir((UserFolder() + "/Kovo Test13.user.settings").c_str());

	WriteTextFile(UserFolder() + "/Kovo Test13.user.settings", "\"A\"\t\"mine\"\n");
	app.LoadPreferences();
	EXPECT_EQ(app.GetPrefs().GetString("A"), VD_String("mine"));
	EXPECT_EQ(app.GetPrefs().GetString("prefs_path"),
	    VD_String((UserFolder() + "/Kovo Test13.user.settings").c_str()));
}

TEST_F(AppTest, TheMajorVersionNamesTheFiles)
{
	TestApp app;
	EXPECT_STREQ(app.VersionText(), "13.5.4");
	EXPECT_EQ(app.MajorVersion(), VD_String("13"));
	app.fVersion = "14.0";
	EXPECT_EQ(app.UserPrefsFile(),
	    VD_Path((fScratch / "config/Vardel/Kovo Test/14/Kovo Test14.user.settings").c_str()));
	app.fVersion = "15";
	EXPECT_EQ(app.MajorVersion(), VD_String("15"));
}

TEST_F(AppTest, AFailedSaveIsReportedAndLosesNothing)
{
	TestApp app;
	app.GetPrefs().Set("Kept", "old");
	ASSERT_TRUE(app.SaveUserPrefs());
	app.GetPrefs().Set("Kept", "new");
	testing::internal::CaptureStderr();
	{
		// No descriptor left for the temporary: the save fails, whoever runs the test.
		ScopedDescriptorLimit limit;
		EXPECT_FALSE(app.SaveUserPrefs());
	}
	std::string report = testing::internal::GetCapturedStderr();
	EXPECT_NE(report.find("Kovo Test13.user.settings"), std::string::npos) << report;
	VD_Message onDisk;
	ASSERT_TRUE(onDisk.LoadFromFile(app.UserPrefsFile().Buffer()));
	EXPECT_EQ(onDisk.GetString("Kept"), VD_String("old"));
	EXPECT_EQ(app.GetPrefs().GetString("Kept"), VD_String("new"));
}

// Taskbar progress has no display here: the window layer records the requests, in the order
// begin (none, normal, 0 of 100), set, end (0 of 100, none), and forgets them with the window.
TEST_F(AppTest, TaskbarProgressIsRecordedPerWindow)
{
	TestApp app;
	VD_Wnd* window = new VD_Wnd("Progress", VD_Rect(10, 10, 109, 109), false, 0, nullptr);
	vdp::NativeWindow* native = window->GetHWND();
	ASSERT_NE(native, nullptr);
	vdp::TaskbarProgress progress;
	EXPECT_FALSE(vdp::TaskbarProgressOf(native, progress));
	BeginTaskbarProgress(window);
	ASSERT_TRUE(vdp::TaskbarProgressOf(native, progress));
	EXPECT_EQ(progress.state, vdp::TaskbarState::kNormal);
	EXPECT_EQ(progress.value, 0);
	EXPECT_EQ(progress.total, 100);
	SetTaskbarProgress(42, window);
	ASSERT_TRUE(vdp::TaskbarProgressOf(native, progress));
	EXPECT_EQ(progress.value, 42);
	EndTaskbarProgress(window);
	ASSERT_TRUE(vdp::TaskbarProgressOf(native, progress));
	EXPECT_EQ(progress.state, vdp::TaskbarState::kNone);
	EXPECT_EQ(progress.value, 0);
	// No window, nothing; a destroyed window's record goes with it.
	SetTaskbarProgress(5, nullptr);
	vdp::NativeWindow::Destroy(native);
	EXPECT_FALSE(vdp::TaskbarProgressOf(native, progress));
}

// The application object switches touch input on and off, and the framework's shutdown stops
// it first.
TEST_F(AppTest, TouchInputStartsAndStopsAndShutdownStopsIt)
{
	TestApp app;
	app.StartTouchInput();
	EXPECT_TRUE(IsTouchInputRunning());
	app.StopTouchInput();
	EXPECT_FALSE(IsTouchInputRunning());
	app.StartTouchInput();
	ShutdownFramework();
	EXPECT_FALSE(IsTouchInputRunning());
}

TEST_F(AppTest, TheLanguageComesFromThePreferenceElseTheInstaller)
{
	const std::u16string german = u"german";
	ASSERT_EQ(vdp::RegistrySetValue(vdp::RegistryRoot::LocalMachine, "SOFTWARE\\Vardel\\Kovo Test",
	              "Installer Language 13.5.4", vdp::kRegString, german.c_str(),
	              uint32_t((german.size() + 1) * 2)),
	    vdp::kRegOk);
	// A string table for the chosen language in the program's resources is not needed here:
	// a missing one leaves the defaults.
	{
		TestApp app;
		app.quitInStart = true;
		app.Run();
		EXPECT_EQ(app.GetPrefs().GetString("Locale"), VD_String("DE"));
	}
	{
		TestApp app;
		app.quitInStart = true;
		app.fSaveAtQuit = false;
		app.Run();
		EXPECT_EQ(app.GetPrefs().GetString("Locale"), VD_String("DE")) << "stored at the first run";
	}
	WriteTextFile(UserFolder() + "/Kovo Test13.user.settings", "\"Locale\"\t\"FR\"\n");
	TestApp app;
	app.quitInStart = true;
	app.fSaveAtQuit = false;
	app.Run();
	EXPECT_EQ(app.GetPrefs().GetString("Locale"), VD_String("FR"));
}

TEST_F(AppTest, ASecondInstanceSeesTheFirst)
{
	TestApp first;
	first.CreateInstanceMutex();
	EXPECT_FALSE(first.fAnotherInstanceRunning);
	EXPECT_EQ(first.fInstanceMutexName, VD_String("13.5.4KovoTest")) << "no blanks in the name";

	TestApp second;
	second.CreateInstanceMutex();
	EXPECT_TRUE(second.fAnotherInstanceRunning);

	TestApp otherVersion;
	otherVersion.fVersion = "14.0.0";
	otherVersion.CreateInstanceMutex();
	EXPECT_FALSE(otherVersion.fAnotherInstanceRunning);

	first.CloseInstanceMutex();
	second.CloseInstanceMutex();
	TestApp afterwards;
	afterwards.CreateInstanceMutex();
	EXPECT_FALSE(afterwards.fAnotherInstanceRunning)
	    << "the lock goes with the instances holding it";
}

TEST_F(AppTest, MessagesFromWindowsAreHandledUnderTheAppLock)
{
	TestApp app;
	ASSERT_TRUE(app.LockApp());
	// The lock may be taken again by its holder.
	ASSERT_TRUE(app.LockApp());
	app.UnlockApp();
	std::atomic<bool> handled {false};
	std::thread window([&] {
		VD_Message message(12);
		app.HandleMessageLocked(&message);
		handled = true;
	});
	usleep(20000);
	EXPECT_FALSE(handled) << "waits for the lock";
	app.UnlockApp();
	window.join();
	EXPECT_TRUE(handled);
	EXPECT_EQ(app.calls, std::vector<std::string> {"HandleMessage 12"});
}

TEST_F(AppTest, PreferenceColoursAlwaysComeBackOpaque)
{
	TestApp app;
	rgb_color color {1, 2, 3, 4};
	EXPECT_FALSE(app.GetPrefColor("Nope", color));
	EXPECT_EQ(color.a, 4);
	app.SetPrefColor("Tint", rgb_color {10, 20, 30, 40});
	ASSERT_TRUE(app.GetPrefColor("Tint", color));
	EXPECT_EQ(color.r, 10);
	EXPECT_EQ(color.g, 20);
	EXPECT_EQ(color.b, 30);
	EXPECT_EQ(color.a, 255);
}

TEST_F(AppTest, ScriptFoldersFollowTheVariant)
{
	TestApp app;
	app.supportFolder = fScratch / "Support";
	auto folders = [&](const char* sub, const char* variant) {
		std::vector<std::string> answer;
		if (std::unique_ptr<VD_PathList> list = app.ScriptFolders(sub, variant)) {
			for (int32_t i = 0; i < list->Count(); i++)
				answer.push_back(list->StringAt(i));
		}
		return answer;
	};
	auto make = [&](const char* relative) {
		ASSERT_TRUE(
		    VD_Path((app.supportFolder + "/" + relative).c_str()).CreateFolder(false, true));
	};
	using Paths = std::vector<std::string>;
	make("Pro/Library");
	EXPECT_EQ(folders("Library", "Pro"), Paths {}) << "without the common folder, none";
	make("Common/Library");
	EXPECT_EQ(folders("Library", "Pro"),
	    (Paths {app.supportFolder + "/Common/Library", app.supportFolder + "/Pro/Library"}));
	EXPECT_EQ(folders("Library", "Debut"), (Paths {app.supportFolder + "/Common/Library"}));
	EXPECT_EQ(folders("Library", ""), Paths {}) << "no variant: the support folder's own Library";
	make("Library");
	EXPECT_EQ(folders("Library", nullptr), (Paths {app.supportFolder + "/Library"}));
	EXPECT_EQ(folders(nullptr, "Pro"),
	    (Paths {app.supportFolder + "/Common", app.supportFolder + "/Pro"}));
	EXPECT_EQ(folders("Scripts", "Pro"), Paths {});
	make("Scripts");
	EXPECT_EQ(folders("Scripts", "Pro"), (Paths {app.supportFolder + "/Scripts"}))
	    << "no variant for scripts";
}

TEST_F(AppTest, TheAppTableIsTheCurrentOne)
{
	{
		TestApp app;
		EXPECT_EQ(CurrentStringTable(), &app.StringTable());
		const char* path = "/Strings/OK";
		EXPECT_EQ(app.LookupString(path), path);
	}
	EXPECT_EQ(CurrentStringTable(), nullptr);
}

TEST_F(AppTest, SystemFontsComeFromTheFontsFolder)
{
	vdp::FontMatch match;
	if (!vdp::MatchFont("sans-serif", 12, 0, match) || match.path.empty())
		KOVO_SKIP_MISSING() << "no installed font";
	ASSERT_TRUE(InitFontLibrary());
	VD_Path file(match.path.c_str());
	TestApp app;
	app.GetPrefs().Set("FontDir", file.ParentFolder().Buffer());
	EXPECT_EQ(app.GetFontsFolder(), file.ParentFolder());
	std::unique_ptr<VD_Font> font = app.LoadSystemFont(file.FileName().Buffer());
	EXPECT_NE(font, nullptr);
	EXPECT_EQ(app.LoadSystemFont("no such font.ttf"), nullptr);
	EXPECT_EQ(app.LoadSystemFont(""), nullptr);
	font.reset();
	ShutdownFontLibrary();
}

// The stored "FontDir" read at the start is where the installed fonts are scanned and system
// font files are loaded from.
TEST_F(AppTest, TheStoredFontDirFeedsTheFontListAtTheStart)
{
	vdp::FontMatch match;
	if (!vdp::MatchFont("sans-serif", 12, 0, match) || match.path.empty()
	    || VD_Path(match.path.c_str()).Extension() != "ttf")
		KOVO_SKIP_MISSING() << "no installed TrueType font";
	ASSERT_TRUE(InitFontLibrary());
	const std::string fonts = fScratch / "own fonts";
	ASSERT_TRUE(VD_Path(fonts.c_str()).CreateFolder(false, true));
	const std::string copy = fonts + "/OnlyHere.ttf";
	std::filesystem::copy_file(match.path, copy);
	ASSERT_TRUE(VD_Path(UserFolder().c_str()).CreateFolder(false, true));
	WriteTextFile(UserFolder() + "/Kovo Test13.user.settings",
	    "\"FontDir\"\t\"" + fonts + "\"\n");
	{
		TestApp app;
		app.quitInStart = true;
		app.fSaveAtQuit = false;
		app.Run();
		ScanFonts(true);
		ASSERT_EQ(InstalledFontCount(), 1);
		EXPECT_STREQ(InstalledFontFileName(0).Buffer(), "OnlyHere.ttf");
		EXPECT_NE(LoadSystemFontFile("OnlyHere.ttf"), nullptr);
		EXPECT_NE(app.LoadSystemFont("OnlyHere.ttf"), nullptr);
		EXPECT_EQ(app.LoadSystemFont(VD_Path(match.path.c_str()).FileName().Buffer()), nullptr)
		    << "the system's folders are not searched";
	}
	// Without the key the next start scans the system's folders again.
	WriteTextFile(UserFolder() + "/Kovo Test13.user.settings", "\"Locale\"\t\"EN\"\n");
	{
		TestApp app;
		app.quitInStart = true;
		app.fSaveAtQuit = false;
		app.Run();
		EXPECT_EQ(LoadSystemFontFile("OnlyHere.ttf"), nullptr);
	}
	SetFontsFolder(nullptr);
	ScanFonts(true);
	ShutdownFontLibrary();
}

TEST_F(AppTest, TheRunAlsoWorksOnTheSdlBackEndHeadless)
{
	ScopedEnvironment driver("SDL_VIDEODRIVER", "dummy");
	ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()));
	TestApp app;
	app.fSaveAtQuit = false;
	app.Run();
	EXPECT_EQ(app.handler.payload, "from the worker");
	EXPECT_EQ(app.handler.thread, std::this_thread::get_id());
	EXPECT_EQ(app.calls, (std::vector<std::string> {"LoadColorTheme", "Start ", "OnQuit"}));
}
