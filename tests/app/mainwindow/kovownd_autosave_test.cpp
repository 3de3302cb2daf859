// Autosave, recovery and backups of the main window, on the fake window system's virtual clock:
// when the one-second check writes, what a later start finds and offers, and what the Backups
// folder keeps.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "held_rename.h"
#include "kovownd_command_fixture.h"
#include "lib_kovo/image/imagelayer.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/previewwriter.h"
#include "support/child_wait.h"
#include "test_picture.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_platform/window/vdp_nativewindow.h"

namespace {

class MainWindowAutosaveTest : public KovoWndCommandFixture {
protected:
	// A new, changed document, current from now.
	KovoDoc* ChangedDocument()
	{
		Command(3110);
		KovoDoc* document = fMain->CurrentDocument();
		document->MarkModified();
		return document;
	}
	// The autosave file of the document, by its name and identifier.
	std::string AutosaveOf(const KovoDoc* document) const
	{
		VD_String base(document->Name());
		base = base.Left(base.FindLast("."));
		return AutosaveFolder() + "/Autosave_" + base.Buffer() + "_" + document->DocUUID()
		    + ".kovo";
	}
	// Seconds of one-second ticks, then the autosave task's end.
	void Seconds(uint32_t seconds)
	{
		Advance(seconds * 1000, 250);
		KovoDocController::Instance()->WaitWhileAutosaving();
	}
	// A document file written into the autosave folder, as a crash leaves it.
	std::string LeftOver(const std::string& name, int32_t kind)
	{
		const std::string path = AutosaveFolder() + "/" + name;
		WriteDocument(path, kind);
		return path;
	}
	std::string BackupsFolder() const { return AutosaveFolder() + "/Backups"; }
	// The autosave due after half a minute, in a copy of this process that may not write a byte:
	// its first write ends it (SIGXFSZ), or with stop, stops it there (SIGSTOP). The copy's id.
	pid_t AutosaveInACopy(bool stop)
	{
		const pid_t child = fork();
		if (child != 0)
			return child;
		const struct rlimit none = {0, 0};
		(void)setrlimit(RLIMIT_CORE, &none);
		(void)setrlimit(RLIMIT_FSIZE, &none);
		if (stop)
			(void)signal(SIGXFSZ, [](int) { (void)raise(SIGSTOP); });
		Seconds(31);
		_exit(0);
	}
	static void SetAgeInDays(const std::string& path, double days)
	{
		const time_t when = std::time(nullptr) - static_cast<time_t>(days * 24 * 60 * 60);
		struct timespec times[2] = {{when, 0}, {when, 0}};
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	}
};

TEST_F(MainWindowAutosaveTest, AChangedDocumentIsAutosavedAfterThirtySeconds)
{
	fMain->OpenStartupDocuments(nullptr);
	EXPECT_EQ(fMain->CountDocuments(), 0);
	KovoDoc* document = ChangedDocument();
	EXPECT_STREQ(document->Name(), "Untitled.kovo");
	const std::string file = AutosaveOf(document);
	EXPECT_STREQ(fMain->AutosaveFile().Buffer(), file.c_str());

	Seconds(29);
	EXPECT_FALSE(VD_Path(file.c_str()).IsFile());
	Seconds(2);
	ASSERT_TRUE(VD_Path(file.c_str()).IsFile());
	EXPECT_TRUE(document->IsModified());
	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(file.c_str());
	EXPECT_FALSE(loaded->LoadFailed());

	// Without a further change nothing is written again, however long it stays open.
	ASSERT_TRUE(VD_Path(file.c_str()).Delete());
	Seconds(65);
	EXPECT_FALSE(VD_Path(file.c_str()).IsFile());

	// A second document changed in the same second has its own file.
	KovoDoc* second = ChangedDocument();
	Seconds(31);
	EXPECT_TRUE(VD_Path(AutosaveOf(second).c_str()).IsFile());
	EXPECT_NE(AutosaveOf(second), file);
}

// The program is to end at once (a signal) while an autosave task holds an older copy of the
// document, written and not yet in place as on a slow disk: the copy kept for the next start
// is the document as it was last edited, whichever of the two writers puts its copy in place
// last.
TEST_F(MainWindowAutosaveTest, AKeepWhileAnAutosaveIsHeldLeavesTheLastEditInPlace)
{
	fMain->OpenStartupDocuments(nullptr);
	KovoDoc* document = ChangedDocument();
	ASSERT_GT(document->CountLayers(), 0);
	document->Layer(0)->SetName("Autosaved");
	const std::string file = AutosaveOf(document);
	held_rename::Arm();
	Advance(31 * 1000, 250);
	ASSERT_TRUE(held_rename::WaitUntilHeld());
	document->Layer(0)->SetName("Edited later");
	document->MarkModified();

	// The held autosave goes on once the keep has written its own copy, or has given up.
	std::atomic<bool> kept {false};
	std::thread releaser([&] {
		const auto temporaries = [&] {
			int count = 0;
			std::error_code ignored;
			for (const auto& entry : std::filesystem::directory_iterator(AutosaveFolder(), ignored))
				count += entry.path().filename().string().rfind("saving_", 0) == 0 ? 1 : 0;
			return count;
		};
		while (!kept.load() && temporaries() < 2)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		held_rename::Release();
	});
	fMain->KeepChangedDocuments();
	kept.store(true);
	releaser.join();
	KovoDocController::Instance()->WaitWhileAutosaving();

	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(file.c_str());
	ASSERT_FALSE(loaded->LoadFailed());
	ASSERT_GT(loaded->CountLayers(), 0);
	EXPECT_STREQ(loaded->Layer(0)->Name(), "Edited later");
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator(AutosaveFolder(), ignored))
		EXPECT_NE(entry.path().filename().string().rfind("saving_", 0), 0u) << entry.path();
}

TEST_F(MainWindowAutosaveTest, ConditionsThatHoldTheAutosaveBack)
{
	fMain->OpenStartupDocuments(nullptr);
	vdp::NativeWindow* native = fMain->GetHWND();
	struct Case {
		const char* name;
		std::function<void(KovoDoc*)> hold;
		std::function<void(KovoDoc*)> release;
	};
	const Case cases[] = {
	    {"not modified", [](KovoDoc* d) { d->ClearDirty(); },
	        [](KovoDoc* d) { d->MarkModified(); }},
	    {"autosave turned off", [](KovoDoc*) { AppPrefs().autoSave = false; },
	        [](KovoDoc*) { AppPrefs().autoSave = true; }},
	    {"a mouse button held in the window",
	        [&](KovoDoc*) { fFake->InjectMouseDown(native, 1, 200, 200); },
	        [&](KovoDoc*) { fFake->InjectMouseUp(native, 1, 200, 200); }},
	    {"the bone tool at frame 0", [](KovoDoc* d) { d->SetCurrentTool("VD_ManipulateBones"); },
	        [](KovoDoc* d) { d->SetCurrentTool("VD_SelectPoints"); }},
	    {"the bone-strength tool at frame 0",
	        [](KovoDoc* d) { d->SetCurrentTool("VD_BoneStrength"); },
	        [](KovoDoc* d) { d->SetCurrentTool(""); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		KovoDoc* document = ChangedDocument();
		c.hold(document);
		Seconds(40);
		EXPECT_FALSE(VD_Path(AutosaveOf(document).c_str()).IsFile());
		c.release(document);
		Seconds(2);
		EXPECT_TRUE(VD_Path(AutosaveOf(document).c_str()).IsFile());
	}
	// The bone tool away from frame 0 does not hold it back.
	KovoDoc* document = ChangedDocument();
	document->SetCurrentTool("VD_ManipulateBones");
	document->SetCurFrame(12);
	Seconds(31);
	EXPECT_TRUE(VD_Path(AutosaveOf(document).c_str()).IsFile());
}

// While a task of the controller runs (here an open waiting on the question where a moved
// picture went), the autosave waits for the next tick instead of starting beside it.
TEST_F(MainWindowAutosaveTest, AnOpenInProgressHoldsTheAutosaveBack)
{
	fMain->OpenStartupDocuments(nullptr);
	KovoDoc* document = ChangedDocument();
	document->ClearDirty();
	Seconds(40);
	document->MarkModified();
	const std::string file = AutosaveOf(document);

	fFolder.Folder("pictures");
	ASSERT_TRUE(WriteTestPicture(fFolder.File("pictures/a.png")));
	KovoDoc other;
	auto layer = std::make_unique<ImageLayer>();
	layer->SetSourceImage(fFolder.File("pictures/a.png").c_str());
	other.AddLayer(std::move(layer));
	const std::string path = fFolder.File("other.kovoproj");
	ASSERT_EQ(other.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	std::filesystem::rename(fFolder.File("pictures"), fFolder.File("moved"));

	// Inside the question's modal run: the autosave rule, then "No". Until then autosaving is
	// off, so a tick that comes before the open's task starts saves nothing.
	AppPrefs().autoSave = false;
	bool asked = false;
	bool startedDuringOpen = false;
	std::function<void()> whileAsked = [&] {
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window == nullptr || !window->IsKindOf("SmartAlertWnd") || window->modalDone)
				continue;
			asked = true;
			EXPECT_TRUE(KovoDocController::Instance()->IsTaskRunning());
			AppPrefs().autoSave = true;
			fMain->AutosaveCheck();
			startedDuringOpen
			    = KovoDocController::Instance()->IsAutosaving() || VD_Path(file.c_str()).IsFile();
			AppPrefs().autoSave = false;
			window->SendMessage(VD_SmartAlert::kButtonMessage + 1);
			return;
		}
		fFake->InjectEvent(whileAsked);
	};
	ASSERT_FALSE(VD_Path(file.c_str()).IsFile());
	fFake->InjectEvent(whileAsked);
	fMain->OpenFile(path.c_str(), false);
	ASSERT_TRUE(asked);
	EXPECT_FALSE(startedDuringOpen);

	// With the open done, the next tick on the changed document saves it.
	AppPrefs().autoSave = true;
	fMain->SetCurrentDocument(fMain->IndexOfDocument(document), false);
	Seconds(31);
	EXPECT_TRUE(VD_Path(file.c_str()).IsFile());
}

TEST_F(MainWindowAutosaveTest, RecoveryYesOpensUntitledModifiedCopiesAndKeepsBackups)
{
	LeftOver("Autosave_Scene_1.kovo", 1);
	LeftOver("Autosave_Other_2.kovoproj", 3);
	LeftOver("Autosave_Older_3.zlto", 20);
	AppPrefs().showDocumentConversionAlert = false;
	std::ofstream(AutosaveFolder() + "/notes.txt") << "not an autosave";
	AnswerAlerts({0});
	fMain->OpenStartupDocuments(nullptr);
	Pump();

	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0],
	    "It appears that some files were not properly saved last time. | Would you like to "
	    "recover them?");
	ASSERT_EQ(fMain->CountDocuments(), 3);
	std::vector<std::string> names;
	for (int32_t i = 0; i < 3; i++) {
		KovoDoc* document = fMain->DocumentAt(i);
		names.push_back(document->Name());
		EXPECT_TRUE(document->IsModified());
		EXPECT_FALSE(document->HasFilePath());
	}
	EXPECT_EQ(names,
	    (std::vector<std::string> {
	        "Recovered File.kovo", "Recovered File2.kovo", "Recovered File3.kovo"}));
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "Recovered File3.kovo - Kovo Vantor");
	EXPECT_EQ(FileNames(AutosaveFolder()), std::vector<std::string> {"notes.txt"});
	EXPECT_EQ(FileNames(BackupsFolder()),
	    (std::vector<std::string> {
	        "Autosave_Older_3.zlto", "Autosave_Other_2.kovoproj", "Autosave_Scene_1.kovo"}));
	// Autosave files are never remembered as recent files.
	EXPECT_TRUE(fMain->RecentFiles().empty());
}

TEST_F(MainWindowAutosaveTest, RecoveryNoKeepsBackupsAndOpensTheStartDocument)
{
	struct Case {
		const char* name;
		int32_t files;
		const char* message;
		const char* startupFile;
		int32_t documents;
	};
	const Case cases[] = {
	    {"one file, no start-up document", 1,
	        "It appears that a file was not properly saved last time. | Would you like to "
	        "recover it?",
	        "NoDocument", 0},
	    {"two files, a new document at start", 2,
	        "It appears that some files were not properly saved last time. | Would you like to "
	        "recover them?",
	        "", 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fAlerts.clear();
		while (fMain->CountDocuments() > 0)
			ASSERT_TRUE(fMain->CloseDocument());
		for (int32_t i = 0; i < c.files; i++)
			LeftOver("Autosave_Same_" + std::to_string(i) + ".kovo", 1);
		AppPrefs().startupFile.Set(c.startupFile);
		AnswerAlerts({1});
		fMain->OpenStartupDocuments(nullptr);
		Pump();
		ASSERT_EQ(fAlerts.size(), 1u);
		EXPECT_EQ(fAlerts[0], c.message);
		EXPECT_EQ(fMain->CountDocuments(), c.documents);
		EXPECT_TRUE(FileNames(AutosaveFolder()).empty());
	}
	// Declined twice for the same name: the name, then the name with "_2".
	EXPECT_EQ(FileNames(BackupsFolder()),
	    (std::vector<std::string> {
	        "Autosave_Same_0.kovo", "Autosave_Same_0_2.kovo", "Autosave_Same_1.kovo"}));
}

// An autosave cut short (the process ended while the writer built the file) leaves the
// writer's temporary file, and one ended between the two renames leaves the save's own; the next
// start removes those and leaves every other name alone, and offers the finished copy beside
// them as before.
TEST_F(MainWindowAutosaveTest, AStartRemovesTheTemporaryFilesOfSavesCutShort)
{
	fMain->OpenStartupDocuments(nullptr);
	ChangedDocument();
	// The first write ends the copy (SIGXFSZ), as a kill would, with the file begun.
	const pid_t child = AutosaveInACopy(false);
	ASSERT_NE(child, -1);
	// Two minutes, far longer than a loaded machine needs, bound the wait.
	int status = 0;
	rusage usage {};
	ASSERT_TRUE(WaitForChildUntil(
	    child, std::chrono::steady_clock::now() + std::chrono::minutes(2), status, usage))
	    << "the autosave did not end its process";
	ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
	const std::vector<std::string> leftBehind = FileNames(AutosaveFolder());
	ASSERT_EQ(leftBehind.size(), 1u);
	// The package writer's file, named after the save's own temporary file.
	const std::regex writers("saving_[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}[.]temp"
	                         "[.][0-9a-f]{12}[.]temp");
	EXPECT_TRUE(std::regex_match(leftBehind[0], writers)) << leftBehind[0];
	fMain->CurrentDocument()->ClearDirty();
	while (fMain->CountDocuments() > 0)
		ASSERT_TRUE(fMain->CloseDocument());

	LeftOver("Autosave_Scene_1.kovo", 1);
	const std::vector<std::string> cutShort = {
	    "saving_0f8fad5b-d9cb-469f-a165-70867728950e.temp",
	    "saving_7c9e6679-7425-40de-944b-e07fc1f90ae7.temp.0123456789ab.temp",
	};
	const std::vector<std::string> others = {
	    "saving_notes.temp",
	    "saving_0F8FAD5B-D9CB-469F-A165-70867728950E.temp",
	    "saving_0f8fad5b-d9cb-469f-a165-70867728950e.tmp",
	    "saving_0f8fad5bd9cb469fa16570867728950e0000.temp",
	    "saving_0f8fad5b-d9cb-469f-a165-70867728950e.temp.0123456789a.temp",
	    "saving_0f8fad5b-d9cb-469f-a165-70867728950e.temp.0123456789AB.temp",
	    "saving_0f8fad5b-d9cb-469f-a165-70867728950e.temp.0123456789abc.temp",
	    "saving_notes.temp.0123456789ab.temp",
	    // Another program's save of its own file in the folder.
	    "notes.txt.0123456789ab.temp",
	    "notes.txt",
	};
	for (const std::string& name : cutShort)
		std::ofstream(AutosaveFolder() + "/" + name) << "half a document";
	for (const std::string& name : others)
		std::ofstream(AutosaveFolder() + "/" + name) << "someone else's";
	// A folder with our name is not a file we left.
	const std::string folder
	    = AutosaveFolder() + "/saving_9b2c1f3e-5d4a-4e6b-8c7d-0a1b2c3d4e5f.temp";
	std::filesystem::create_directory(folder);
	AnswerAlerts({1});
	fMain->OpenStartupDocuments(nullptr);
	Pump();

	EXPECT_EQ(fAlerts,
	    std::vector<std::string> {"It appears that a file was not properly saved last time. | "
	                              "Would you like to recover it?"});
	std::vector<std::string> kept = others;
	std::sort(kept.begin(), kept.end());
	EXPECT_EQ(FileNames(AutosaveFolder()), kept);
	EXPECT_TRUE(std::filesystem::is_directory(folder));
	EXPECT_EQ(FileNames(BackupsFolder()), std::vector<std::string> {"Autosave_Scene_1.kovo"});
}

// Two instances may share the autosave folder (a start that finds the instance lock held and
// nobody listening goes on as the first). A start removes no file of a save another instance is
// writing: here a copy of this process held in its autosave's write, as a slow disk holds it.
// Once that process has ended, as a crash ends it, the next start removes what it left.
TEST_F(MainWindowAutosaveTest, AStartLeavesTheFilesOfASaveAnotherInstanceIsWriting)
{
	fMain->OpenStartupDocuments(nullptr);
	ChangedDocument();
	// The copy stops at its first byte written, its files open.
	const pid_t child = AutosaveInACopy(true);
	ASSERT_NE(child, -1);
	// The copy goes however the test ends.
	struct Ender {
		pid_t pid;
		~Ender()
		{
			if (pid <= 0)
				return;
			(void)kill(pid, SIGKILL);
			(void)waitpid(pid, nullptr, 0);
		}
	} ender {child};
	ASSERT_TRUE(WaitForChildStopUntil(
	    child, std::chrono::steady_clock::now() + std::chrono::minutes(2)))
	    << "the autosave did not stop in its write";
	const std::vector<std::string> writing = FileNames(AutosaveFolder());
	ASSERT_EQ(writing.size(), 1u);
	const auto restart = [this] {
		if (KovoDoc* document = fMain->CurrentDocument())
			document->ClearDirty();
		while (fMain->CountDocuments() > 0)
			ASSERT_TRUE(fMain->CloseDocument());
		fMain->OpenStartupDocuments(nullptr);
		Pump();
	};
	restart();
	EXPECT_EQ(FileNames(AutosaveFolder()), writing) << "a start removed the file being written";

	int status = 0;
	rusage usage {};
	(void)kill(child, SIGKILL);
	ASSERT_TRUE(WaitForChildUntil(
	    child, std::chrono::steady_clock::now() + std::chrono::minutes(2), status, usage));
	ender.pid = 0;
	restart();
	EXPECT_EQ(FileNames(AutosaveFolder()), std::vector<std::string> {});
}

TEST_F(MainWindowAutosaveTest, RecoveryThenTheCommandLineDocument)
{
	LeftOver("Autosave_Lost_1.kovo", 1);
	const std::string named = fFolder.File("named.kovoproj");
	WriteDocument(named, 3);
	AnswerAlerts({0});
	fMain->OpenStartupDocuments(named.c_str());
	Pump();
	ASSERT_EQ(fMain->CountDocuments(), 2);
	EXPECT_STREQ(fMain->DocumentAt(0)->Name(), "Recovered File.kovo");
	EXPECT_STREQ(fMain->CurrentDocument()->FilePath(), named.c_str());
}

TEST_F(MainWindowAutosaveTest, StartupChoices)
{
	const std::string saved = fFolder.File("last.kovo");
	WriteDocument(saved, 1);
	AppPrefs().lastSavedDocument.Set(saved.c_str());
	struct Case {
		const char* choice;
		int32_t documents;
		const char* path;
		bool untitled;
	};
	const Case cases[] = {
	    {"NoDocument", 0, "", false},
	    {"", 1, "", true},
	    {"LastSaved", 1, saved.c_str(), false},
	    // A template: opened untitled, so saving never overwrites it.
	    {saved.c_str(), 1, "", true},
	    {"/no/such/template.kovo", 1, "", true},
	    // No start-up folder in the test's installation.
	    {"Startup", 1, "", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.choice);
		while (fMain->CountDocuments() > 0)
			ASSERT_TRUE(fMain->CloseDocument());
		AppPrefs().startupFile.Set(c.choice);
		fMain->OpenStartupDocuments(nullptr);
		Pump();
		ASSERT_EQ(fMain->CountDocuments(), c.documents);
		if (c.documents == 0)
			continue;
		EXPECT_STREQ(fMain->CurrentDocument()->FilePath(), c.path);
		if (c.untitled) {
			EXPECT_EQ(std::string(fMain->CurrentDocument()->Name()).rfind("Untitled", 0), 0u);
		}
	}
}

TEST_F(MainWindowAutosaveTest, RetiringPurgesOldBackupsAndKeepsFilesWhoseCopyFailed)
{
	// Backups is made even with nothing to retire; a 31-day-old backup goes, a 29-day-old one
	// stays.
	std::filesystem::remove_all(BackupsFolder());
	fMain->RetireAutosaveFiles(true);
	ASSERT_TRUE(VD_Path(BackupsFolder().c_str()).IsFolder());
	std::ofstream(BackupsFolder() + "/old.kovo") << "old";
	std::ofstream(BackupsFolder() + "/young.kovo") << "young";
	SetAgeInDays(BackupsFolder() + "/old.kovo", 31);
	SetAgeInDays(BackupsFolder() + "/young.kovo", 29);
	const std::string left = LeftOver("Autosave_Kept_1.kovo", 1);
	std::ofstream(AutosaveFolder() + "/Autosave_Kept_1.xmp") << "sidecar";
	fMain->RetireAutosaveFiles(false);
	EXPECT_EQ(FileNames(BackupsFolder()), std::vector<std::string> {"young.kovo"});
	EXPECT_TRUE(FileNames(AutosaveFolder()).empty());

	// When the backup cannot be made the autosave file stays, to be offered again.
	LeftOver("Autosave_Kept_1.kovo", 1);
	std::filesystem::remove_all(BackupsFolder());
	std::ofstream(BackupsFolder()) << "a file where the folder belongs";
	fMain->RetireAutosaveFiles(true);
	EXPECT_EQ(FileNames(AutosaveFolder()),
	    (std::vector<std::string> {"Autosave_Kept_1.kovo", "Backups"}));
}

TEST_F(MainWindowAutosaveTest, ANormalEndRemovesTheAutosaveFilesWithoutBackups)
{
	fMain->OpenStartupDocuments(nullptr);
	KovoDoc* document = ChangedDocument();
	Seconds(31);
	const std::string file = AutosaveOf(document);
	ASSERT_TRUE(VD_Path(file.c_str()).IsFile());
	const std::string backups = BackupsFolder();
	std::filesystem::remove_all(backups);
	document->ClearDirty();
	fMain->Close();
	fMain = nullptr;
	Pump();
	EXPECT_FALSE(VD_Path(file.c_str()).IsFile());
	EXPECT_TRUE(FileNames(backups).empty());
}

} // namespace

namespace {

// A preview movie written nowhere.
class AutosaveTestPreviewWriter : public PreviewWriter {
public:
	void SetSoundFile(const char*) override { }
	bool Open(const char*, float, VD_BaseImage&, const char*) override { return true; }
	bool WriteFrame(VD_PixelBuffer&) override { return true; }
	bool Close() override { return true; }
	VD_String ErrorText() const override { return VD_String(""); }
};

std::unique_ptr<PreviewWriter> AutosaveTestMakeWriter(bool)
{
	return std::make_unique<AutosaveTestPreviewWriter>();
}

std::string sAutosaveTestCache;

} // namespace

// While the main layer renders a preview movie, the autosave waits; it comes at the first tick
// after the preview stops.
TEST_F(MainWindowAutosaveTest, APreviewBeingRenderedHoldsTheAutosaveBack)
{
	fMain->OpenStartupDocuments(nullptr);
	MainLayer::SetPreviewWriterFactory(&AutosaveTestMakeWriter);
	sAutosaveTestCache = fFolder.Folder("previews");
	MainLayer::RenderCacheHooks hooks;
	hooks.folder = [] { return VD_Path(sAutosaveTestCache.c_str()); };
	hooks.prune = [] {};
	MainLayer::SetRenderCacheHooks(hooks);
	KovoDoc* document = ChangedDocument();
	Seconds(29);
	MainLayer* layer = fMain->GetMainLayer();
	ASSERT_NE(layer, nullptr);
	layer->RenderPreview();
	ASSERT_TRUE(layer->PreviewRendering());
	Seconds(2);
	ASSERT_TRUE(layer->PreviewRendering());
	EXPECT_FALSE(VD_Path(AutosaveOf(document).c_str()).IsFile());
	layer->SendMessage(MainLayer::kStopPlayback);
	layer->ClosePreviewWriter(false);
	EXPECT_FALSE(layer->PreviewRendering());
	Seconds(2);
	EXPECT_TRUE(VD_Path(AutosaveOf(document).c_str()).IsFile());
	MainLayer::SetPreviewWriterFactory(nullptr);
	MainLayer::SetRenderCacheHooks({});
}
