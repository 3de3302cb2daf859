// What the main layer tells the user about a document the main window just opened (media this
// build cannot decode, paths pointed at files found elsewhere), and what the Library panel hears
// of pasted images.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "mainlayer/mainlayer_fixture.h"
#include "mainwindow/alert_answers.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"
#include "mainwindow/mainwindow_fixture.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/librarydockingview.h"
#include "panels/library/libraryitem.h"
#include "test_picture.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_dockingview.h"

namespace {

const std::vector<std::string> kOK {"OK"};

// A file written an hour ago: the main window's check for changed media, run whenever it is
// activated, waits for files that changed within the last seconds to settle.
void Backdate(const std::string& path)
{
	std::filesystem::last_write_time(
	    path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

// Documents opened by the main window, made in a folder of their own.
class OpenedDocumentChecksTest : public MainWindowFixture {
protected:
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		fSavedNotice = AppPrefs().showFileReferencesChangeAlert;
		fSavedConversion = AppPrefs().showDocumentConversionAlert;
		AppPrefs().showFileReferencesChangeAlert = true;
	}
	void TearDown() override
	{
		AppPrefs().showFileReferencesChangeAlert = fSavedNotice;
		AppPrefs().showDocumentConversionAlert = fSavedConversion;
		MainWindowFixture::TearDown();
	}

	// A document of one image layer for each picture, saved at the name in the folder.
	std::string SaveDocument(
	    const std::string& name, const std::vector<std::string>& pictures, int32_t kind = 3)
	{
		KovoDoc document;
		for (const std::string& picture : pictures) {
			auto layer = std::make_unique<ImageLayer>();
			layer->SetSourceImage(picture.c_str());
			document.AddLayer(std::move(layer));
		}
		const std::string path = fFolder.File(name);
		EXPECT_EQ(document.SaveToFile(path.c_str(), kind, "", false, nullptr, 0, false), 0);
		return path;
	}
	// Opens the file, answering with OK at most the alerts given; what they showed.
	std::vector<SeenAlert> Open(const std::string& path, int32_t answers = 1, bool tick = false)
	{
		AlertAnswers alerts(fFake);
		for (int32_t i = 0; i < answers; i++)
			alerts.Press(0, tick);
		// No pump afterwards: answers left over would keep waiting for an alert that never
		// comes.
		fMain->OpenFile(path.c_str(), false);
		return alerts.Seen();
	}

	TempFolder fFolder;
	bool fSavedNotice = true;
	bool fSavedConversion = true;
};

TEST_F(OpenedDocumentChecksTest, MediaThisBuildCannotDecodeAreToldOncePerDocument)
{
	ASSERT_TRUE(WriteTestPicture(fFolder.File("good.png")));
	Backdate(fFolder.File("good.png"));
	// Files that are there, under names the loaders take, holding nothing they can decode.
	for (const char* broken : {"broken.png", "broken.mp4", "broken.gif"}) {
		SCOPED_TRACE(broken);
		const std::string file = fFolder.Write(broken, "not a picture at all");
		Backdate(file);
		const std::string document = SaveDocument(
		    std::string(broken) + ".kovoproj", {fFolder.File("good.png"), file, file});

		// Two layers use the file; one alert tells of it.
		const std::vector<SeenAlert> seen = Open(document, 2);
		ASSERT_EQ(seen.size(), 1u);
		EXPECT_EQ(seen[0].kind, 0);
		EXPECT_EQ(seen[0].message,
		    "This project references files that are not supported when running in 64-bit mode.");
		EXPECT_EQ(seen[0].informative, "Unsupported files will be not be loaded.");
		EXPECT_EQ(seen[0].buttons, kOK);
		EXPECT_EQ(seen[0].owner, "KovoWnd");
		EXPECT_TRUE(fApp->UnsupportedMediaFiles().Contains(file.c_str()));
		EXPECT_EQ(fMain->CurrentDocument()->CountLayers(), 3);
	}

	// The list stays, but a document that uses none of its files hears nothing of it.
	const std::string plain = SaveDocument("plain.kovoproj", {fFolder.File("good.png")});
	EXPECT_TRUE(Open(plain).empty());
	EXPECT_FALSE(fApp->UnsupportedMediaFiles().Contains(fFolder.File("good.png").c_str()));
}

// Documents whose picture moved after they were saved, from "pictures" to where the open
// finds it.
class UpdatedPathsTest : public OpenedDocumentChecksTest {
protected:
	void SetUp() override
	{
		OpenedDocumentChecksTest::SetUp();
		fFolder.Folder("pictures");
		fFolder.Folder("show");
		fFolder.Folder("show/Images");
	}
	// A document in "show" of one picture named after it, moved to placed (a path in "show").
	std::string MovedDocument(const std::string& name, const std::string& placed)
	{
		const std::string picture = fFolder.File("pictures/" + name + ".png");
		EXPECT_TRUE(WriteTestPicture(picture));
		const std::string path = SaveDocument("show/" + name + ".kovoproj", {picture});
		std::filesystem::rename(picture, fFolder.File("show/" + placed));
		Backdate(fFolder.File("show/" + placed));
		return path;
	}
	// The first layer's picture in the current document.
	std::string SourceOfCurrent() const
	{
		KovoDoc* document = fMain->CurrentDocument();
		if (document == nullptr || document->CountLayers() < 1
		    || document->Layer(0)->LayerType() != LT_IMAGE)
			return "";
		return static_cast<ImageLayer*>(document->Layer(0))->SourceImage().Buffer();
	}
};

TEST_F(UpdatedPathsTest, AMovedFileFoundElsewhereShowsTheNoticeWithItsCheckBox)
{
	// Beside the document the read itself takes the file over; in its Images folder the search
	// for moved files finds it.
	for (const char* placed : {"sky.png", "Images/sea.png"}) {
		SCOPED_TRACE(placed);
		const std::string name = std::filesystem::path(placed).stem().string();
		const std::vector<SeenAlert> seen = Open(MovedDocument(name, placed));
		EXPECT_EQ(SourceOfCurrent(), fFolder.File(std::string("show/") + placed));
		ASSERT_EQ(seen.size(), 1u);
		EXPECT_EQ(seen[0].kind, 0);
		EXPECT_EQ(seen[0].message,
		    "File paths used in this project were updated because the "
		    "referenced items were not found in the original location.");
		EXPECT_EQ(seen[0].informative.rfind("If an item with same name as a missing item is "
		                                    "found in the project folder, the Shared Resources",
		              0),
		    0u)
		    << seen[0].informative;
		EXPECT_EQ(seen[0].buttons, kOK);
		EXPECT_EQ(seen[0].checkBox, "Do not show this message again");
		EXPECT_EQ(seen[0].owner, "KovoWnd");
		EXPECT_TRUE(fMain->CurrentDocument()->IsModified());
		// Left unticked, the notice comes again next time.
		EXPECT_TRUE(AppPrefs().showFileReferencesChangeAlert);
	}
}

TEST_F(UpdatedPathsTest, TheTickedCheckBoxTurnsTheNoticeOff)
{
	ASSERT_EQ(Open(MovedDocument("sky", "sky.png"), 1, true).size(), 1u);
	EXPECT_FALSE(AppPrefs().showFileReferencesChangeAlert);
	// The next open that moves a path says nothing.
	EXPECT_TRUE(Open(MovedDocument("sea", "sea.png")).empty());
	EXPECT_EQ(SourceOfCurrent(), fFolder.File("show/sea.png"));
}

TEST_F(UpdatedPathsTest, NoNoticeWithTheSettingOffOrForARecoveredDocument)
{
	AppPrefs().showFileReferencesChangeAlert = false;
	EXPECT_TRUE(Open(MovedDocument("sky", "sky.png")).empty());
	EXPECT_EQ(SourceOfCurrent(), fFolder.File("show/sky.png"));

	AppPrefs().showFileReferencesChangeAlert = true;
	const std::string autosaved = MovedDocument("sea", "Images/sea.png");
	AlertAnswers alerts(fFake);
	alerts.Press(0);
	fMain->RecoverFile(VD_Path(autosaved.c_str()), true, 0);
	EXPECT_TRUE(alerts.Seen().empty());
	EXPECT_EQ(SourceOfCurrent(), fFolder.File("show/Images/sea.png"));
	EXPECT_TRUE(fMain->CurrentDocument()->IsModified());
	EXPECT_FALSE(fMain->IsRecoveringFile());
}

TEST_F(UpdatedPathsTest, AFixUpThatMovesNoPathShowsNoNotice)
{
	// Opened from the older format the document is converted and so modified, but every file
	// is where it was.
	AppPrefs().showDocumentConversionAlert = false;
	ASSERT_TRUE(WriteTestPicture(fFolder.File("show/sky.png")));
	Backdate(fFolder.File("show/sky.png"));
	const std::string older = SaveDocument("older.zlto", {fFolder.File("show/sky.png")}, 20);
	EXPECT_TRUE(Open(older).empty());
	ASSERT_NE(fMain->CurrentDocument(), nullptr);
	EXPECT_TRUE(fMain->CurrentDocument()->IsModified());
	EXPECT_EQ(SourceOfCurrent(), fFolder.File("show/sky.png"));

	// A document merely marked modified before its attach: nothing moved, nothing to tell.
	KovoDoc* current = fMain->CurrentDocument();
	current->MarkModified();
	AlertAnswers alerts(fFake);
	alerts.Press(0);
	fMain->GetMainLayer()->AttachOpenedDocument(current);
	EXPECT_TRUE(alerts.Seen().empty());
}

TEST_F(UpdatedPathsTest, ADocumentConvertedOnOpenShowsNoNoticeOfItsUpdatedPaths)
{
	// Older-format documents are converted (so modified); their pictures moved as the ones of
	// the notice's test did, beside them and into their Images folder.
	AppPrefs().showDocumentConversionAlert = false;
	for (const char* placed : {"sky.png", "Images/sea.png"}) {
		SCOPED_TRACE(placed);
		const std::string name = std::filesystem::path(placed).stem().string();
		const std::string picture = fFolder.File("pictures/" + name + ".png");
		ASSERT_TRUE(WriteTestPicture(picture));
		const std::string older = SaveDocument("show/" + name + ".zlto", {picture}, 20);
		std::filesystem::rename(picture, fFolder.File(std::string("show/") + placed));
		Backdate(fFolder.File(std::string("show/") + placed));
		EXPECT_TRUE(Open(older).empty());
		ASSERT_NE(fMain->CurrentDocument(), nullptr);
		EXPECT_TRUE(fMain->CurrentDocument()->IsConvertedOnOpen());
		EXPECT_TRUE(fMain->CurrentDocument()->IsModified());
		EXPECT_EQ(SourceOfCurrent(), fFolder.File(std::string("show/") + placed));
	}
	EXPECT_TRUE(AppPrefs().showFileReferencesChangeAlert);
}

std::unique_ptr<VD_BaseImage> PastedPicture(int32_t)
{
	auto image = std::make_unique<VD_BaseImage>();
	if (image->Allocate(8, 6, 32) != 0)
		return nullptr;
	return image;
}

// A palette of the Library panel's class, keeping what it is told: floating in a window of its
// own, as the main window opens it, or to be docked by a test.
class LibraryPalette : public VD_DockingView, public MainPanel {
public:
	explicit LibraryPalette(KovoWnd* window)
	    : VD_DockingView("Library", VD_Rect(40, 50, 339, 249), window != nullptr,
	        window != nullptr ? 6 : 0, window, window != nullptr ? "Library" : "")
	{
		sMade = this;
	}
	~LibraryPalette() override { sMade = nullptr; }
	const char* ClassName() const override { return "LibraryDockingView"; }
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	void FloatingWindowClosed() override
	{
		if (auto* window = dynamic_cast<KovoWnd*>(Owner()))
			window->ForgetWindow(this);
	}
	void FilesAddedToFolder(const char* folder) override { folders.emplace_back(folder); }
	static VD_DockingView* Make(KovoWnd& window, KovoDoc*) { return new LibraryPalette(&window); }

	static inline LibraryPalette* sMade = nullptr;
	std::vector<int32_t> codes;
	std::vector<std::string> folders;
};

class FloatingLibraryTest : public OpenedDocumentChecksTest {
protected:
	void SetUp() override
	{
		OpenedDocumentChecksTest::SetUp();
		mainpanel::SetMaker(mainpanel::kLibrary, &LibraryPalette::Make);
		MainLayer::SetPastedImageReader(&PastedPicture);
	}
	void TearDown() override
	{
		MainLayer::SetPastedImageReader(nullptr);
		mainpanel::SetMaker(mainpanel::kLibrary, nullptr);
		OpenedDocumentChecksTest::TearDown();
	}
};

TEST_F(FloatingLibraryTest, TheFloatingLibraryStopsItsPreviewAndHearsOfPastedImages)
{
	VD_Message show(3675);
	fMain->HandleMessage(&show);
	LibraryPalette* library = LibraryPalette::sMade;
	ASSERT_NE(library, nullptr);
	ASSERT_TRUE(library->IsFloating());
	fMain->NewDocument();
	MainLayer* main = fMain->GetMainLayer();

	library->codes.clear();
	main->BuildSoundtrack();
	EXPECT_EQ(library->codes, std::vector<int32_t> {MainLayer::kStopPlayback});

	VD_Message& prefs = fApp->GetPrefs();
	prefs.Set("PasteImageWithDefaultName", "TRUE");
	prefs.Set("ImagePasteSaveLocation", "LibraryPastedImages");
	prefs.Set("EditableFilesDir", fFolder.Folder("content").c_str());
	EXPECT_EQ(main->ChooseImageSaveLocation(VD_String("walk")), 0);
	const std::string folder = fFolder.File("content/Library");
	EXPECT_EQ(library->folders, (std::vector<std::string> {folder, folder + "/Pasted Images"}));
	EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/Pasted Images/walk.png"));
}

// The program's own Library panel, floating beside the main window, over a content folder of
// the test's own.
class PastedIntoTheLibraryTest : public OpenedDocumentChecksTest {
protected:
	void SetUp() override
	{
		OpenedDocumentChecksTest::SetUp();
		fUserLibrary = fFolder.Folder("content/Library");
		LibraryBrowserHooks hooks;
		hooks.factoryFolder = [] { return VD_Path(); };
		hooks.userFolder = [this] { return VD_Path(fUserLibrary.c_str()); };
		LibraryContentView::SetHooks(hooks);
		mainpanel::SetMaker(mainpanel::kLibrary, &LibraryDockingView::Make);
		MainLayer::SetPastedImageReader(&PastedPicture);
		VD_Message& prefs = fApp->GetPrefs();
		prefs.Set("PasteImageWithDefaultName", "TRUE");
		prefs.Set("ImagePasteSaveLocation", "LibraryPastedImages");
		prefs.Set("EditableFilesDir", fFolder.Folder("content").c_str());
	}
	void TearDown() override
	{
		if (VD_DockingView* library = fMain->Panel(mainpanel::kLibrary)) {
			VD_Message hide(3675);
			fMain->HandleMessage(&hide);
			(void)library;
		}
		MainLayer::SetPastedImageReader(nullptr);
		mainpanel::SetMaker(mainpanel::kLibrary, nullptr);
		LibraryContentView::SetHooks(LibraryBrowserHooks {});
		OpenedDocumentChecksTest::TearDown();
	}
	void Paste()
	{
		VD_Message paste(MainLayer::kPasteImageCommand);
		paste.Set("clipboard", "0");
		fMain->GetMainLayer()->HandleMessage(&paste);
	}
	// The folder the Library's table shows, once it is there.
	bool ShowsFolder(LibraryDockingView* library, const std::string& folder)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		for (;;) {
			const LibraryItem* shown = library->Content()->ShownFolder();
			if (shown != nullptr && shown->path.Equals(folder.c_str()))
				return true;
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}

	std::string fUserLibrary;
};

// A picture pasted into the Library's Pasted Images folder: the Library goes there, whether the
// folder was just made inside a location not listed yet, or is there already.
TEST_F(PastedIntoTheLibraryTest, TheLibraryGoesToThePastedImagesFolder)
{
	fFolder.Folder("content/Library/Props");
	VD_Message show(3675);
	fMain->HandleMessage(&show);
	auto* library = dynamic_cast<LibraryDockingView*>(fMain->Panel(mainpanel::kLibrary));
	ASSERT_NE(library, nullptr);
	fMain->NewDocument();
	Pump();
	EXPECT_EQ(library->Content()->ShownFolder(), nullptr) << "the Library opens at the top";

	Paste();
	const std::string pasted = fUserLibrary + "/Pasted Images";
	ASSERT_TRUE(std::filesystem::is_directory(pasted));
	ASSERT_FALSE(std::filesystem::is_empty(pasted));
	ASSERT_TRUE(ShowsFolder(library, pasted));

	// Somewhere else in the Library, the next paste brings it back.
	LibraryItem* props = library->Content()->FindItemByPath(
	    (fUserLibrary + "/Props").c_str(), library->Content()->FolderList());
	ASSERT_NE(props, nullptr);
	// A folder being listed takes no double-click; the paste set the Library's listings going.
	// Bounded for a sanitizer build on a loaded machine, where a listing takes many times longer.
	const auto listed = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	while (props->refreshing && std::chrono::steady_clock::now() < listed) {
		Pump();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	ASSERT_FALSE(props->refreshing);
	VD_Message open(LibraryContentView::kItemClicked);
	open.SetPtr("LibraryItem", props);
	open.Set("doubleclick", "TRUE");
	library->Content()->HandleMessage(&open);
	ASSERT_TRUE(ShowsFolder(library, fUserLibrary + "/Props"));
	Paste();
	EXPECT_TRUE(ShowsFolder(library, pasted));
}

class LibraryPanelTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		fApp = std::make_unique<VD_App>("Kovo Test");
		InitImageFiles();
		MainLayer::SetPastedImageReader(&PastedPicture);
		fApp->GetPrefs().Set("PasteImageWithDefaultName", "TRUE");
		fApp->GetPrefs().Set("EditableFilesDir", fFolder.Folder("content").c_str());
		fLibrary = new LibraryPalette(nullptr);
		fLibrary->Dock(fMain, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		Open();
	}
	void TearDown() override
	{
		MainLayer::SetPastedImageReader(nullptr);
		MainLayerFixture::TearDown();
		fApp.reset();
	}
	void Paste()
	{
		VD_Message paste(MainLayer::kPasteImageCommand);
		paste.Set("clipboard", "0");
		fMain->HandleMessage(&paste);
		Pump();
	}

	TempFolder fFolder;
	std::unique_ptr<VD_App> fApp;
	LibraryPalette* fLibrary = nullptr;
};

TEST_F(LibraryPanelTest, APastedImageTellsTheLibraryItsFolder)
{
	fApp->GetPrefs().Set("ImagePasteSaveLocation", "LibraryPastedImages");
	const std::string library = fFolder.File("content/Library");
	const std::string pasted = library + "/Pasted Images";
	// The first paste made the Pasted Images folder: the Library hears of it in its parent too.
	Paste();
	EXPECT_EQ(fLibrary->folders, (std::vector<std::string> {library, pasted}));
	EXPECT_TRUE(std::filesystem::is_directory(pasted));
	fLibrary->folders.clear();
	Paste();
	EXPECT_EQ(fLibrary->folders, std::vector<std::string> {pasted});

	// An image saved outside the Library is none of its business.
	fLibrary->folders.clear();
	fApp->GetPrefs().Set("ImagePasteSaveLocation", "CustomFolder");
	fApp->GetPrefs().Set("PastedImagesFolderPath", fFolder.Folder("elsewhere").c_str());
	Paste();
	EXPECT_FALSE(std::filesystem::is_empty(fFolder.File("elsewhere")));
	EXPECT_TRUE(fLibrary->folders.empty());
}

TEST_F(LibraryPanelTest, TheSoundtrackRebuildStopsTheLibraryPreview)
{
	fLibrary->codes.clear();
	fMain->BuildSoundtrack();
	EXPECT_EQ(fLibrary->codes, std::vector<int32_t> {MainLayer::kStopPlayback});
}

} // namespace
