// The user content folder over a fake factory tree: where it is asked for, how it is made, and
// the shared resources in it; with the brushes and paths read from the same tree.
#include "application/kovo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app_test_util.h"
#include "test_picture.h"
#include "application/appprefs.h"
#include "application/brushlibrary.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "scripting/scriptmanager.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/thread/vdp_beep.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <fcntl.h>

namespace fs = std::filesystem;

namespace {

// The alerts shown, and the answers given to them in turn (-1 once they run out).
struct AlertRecord {
	int32_t kind;
	std::string message;
	std::string informative;
};
std::vector<AlertRecord> sAlerts;
std::deque<int32_t> sAnswers;

int32_t AnswerAlert(VD_View*, int32_t kind, const char* message, const char* informative,
    const char*, const char*, const char*, const char*)
{
	sAlerts.push_back(
	    {kind, message != nullptr ? message : "", informative != nullptr ? informative : ""});
	if (sAnswers.empty())
		return -1;
	const int32_t answer = sAnswers.front();
	sAnswers.pop_front();
	return answer;
}

// The application object over a factory tree of the test's.
class ContentKovo : public Kovo {
public:
	ContentKovo(int32_t& status, std::string support)
	    : Kovo(status)
	    , fSupport(std::move(support))
	{
	}
	VD_Path SupportFolder() override { return VD_Path(fSupport.c_str()); }

private:
	std::string fSupport;
};

class KovoContentTest : public testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		fConfig.emplace("XDG_CONFIG_HOME", fFolder.File("config"));
		SetAlertHook(AnswerAlert);
		sAlerts.clear();
		sAnswers.clear();
		vdp::SetChooser([this](const vdp::ChooserRequest&) -> std::optional<vdp::ChooserAnswer> {
			fChoosers++;
			return std::nullopt;
		});
		fSupport = fFolder.File("Resources/Support");
		fApp = std::make_unique<ContentKovo>(fStatus, fSupport);
	}
	void TearDown() override
	{
		fApp.reset();
		ClearLoadedBrushes();
		KovoModelState::Instance().editableFilesDir.Set("");
		SetSharedResourceFolders({});
		AppPrefs().askToCopyAppFiles = true;
		vdp::SetChooser(nullptr);
		SetAlertHook(nullptr);
		fConfig.reset();
	}

	// A file of the factory tree, its folders made.
	void Factory(const std::string& relative, const std::string& text = "factory")
	{
		const fs::path path = fs::path(fSupport) / relative;
		fs::create_directories(path.parent_path());
		std::ofstream(path, std::ios::binary) << text;
	}
	void FactoryFolder(const std::string& relative)
	{
		fs::create_directories(fs::path(fSupport) / relative);
	}
	// A factory tree with an edition folder, scripts, dot folders and links.
	void MakeFactoryTree()
	{
		Factory("Common/Extra Files/only common.txt");
		Factory("Common/Extra Files/both.txt", "common");
		Factory("Vantor/Extra Files/both.txt", "edition");
		Factory("Common/Readme/Read me.txt");
		Factory("Vantor/Samples/sample.kovo");
		Factory("Vantor/Samples/.hidden file");
		Factory("Vantor/Samples/.git/config");
		Factory("Vantor/Tutorials/one.kovo");
		Factory("Vantor/Character Wizard/Heads/Images/Giraffe/g.png");
		Factory("Vantor/Character Wizard/Heads/Images/Lion/l.png");
		FactoryFolder("Vantor/Character Wizard/Heads/Images/Meerkat");
		Factory("Vantor/Character Wizard/Heads/Images/Zebra/z.png");
		Factory("Vantor/Scatter Brushes/Leaves/leaf.png");
		Factory("Vantor/Word Balloons/Round/round.kovo");
		Factory("Scripts/Tool/_tool_list.txt", "factory list");
		Factory("Scripts/Tool/select.lua");
		FactoryFolder("Scripts/Menu/Draw");
		// Links in the factory content are never followed.
		Factory("outside/secret.txt", "secret");
		fs::create_symlink(fs::path(fSupport) / "outside/secret.txt",
		    fs::path(fSupport) / "Vantor/Samples/linked.txt");
		fs::create_directory_symlink(fs::path(fSupport), fs::path(fSupport) / "Vantor/Samples/loop");
	}
	void SendLocation(const std::string& location)
	{
		VD_Message message(Kovo::kContentFolderMessage);
		message.Set("path", location.c_str());
		fApp->HandleMessage(&message);
	}
	std::string ContentFolder() const
	{
		return KovoModelState::Instance().editableFilesDir.Buffer();
	}
	// Every entry below the folder, relative, folders ending in "/", sorted; links not followed.
	static std::vector<std::string> Tree(const std::string& folder)
	{
		std::vector<std::string> entries;
		for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
		     ++it) {
			std::string relative = fs::relative(it->path(), folder).string();
			if (it->is_symlink())
				relative += "@";
			else if (it->is_directory())
				relative += "/";
			entries.push_back(relative);
		}
		std::sort(entries.begin(), entries.end());
		return entries;
	}

	TempFolder fFolder;
	std::optional<ScopedEnvironment> fConfig;
	std::string fSupport;
	int32_t fStatus = 0;
	std::unique_ptr<ContentKovo> fApp;
	int32_t fChoosers = 0;
};

TEST_F(KovoContentTest, AChosenLocationGetsTheContentFolderBuiltFromTheFactoryContent)
{
	MakeFactoryTree();
	const std::string location = fFolder.File("D");
	fs::create_directory(location);
	SendLocation(location);

	const std::string content = location + "/Kovo Vantor";
	EXPECT_EQ(ContentFolder(), content);
	const std::vector<std::string> expected = {
	    "Brushes/",
	    "Character Wizard/",
	    "Character Wizard/Heads/",
	    "Character Wizard/Heads/Images/",
	    "Character Wizard/Heads/Images/Zebra/",
	    "Extra Files/",
	    "Extra Files/both.txt",
	    "Extra Files/only common.txt",
	    "Library/",
	    "Library/Pasted Images/",
	    "Media Presets/",
	    "Media Presets/P1_MPMediaFoundation/",
	    "Media Presets/P2_MPDirectShow/",
	    "Readme 13.5.4/",
	    "Readme 13.5.4/Read me.txt",
	    "Samples/",
	    "Samples/.hidden file",
	    "Samples/sample.kovo",
	    "Scatter Brushes/",
	    "Scatter Brushes/Leaves/",
	    "Scripts/",
	    "Scripts/Menu/",
	    "Scripts/Menu/Draw/",
	    "Scripts/Tool/",
	    "Scripts/Tool/_tool_list.txt",
	    "Shared Resources/",
	    "Startup/",
	    "Swatches/",
	    "Templates/",
	    "Tutorials/",
	    "Tutorials/one.kovo",
	    "Word Balloons/",
	    "Word Balloons/Round/",
	    "Workspace Templates/",
	};
	EXPECT_EQ(Tree(content), expected);
	EXPECT_EQ(FileText(content + "/Extra Files/both.txt"), "edition");
	EXPECT_EQ(FileText(content + "/Scripts/Tool/_tool_list.txt"), "factory list");
	// The folder is stored at once, with the version marker.
	VD_Message& prefs = fApp->GetPrefs();
	EXPECT_TRUE(prefs.HasKey("UserFolderUpdatedForVersion_13.5.4"));
	EXPECT_NE(FileText(fApp->UserPrefsFile().Buffer()).find(content), std::string::npos);
	EXPECT_TRUE(sAlerts.empty());
}

TEST_F(KovoContentTest, ChoosingTheFolderOrItsParentGivesTheSameFolderAndAnUpdateKeepsTheUsersFiles)
{
	MakeFactoryTree();
	const std::string location = fFolder.File("D");
	fs::create_directory(location);
	SendLocation(location);
	const std::string content = location + "/Kovo Vantor";
	ASSERT_EQ(ContentFolder(), content);

	// The user's own files, an own tool list, and a link planted where a sample goes.
	std::ofstream(content + "/Samples/mine.kovo") << "mine";
	std::ofstream(content + "/Scripts/Tool/_tool_list.txt", std::ios::trunc) << "my list";
	std::ofstream(content + "/Tutorials/one.kovo", std::ios::trunc) << "old";
	const std::string victim = fFolder.Write("victim.txt", "untouched");
	fs::remove(content + "/Extra Files/both.txt");
	fs::create_symlink(victim, content + "/Extra Files/both.txt");

	SendLocation(content);
	EXPECT_EQ(ContentFolder(), content);
	EXPECT_EQ(FileText(content + "/Samples/mine.kovo"), "mine");
	EXPECT_EQ(FileText(content + "/Scripts/Tool/_tool_list.txt"), "my list");
	EXPECT_EQ(FileText(content + "/Tutorials/one.kovo"), "factory");
	EXPECT_EQ(FileText(victim), "untouched");
	EXPECT_FALSE(fs::exists(location + "/Kovo Vantor/Kovo Vantor"));
}

TEST_F(KovoContentTest, TheFormerProductsFolderIsRenamedWhenTheUserAgrees)
{
	MakeFactoryTree();
	const std::string location = fFolder.File("E");
	fs::create_directories(location + "/Zelto Studio Vantor/Brushes");
	std::ofstream(location + "/Zelto Studio Vantor/Brushes/own.png") << "own";
	sAnswers = {0};
	SendLocation(location);
	ASSERT_EQ(sAlerts.size(), 1u);
	EXPECT_NE(sAlerts[0].message.find("Zelto Studio Vantor"), std::string::npos);
	EXPECT_FALSE(fs::exists(location + "/Zelto Studio Vantor"));
	EXPECT_EQ(FileText(location + "/Kovo Vantor/Brushes/own.png"), "own");
	EXPECT_EQ(ContentFolder(), location + "/Kovo Vantor");

	// With "Kovo Vantor" already there the question is not asked.
	fs::create_directories(location + "/Zelto Studio Vantor");
	sAlerts.clear();
	SendLocation(location);
	EXPECT_TRUE(sAlerts.empty());
}

TEST_F(KovoContentTest, LocationsThatCannotHoldTheFolderAreRefusedAndTheChooserOpensAgain)
{
	MakeFactoryTree();
	KovoModelState::Instance().editableFilesDir.Set("/kept/Kovo Vantor");
	for (const std::string& location : {std::string("rel/folder"), std::string("/a"),
	         GetApplicationFolder().Buffer() + std::string("/inside")}) {
		SCOPED_TRACE(location);
		sAlerts.clear();
		fChoosers = 0;
		SendLocation(location);
		ASSERT_EQ(sAlerts.size(), 1u);
		EXPECT_EQ(sAlerts[0].kind, 1);
		EXPECT_EQ(fChoosers, 1);
		EXPECT_EQ(ContentFolder(), "/kept/Kovo Vantor");
	}
}

// Factory content that is not installed leaves its folders empty; the content folder is made
// and filled with what there is, and the setting names it only once it is there.
TEST_F(KovoContentTest, WithoutSomeFactoryContentTheFolderIsStillMadeAndFilled)
{
	struct Case {
		const char* name;
		bool common;
		std::vector<std::string> files;
	};
	const Case cases[] = {
	    {"only the common content", true, {"Extra Files/only common.txt"}},
	    {"no factory content", false, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fs::remove_all(fSupport);
		if (c.common)
			Factory("Common/Extra Files/only common.txt");
		// An empty folder named as the content folder: the start asks to update it.
		const std::string location = fFolder.File(c.common ? "F1" : "F2");
		fs::create_directories(location);
		KovoModelState::Instance().editableFilesDir.Set(location.c_str());
		fApp->GetPrefs().Remove("UserFolderUpdatedForVersion_13.5.4");
		sAlerts.clear();
		sAnswers = {0};
		fApp->CheckContentFolder();
		ASSERT_EQ(sAlerts.size(), 1u);
		EXPECT_NE(sAlerts[0].message.find("needs to be updated"), std::string::npos);

		const std::string content = location + "/Kovo Vantor";
		EXPECT_EQ(ContentFolder(), content);
		EXPECT_TRUE(fs::is_directory(ContentFolder()));
		for (const char* folder : {"Brushes", "Character Wizard", "Extra Files", "Library",
		         "Samples", "Scripts", "Shared Resources", "Templates", "Word Balloons",
		         "Workspace Templates"})
			EXPECT_TRUE(fs::is_directory(content + "/" + folder)) << folder;
		std::vector<std::string> files;
		for (const std::string& entry : Tree(content)) {
			if (entry.back() != '/')
				files.push_back(entry);
		}
		EXPECT_EQ(files, c.files);
	}
}

// A location where the folder cannot be made leaves the setting as it was.
TEST_F(KovoContentTest, AFolderThatCannotBeMadeIsNeverNamed)
{
	MakeFactoryTree();
	const std::string location = fFolder.File("L");
	fs::create_directory(location);
	// Something that is not a folder already holds the name.
	std::ofstream(location + "/Kovo Vantor") << "a file";
	KovoModelState::Instance().editableFilesDir.Set("");
	const uint32_t beeps = vdp::BeepCount();
	SendLocation(location);
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	EXPECT_EQ(ContentFolder(), "");
}

TEST_F(KovoContentTest, ThePromptComesAtMostOnceADayUntilNever)
{
	KovoModelState::Instance().editableFilesDir.Set("/nowhere/Kovo Vantor");
	VD_Message& prefs = fApp->GetPrefs();
	sAnswers = {1};
	fApp->CheckContentFolder();
	ASSERT_EQ(sAlerts.size(), 1u);
	EXPECT_EQ(sAlerts[0].kind, 2);
	// "Not Now" keeps the old value and stores the time.
	EXPECT_EQ(ContentFolder(), "/nowhere/Kovo Vantor");
	ASSERT_TRUE(prefs.HasKey("LastUserContentFolderPromptTime"));

	fApp->CheckContentFolder();
	EXPECT_EQ(sAlerts.size(), 1u);

	prefs.Set("LastUserContentFolderPromptTime",
	    VD_String("%d", static_cast<int32_t>(std::time(nullptr)) - 86400).Buffer());
	sAnswers = {2};
	fApp->CheckContentFolder();
	ASSERT_EQ(sAlerts.size(), 2u);
	EXPECT_FALSE(AppPrefs().askToCopyAppFiles);

	prefs.Remove("LastUserContentFolderPromptTime");
	fApp->CheckContentFolder();
	EXPECT_EQ(sAlerts.size(), 2u);
}

TEST_F(KovoContentTest, AnExistingFolderIsAskedToUpdateOncePerVersionAndItsSharedResourcesScanned)
{
	MakeFactoryTree();
	const std::string content = fFolder.File("G/Kovo Vantor");
	fs::create_directories(content + "/Shared Resources/a/b");
	fs::create_directories(content + "/Shared Resources/c");
	// A link back up the tree does not make the scan endless.
	fs::create_directory_symlink(content + "/Shared Resources", content + "/Shared Resources/a/loop");
	KovoModelState::Instance().editableFilesDir.Set(content.c_str());

	sAnswers = {1};
	fApp->CheckContentFolder();
	ASSERT_EQ(sAlerts.size(), 1u);
	EXPECT_TRUE(fApp->GetPrefs().HasKey("UserFolderUpdatedForVersion_13.5.4"));
	const std::string shared = content + "/Shared Resources";
	const std::vector<std::string> expected
	    = {shared, shared + "/a", shared + "/a/b", shared + "/c"};
	EXPECT_EQ(SharedResourceFolders(), expected);

	fApp->CheckContentFolder();
	EXPECT_EQ(sAlerts.size(), 1u);
}

TEST_F(KovoContentTest, BrushesComeOnceEachFactoryBeforeTheUsers)
{
	const std::string brushes = fSupport + "/Common/Brushes";
	fs::create_directories(brushes);
	// A package listing two images that also lie loose beside it.
	std::ofstream(brushes + "/Pair.kovobrush")
	    << R"({"version": 1, "brushFiles": ["a.png", "b.png"]})";
	Factory("Common/Brushes/a.png");
	Factory("Common/Brushes/b.png");
	Factory("Common/Brushes/c.png");
	Factory("Common/Brushes/notes.txt");
	Factory("Common/Brushes/Chalk/tip.png");
	Factory("Vantor/Brushes/d.png");
	const std::string user = fFolder.File("H/Kovo Vantor");
	fs::create_directories(user + "/Brushes");
	std::ofstream(user + "/Brushes/c.png") << "user";
	KovoModelState::Instance().editableFilesDir.Set(user.c_str());

	LoadBrushLibrary(*fApp);
	std::vector<std::string> names;
	std::vector<int32_t> flags;
	for (int32_t i = 0; i < CountLoadedBrushes(); i++) {
		names.emplace_back(LoadedBrush(i)->Path());
		flags.push_back(LoadedBrush(i)->fSourceFlag);
	}
	ASSERT_EQ(names.size(), 5u);
	EXPECT_EQ(names[0], brushes + "/Pair.kovobrush");
	std::vector<std::string> common(names.begin() + 1, names.begin() + 3);
	std::sort(common.begin(), common.end());
	EXPECT_EQ(common, (std::vector<std::string> {brushes + "/Chalk", brushes + "/c.png"}));
	EXPECT_EQ(names[3], fSupport + "/Vantor/Brushes/d.png");
	EXPECT_EQ(names[4], user + "/Brushes/c.png");
	EXPECT_EQ(flags, (std::vector<int32_t> {0, 0, 0, 0, 1}));

	// A reload lists the same brushes afresh.
	ClearBrushList();
	EXPECT_EQ(CountLoadedBrushes(), 0);
	LoadBrushLibrary(*fApp);
	EXPECT_EQ(CountLoadedBrushes(), 5);
}

TEST_F(KovoContentTest, TheShippedBrushTipsLoadWithTheirImages)
{
	fs::create_directories(fSupport + "/Common");
	fs::copy(std::string(KOVO_SHIPPED_RESOURCES) + "/Support/Common/Brushes",
	    fSupport + "/Common/Brushes", fs::copy_options::recursive);
	LoadBrushLibrary(*fApp);
	std::vector<std::string> names;
	for (int32_t i = 0; i < CountLoadedBrushes(); i++) {
		const std::shared_ptr<Brush> brush = LoadedBrush(i);
		names.emplace_back(brush->Name());
		const VD_BaseImage* tip = brush->GetImage();
		ASSERT_NE(tip, nullptr) << names.back();
		// Square tips, or a strip of them.
		EXPECT_EQ(tip->Height() % tip->Width(), 0) << names.back();
	}
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string> {"Chalk.png", "Flat Ink.png", "Hard Round.png",
	                     "Soft Round.png", "Spatter.png"}));
	ClearBrushList();
}

TEST_F(KovoContentTest, ResourceFoldersFollowTheFactoryTree)
{
	FactoryFolder("Common/Library");
	FactoryFolder("Vantor/Library");
	FactoryFolder("Vantor/Brushes");
	FactoryFolder("Scripts");
	FactoryFolder("Common/Templates");
	struct Case {
		const char* name;
		const char* edition;
		std::vector<std::string> folders;
	};
	const std::string s = fSupport;
	const std::vector<Case> cases = {
	    {"Library", "Vantor", {s + "/Common/Library", s + "/Vantor/Library"}},
	    {"Library", nullptr, {s + "/Common/Library"}},
	    {nullptr, "Vantor", {s + "/Common", s + "/Vantor"}},
	    {"Templates", "Vantor", {s + "/Common/Templates"}},
	    // The edition's folder alone is no answer.
	    {"Brushes", "Vantor", {}},
	    {"Scripts", "Vantor", {s + "/Scripts"}},
	    {"Tools", nullptr, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(none)"));
		std::unique_ptr<VD_PathList> list = fApp->ResourceFolders(c.name, c.edition);
		std::vector<std::string> folders;
		for (int32_t i = 0; list != nullptr && i < list->Count(); i++)
			folders.emplace_back(list->StringAt(i));
		EXPECT_EQ(folders, c.folders);
		EXPECT_EQ(list == nullptr, c.folders.empty());
	}
	EXPECT_EQ(std::string(fApp->FactoryLibraryFolder().Buffer()), s + "/Common/Library");
	EXPECT_TRUE(fApp->UserLibraryFolder().IsEmpty());
	EXPECT_FALSE(Has32BitInstall());
	EXPECT_FALSE(OpenIn32BitInstall("/a.kovo"));
	const VD_String pattern = OpenDialogPattern();
	EXPECT_TRUE(pattern.EndsWith("*.ai;*.eps;*.svg")) << pattern.Buffer();
	EXPECT_NE(std::string(pattern.Buffer()).find(";*.kovo;*.kovoproj;*.zelto;"), std::string::npos);
}

// The shortcut sets: a factory file beside the fake factory content, user sets in the content
// folder's "Keyboard Shortcuts".
class KovoShortcutsTest : public KovoContentTest {
protected:
	void SetUp() override
	{
		KovoContentTest::SetUp();
		const std::string shipped = FileText(std::string(KOVO_SHIPPED_RESOURCES) + "/Text/KeyBindings.json");
		ASSERT_FALSE(shipped.empty());
		fFactory = fFolder.File("Resources/Text/KeyBindings.json");
		fs::create_directories(fs::path(fFactory).parent_path());
		std::ofstream(fFactory, std::ios::binary) << shipped;
		fVersion = ReadKeyBindingsFileVersion(fFactory.c_str());
		ASSERT_TRUE(VD_KeyBindings::Create(fFactory.c_str(), fVersion));
		fSets = fFolder.File("C/Kovo Vantor/Keyboard Shortcuts");
		fs::create_directories(fSets);
		KovoModelState::Instance().editableFilesDir.Set(fFolder.File("C/Kovo Vantor").c_str());
		SetMessageTargetWindow(&fTarget);
		VD_NotificationCenter::Get()->AddObserver(fApp.get(), Kovo::kShortcutSetChanged);
	}
	void TearDown() override
	{
		VD_NotificationCenter::ForgetHandler(fApp.get());
		VD_FolderWatcher::Instance()->RemoveHandler(fApp.get());
		SetMessageTargetWindow(nullptr);
		VD_KeyBindings::Destroy();
		AppPrefs().keyBindingsFileName.Set("");
		KovoContentTest::TearDown();
	}
	// A user set: the factory file with its version replaced.
	std::string WriteSet(const std::string& name, int32_t version)
	{
		std::string text = FileText(fFactory);
		const std::string from = "\"Version\": \"" + std::to_string(fVersion) + "\"";
		const size_t at = text.find(from);
		EXPECT_NE(at, std::string::npos);
		text.replace(at, from.size(), "\"Version\": \"" + std::to_string(version) + "\"");
		const std::string path = fSets + "/" + name;
		std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
		return path;
	}
	void UseSet(const char* name)
	{
		AppPrefs().keyBindingsFileName.Set(name);
		fApp->LoadUserShortcuts();
	}

	std::string fFactory;
	std::string fSets;
	int32_t fVersion = 0;
	VD_Handler fTarget;
};

TEST_F(KovoShortcutsTest, ASetOfTheFactoryVersionIsLoadedAndWatched)
{
	const std::string set = WriteSet("My.Keys.json", fVersion);
	UseSet("My.Keys.json");
	EXPECT_TRUE(sAlerts.empty());
	EXPECT_EQ(std::string(VD_KeyBindings::Instance()->filePath.Buffer()), set);
	EXPECT_EQ(std::string(fApp->WatchedShortcutsPath().Buffer()), set);
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "My.Keys.json");
}

TEST_F(KovoShortcutsTest, TheContentFoldersSetComesBeforeTheOneBesideThePreferences)
{
	const std::string inContent = WriteSet("Both.json", fVersion);
	const fs::path bindings = fs::path(fApp->UserPrefsDir().ParentFolder().Buffer()) / "Bindings";
	fs::create_directories(bindings);
	fs::copy_file(inContent, bindings / "Both.json");
	EXPECT_EQ(std::string(fApp->UserShortcutsFile("Both.json").Buffer()), inContent);
	KovoModelState::Instance().editableFilesDir.Set("");
	EXPECT_EQ(std::string(fApp->UserShortcutsFile("Both.json").Buffer()), (bindings / "Both.json").string());
	EXPECT_TRUE(fApp->UserShortcutsFile("Nowhere.json").IsEmpty());
}

TEST_F(KovoShortcutsTest, ASetOfAnotherVersionAsksAndUpdateRewritesIt)
{
	// A tool script, whose entry the rewritten set gains.
	Factory("Scripts/Tool/pen.lua",
	    "ScriptName = \"T_pen\"\nT_pen = {}\nfunction T_pen:UILabel() return \"Pen\" end\n");
	Factory("Scripts/Tool/_tool_list.txt", "/* zelto_version 1 */\ngroup Draw\ntool pen\n");
	fApp->GetScriptManager()->LoadToolScripts();
	ASSERT_EQ(fApp->GetScriptManager()->ToolScripts().size(), 1u);

	const std::string set = WriteSet("My.Keys.json", fVersion + 7);
	ASSERT_EQ(FileText(set).find("[TOOL]T_pen"), std::string::npos);
	sAnswers = {0};
	UseSet("My.Keys.json");
	ASSERT_EQ(sAlerts.size(), 1u);
	EXPECT_EQ(sAlerts[0].kind, 1);
	// The set is named without its extension.
	EXPECT_NE(sAlerts[0].informative.find("shortcuts in My.Keys?"), std::string::npos)
	    << sAlerts[0].informative;
	EXPECT_EQ(ReadKeyBindingsFileVersion(set.c_str()), fVersion);
	EXPECT_NE(FileText(set).find("[TOOL]T_pen"), std::string::npos);
	EXPECT_EQ(std::string(VD_KeyBindings::Instance()->filePath.Buffer()), set);
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "My.Keys.json");
}

// A set made before Lock Layer and Unlock Layer had their actions: the start asks to update it,
// and the update brings the two actions in and keeps the user's own keys.
TEST_F(KovoShortcutsTest, ASetFromBeforeTheLockActionsGainsThemByTheUpdate)
{
	// Every set made before carries version 1.
	ASSERT_GT(fVersion, 1);
	std::string text = FileText(WriteSet("Old.json", 1));
	for (const char* action : {"LockLayer", "UnlockLayer"}) {
		const size_t at = text.find(std::string("\"/Windows/MainLayer/") + action + "\"");
		ASSERT_NE(at, std::string::npos) << action;
		const size_t open = text.rfind(",\n\t\t\t\t{", at);
		const size_t close = text.find('}', at);
		ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
		text.erase(open, close + 1 - open);
	}
	const std::string own = "\"actionDescriptionKey\": \"/Windows/MainLayer/NewFrame\",";
	const size_t at = text.find(own);
	ASSERT_NE(at, std::string::npos);
	text.insert(at + own.size(), "\n\t\t\t\t\t\"boundKey_User\": \"n\",\n\t\t\t\t\t\"modifiers_User\": \"alt shift\",");
	const std::string set = fSets + "/Old.json";
	std::ofstream(set, std::ios::binary | std::ios::trunc) << text;
	{
		int32_t version = 0;
		const std::unique_ptr<VD_KeyBindingNode> old = ReadKeyBindingsFile(set.c_str(), version);
		ASSERT_NE(old, nullptr);
		ASSERT_EQ(old->FindActionByID("/Windows/MainLayer/LockLayer"), nullptr);
	}

	sAnswers = {0};
	UseSet("Old.json");
	ASSERT_EQ(sAlerts.size(), 1u);
	EXPECT_EQ(ReadKeyBindingsFileVersion(set.c_str()), fVersion);
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	EXPECT_EQ(std::string(bindings->filePath.Buffer()), set);
	for (const char* id : {"/Windows/MainLayer/LockLayer", "/Windows/MainLayer/UnlockLayer"})
		EXPECT_NE(bindings->FindActionByID(id), nullptr) << id;
	const VD_KeyBindingNode* newFrame = bindings->FindActionByID("/Windows/MainLayer/NewFrame");
	ASSERT_NE(newFrame, nullptr);
	EXPECT_EQ(newFrame->keyCode, 'n');
	EXPECT_EQ(newFrame->modifiers, 5u);
}

TEST_F(KovoShortcutsTest, UseDefaultsLeavesTheFileButForgetsTheSet)
{
	const std::string set = WriteSet("Mine.json", fVersion + 7);
	sAnswers = {1};
	UseSet("Mine.json");
	ASSERT_EQ(sAlerts.size(), 1u);
	EXPECT_TRUE(AppPrefs().keyBindingsFileName.IsEmpty());
	EXPECT_EQ(ReadKeyBindingsFileVersion(set.c_str()), fVersion + 7);
	EXPECT_EQ(std::string(VD_KeyBindings::Instance()->filePath.Buffer()), fFactory);
	EXPECT_TRUE(fApp->WatchedShortcutsPath().IsEmpty());
}

TEST_F(KovoShortcutsTest, ADamagedSetIsMovedAsideNumberedAndTheSetNameEmptied)
{
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		const std::string set = fSets + "/Broken.json";
		std::ofstream(set, std::ios::binary | std::ios::trunc) << "{\n\t\"Version\": \"1\",\n\t\"Bindings\": [";
		sAlerts.clear();
		UseSet("Broken.json");
		ASSERT_EQ(sAlerts.size(), 1u);
		EXPECT_FALSE(fs::exists(set));
		EXPECT_TRUE(AppPrefs().keyBindingsFileName.IsEmpty());
	}
	EXPECT_TRUE(fs::exists(fSets + "/Broken.json.damaged"));
	EXPECT_TRUE(fs::exists(fSets + "/Broken.json 1.damaged"));
}

TEST_F(KovoShortcutsTest, EditingTheWatchedFileReloadsTheBindingsButALateNoticeIsIgnored)
{
	const std::string set = WriteSet("Watched.json", fVersion);
	const timespec past[2] = {{time(nullptr) - 100, 0}, {time(nullptr) - 100, 0}};
	ASSERT_EQ(utimensat(AT_FDCWD, set.c_str(), past, 0), 0);
	UseSet("Watched.json");
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	ASSERT_EQ(std::string(bindings->filePath.Buffer()), set);
	const VD_KeyBindingNode* before = bindings->Root();
	// The watch is in place before anybody writes.
	VD_FolderWatcher::Instance()->Flush();

	// Another program writes the file.
	const std::string text = FileText(set);
	std::thread([&] { std::ofstream(set, std::ios::binary | std::ios::trunc) << text; }).join();
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (bindings->Root() == before && std::chrono::steady_clock::now() < deadline) {
		VD_FolderWatcher::Instance()->Flush();
		if (!vdp::MessagePump::Shared().PumpOne(false))
			std::this_thread::yield();
	}
	EXPECT_NE(bindings->Root(), before);
	EXPECT_EQ(std::string(fApp->WatchedShortcutsPath().Buffer()), set);

	// The user switched sets meanwhile: a notice for the old file changes nothing.
	const std::string other = WriteSet("Other.json", fVersion);
	ASSERT_TRUE(bindings->ReloadFile(other.c_str()));
	const VD_KeyBindingNode* switched = bindings->Root();
	VD_Message late(Kovo::kShortcutsFileChanged);
	fApp->HandleMessage(&late);
	EXPECT_EQ(bindings->Root(), switched);
	// The set's change notice moves the watch to the new file.
	VD_Message changed(Kovo::kShortcutSetChanged);
	fApp->HandleMessage(&changed);
	EXPECT_EQ(std::string(fApp->WatchedShortcutsPath().Buffer()), other);
}

TEST_F(KovoContentTest, TheTagsOfferedAreTheDocumentsAndTheGeneralOnesSortedOnce)
{
	// No main window yet: a full redraw asks nothing of anybody.
	RedrawMainWindow(*fApp);
	EXPECT_EQ(fApp->GeneralTagList(nullptr)->Count(), 0);
	KovoDoc document;
	document.SetUserTags("walk, run");
	fApp->GetPrefs().Set("AppGeneralTags", "run,idle,idle");
	std::unique_ptr<VD_StringList> tags = fApp->GeneralTagList(&document);
	std::vector<std::string> words;
	for (int32_t i = 0; i < tags->Count(); i++)
		words.emplace_back(tags->StringAt(i));
	EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
	EXPECT_EQ(std::count(words.begin(), words.end(), "run"), 1);
	EXPECT_EQ(std::count(words.begin(), words.end(), "idle"), 1);
	EXPECT_EQ(std::count(words.begin(), words.end(), "walk"), 1);
}

TEST_F(KovoContentTest, ToolNamesBecomeTheStringTablesTextsUnlessTranslated)
{
	const auto tool = [this](const std::string& table, const std::string& label) {
		Factory("Scripts/Tool/" + table + ".lua",
		    "ScriptName = \"T_" + table + "\"\nT_" + table + " = {}\nfunction T_" + table
		        + ":UILabel() return \"" + label + "\" end\n");
	};
	tool("pen", "/Scripts/Tool/Pen=Pen Tool");
	tool("brush", "/Scripts/Tool/Brush=Brush Tool");
	tool("plain", "Plain");
	tool("blank", "/Scripts/Tool/Blank=");
	Factory("Scripts/Tool/_tool_list.txt",
	    "/* zelto_version 1 */\ngroup Draw\ntool pen\ntool brush\ntool plain\ntool blank\n");
	const std::string strings = fFolder.Write("Strings.EN.txt", "/Scripts/Tool/Brush=Pinsel\n");
	ASSERT_TRUE(fApp->StringTable().LoadFile(strings.c_str()));

	fApp->GetScriptManager()->LoadToolScripts();
	ASSERT_EQ(fApp->GetScriptManager()->ToolScripts().size(), 4u);
	EXPECT_STREQ(fApp->LookupString("/Scripts/Tool/Pen"), "Pen Tool");
	EXPECT_STREQ(fApp->LookupString("/Scripts/Tool/Brush"), "Pinsel");
	EXPECT_STREQ(fApp->LookupString("/Scripts/Tool/Blank"), "/Scripts/Tool/Blank");
}

TEST_F(KovoContentTest, ToolGroupNamesBecomeTheStringTablesTextsUnlessTranslated)
{
	for (const char* table : {"pen", "brush", "plain"}) {
		Factory(std::string("Scripts/Tool/") + table + ".lua",
		    std::string("ScriptName = \"G_") + table + "\"\nG_" + table + " = {}\n");
	}
	Factory("Scripts/Tool/_tool_list.txt",
	    "/* zelto_version 1 */\ngroup \"/Tools/Group/Ink=Ink\"\ntool pen\n"
	    "group \"/Tools/Group/Paint=Paint\"\ntool brush\ngroup Plain\ntool plain\n");
	const std::string strings = fFolder.Write("Strings.EN.txt", "/Tools/Group/Paint=Malen\n");
	ASSERT_TRUE(fApp->StringTable().LoadFile(strings.c_str()));

	fApp->GetScriptManager()->LoadToolScripts();
	ASSERT_EQ(fApp->GetScriptManager()->ToolScripts().size(), 3u);
	EXPECT_STREQ(fApp->LookupString("/Tools/Group/Ink"), "Ink");
	EXPECT_STREQ(fApp->LookupString("/Tools/Group/Paint"), "Malen");
}

} // namespace

// The brush-preview thread the main window starts: every listed brush has its preview loaded
// by the time the thread ends, and a list emptied beside it leaves the brushes held valid.
TEST(BrushPreviewThread, LoadsEveryListedBrushsPreviewAndToleratesTheListEmptiedBeside)
{
	TempFolder folder;
	ClearBrushList();
	std::vector<std::shared_ptr<Brush>> held;
	std::vector<std::string> previews;
	for (int32_t i = 0; i < 6; i++) {
		const std::string place = folder.Folder("b" + std::to_string(i));
		ASSERT_TRUE(WriteTestPicture(place + "/tip.png"));
		ASSERT_TRUE(WriteTestPicture(place + "/preview.jpg", {20, 200, 40, 255}));
		previews.push_back(place + "/preview.jpg");
		auto brush = std::make_unique<Brush>();
		ASSERT_TRUE(brush->Load((place + "/tip.png").c_str()));
		held.push_back(AddLoadedBrush(std::move(brush)));
	}
	std::thread worker(PreloadBrushPreviews);
	worker.join();
	// The previews were read by the thread: with their files gone they are still there.
	for (const std::string& path : previews)
		std::filesystem::remove(path);
	for (const std::shared_ptr<Brush>& brush : held) {
		VD_BaseImage* preview = brush->GetPreviewImage();
		ASSERT_NE(preview, nullptr);
		EXPECT_NE(preview, brush->GetImage(Brush::kTipImage)) << brush->Path();
		EXPECT_EQ(preview->Width(), 4);
	}

	// Emptied while the thread walks it, the list's brushes stay valid for whoever holds them.
	for (int32_t i = 0; i < 6; i++) {
		auto brush = std::make_unique<Brush>();
		ASSERT_TRUE(brush->Load(held[size_t(i)]->Path()));
		(void)AddLoadedBrush(std::move(brush));
	}
	std::thread racing(PreloadBrushPreviews);
	ClearBrushList();
	racing.join();
	EXPECT_EQ(CountLoadedBrushes(), 0);
	for (const std::shared_ptr<Brush>& brush : held)
		EXPECT_NE(brush->GetImage(Brush::kTipImage), nullptr);
}
