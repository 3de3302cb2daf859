// The Library browser's locations, folder scan and watching, indexed search, navigation,
// location changes and row thumbnail size, on the fake window system over a temporary tree.
#include "panels/library/librarycontentview.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "document/kovodoccontroller.h"
#include "lib_kovo/document/rootedpathset.h"
#include "library/database/kovolibraryindexer.h"
#include "library/database/kovosqlitedatabaseagent.h"
#include "panels/library/librarydockingview.h"
#include "panels/library/libraryitem.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

namespace fs = std::filesystem;

// One index file for the whole test program, made before any agent opens one.
std::string LibraryBrowserIndexFolder()
{
	static const std::string folder = [] {
		std::string path = (fs::temp_directory_path() / "librarybrowser_index_XXXXXX").string();
		if (mkdtemp(path.data()) == nullptr)
			return std::string();
		return path;
	}();
	return folder;
}

BString LibraryBrowserIndexPrefs()
{
	return BString(LibraryBrowserIndexFolder().c_str());
}

const bool sLibraryBrowserIndexSet = [] {
	KovoSQLiteDatabaseAgent::SetPrefsFolderFunction(LibraryBrowserIndexPrefs);
	return true;
}();

// The index folder goes with the test program.
struct LibraryBrowserIndexCleanup {
	// Made first, the folder's name outlives this object.
	LibraryBrowserIndexCleanup() { (void)LibraryBrowserIndexFolder(); }
	~LibraryBrowserIndexCleanup()
	{
		std::error_code error;
		if (!LibraryBrowserIndexFolder().empty())
			fs::remove_all(LibraryBrowserIndexFolder(), error);
	}
} sLibraryBrowserIndexCleanup;

class LibraryBrowserTestApp : public VD_App {
public:
	LibraryBrowserTestApp()
	    : VD_App("Kovo Library Browser Test")
	{
	}
};

class LibraryBrowserTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		ASSERT_TRUE(sLibraryBrowserIndexSet);
		fFolder = fs::temp_directory_path()
		    / (std::string("librarybrowser_test_") + std::to_string(::getpid()) + "_"
		        + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(fFolder);
		fs::create_directories(fFolder / "config");
		const char* old = std::getenv("XDG_CONFIG_HOME");
		fOldConfig = old != nullptr ? old : "";
		fHadConfig = old != nullptr;
		setenv("XDG_CONFIG_HOME", (fFolder / "config").string().c_str(), 1);
		fApp = std::make_unique<LibraryBrowserTestApp>();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		fController = std::make_unique<KovoDocController>(
		    VD_Path((fFolder / "SourceRoots.json").string().c_str()));

		fFactory = Folder("factory");
		fUser = Folder("content/Library");
		LibraryBrowserHooks hooks;
		hooks.factoryFolder = [this] { return VD_Path(fFactory.c_str()); };
		hooks.userFolder = [this] { return VD_Path(fUser.c_str()); };
		hooks.selectFolder = [this](VD_Handler*, const char*) { fChooserShown++; };
		hooks.askName = [this](const char*, VD_String& text) {
			fPrompts++;
			if (fNames.empty())
				return false;
			text.Set(fNames.front().c_str());
			fNames.pop_front();
			return true;
		};
		hooks.alert = [this](const char* message, const char*) { fAlerts.push_back(message); };
		hooks.confirm = [this](const char*, const char*) { return fConfirm; };
		hooks.controller = fController.get();
		hooks.now = [this] { return fNow; };
		LibraryContentView::SetHooks(hooks);
	}
	void TearDown() override
	{
		ClosePanel();
		LibraryContentView::SetHooks(LibraryBrowserHooks {});
		LibraryContentView::SetSearchRowHook(nullptr, nullptr);
		fController.reset();
		fApp.reset();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		if (fHadConfig)
			setenv("XDG_CONFIG_HOME", fOldConfig.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		fs::remove_all(fFolder);
		WidgetFixture::TearDown();
	}
	LibraryDockingView* OpenPanel()
	{
		fPanel = Add(new LibraryDockingView(nullptr, nullptr), 0, 0);
		Pump();
		return fPanel;
	}
	void ClosePanel()
	{
		if (fPanel == nullptr)
			return;
		fRoot->RemoveChild(fPanel);
		delete fPanel;
		fPanel = nullptr;
	}
	// Opens the panel, lets the first scans of the locations arrive, and stops the worker, so
	// that the scan queue holds only what the test asks for.
	void OpenSettled()
	{
		OpenPanel();
		ASSERT_TRUE(PumpUntil([&] {
			for (const LibraryItem* location : Content()->FolderList()) {
				if (!location->path.IsEmpty() && (location->refreshing || !location->HasChildren()))
					return false;
			}
			return true;
		}));
		Content()->StopScanWorker();
	}
	LibraryContentView* Content() const { return fPanel->Content(); }
	std::vector<LibraryItem*>& Locations() const { return Content()->FolderList(); }
	std::string Touch(const std::string& name)
	{
		const fs::path path = fFolder / name;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << "x";
		return path.string();
	}
	std::string Folder(const std::string& name)
	{
		const fs::path path = fFolder / name;
		fs::create_directories(path);
		return path.string();
	}
	std::string Shortcuts() const { return fUser + "/_LibraryData/_Locations"; }
	void Link(const std::string& target, const std::string& link)
	{
		fs::create_directories(fs::path(link).parent_path());
		ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
	}
	void AddLocation(const std::string& folder, std::initializer_list<std::string> names)
	{
		for (const std::string& name : names)
			fNames.push_back(name);
		VD_Message message(LibraryContentView::kAddCustomLocation);
		message.Set("path", folder.c_str());
		Content()->HandleMessage(&message);
	}
	std::string Pref(const char* key) const
	{
		VD_String text;
		return fApp->GetPrefs().FindString(key, text) ? std::string(text.Buffer()) : std::string("<none>");
	}
	// The index holds a row for the file, keyed as the indexer keys it.
	static bool Indexed(const std::string& path)
	{
		KovoSQLiteDatabaseAgent agent;
		TGSQLiteDatabaseAgent::FieldValuePair key;
		key.field = "uri";
		key.value = TGSQLiteDatabaseValue::Text(("file://" + path).c_str());
		bool exists = false;
		EXPECT_EQ(agent.ResourceExists(key, exists), 0);
		return exists;
	}
	// Pumps until the condition holds, at most about ten seconds.
	template <typename Condition> bool PumpUntil(Condition condition)
	{
		for (int32_t i = 0; i < 2000 && !condition(); i++) {
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return condition();
	}
	// The item of the tree for a folder on disk, its parent given (made when the parent's scan
	// did not list it).
	LibraryItem* AddChildFolder(LibraryItem* parent, const std::string& path)
	{
		if (parent->HasChildren()) {
			for (LibraryItem* child : *parent->Children()) {
				if (child->path.Equals(path.c_str()))
					return child;
			}
		}
		auto item = std::make_unique<LibraryItem>();
		item->path = path.c_str();
		item->kind = LIBKIND_FOLDER;
		LibraryItem* raw = item.get();
		parent->AppendChild(std::move(item));
		return raw;
	}
	std::vector<std::string> Names(const std::vector<LibraryItem*>& items) const
	{
		std::vector<std::string> names;
		for (const LibraryItem* item : items)
			names.push_back(item->path.FileName().Buffer());
		std::sort(names.begin(), names.end());
		return names;
	}

	std::unique_ptr<VD_ResourceImages> fImages;
	fs::path fFolder;
	std::string fOldConfig;
	bool fHadConfig = false;
	std::unique_ptr<LibraryBrowserTestApp> fApp;
	std::unique_ptr<KovoDocController> fController;
	LibraryDockingView* fPanel = nullptr;
	std::string fFactory;
	std::string fUser;
	std::deque<std::string> fNames;
	int32_t fPrompts = 0;
	int32_t fChooserShown = 0;
	std::vector<std::string> fAlerts;
	bool fConfirm = true;
	int64_t fNow = 1000000;
};

// #pragma mark - Locations

TEST_F(LibraryBrowserTest, TheTopLevelListsFactoryUserAndCustomLocations)
{
	const std::string stock = Folder("stock");
	const std::string plain = Folder("plain");
	const std::string odd = Folder("odd");
	Link(stock, Shortcuts() + "/_LibraryLocation_Stock.lnk");
	Link(plain, Shortcuts() + "/Plain.lnk");
	Link(odd, Shortcuts() + "/x_LibraryLocation_Odd.lnk");
	Link(Folder("hidden"), Shortcuts() + "/.Hidden.lnk");
	Link(fFolder.string() + "/missing", Shortcuts() + "/_LibraryLocation_Gone.lnk");
	Link(stock, Shortcuts() + "/NotAShortcut");
	// A shortcut file made elsewhere is no link: its target is not a folder here.
	std::ofstream(Shortcuts() + "/_LibraryLocation_Windows.lnk") << "L\x01\x14";
	OpenPanel();
	std::vector<LibraryItem*>& locations = Locations();
	ASSERT_EQ(locations.size(), 5u);
	EXPECT_STREQ(locations[0]->path.Buffer(), fFactory.c_str());
	EXPECT_TRUE(locations[0]->readOnly) << "factory content is never changed";
	EXPECT_STREQ(locations[1]->path.Buffer(), fUser.c_str());
	EXPECT_EQ(locations[1]->kind, LIBKIND_LOCATION);
	EXPECT_STREQ(locations[1]->kindText.Buffer(), "Library Folder");
	std::vector<std::pair<std::string, std::string>> custom;
	for (size_t i = 2; i < locations.size(); i++)
		custom.emplace_back(locations[i]->path.Buffer(), fPanel->DisplayName(locations[i]).Buffer());
	std::sort(custom.begin(), custom.end());
	// Without a name of their own they show their folder's name.
	EXPECT_EQ(custom[0], std::make_pair(odd, std::string("odd")));
	EXPECT_EQ(custom[1], std::make_pair(plain, std::string("plain")));
	EXPECT_EQ(custom[2], std::make_pair(stock, std::string("Stock")));
	EXPECT_TRUE(fController->HasSourceRoot(stock.c_str(), nullptr));
	EXPECT_FALSE(fController->HasSourceRoot(odd.c_str(), nullptr))
	    << "a name with the prefix after other characters registers no root";
	EXPECT_STREQ(Content()->FirstLocationPath(), fFactory.c_str());
	ClosePanel();

	// Factory content off: an empty first entry; the user Library stays second.
	fApp->GetPrefs().Set("LibraryShowsFactoryContent", false);
	OpenPanel();
	ASSERT_EQ(Locations().size(), 5u);
	EXPECT_TRUE(Locations()[0]->path.IsEmpty());
	EXPECT_EQ(Locations()[0]->kind, LIBKIND_NONE);
	EXPECT_STREQ(Locations()[1]->path.Buffer(), fUser.c_str());
	EXPECT_EQ(fPanel->NumberOfChildren(Content()->LibraryTable(), nullptr), 4);
	EXPECT_STREQ(Content()->FirstLocationPath(), "");
}

TEST_F(LibraryBrowserTest, WithoutAUserLibraryNoCustomLocationShows)
{
	Link(Folder("stock"), Shortcuts() + "/_LibraryLocation_Stock.lnk");
	fs::remove_all(fUser);
	fs::create_directories(fFolder / "elsewhere");
	OpenPanel();
	ASSERT_EQ(Locations().size(), 2u);
	EXPECT_TRUE(Locations()[1]->path.IsEmpty());
	EXPECT_FALSE(fs::exists(fUser)) << "no data folder is made";

	// Nor can one be added: the link would have nowhere to live. Asked from the location menu,
	// the browser says why instead of opening the chooser; a folder chosen anyway adds nothing.
	VD_PopupMenu* popup = Content()->LocationPopup();
	ASSERT_NE(popup, nullptr);
	popup->SendMessage(LibraryContentView::kAddCustomLocation);
	Pump();
	EXPECT_EQ(fChooserShown, 0);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_NE(fAlerts[0].find("without a custom content folder"), std::string::npos) << fAlerts[0];
	AddLocation(Folder("new"), {"New"});
	EXPECT_EQ(Locations().size(), 2u);
	EXPECT_EQ(fPrompts, 0);
	EXPECT_EQ(fAlerts.size(), 2u);
	EXPECT_FALSE(fs::exists(fUser));
}

TEST_F(LibraryBrowserTest, AddingALocationCleansItsNameAndStoresIt)
{
	OpenPanel();
	EXPECT_TRUE(fs::is_directory(Shortcuts())) << "the data folders are made with the top level";
	VD_Message choose(LibraryContentView::kAddCustomLocation);
	Content()->HandleMessage(&choose);
	EXPECT_EQ(fChooserShown, 1) << "without a path the folder chooser opens";

	const std::string props = Folder("props");
	AddLocation(props, {"   ", " a/b "});
	EXPECT_EQ(fPrompts, 2) << "a name of blanks only asks again";
	ASSERT_EQ(Locations().size(), 3u);
	EXPECT_STREQ(Locations()[2]->displayName.Buffer(), "a_b");
	EXPECT_STREQ(Locations()[2]->path.Buffer(), props.c_str());
	const std::string shortcut = Shortcuts() + "/_LibraryLocation_a_b.lnk";
	EXPECT_EQ(fs::read_symlink(shortcut).string(), props);
	EXPECT_TRUE(fController->HasSourceRoot(props.c_str(), nullptr));
	EXPECT_EQ(Pref("LibraryPref_RootLocation0"), props);

	// Two adds in one run keep two records.
	const std::string sets = Folder("sets");
	AddLocation(sets, {"Sets"});
	ASSERT_EQ(Locations().size(), 4u);
	EXPECT_EQ(Pref("LibraryPref_RootLocation0"), props);
	EXPECT_EQ(Pref("LibraryPref_RootLocation1"), sets);
	EXPECT_EQ(Content()->RootLocationRecords().size(), 2u);
	ClosePanel();

	// Both show after the next rebuild.
	OpenPanel();
	ASSERT_EQ(Locations().size(), 4u);
	EXPECT_EQ(Content()->RootLocationRecords().size(), 2u);
}

TEST_F(LibraryBrowserTest, OverlappingFoldersAndNamesInUseAreRefused)
{
	OpenPanel();
	const std::string base = Folder("a/b");
	AddLocation(base, {"Base"});
	ASSERT_EQ(Locations().size(), 3u);

	struct Case {
		std::string folder;
		bool refused;
	};
	const Case cases[] = {
	    {base, true},
	    {Folder("a/b/inner"), true},
	    {fUser, true},
	    {Folder("content/Library/sub"), true},
	    {Folder("factory/deep/er"), true},
	    {Folder("a/bc"), false},
	};
	for (const Case& c : cases) {
		fAlerts.clear();
		const size_t before = Locations().size();
		AddLocation(c.folder, {"Name" + std::to_string(before)});
		EXPECT_EQ(Locations().size(), before + (c.refused ? 0u : 1u)) << c.folder;
		EXPECT_EQ(fAlerts.size(), c.refused ? 1u : 0u) << c.folder;
		fNames.clear();
	}

	// A name whose shortcut exists, or a root of another folder under the name, asks again.
	fAlerts.clear();
	fPrompts = 0;
	AddLocation(Folder("other"), {"Base", "Base2"});
	EXPECT_EQ(fPrompts, 2);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0], "The name \"Base\" is already in use.");
	EXPECT_STREQ(Locations().back()->displayName.Buffer(), "Base2");

	ASSERT_TRUE(fController->AddCustomRoot(Folder("elsewhere").c_str(), "_LibraryLocation_Taken"));
	fAlerts.clear();
	fPrompts = 0;
	const size_t before = Locations().size();
	AddLocation(Folder("third"), {"Taken"});
	EXPECT_EQ(fPrompts, 2) << "refused, then Cancel";
	EXPECT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(Locations().size(), before);
	EXPECT_FALSE(fs::exists(Shortcuts() + "/_LibraryLocation_Taken.lnk"));

	// A folder that already has a root keeps it: no second root is made.
	const std::string rooted = Folder("rooted");
	ASSERT_TRUE(fController->AddCustomRoot(rooted.c_str(), "_LibraryLocation_Earlier"));
	const int32_t roots = fController->SourceRoots().Count();
	AddLocation(rooted, {"Later"});
	EXPECT_STREQ(Locations().back()->path.Buffer(), rooted.c_str());
	EXPECT_EQ(fController->SourceRoots().Count(), roots);
}

// #pragma mark - Scan

TEST_F(LibraryBrowserTest, AScanListsOneLevelWithoutLinksLoopsOrCompanions)
{
	const std::string root = Folder("scan");
	Folder("scan/sub");
	Folder("scan/_LibraryData");
	Touch("scan/hero.kovo");
	Touch("scan/hero.png");
	Touch("scan/sky.png");
	Touch("scan/notes.txt");
	Touch("outside/far.png");
	Link(root, root + "/self.lnk");
	Link(Folder("outside"), root + "/out.lnk");
	Link(fFolder.string() + "/outside/far.png", root + "/far.lnk");
	Link(root + "/sub", root + "/insub.lnk");
	Link("..", root + "/up");
	LibraryItem request;
	request.path = root.c_str();
	request.kind = LIBKIND_FOLDER;
	request.readOnly = true;
	std::atomic<bool> stop {false};
	LibraryContentView::ScanFolder(request, stop);
	ASSERT_TRUE(request.HasChildren());
	std::vector<std::string> paths;
	for (const LibraryItem* child : *request.Children()) {
		paths.push_back(child->path.Buffer());
		EXPECT_EQ(child->parent, &request);
		EXPECT_TRUE(child->readOnly) << "read-only passes down";
	}
	std::sort(paths.begin(), paths.end());
	const std::vector<std::string> expected = {
	    fFolder.string() + "/outside/far.png",
	    root + "/hero.kovo",
	    root + "/sky.png",
	    root + "/sub",
	    root + "/sub",
	};
	EXPECT_EQ(paths, expected);

	// A stop ends the listing after the current entry.
	stop.store(true);
	LibraryContentView::ScanFolder(request, stop);
	EXPECT_EQ(request.Children()->size(), 1u);
}

TEST_F(LibraryBrowserTest, ScansAreQueuedOnceAndMergedIntoTheTree)
{
	OpenSettled();
	LibraryItem* user = Locations()[1];
	Touch("content/Library/one.kovo");
	Folder("content/Library/sub");
	EXPECT_TRUE(Content()->RequestScan(user));
	EXPECT_FALSE(Content()->RequestScan(user)) << "requested again before the result";
	EXPECT_EQ(Content()->QueuedScans(), 1);
	EXPECT_TRUE(user->refreshing);

	const int64_t merged = Content()->MergeCount();
	Content()->StartScanWorker();
	ASSERT_TRUE(PumpUntil([&] { return !user->refreshing; }));
	ASSERT_TRUE(user->HasChildren());
	EXPECT_EQ(Names(*user->Children()), (std::vector<std::string> {"one.kovo", "sub"}));
	EXPECT_EQ(Content()->MergeCount(), merged + 1);
	EXPECT_EQ(Content()->WatchedFolders().count(fUser), 1u) << "a merged folder is watched";
	EXPECT_EQ(Content()->QueuedScans(), 0);
}

namespace {

struct LibraryBrowserScanHold {
	std::atomic<bool> reached {false};
	std::atomic<bool> released {false};
};

} // namespace

TEST_F(LibraryBrowserTest, AStopDuringAListingSendsNothing)
{
	for (int32_t i = 0; i < 50; i++)
		Touch("content/Library/file" + std::to_string(i) + ".png");
	OpenSettled();
	const int64_t merged = Content()->MergeCount();
	LibraryBrowserScanHold hold;
	LibraryContentView::SetScanEntryHook(
	    [](int32_t, void* context) {
		    auto* state = static_cast<LibraryBrowserScanHold*>(context);
		    state->reached.store(true);
		    while (!state->released.load())
			    std::this_thread::sleep_for(std::chrono::milliseconds(1));
	    },
	    &hold);
	Content()->StartScanWorker();
	ASSERT_TRUE(Content()->RequestScan(Locations()[1]));
	ASSERT_TRUE(PumpUntil([&] { return hold.reached.load(); }));
	Content()->StopScan().store(true);
	hold.released.store(true);
	Content()->StopScanWorker();
	LibraryContentView::SetScanEntryHook(nullptr, nullptr);
	Pump();
	EXPECT_EQ(Content()->MergeCount(), merged) << "nothing was sent";
	EXPECT_EQ(Content()->QueuedScans(), 0);
	EXPECT_FALSE(Locations()[1]->refreshing) << "the folder may be asked for again";
}

namespace {

// Holds the scan in its first entry until the stop flag it watches is set.
struct LibraryBrowserStopHold {
	std::atomic<bool> reached {false};
	std::atomic<bool>* stop = nullptr;
};

} // namespace

TEST_F(LibraryBrowserTest, StoppingTheContentScanJoinsTheWorkerAndDropsItsQueue)
{
	Touch("content/Library/a/one.png");
	Touch("content/Library/b/two.png");
	OpenSettled();
	LibraryItem* user = Locations()[1];
	LibraryItem* a = AddChildFolder(user, fUser + "/a");
	LibraryItem* b = AddChildFolder(user, fUser + "/b");
	const int64_t merged = Content()->MergeCount();
	LibraryBrowserStopHold hold;
	hold.stop = &Content()->StopScan();
	LibraryContentView::SetScanEntryHook(
	    [](int32_t, void* context) {
		    auto* state = static_cast<LibraryBrowserStopHold*>(context);
		    state->reached.store(true);
		    while (!state->stop->load())
			    std::this_thread::sleep_for(std::chrono::milliseconds(1));
	    },
	    &hold);
	Content()->StartScanWorker();
	ASSERT_TRUE(Content()->RequestScan(a));
	ASSERT_TRUE(Content()->RequestScan(b));
	ASSERT_TRUE(PumpUntil([&] { return hold.reached.load(); }));

	fPanel->StopContentScan();
	LibraryContentView::SetScanEntryHook(nullptr, nullptr);
	EXPECT_FALSE(Content()->HasScanThread()) << "the worker was joined";
	EXPECT_FALSE(Content()->ScanWorkerRunning());
	EXPECT_EQ(Content()->QueuedScans(), 0) << "the queue was emptied";
	EXPECT_FALSE(a->refreshing);
	EXPECT_FALSE(b->refreshing);
	for (int32_t i = 0; i < 20; i++) {
		Pump();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_EQ(Content()->MergeCount(), merged) << "no result reached the browser";
	EXPECT_FALSE(a->HasChildren() && !a->Children()->empty());
	EXPECT_FALSE(b->HasChildren() && !b->Children()->empty());
}

TEST_F(LibraryBrowserTest, ChangesWithinFiveSecondsGiveOneRescan)
{
	const std::string sub = Folder("content/Library/sub");
	OpenSettled();
	LibraryItem* user = Locations()[1];
	LibraryItem* folder = AddChildFolder(user, sub);
	VD_Message change(LibraryContentView::kFolderChanged);
	change.Set("path", sub.c_str());
	const int64_t first = fNow;
	for (int32_t i = 0; i < 10; i++) {
		fNow = first + i / 2;
		Content()->HandleMessage(&change);
	}
	ASSERT_EQ(Content()->ChangeQueue().size(), 1u);
	EXPECT_EQ(Content()->ChangeQueue()[0].queued, first) << "the first change's time stays";
	EXPECT_NE(Content()->ChangeTimer(), 0);
	Content()->ProcessFolderChanges();
	EXPECT_EQ(Content()->QueuedScans(), 0) << "not yet five seconds";
	fNow = first + 5;
	Advance(5000, 100);
	EXPECT_EQ(Content()->QueuedScans(), 1) << "one rescan after the timer's tick";
	EXPECT_TRUE(folder->refreshing);
	EXPECT_TRUE(Content()->ChangeQueue().empty());
	EXPECT_EQ(Content()->ChangeTimer(), 0) << "the timer stops with the queue empty";

	// A change of a path the tree does not know only drops its watch.
	VD_Message unknown(LibraryContentView::kFolderChanged);
	unknown.Set("path", Folder("elsewhere").c_str());
	Content()->HandleMessage(&unknown);
	EXPECT_TRUE(Content()->ChangeQueue().empty());
}

TEST_F(LibraryBrowserTest, ADeletedShownFolderRescansItsParentAndDropsItsWatch)
{
	const std::string sub = Folder("content/Library/sub");
	OpenSettled();
	LibraryItem* user = Locations()[1];
	user->EnsureChildren();
	LibraryItem* folder = AddChildFolder(user, sub);
	folder->EnsureChildren();
	LibraryItem result;
	result.path = sub.c_str();
	result.kind = LIBKIND_FOLDER;
	result.EnsureChildren();
	ASSERT_TRUE(Content()->MergeScanResult(&result, Locations()));
	ASSERT_EQ(Content()->WatchedFolders().count(sub), 1u);

	fs::remove_all(sub);
	VD_Message change(LibraryContentView::kFolderChanged);
	change.Set("path", sub.c_str());
	Content()->HandleMessage(&change);
	EXPECT_EQ(Content()->WatchedFolders().count(sub), 0u) << "a folder that is gone loses its watch";
	fNow += 5;
	Content()->ProcessFolderChanges();
	EXPECT_TRUE(user->refreshing) << "its parent is read again";
	EXPECT_EQ(Content()->QueuedScans(), 1);
}

// #pragma mark - Search

class LibraryBrowserSearchTest : public LibraryBrowserTest {
protected:
	void SetUp() override
	{
		LibraryBrowserTest::SetUp();
		// The index holds what the test puts in, nothing an indexer walk adds.
		KovoLibraryIndexerThreadFactory::StopAll();
	}
	void Index(const std::string& path)
	{
		KovoSQLiteDatabaseAgent agent;
		const std::string uri = "file://" + path;
		auto row = KovoSQLiteDatabaseTraverser::MakeItemRow(
		    uri.c_str(), fs::path(path).filename().string().c_str(), false);
		// The index outlives a test: a row of an earlier run of the same test is written again.
		TGSQLiteDatabaseAgent::FieldValuePair key;
		key.field = "uri";
		key.value = TGSQLiteDatabaseValue::Text(uri.c_str());
		bool exists = false;
		ASSERT_EQ(agent.ResourceExists(key, exists), 0);
		if (exists)
			ASSERT_EQ(agent.UpdateResource(key, row), 0);
		else
			ASSERT_EQ(agent.InsertResource(row), 0);
	}
	void Commit()
	{
		KovoSQLiteDatabaseAgent agent;
		(void)agent.Commit();
	}
	std::string IndexedFile(const std::string& name)
	{
		const std::string path = Touch(name);
		Index(path);
		return path;
	}
	std::vector<std::string> Search(const char* text)
	{
		Content()->SearchField()->SetValue(text, false, false);
		if (Content()->SearchMode())
			Content()->EndSearch();
		Content()->SearchCommand();
		EXPECT_TRUE(PumpUntil([&] { return !Content()->SearchRunning(); }));
		Pump();
		return Names(Content()->Results());
	}
};

TEST_F(LibraryBrowserSearchTest, TermsBecomeOneGroupOfAlternativesAndOneGroupPerExclusion)
{
	struct Case {
		const char* text;
		std::vector<std::vector<std::string>> groups;
		std::vector<bool> negated;
	};
	const Case cases[] = {
	    {"tree,leaf", {{"%tree%", "%leaf%"}}, {false}},
	    {"tree|leaf", {{"%tree%", "%leaf%"}}, {false}},
	    {"tree -oak", {{"%tree -oak%"}}, {false}},
	    {"tree,-oak", {{"%tree%"}, {"%oak%"}}, {false, true}},
	    {"tree, ~oak | leaf, -ash", {{"%tree%", "%leaf%"}, {"%oak%"}, {"%ash%"}}, {false, true, true}},
	    {"-oak", {{"%oak%"}}, {true}},
	    {"a-b", {{"%a-b%"}}, {false}},
	    {"  spaced  ,\tterm ", {{"%spaced%", "%term%"}}, {false}},
	    {"a_b, 100%, -c\\d", {{"%a\\_b%", "%100\\%%"}, {"%c\\\\d%"}}, {false, true}},
	    {" , | ", {}, {}},
	    {"", {}, {}},
	};
	for (const Case& c : cases) {
		const std::vector<LibrarySearchGroup> groups = LibraryContentView::SearchGroups(c.text, "label");
		ASSERT_EQ(groups.size(), c.groups.size()) << c.text;
		for (size_t i = 0; i < groups.size(); i++) {
			EXPECT_EQ(groups[i].patterns, c.groups[i]) << c.text;
			EXPECT_EQ(groups[i].negate, c.negated[i]) << c.text;
			EXPECT_EQ(groups[i].column, "label");
		}
	}
	EXPECT_EQ(LibraryContentView::SearchGroups("a", "assets")[0].column, "assets.asset_name");
	EXPECT_TRUE(LibraryContentView::SearchGroups("a", "").empty());
}

TEST_F(LibraryBrowserSearchTest, TheIndexedSearchFindsNamesInsideTheLocations)
{
	IndexedFile("content/Library/tree oak.kovo");
	IndexedFile("content/Library/tree pine.kovo");
	IndexedFile("content/Library/sub/oak leaf.kovo");
	IndexedFile("content/Library/o'brien.kovo");
	IndexedFile("factory/tree ash.kovo");
	IndexedFile("outside/tree far.kovo");
	IndexedFile("content/Library/tree notes.txt");
	Index(fUser + "/tree gone.kovo");
	Commit();
	OpenPanel();

	EXPECT_EQ(Search("tree"),
	    (std::vector<std::string> {"tree ash.kovo", "tree oak.kovo", "tree pine.kovo"}))
	    << "outside every location, missing or of no known kind: never shown";
	EXPECT_EQ(Search("tree,-oak"), (std::vector<std::string> {"tree ash.kovo", "tree pine.kovo"}));
	EXPECT_EQ(Search("tree, ~oak, ~ash"), (std::vector<std::string> {"tree pine.kovo"}));
	EXPECT_EQ(Search("pine,leaf"), (std::vector<std::string> {"oak leaf.kovo", "tree pine.kovo"}));
	EXPECT_EQ(Search("pine|leaf"), (std::vector<std::string> {"oak leaf.kovo", "tree pine.kovo"}));
	EXPECT_EQ(Search("  pine  "), (std::vector<std::string> {"tree pine.kovo"}));
	EXPECT_EQ(Search("o'brien"), (std::vector<std::string> {"o'brien.kovo"}));
	EXPECT_EQ(Search("-e"), (std::vector<std::string> {}));
	EXPECT_STREQ(Content()->StatusText()->Value().Buffer(), "No indexed matches found");
	Search("ash");
	ASSERT_EQ(Content()->Results().size(), 1u);
	EXPECT_TRUE(Content()->Results()[0]->readOnly) << "factory content is read-only";
	EXPECT_STREQ(Content()->StatusText()->Value().Buffer(), "Indexed matches found: 1");
	EXPECT_GT(Content()->StatusText()->Width(), 100) << "the status text has room beside the spinner";
	EXPECT_EQ(Content()->ShownList(), &Content()->Results());

	// "%" and "_" typed in the field match only themselves.
	IndexedFile("content/Library/a_b.kovo");
	IndexedFile("content/Library/axb.kovo");
	IndexedFile("content/Library/score 100%.kovo");
	IndexedFile("content/Library/score 1000.kovo");
	Commit();
	EXPECT_EQ(Search("a_b"), (std::vector<std::string> {"a_b.kovo"}));
	EXPECT_EQ(Search("100%"), (std::vector<std::string> {"score 100%.kovo"}));
	EXPECT_EQ(Search("score, -_"), (std::vector<std::string> {"score 100%.kovo", "score 1000.kovo"}));

	// Leaving the search shows the level before it.
	Content()->HistoryButtonClicked(0, 0);
	EXPECT_FALSE(Content()->SearchMode());
	EXPECT_TRUE(Content()->Results().empty());
	EXPECT_TRUE(Content()->ShowsTopLevel());
}

TEST_F(LibraryBrowserSearchTest, SixHundredHitsComeAsFiveHundredThenTheRest)
{
	for (int32_t i = 0; i < 600; i++)
		IndexedFile("content/Library/many/hit" + std::to_string(1000 + i) + ".png");
	Commit();
	OpenPanel();
	Search("hit");
	EXPECT_EQ(Content()->Results().size(), 500u);
	EXPECT_TRUE(Content()->MoreMatches());
	EXPECT_STREQ(Content()->SearchButton()->Label().Buffer(), "Continue");
	EXPECT_STREQ(Content()->StatusText()->Value().Buffer(), "Click to find more matches");

	Content()->SearchCommand();
	ASSERT_TRUE(PumpUntil([&] { return !Content()->SearchRunning(); }));
	Pump();
	EXPECT_EQ(Content()->Results().size(), 600u);
	EXPECT_EQ(Names(Content()->Results()).size(), 600u);
	EXPECT_STREQ(Content()->StatusText()->Value().Buffer(), "Indexed matches found: 600");
	EXPECT_STREQ(Content()->SearchButton()->Label().Buffer(), "Search");

	// Another text starts again from the first row.
	Search("hit10");
	EXPECT_EQ(Content()->Results().size(), 100u);
}

namespace {

struct LibraryBrowserSearchHold {
	std::atomic<int32_t> highest {-1};
	std::atomic<bool> reached {false};
	std::atomic<bool> released {false};
};

} // namespace

TEST_F(LibraryBrowserSearchTest, ACancelTakesEffectWithinOneRow)
{
	for (int32_t i = 0; i < 20; i++)
		IndexedFile("content/Library/row" + std::to_string(100 + i) + ".png");
	Commit();
	OpenPanel();
	LibraryBrowserSearchHold hold;
	LibraryContentView::SetSearchRowHook(
	    [](int32_t row, void* context) {
		    auto* state = static_cast<LibraryBrowserSearchHold*>(context);
		    state->highest.store(std::max(state->highest.load(), row));
		    if (row == 2) {
			    state->reached.store(true);
			    while (!state->released.load())
				    std::this_thread::sleep_for(std::chrono::milliseconds(1));
		    }
	    },
	    &hold);
	Content()->SearchField()->SetValue("row", false, false);
	Content()->SearchCommand();
	ASSERT_TRUE(PumpUntil([&] { return hold.reached.load(); }));
	Content()->SearchCommand();
	EXPECT_FALSE(Content()->SearchMode()) << "the command cancels a running search";
	hold.released.store(true);
	ASSERT_TRUE(PumpUntil([&] { return !Content()->SearchRunning(); }));
	Pump();
	EXPECT_EQ(hold.highest.load(), 2) << "no row after the cancel is looked at";
	EXPECT_TRUE(Content()->Results().empty()) << "what the worker kept is dropped";
}

TEST_F(LibraryBrowserSearchTest, ReturnInTheFieldSearches)
{
	IndexedFile("content/Library/found.kovo");
	Commit();
	OpenPanel();
	Content()->SearchField()->SetValue("\n", false, false);
	Content()->SearchFieldChanged();
	EXPECT_FALSE(Content()->SearchMode()) << "a line end alone starts nothing";
	Content()->SearchField()->SetValue("found\r\n", false, false);
	Content()->SearchFieldChanged();
	EXPECT_STREQ(Content()->SearchField()->Text().Buffer(), "found");
	ASSERT_TRUE(PumpUntil([&] { return !Content()->SearchRunning(); }));
	Pump();
	EXPECT_EQ(Names(Content()->Results()), (std::vector<std::string> {"found.kovo"}));

	// Return pressed in the field searches, the same text again too.
	Content()->EndSearch();
	Content()->SearchField()->KeyDown(-1, 0, 0);
	EXPECT_TRUE(Content()->SearchMode());
	ASSERT_TRUE(PumpUntil([&] { return !Content()->SearchRunning(); }));
	Pump();
	EXPECT_EQ(Names(Content()->Results()), (std::vector<std::string> {"found.kovo"}));
}

// #pragma mark - Navigation

TEST_F(LibraryBrowserTest, AfterAddCustomLocationThePopupShowsTheLocationAgain)
{
	OpenSettled();
	VD_PopupMenu* popup = Content()->LocationPopup();
	ASSERT_NE(popup, nullptr);
	DrawAll();
	Pump();
	const VD_Rect area = popup->ViewToWindow(popup->LocalBounds());
	ASSERT_LT(area.right, kWidth);
	ASSERT_LT(area.bottom, kHeight);
	const auto pixels = [&] {
		std::vector<uint32_t> seen;
		for (int32_t y = area.top; y <= area.bottom; y++) {
			for (int32_t x = area.left; x <= area.right; x++) {
				const rgb_color c = PixelAt(x, y);
				seen.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
			}
		}
		return seen;
	};
	const std::vector<uint32_t> before = pixels();
	// While the chooser is up the pop-up already reads the location.
	std::vector<uint32_t> whileChoosing;
	std::string labelWhileChoosing;
	LibraryBrowserHooks hooks = LibraryContentView::Hooks();
	hooks.selectFolder = [&](VD_Handler*, const char*) {
		fChooserShown++;
		Pump();
		whileChoosing = pixels();
		labelWhileChoosing = popup->CurrentLabel().Buffer();
	};
	LibraryContentView::SetHooks(hooks);
	// Chosen from the pop-up's menu: the menu hands the item's code to the pop-up.
	popup->SendMessage(LibraryContentView::kAddCustomLocation);
	Pump();
	EXPECT_EQ(fChooserShown, 1);
	EXPECT_EQ(labelWhileChoosing, "Library");
	EXPECT_EQ(whileChoosing, before);
	EXPECT_STREQ(popup->CurrentLabel().Buffer(), "Library");
	const std::vector<uint32_t> shown = pixels();
	EXPECT_EQ(shown, before) << "the pop-up on screen reads the location, not the command";
	DrawAll();
	EXPECT_EQ(pixels(), shown) << "what is on screen is what the pop-up draws now";
}

TEST_F(LibraryBrowserTest, HistoryMenusLocationMenuAndPruning)
{
	const std::string a = Folder("content/Library/a");
	const std::string b = Folder("content/Library/a/b");
	const std::string c = Folder("content/Library/a/b/c");
	OpenSettled();
	LibraryItem* user = Locations()[1];
	user->EnsureChildren();
	LibraryItem* itemA = AddChildFolder(user, a);
	LibraryItem* itemB = AddChildFolder(itemA, b);
	LibraryItem* itemC = AddChildFolder(itemB, c);
	for (LibraryItem* item : {user, itemA, itemB, itemC})
		item->EnsureChildren();
	for (LibraryItem* item : {user, itemA, itemB, itemC})
		fPanel->ItemSelected(item, true);
	ASSERT_EQ(Content()->History().size(), 5u);
	EXPECT_EQ(Content()->HistoryIndex(), 4);

	// The Location menu: Library, the location's name, then the path inside it.
	VD_Menu* location = Content()->LocationMenu();
	const int32_t library = location->FindItemIndex(LibraryContentView::kLocationChosen);
	ASSERT_EQ(location->CountItems() - library, 5);
	EXPECT_STREQ(location->ItemLabelAt(library + 1).Buffer(), "Content Folder Library");
	EXPECT_STREQ(location->ItemLabelAt(library + 2).Buffer(), "a");
	EXPECT_STREQ(location->ItemLabelAt(library + 4).Buffer(), "c");
	EXPECT_TRUE(location->IsItemCheckedAt(location->CountItems() - 1));

	// Held over half a second: the earlier levels, nearest first.
	Content()->HistoryButtonClicked(0, 600);
	VD_Menu* history = Content()->HistoryMenu();
	ASSERT_EQ(history->CountItems(), 4);
	EXPECT_STREQ(history->ItemLabelAt(0).Buffer(), "b");
	EXPECT_STREQ(history->ItemLabelAt(1).Buffer(), "a");
	EXPECT_STREQ(history->ItemLabelAt(2).Buffer(), "Content Folder Library");
	EXPECT_STREQ(history->ItemLabelAt(3).Buffer(), "Library");
	EXPECT_EQ(Content()->HistoryIndex(), 4) << "holding only opens the menu";
	history->Close();
	Content()->HistoryMenuChosen(LibraryContentView::kHistoryMenuFirst, 2);
	EXPECT_EQ(Content()->HistoryIndex(), 1);
	EXPECT_EQ(Content()->ShownFolder(), user);
	Content()->HistoryButtonClicked(1, 600);
	ASSERT_EQ(history->CountItems(), 3);
	EXPECT_STREQ(history->ItemLabelAt(0).Buffer(), "a");
	history->Close();
	Content()->HistoryButtonClicked(1, 10);
	EXPECT_EQ(Content()->HistoryIndex(), 2);
	EXPECT_EQ(Content()->ShownFolder(), itemA);

	// A Location menu level cuts the forward history.
	Content()->HistoryMenuChosen(LibraryContentView::kHistoryMenuSecond, 1);
	ASSERT_EQ(Content()->ShownFolder(), itemC);
	Content()->LocationMenuChosen(library + 2);
	EXPECT_EQ(Content()->ShownFolder(), itemA);
	EXPECT_EQ(Content()->History().size(), 6u);
	EXPECT_EQ(Content()->HistoryIndex(), 5);

	// A rescan of a folder drops the levels inside it and keeps its own.
	Content()->SetHistoryIndex(4);
	ASSERT_TRUE(Content()->RequestScan(itemA));
	for (const LibraryHistoryEntry& entry : Content()->History())
		EXPECT_TRUE(entry.item != itemB && entry.item != itemC);
	EXPECT_EQ(Content()->History().size(), 4u);
}

TEST_F(LibraryBrowserTest, RootsShowUnderTheirLocationNamesAndTheInnerOneWins)
{
	const std::string outer = Folder("outer");
	const std::string inner = Folder("outer/in");
	const std::string deep = Folder("outer/in/deep");
	Link(outer, Shortcuts() + "/_LibraryLocation_Outer.lnk");
	Link(inner, Shortcuts() + "/_LibraryLocation_Inner.lnk");
	OpenSettled();
	LibraryItem* innerRoot = nullptr;
	for (LibraryItem* root : Locations()) {
		if (root->path.Equals(inner.c_str()))
			innerRoot = root;
	}
	ASSERT_NE(innerRoot, nullptr);
	innerRoot->EnsureChildren();
	LibraryItem* deepItem = AddChildFolder(innerRoot, deep);
	deepItem->EnsureChildren();
	fPanel->ItemSelected(deepItem, true);
	VD_Menu* location = Content()->LocationMenu();
	const int32_t library = location->FindItemIndex(LibraryContentView::kLocationChosen);
	ASSERT_EQ(location->CountItems() - library, 3);
	EXPECT_STREQ(location->ItemLabelAt(library + 1).Buffer(), "Inner");
	EXPECT_STREQ(location->ItemLabelAt(library + 2).Buffer(), "deep");

	Content()->LocationMenuChosen(library + 1);
	EXPECT_EQ(Content()->ShownFolder(), innerRoot);
	Content()->HistoryButtonClicked(0, 900);
	EXPECT_STREQ(Content()->HistoryMenu()->ItemLabelAt(0).Buffer(), "deep");
	EXPECT_STREQ(Content()->HistoryMenu()->ItemLabelAt(1).Buffer(), "Library");
	Content()->HistoryMenu()->Close();
	fPanel->ItemSelected(Locations()[0], true);
	Content()->HistoryButtonClicked(0, 900);
	EXPECT_STREQ(Content()->HistoryMenu()->ItemLabelAt(0).Buffer(), "Inner");
	Content()->HistoryMenu()->Close();
	Content()->HistoryButtonClicked(0, 10);
	Content()->HistoryButtonClicked(1, 900);
	EXPECT_STREQ(Content()->HistoryMenu()->ItemLabelAt(0).Buffer(), "Factory Content Library");
	Content()->HistoryMenu()->Close();
}

// #pragma mark - Location changes

TEST_F(LibraryBrowserTest, RemovingACustomLocationKeepsItsFolder)
{
	const std::string props = Folder("props");
	const std::string sets = Folder("sets");
	Touch("props/keep.kovo");
	OpenSettled();
	AddLocation(props, {"Props"});
	AddLocation(sets, {"Sets"});
	ASSERT_EQ(Locations().size(), 4u);
	LibraryItem* propsRoot = Locations()[2];
	propsRoot->EnsureChildren();
	LibraryItem* inside = AddChildFolder(propsRoot, Folder("props/in"));
	inside->EnsureChildren();
	fPanel->ItemSelected(propsRoot, true);
	fPanel->ItemSelected(inside, true);
	Content()->LibraryTable()->ReloadData();
	Content()->SetHistoryIndex(0);
	Content()->ShowHistoryEntry();
	Content()->LibraryTable()->SelectItem(propsRoot, false, false);

	fConfirm = false;
	Content()->RemoveCustomLocation();
	EXPECT_EQ(Locations().size(), 4u) << "Cancel changes nothing";
	EXPECT_TRUE(fs::exists(Shortcuts() + "/_LibraryLocation_Props.lnk"));

	fConfirm = true;
	Content()->RemoveCustomLocation();
	ASSERT_EQ(Locations().size(), 3u);
	EXPECT_TRUE(fs::exists(fFolder / "props/keep.kovo")) << "the folder stays on disk";
	EXPECT_FALSE(fs::exists(Shortcuts() + "/_LibraryLocation_Props.lnk"));
	EXPECT_FALSE(fController->HasSourceRoot(props.c_str(), nullptr));
	EXPECT_EQ(Content()->History().size(), 1u) << "every level inside it is gone";
	EXPECT_EQ(Pref("LibraryPref_RootLocation0"), sets) << "the keys are written again from 0";
	EXPECT_EQ(Pref("LibraryPref_RootLocation1"), "<none>");
}

TEST_F(LibraryBrowserSearchTest, FactoryContentOffAndOnDeletesAndIndexesItsRows)
{
	const std::string file = IndexedFile("factory/kept.kovo");
	Commit();
	OpenPanel();
	// The Library indexes its locations when it opens; that is done before it changes them.
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	const auto rows = [&] {
		KovoSQLiteDatabaseAgent agent;
		TGSQLiteDatabaseAgent::FieldValuePair key;
		key.field = "uri";
		key.value = TGSQLiteDatabaseValue::Text(("file://" + file).c_str());
		bool exists = false;
		(void)agent.ResourceExists(key, exists);
		return exists;
	};
	ASSERT_TRUE(rows());
	Content()->UpdateFactoryLocation(false);
	EXPECT_TRUE(Locations()[0]->path.IsEmpty());
	EXPECT_FALSE(rows()) << "the index rows of the factory folder go";
	EXPECT_TRUE(fs::exists(file));

	// Indexing again needs a running indexer.
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::seconds(10)));
	gStopIndexing.store(false);
	Content()->UpdateFactoryLocation(true);
	EXPECT_STREQ(Locations()[0]->path.Buffer(), fFactory.c_str());
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	EXPECT_TRUE(rows()) << "switched on, the folder is indexed anew";
	KovoLibraryIndexerThreadFactory::StopAll();
}

TEST_F(LibraryBrowserTest, TheContentFolderRootFollowsTheContentFolder)
{
	OpenSettled();
	const std::string moved = Folder("moved/Library");
	fUser = moved;
	VD_Message changed(-100992);
	Content()->HandleMessage(&changed);
	EXPECT_STREQ(Locations()[1]->path.Buffer(), moved.c_str());
	EXPECT_FALSE(Locations()[1]->HasChildren()) << "the old folder's items go";
	EXPECT_TRUE(Content()->ShowsTopLevel());

	Content()->HandleMessage(&changed);
	EXPECT_STREQ(Locations()[1]->path.Buffer(), moved.c_str()) << "the same folder changes nothing";

	fUser = fFolder.string() + "/missing/Library";
	Content()->HandleMessage(&changed);
	EXPECT_TRUE(Locations()[1]->path.IsEmpty()) << "a folder that does not exist empties the root";
	EXPECT_TRUE(fs::is_directory(moved)) << "nothing is deleted on disk";
}

// Closing the Library stops indexing; opening it again indexes its locations again, a file
// added while it was closed among them.
TEST_F(LibraryBrowserTest, AfterTheLibraryClosedItIndexesAgainWhenItOpens)
{
	const std::string first = Touch("content/Library/first.kovo");
	OpenPanel();
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	EXPECT_TRUE(Indexed(first));
	// Closed as the main window closes it: its workers stop, then it leaves the window.
	fPanel->StopWorker();
	ClosePanel();
	EXPECT_TRUE(KovoLibraryIndexerThreadFactory::Stopped());

	const std::string later = Touch("content/Library/later.kovo");
	OpenPanel();
	EXPECT_FALSE(KovoLibraryIndexerThreadFactory::Stopped());
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	EXPECT_TRUE(Indexed(later));

	// Left without stopping its workers (another window takes it), it indexes again as well.
	ClosePanel();
	const std::string third = Touch("content/Library/third.kovo");
	OpenPanel();
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	EXPECT_TRUE(Indexed(third));
}

TEST_F(LibraryBrowserSearchTest, ATrashedFileLeavesTheIndexAndIndexingGoesOn)
{
	const fs::path data = fFolder / "data";
	fs::create_directories(data);
	const char* oldData = std::getenv("XDG_DATA_HOME");
	const std::string keptData = oldData != nullptr ? oldData : "";
	setenv("XDG_DATA_HOME", data.string().c_str(), 1);
	fApp->GetPrefs().Set("Library_ConfirmMoveToTrash", "FALSE");
	const std::string oak = Touch("content/Library/Trees/oak.kovo");
	Touch("content/Library/Trees/pine.kovo");
	// The rows are the indexer's own.
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::seconds(10)));
	gStopIndexing.store(false);
	OpenPanel();
	ASSERT_TRUE(PumpUntil([&] { return !Locations()[1]->refreshing && Locations()[1]->HasChildren(); }));
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	ASSERT_TRUE(Indexed(oak));
	LibraryItem* trees = Content()->FindItemByPath((fUser + "/Trees").c_str(), Locations());
	ASSERT_NE(trees, nullptr);
	VD_Table* table = Content()->LibraryTable();
	table->SetItemExpanded(Locations()[1], true, false);
	table->SetItemExpanded(trees, true, false);
	ASSERT_TRUE(PumpUntil([&] { return trees->HasChildren() && trees->Children()->size() == 2u; }));
	table->ReloadData();
	table->SetItemExpanded(Locations()[1], true, false);
	table->SetItemExpanded(trees, true, false);
	LibraryItem* oakItem = Content()->FindItemByPath(oak.c_str(), Locations());
	ASSERT_NE(oakItem, nullptr);
	table->SelectItem(oakItem, false, false);
	VD_Message event;
	fPanel->TrashButton()->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
	fPanel->TrashButton()->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
	Pump();
	ASSERT_FALSE(fs::exists(oak));
	EXPECT_FALSE(Indexed(oak)) << "the row the indexer wrote goes with the file";

	// The worker is not kept waiting for the queue: a file added now is indexed and found.
	const std::string birch = Touch("content/Library/Trees/birch.kovo");
	ASSERT_TRUE(Content()->RequestScan(trees));
	EXPECT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	EXPECT_TRUE(Indexed(birch));
	EXPECT_EQ(Search("birch"), (std::vector<std::string> {"birch.kovo"}));
	EXPECT_TRUE(KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::seconds(10)))
	    << "the worker ends and is joined";
	if (oldData != nullptr)
		setenv("XDG_DATA_HOME", keptData.c_str(), 1);
	else
		unsetenv("XDG_DATA_HOME");
}

TEST_F(LibraryBrowserSearchTest, ASearchWithoutAFilterEndsWithNoMatches)
{
	IndexedFile("content/Library/found.kovo");
	Commit();
	OpenPanel();
	Content()->FilterMenu()->UncheckAll();
	Content()->SearchField()->SetValue("found", false, false);
	Content()->SearchCommand();
	ASSERT_TRUE(PumpUntil([&] { return !Content()->SearchRunning(); })) << "the worker ends";
	Pump();
	EXPECT_TRUE(Content()->Results().empty());
	EXPECT_STREQ(Content()->StatusText()->Value().Buffer(), "No indexed matches found");
	EXPECT_STREQ(Content()->SearchButton()->Label().Buffer(), "Search");
}

// #pragma mark - Thumbnail size

TEST_F(LibraryBrowserTest, TheThumbnailSizeKeepsTheRowInPlaceAndIsStored)
{
	for (int32_t i = 0; i < 60; i++)
		Touch("content/Library/pic" + std::to_string(100 + i) + ".png");
	fApp->GetPrefs().Remove("LibraryRowThumbnailSize");
	OpenSettled();
	LibraryItem* user = Locations()[1];
	LibraryItem result;
	result.path = user->path;
	result.kind = LIBKIND_LOCATION;
	LibraryContentView::ScanFolder(result, std::atomic<bool> {false});
	ASSERT_TRUE(Content()->MergeScanResult(&result, Locations()));
	fPanel->ItemSelected(user, true);
	VD_Table* table = Content()->LibraryTable();
	table->UpdateLayout();
	ASSERT_EQ(table->CountVisibleRows(), 60);
	table->SetScrollPosition(VD_Point(0, table->RowPitch() * 10));
	void* current = table->ItemAtVisibleRow(11);
	table->SelectItem(current, false, false);
	const int32_t before = table->RowRect(table->VisibleIndexOfItem(current)).top;

	Content()->ThumbnailSizeChanged(41);
	EXPECT_EQ(LibraryContentView::RowThumbnailSize(), 40) << "an odd size takes the even one below";
	EXPECT_EQ(table->RowHeight(), Content()->RowHeight() + 24);
	EXPECT_EQ(table->RowRect(table->VisibleIndexOfItem(current)).top, before)
	    << "the current row keeps its place";
	EXPECT_EQ(Pref("LibraryRowThumbnailSize"), "40");
	fApp->GetPrefs().Set("LibraryRowThumbnailSize", "sentinel");
	Content()->ThumbnailSizeChanged(41);
	EXPECT_EQ(Pref("LibraryRowThumbnailSize"), "sentinel") << "the same size changes nothing";

	// The stored size comes back after a restart, within 16 to 128.
	fApp->GetPrefs().Set("LibraryRowThumbnailSize", "40");
	ASSERT_TRUE(fApp->SaveUserPrefs());
	ClosePanel();
	fApp->GetPrefs().Remove("LibraryRowThumbnailSize");
	fApp->LoadPreferences();
	LibraryContentView::SetRowThumbnailSize(16);
	OpenPanel();
	EXPECT_EQ(LibraryContentView::RowThumbnailSize(), 40);
	ClosePanel();
	fApp->GetPrefs().Set("LibraryRowThumbnailSize", "300");
	OpenPanel();
	EXPECT_EQ(LibraryContentView::RowThumbnailSize(), 128);
	ClosePanel();
	fApp->GetPrefs().Remove("LibraryRowThumbnailSize");
	LibraryContentView::SetRowThumbnailSize(16);
}

// #pragma mark - The panel

TEST_F(LibraryBrowserTest, ThePanelTakesTheWindowsPanelRefreshWithoutPassingItBack)
{
	OpenPanel();
	fPanel->SendMessage(LibraryDockingView::kPanelsUpdate);
	EXPECT_EQ(fRoot->Count(LibraryDockingView::kPanelsUpdate), 0)
	    << "passed on, the window's refresh would come back to the panel without end";
}

} // namespace
