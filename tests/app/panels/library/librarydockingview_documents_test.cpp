// The Library panel's document commands with the main window behind them: opening the selected
// documents (as they are and as templates), saving the Actions panel's selected actions into a
// library folder, and exporting the current document's styles into one as a style document.
#include "panels/library/librarydockingview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panels/actions/newactiondlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_style.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/libraryitem.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "panels/actions/actionlist.h"
#include "panels/actions/actionwnd.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "mainwindow/alert_answers.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "mainwindow/mainpanel.h"
#include "mainwindow/stylethumbnail.h"
#include "test_picture.h"

namespace {

namespace fs = std::filesystem;

// Names the new action "wave" and presses OK.
int32_t LibraryDocumentsNameAction(VD_Dialog* dialog)
{
	auto* named = dynamic_cast<NewActionDlog*>(dialog);
	if (named == nullptr)
		return VD_Dialog::MSG_CANCEL;
	named->UpdateValues(false);
	named->NameField()->SetValue("wave", false, false);
	if (!named->OnValidate())
		return VD_Dialog::MSG_CANCEL;
	named->UpdateValues(true);
	named->Ended(VD_Dialog::MSG_OK);
	return VD_Dialog::MSG_OK;
}

// Answers the next alert with a text field: types the text and presses the button. The
// offered check box state is noted.
struct LibraryDocumentsTyped {
	std::string text;
	int32_t button = 0;
	bool answered = false;
	bool checkBox = false;
};

void LibraryDocumentsType(vdp::FakeWindowSystem* fake, std::shared_ptr<LibraryDocumentsTyped> answer,
    std::chrono::steady_clock::time_point deadline)
{
	fake->InjectEvent([fake, answer, deadline] {
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window == nullptr || !window->IsKindOf("SmartAlertWnd") || !window->IsModalLoopRunning())
				continue;
			auto* alert = static_cast<SmartAlertWnd*>(window);
			if (alert->Layer()->TextField() == nullptr)
				continue;
			answer->checkBox = alert->Model()->fCheckBoxState;
			alert->Layer()->TextField()->SetValue(answer->text.c_str(), false, false);
			VD_Message event;
			VD_Button* button = alert->Layer()->Button(answer->button);
			button->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
			button->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
			answer->answered = true;
			return;
		}
		if (std::chrono::steady_clock::now() < deadline)
			LibraryDocumentsType(fake, answer, deadline);
	});
}

class LibraryDocumentsTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		ActionWnd::RegisterMaker();
		ActionWnd::SetDialogRunner(&LibraryDocumentsNameAction);
		SetStyleThumbnailTemplate(VD_Path(KOVO_SHIPPED_RESOURCES "/KovoFiles/style_thumb.zlto"));
		fLibrary = fFolder.Folder("lib");
	}
	void TearDown() override
	{
		ClosePanel();
		SetStyleThumbnailTemplate(VD_Path());
		ActionWnd::SetDialogRunner(nullptr);
		mainpanel::SetMaker(mainpanel::kActions, nullptr);
		KovoWndCommandFixture::TearDown();
	}
	LibraryDockingView* OpenPanel()
	{
		fPanel = Add(new LibraryDockingView(fMain, fMain->CurrentDocument()), 0, 0);
		Pump();
		fRootItem = new LibraryItem();
		fRootItem->path = fLibrary.c_str();
		fRootItem->kind = LIBKIND_LOCATION;
		fRootItem->EnsureChildren();
		fPanel->Content()->FolderList().push_back(fRootItem);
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
	LibraryItem* Item(const std::string& path, int32_t kind, LibraryItem* parent = nullptr)
	{
		auto item = std::make_unique<LibraryItem>();
		item->path = path.c_str();
		item->kind = kind;
		if (IsFolderLikeKind(kind))
			item->EnsureChildren();
		LibraryItem* raw = item.get();
		(parent != nullptr ? parent : fRootItem)->AppendChild(std::move(item));
		return raw;
	}
	void Select(LibraryItem* item, bool extend = false)
	{
		VD_Table* table = fPanel->Content()->LibraryTable();
		if (!extend) {
			table->ReloadData();
			std::vector<LibraryItem*> chain;
			for (LibraryItem* up = item->parent; up != nullptr; up = up->parent)
				chain.insert(chain.begin(), up);
			for (LibraryItem* up : chain)
				table->SetItemExpanded(up, true, false);
		}
		table->SelectItem(item, extend, false);
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
		Pump();
	}
	// A new document of the main window, made current, with the named styles.
	KovoDoc* NewDocument(std::initializer_list<const char*> styles)
	{
		fMain->NewDocument();
		Pump();
		KovoDoc* document = fMain->CurrentDocument();
		for (const char* name : styles) {
			auto style = std::make_unique<K_Style>();
			style->fName.Set(name);
			document->AddStyle(std::move(style));
		}
		if (fPanel != nullptr)
			fPanel->SetCurrentDocument(document);
		return document;
	}
	LibraryItem* ChildNamed(LibraryItem* folder, const std::string& path) const
	{
		for (LibraryItem* child : *folder->Children()) {
			if (child->path.Equals(path.c_str()))
				return child;
		}
		return nullptr;
	}
	template <typename Condition> bool PumpUntil(Condition condition)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!condition() && std::chrono::steady_clock::now() < end) {
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return condition();
	}

	std::string fLibrary;
	LibraryDockingView* fPanel = nullptr;
	LibraryItem* fRootItem = nullptr;
};

} // namespace

TEST_F(LibraryDocumentsTest, OpenProjectOpensTheSelectedDocumentsAndTheTemplateAnUntitledCopy)
{
	const std::string walk = fLibrary + "/Walk.kovo";
	const std::string run = fLibrary + "/Run.kovo";
	WriteDocument(walk, 1);
	WriteDocument(run, 1);
	const std::string picture = fLibrary + "/pic.png";
	std::ofstream(picture) << "not opened";
	OpenPanel();
	LibraryItem* walkItem = Item(walk, LIBKIND_KOVO_DOCUMENT);
	LibraryItem* runItem = Item(run, LIBKIND_KOVO_DOCUMENT);
	LibraryItem* pictureItem = Item(picture, LIBKIND_IMAGE);
	const int32_t before = fMain->CountDocuments();

	// Both documents open, in selection order; the picture is no project.
	Select(walkItem);
	Select(pictureItem, true);
	Select(runItem, true);
	Send(LibraryDockingView::kOpenProject);
	EXPECT_EQ(fMain->CountDocuments(), before + 2);
	EXPECT_GE(fMain->IndexOfDocumentPath(walk.c_str()), 0);
	EXPECT_GE(fMain->IndexOfDocumentPath(run.c_str()), 0);

	// As a template the document comes as a new one, not tied to its file.
	Select(walkItem);
	Send(LibraryDockingView::kOpenProjectAsTemplate);
	EXPECT_EQ(fMain->CountDocuments(), before + 3);
	ASSERT_NE(fMain->CurrentDocument(), nullptr);
	EXPECT_STRNE(fMain->CurrentDocument()->FilePath(), walk.c_str());
	EXPECT_NE(fMain->CurrentIndex(), fMain->IndexOfDocumentPath(walk.c_str()));
	EXPECT_TRUE(fs::exists(walk));

	// A picture alone opens nothing.
	Select(pictureItem);
	Send(LibraryDockingView::kOpenProject);
	EXPECT_EQ(fMain->CountDocuments(), before + 3);
}

TEST_F(LibraryDocumentsTest, TheSelectedActionsAreWrittenIntoTheFolderWhichIsScannedAgain)
{
	OpenPanel();
	KovoDoc* document = NewDocument({});
	ASSERT_NE(document, nullptr);
	const std::string moves = fFolder.Folder("lib/Moves");
	LibraryItem* folder = Item(moves, LIBKIND_FOLDER);

	// Without the Actions panel there is nothing to import.
	Select(folder);
	{
		AlertAnswers answers(fFake);
		answers.Press(0);
		Send(LibraryDockingView::kImportActions);
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].message, "There are no Actions selected to import.");
	}
	EXPECT_TRUE(fs::is_empty(moves));

	Command(3692);
	auto* actions = dynamic_cast<ActionWnd*>(fMain->Panel(mainpanel::kActions));
	ASSERT_NE(actions, nullptr);
	VD_Message make(ActionWnd::kNewAction);
	actions->HandleMessage(&make);
	Pump();
	ASSERT_TRUE(actions->List()->SetSelItem("wave", false, false));
	ASSERT_TRUE(actions->CanExportSelection());

	// From a file inside the folder the folder is the target too.
	LibraryItem* inside = Item(fFolder.Folder("lib/Moves") + "/x.png", LIBKIND_IMAGE, folder);
	std::ofstream(moves + "/x.png") << "x";
	Select(inside);
	Send(LibraryDockingView::kImportActions);
	const std::string written = moves + "/wave.kovoaction";
	EXPECT_TRUE(fs::exists(written));
	EXPECT_TRUE(PumpUntil([&] { return ChildNamed(folder, written) != nullptr; }))
	    << "the folder is scanned again and lists the action";
	if (LibraryItem* listed = ChildNamed(folder, written)) {
		EXPECT_EQ(listed->kind, LIBKIND_ACTION);
	}
}

TEST_F(LibraryDocumentsTest, StylesAreExportedAsAStyleDocumentWithItsThumbnail)
{
	OpenPanel();
	const std::string styles = fFolder.Folder("lib/Styles");
	LibraryItem* folder = Item(styles, LIBKIND_FOLDER);

	// A document without styles has nothing to export.
	NewDocument({});
	Select(folder);
	{
		AlertAnswers answers(fFake);
		answers.Press(0);
		Send(LibraryDockingView::kImportStyles);
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].message,
		    "There are no styles available to export to the library.");
	}
	EXPECT_TRUE(fs::is_empty(styles));

	NewDocument({"Skin", "Hair"});
	Select(folder);
	// Cancel writes nothing.
	auto cancel = std::make_shared<LibraryDocumentsTyped>();
	cancel->text = "Body";
	cancel->button = 1;
	LibraryDocumentsType(fFake, cancel, std::chrono::steady_clock::now() + std::chrono::seconds(60));
	Send(LibraryDockingView::kImportStyles);
	EXPECT_TRUE(cancel->answered);
	EXPECT_TRUE(fs::is_empty(styles));

	auto save = std::make_shared<LibraryDocumentsTyped>();
	save->text = " Body ";
	LibraryDocumentsType(fFake, save, std::chrono::steady_clock::now() + std::chrono::seconds(60));
	Send(LibraryDockingView::kImportStyles);
	ASSERT_TRUE(save->answered);
	EXPECT_TRUE(save->checkBox) << "a current layer without styles offers all of them";
	const std::string written = styles + "/Body.kovostyle";
	ASSERT_TRUE(fs::exists(written));
	KovoDoc loaded;
	ASSERT_TRUE(loaded.LoadFromFile(written.c_str(), true, false, nullptr));
	EXPECT_EQ(loaded.CountStyles(), 2);
	LibraryItem* listed = ChildNamed(folder, written);
	ASSERT_NE(listed, nullptr) << "the new document is listed in the folder at once";
	EXPECT_EQ(listed->kind, LIBKIND_STYLE);
	EXPECT_EQ(listed->parent, folder);
	EXPECT_TRUE(fs::is_regular_file(styles + "/_LibraryData/Body.png")) << "with its thumbnail";

	// The same name again takes the next number.
	auto again = std::make_shared<LibraryDocumentsTyped>();
	again->text = "Body";
	LibraryDocumentsType(fFake, again, std::chrono::steady_clock::now() + std::chrono::seconds(60));
	Send(LibraryDockingView::kImportStyles);
	ASSERT_TRUE(again->answered);
	EXPECT_TRUE(fs::exists(styles + "/Body 1.kovostyle"));
	EXPECT_TRUE(fs::is_regular_file(styles + "/_LibraryData/Body 1.png"));
	EXPECT_NE(ChildNamed(folder, styles + "/Body 1.kovostyle"), nullptr);
}

TEST_F(LibraryDocumentsTest, AStyleDocumentExportedUnderAFormerNameShowsItsNewThumbnail)
{
	InitImageFiles();
	OpenPanel();
	const std::string styles = fFolder.Folder("lib/Styles");
	LibraryItem* folder = Item(styles, LIBKIND_FOLDER);
	const std::string former = styles + "/Body.kovostyle";
	const std::string formerThumbnail = fFolder.Folder("lib/Styles/_LibraryData") + "/Body.png";
	std::ofstream(former) << "gone soon";
	VD_BaseImage red;
	ASSERT_EQ(red.Allocate(8, 8, 32), 0);
	for (int32_t y = 0; y < 8; y++) {
		auto* row = reinterpret_cast<uint32_t*>(red.RowAddress(y));
		for (int32_t x = 0; x < 8; x++)
			row[x] = 0xFFFF0000u;
	}
	ASSERT_EQ(SaveImageFile(formerThumbnail.c_str(), &red), 0);
	auto centre = [&](const std::string& path) {
		LibraryItem item;
		item.path = path.c_str();
		item.kind = LIBKIND_STYLE;
		VD_BaseImage icon;
		fPanel->RenderItemIcon(32, &item, icon);
		uint32_t value = 0;
		std::memcpy(&value, icon.RowAddress(16) + 4 * 16, 4);
		return value;
	};
	// The panel has shown the former document's thumbnail; then both went.
	ASSERT_EQ(centre(former), 0xFFFF0000u);
	fs::remove(former);
	fs::remove(formerThumbnail);

	NewDocument({"Skin"});
	Select(folder);
	auto save = std::make_shared<LibraryDocumentsTyped>();
	save->text = "Body";
	LibraryDocumentsType(fFake, save, std::chrono::steady_clock::now() + std::chrono::seconds(60));
	Send(LibraryDockingView::kImportStyles);
	ASSERT_TRUE(save->answered);
	ASSERT_TRUE(fs::exists(former));
	ASSERT_TRUE(fs::is_regular_file(formerThumbnail));
	EXPECT_NE(centre(former), 0xFFFF0000u) << "the new thumbnail, not the one kept from before";
}

// A file of an open document changed on disk: the folder watcher tells the main window, which
// tells the Library, and Open Document Assets marks the file changed.
TEST_F(LibraryDocumentsTest, AWatchedFileChangedOnDiskIsMarkedInTheOpenDocumentsAssets)
{
	LibraryDockingView::RegisterMaker();
	struct ForgetMaker {
		~ForgetMaker() { mainpanel::SetMaker(mainpanel::kLibrary, nullptr); }
	} forget;
	const std::string picture = fFolder.File("red.png");
	ASSERT_TRUE(WriteTestPicture(picture));
	const std::string scene = fFolder.File("scene.kovoproj");
	Command(3110);
	Command(3142, picture);
	Command(3115, scene);
	Command(3112);
	Command(3111, scene);
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	Command(3675);
	auto* library = dynamic_cast<LibraryDockingView*>(fMain->Panel(mainpanel::kLibrary));
	ASSERT_NE(library, nullptr);
	// The picture's entry among the document's assets; looked up each time, as an update of the
	// panel may build the entries again.
	const auto asset = [&]() -> LibraryItem* {
		LibraryItem* entry = library->Content()->EntryOfDocument(document);
		if (entry == nullptr || !entry->HasChildren())
			return nullptr;
		for (LibraryItem* child : *entry->Children()) {
			std::error_code ignored;
			if (fs::equivalent(fs::path(child->path.Buffer()), fs::path(picture), ignored))
				return child;
		}
		return nullptr;
	};
	ASSERT_NE(asset(), nullptr);
	ASSERT_FALSE(asset()->AssetChanged());

	// Saved again as editors save, by a rename over it; its time an hour ahead, so that the
	// change shows whatever the clock's grain.
	const std::string edited = fFolder.File("edited.png");
	ASSERT_TRUE(WriteTestPicture(edited, rgb_color {40, 40, 200, 255}));
	fs::last_write_time(edited, fs::file_time_type::clock::now() + std::chrono::hours(1));
	fs::rename(edited, picture);
	const auto changed = [&] { return asset() != nullptr && asset()->AssetChanged(); };
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (!changed() && std::chrono::steady_clock::now() < deadline) {
		Pump();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_TRUE(changed());
	Command(3675);
}
