// The Library panel in the main window as a person uses it: an item pressed in the floating
// Library and dragged onto the document view, a double click on an item, and a property's value
// edited in the preview, on the fake window system with the real main window.
#include "panels/library/librarydockingview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/import/insertlayerdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "lib_kovo/layers/kovolayer.h"
#include "library/database/kovolibraryindexer.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarypreview.h"
#include "mainlayer/mainlayer.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/menus/vd_combobox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "mainwindow/mainpanel.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kLibraryDragNewDocument = 3110;
constexpr int32_t kLibraryDragShowLibrary = 3675;

// Clicks OK in the dialog that lets a person pick the layers of a document added to another,
// once it runs; the drop and the double click open it.
struct LibraryDragDialogAnswer {
	vdp::FakeWindowSystem* fake = nullptr;
	int32_t waits = 0;
	bool answered = false;
};

void LibraryDragArmAnswer(const std::shared_ptr<LibraryDragDialogAnswer>& state)
{
	state->fake->InjectEvent([state] {
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window == nullptr || !window->IsModalLoopRunning())
				continue;
			for (int32_t i = 0; i < window->CountLayers(); i++) {
				auto* dialog = dynamic_cast<InsertLayerDlog*>(window->GetLayer(i));
				if (dialog == nullptr)
					continue;
				VD_Button* ok = dialog->OKButton();
				VD_Message event;
				ok->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
				ok->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
				state->answered = true;
				return;
			}
		}
		if (++state->waits < 20000)
			LibraryDragArmAnswer(state);
	});
}

class LibraryDragTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		LibraryDockingView::RegisterMaker();
		KovoWndCommandFixture::SetUp();
		// The index is not what these tests look at.
		KovoLibraryIndexerThreadFactory::StopAll();
		fUser = fs::path(fFolder.Folder("content")) / "Library";
		fs::create_directories(fUser);
		LibraryBrowserHooks hooks;
		hooks.factoryFolder = [] { return VD_Path(KOVO_FACTORY_LIBRARY_DIR); };
		hooks.userFolder = [this] { return VD_Path(fUser.string().c_str()); };
		LibraryContentView::SetHooks(hooks);
		Command(kLibraryDragNewDocument);
		fDocument = fMain->CurrentDocument();
		ASSERT_NE(fDocument, nullptr);
		Command(kLibraryDragShowLibrary);
		fPanel = dynamic_cast<LibraryDockingView*>(fMain->Panel(mainpanel::kLibrary));
		ASSERT_NE(fPanel, nullptr);
		ASSERT_NE(fPanel->GetWnd(), fMain) << "the Library floats";
		fLibrary = fPanel->GetWnd();
	}
	void TearDown() override
	{
		LibraryContentView::SetHooks(LibraryBrowserHooks {});
		KovoWndCommandFixture::TearDown();
		mainpanel::SetMaker(mainpanel::kLibrary, nullptr);
		SetCurrentResourceImages(nullptr);
		fImages.reset();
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
	VD_Table* Table() const { return fPanel->Content()->LibraryTable(); }
	// The row of the factory library's "Samples/Style Preview.kovo", its folders opened with
	// their disclosure triangles as a person opens them.
	LibraryItem* StylePreview()
	{
		LibraryContentView* content = fPanel->Content();
		EXPECT_TRUE(PumpUntil([&] { return !content->FolderList().empty() && content->FolderList()[0]->HasChildren(); }));
		LibraryItem* factory = content->FolderList()[0];
		const std::string samples = std::string(KOVO_FACTORY_LIBRARY_DIR) + "/Samples";
		LibraryItem* folder = nullptr;
		Open(factory);
		EXPECT_TRUE(PumpUntil([&] { return content->FindItemByPath(samples.c_str(), content->FolderList()) != nullptr; }));
		folder = content->FindItemByPath(samples.c_str(), content->FolderList());
		if (folder == nullptr)
			return nullptr;
		Open(folder);
		const std::string path = samples + "/Style Preview.kovo";
		EXPECT_TRUE(PumpUntil([&] {
			LibraryItem* item = content->FindItemByPath(path.c_str(), content->FolderList());
			return item != nullptr && Table()->VisibleIndexOfItem(item) >= 0;
		}));
		return content->FindItemByPath(path.c_str(), content->FolderList());
	}
	// A click on the row's disclosure triangle, found along the left of the Name cell.
	void Open(LibraryItem* folder)
	{
		ASSERT_TRUE(PumpUntil([&] {
			return Table()->VisibleIndexOfItem(folder) >= 0 && folder->HasChildren()
			    && !folder->Children()->empty();
		}));
		const auto opened = [&] {
			return Table()->VisibleIndexOfItem(folder->Children()->front()) >= 0;
		};
		ASSERT_FALSE(opened());
		const VD_Rect name = Table()->ColumnRectForColumn(Table()->ColumnByID("Name"));
		for (int32_t x = name.left + 2; x < name.left + 60 && !opened(); x += 3) {
			Table()->ScrollRowIntoView(Table()->VisibleIndexOfItem(folder), false);
			const VD_Rect rect = Table()->RowRect(Table()->VisibleIndexOfItem(folder));
			const VD_Point at = Table()->ViewToWindow(VD_Point(x, (rect.top + rect.bottom) / 2));
			fFake->InjectMouseDown(fLibrary->GetHWND(), 1, at.x, at.y);
			fFake->InjectMouseUp(fLibrary->GetHWND(), 1, at.x, at.y);
			Pump();
		}
		ASSERT_TRUE(opened()) << "the triangle opens the folder";
	}
	// The middle of an item's Name cell in its window's client pixels, the row scrolled into
	// view as a person scrolls to it.
	VD_Point RowPoint(LibraryItem* item)
	{
		Table()->ScrollRowIntoView(Table()->VisibleIndexOfItem(item), false);
		Pump();
		const VD_Rect rect = Table()->RowRect(Table()->VisibleIndexOfItem(item));
		const VD_Rect name = Table()->ColumnRectForColumn(Table()->ColumnByID("Name"));
		return Table()->ViewToWindow(VD_Point((name.left + name.right) / 2, (rect.top + rect.bottom) / 2));
	}
	// Two presses on the item's name, as the system reports a double click.
	void DoubleClickRow(LibraryItem* item)
	{
		const VD_Point at = RowPoint(item);
		vdp::NativeWindow* library = fLibrary->GetHWND();
		fFake->InjectMouseDown(library, 1, at.x, at.y);
		fFake->InjectMouseUp(library, 1, at.x, at.y);
		fFake->InjectMouseDown(library, 1, at.x, at.y, true);
		fFake->InjectMouseUp(library, 1, at.x, at.y);
	}
	std::shared_ptr<LibraryDragDialogAnswer> AnswerLayerChoice()
	{
		auto state = std::make_shared<LibraryDragDialogAnswer>();
		state->fake = fFake;
		LibraryDragArmAnswer(state);
		return state;
	}
	std::vector<std::string> LayerNames() const
	{
		std::vector<std::string> names;
		for (int32_t i = 0; i < fDocument->CountLayers(); i++)
			names.emplace_back(fDocument->Layer(i)->Name());
		return names;
	}

	std::unique_ptr<VD_ResourceImages> fImages;
	fs::path fUser;
	KovoDoc* fDocument = nullptr;
	LibraryDockingView* fPanel = nullptr;
	VD_Wnd* fLibrary = nullptr;
};

} // namespace

TEST_F(LibraryDragTest, AnItemDraggedOntoTheViewIsInsertedWithOneUndoStep)
{
	LibraryItem* item = StylePreview();
	ASSERT_NE(item, nullptr);
	EXPECT_TRUE(item->readOnly) << "factory content";
	const std::vector<std::string> before = LayerNames();
	const int32_t undo = fDocument->UndoPosition();

	// A point of the view outside the Library's window, in the main window's client pixels.
	vdp::NativeWindow* main = fMain->GetHWND();
	vdp::NativeWindow* library = fLibrary->GetHWND();
	const VD_Rect area = fMain->GetMainLayer()->ViewportArea();
	const VD_Point layer = fMain->GetMainLayer()->Bounds().LeftTop();
	VD_Point drop(-1, -1);
	for (int32_t y = area.top + 10; y < area.bottom - 10 && drop.x < 0; y += 20) {
		for (int32_t x = area.left + 10; x < area.right - 10 && drop.x < 0; x += 20) {
			const int32_t sx = main->X() + layer.x + x;
			const int32_t sy = main->Y() + layer.y + y;
			const bool inLibrary = sx >= library->X() && sx < library->X() + library->Width()
			    && sy >= library->Y() && sy < library->Y() + library->Height();
			if (!inLibrary)
				drop = VD_Point(layer.x + x, layer.y + y);
		}
	}
	ASSERT_GE(drop.x, 0) << "the Library covers the whole view";

	const VD_Point press = RowPoint(item);
	bool imageOverView = false;
	bool imageNearPointer = false;
	fFake->InjectMouseDown(library, 1, press.x, press.y);
	fFake->InjectMouseMove(library, press.x, press.y + 4);
	fFake->InjectMouseMove(library, press.x, press.y + 40);
	fFake->InjectMouseMove(main, drop.x - 5, drop.y - 5);
	fFake->InjectMouseMove(main, drop.x, drop.y);
	fFake->InjectEvent([&] {
		imageOverView = main->HasOverlay();
		const vdp::SurfaceRect shown = main->OverlayRect();
		imageNearPointer = shown.left > drop.x && shown.left < drop.x + 40 && shown.top <= drop.y + 2
		    && shown.bottom > drop.y;
	});
	fFake->InjectMouseUp(main, 1, drop.x, drop.y);
	const auto answer = AnswerLayerChoice();
	Pump();
	ASSERT_TRUE(PumpUntil([&] { return LayerNames().size() > before.size(); }))
	    << "nothing was inserted";
	EXPECT_TRUE(answer->answered);
	EXPECT_TRUE(imageOverView) << "the drag image follows the pointer over the view";
	EXPECT_TRUE(imageNearPointer);
	EXPECT_FALSE(main->HasOverlay()) << "the image goes with the drop";
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1) << "one undo step";
	fDocument->Undo();
	EXPECT_EQ(LayerNames(), before);
}

TEST_F(LibraryDragTest, ADoubleClickOnAFactoryItemAddsItAndRenamesNothing)
{
	LibraryItem* item = StylePreview();
	ASSERT_NE(item, nullptr);
	const std::vector<std::string> before = LayerNames();
	const int32_t undo = fDocument->UndoPosition();
	DoubleClickRow(item);
	const auto answer = AnswerLayerChoice();
	Pump();
	ASSERT_TRUE(PumpUntil([&] { return LayerNames().size() > before.size(); })) << "nothing was added";
	EXPECT_TRUE(answer->answered);
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	// Well past the delay after which a click into a selected name starts a rename.
	Advance(2000);
	EXPECT_EQ(FocusedTextControl(), nullptr) << "no rename started";
	EXPECT_TRUE(fs::exists(std::string(KOVO_FACTORY_LIBRARY_DIR) + "/Samples/Style Preview.kovo"));
}

TEST_F(LibraryDragTest, AfterADoubleClickOpensAFolderTheInfoPaneShowsItsSelectedRow)
{
	ASSERT_NE(StylePreview(), nullptr);
	LibraryContentView* content = fPanel->Content();
	const std::string samples = std::string(KOVO_FACTORY_LIBRARY_DIR) + "/Samples";
	LibraryItem* folder = content->FindItemByPath(samples.c_str(), content->FolderList());
	ASSERT_NE(folder, nullptr);
	DoubleClickRow(folder);
	Pump();
	ASSERT_EQ(content->ShownList(), &folder->EnsureChildren()) << "the folder is open";
	auto* selected = static_cast<LibraryItem*>(Table()->AnchorItem());
	ASSERT_NE(selected, nullptr);
	ASSERT_NE(selected, folder);
	EXPECT_EQ(fPanel->Preview()->CurrentItem(), selected);
	EXPECT_STREQ(fPanel->Preview()->NameField()->Value(), fPanel->DisplayName(selected).Buffer());
}

TEST_F(LibraryDragTest, APropertysValueEditedInThePreviewEnablesSaveChanges)
{
	// Nothing in the Library fills the property list yet: the test gives the panel two
	// properties, as a source of them would, and the preview builds its table for them.
	VD_Message& properties = fPanel->PropertyList();
	const auto property = [](const char* key, const char* name, const char* value) {
		auto made = std::make_unique<VD_Message>();
		made->Set("PropertyName", key);
		made->Set("LocalizedName", name);
		made->Set("Value", value);
		return made;
	};
	properties.Set("1", property("tags", "Tags", "walk"));
	properties.Set("2", property("author", "Author", "Ann"));
	LibraryPreview* preview = fPanel->Preview();
	preview->BuildPropertyTable();

	LibraryItem* item = StylePreview();
	ASSERT_NE(item, nullptr);
	const VD_Point row = RowPoint(item);
	vdp::NativeWindow* library = fLibrary->GetHWND();
	fFake->InjectMouseDown(library, 1, row.x, row.y);
	fFake->InjectMouseUp(library, 1, row.x, row.y);
	Pump();
	ASSERT_EQ(preview->CurrentItem(), item);

	VD_Table* table = preview->PropertyTable();
	VD_Button* save = preview->SaveButton();
	ASSERT_NE(table->Frame().left, LibraryPreview::kHidden) << "a document shows its properties";
	ASSERT_NE(save->Frame().left, LibraryPreview::kHidden);
	EXPECT_FALSE(save->IsEnabled());
	ASSERT_EQ(table->CountVisibleRows(), 2);
	// The wheel over the preview brings the table into its view.
	const auto tableShown = [&] {
		VD_Rect pane = preview->ViewToWindow(preview->LocalBounds());
		pane = VD_Rect(pane.left + 4, pane.top + 4, pane.right - 4, pane.bottom - 4);
		const VD_Rect shown = table->ViewToWindow(table->LocalBounds());
		return pane.Contains(shown) && pane.Contains(save->ViewToWindow(save->LocalBounds()));
	};
	const VD_Rect pane = fLibrary->ToPixels(preview->ViewToWindow(preview->LocalBounds()));
	for (int32_t notch = 0; notch < 20 && !tableShown(); notch++) {
		fFake->InjectWheel(library, -120, false, library->X() + (pane.left + pane.right) / 2,
		    library->Y() + (pane.top + pane.bottom) / 2);
		Pump();
	}
	ASSERT_TRUE(tableShown());
	fLibrary->GetLayer(0)->DrawViews();
	Pump();
	VD_TableColumn* labels = table->ColumnByID("Label");
	VD_TableColumn* values = table->ColumnByID("Value");
	ASSERT_NE(labels, nullptr);
	ASSERT_NE(values, nullptr);
	auto* tagsLabel = dynamic_cast<VD_TextControl*>(labels->CellViewForRow(0));
	auto* tagBox = dynamic_cast<VD_ComboBox*>(values->CellViewForRow(0));
	auto* authorLabel = dynamic_cast<VD_TextControl*>(labels->CellViewForRow(1));
	auto* author = dynamic_cast<VD_TextControl*>(values->CellViewForRow(1));
	ASSERT_NE(tagsLabel, nullptr);
	ASSERT_NE(tagBox, nullptr) << "the tags are edited in the tag box";
	ASSERT_NE(authorLabel, nullptr);
	ASSERT_NE(author, nullptr);
	EXPECT_STREQ(tagsLabel->Value(), "Tags");
	EXPECT_STREQ(tagBox->Value(), "walk");
	EXPECT_STREQ(authorLabel->Value(), "Author");
	EXPECT_STREQ(author->Value(), "Ann");
	// The save button as drawn while there is nothing to save.
	const VD_Rect saveArea = save->GetLayerFrame();
	VD_BaseImage& image = fLibrary->GetLayer(0)->Image();
	const auto pixels = [&] {
		std::vector<uint32_t> taken;
		VD_PixelBuffer* buffer = image.Buffer();
		buffer->EnsureRowBytes();
		for (int32_t y = saveArea.top; y <= saveArea.bottom; y++) {
			const auto* line = reinterpret_cast<const uint32_t*>(buffer->data + ptrdiff_t(y) * buffer->rowBytes);
			taken.insert(taken.end(), line + saveArea.left, line + saveArea.right + 1);
		}
		return taken;
	};
	const std::vector<uint32_t> disabled = pixels();
	// The label is drawn whole in its column: its ink spans nearly the name's width.
	const VD_Rect label = authorLabel->GetLayerFrame();
	int32_t inkLeft = label.right + 1;
	int32_t inkRight = label.left - 1;
	{
		VD_PixelBuffer* buffer = image.Buffer();
		const auto at = [&](int32_t x, int32_t y) {
			return reinterpret_cast<const uint32_t*>(buffer->data + ptrdiff_t(y) * buffer->rowBytes)[x];
		};
		for (int32_t y = label.top; y <= label.bottom; y++) {
			for (int32_t x = label.left; x <= label.right; x++) {
				if (at(x, y) == at(label.left, label.top))
					continue;
				inkLeft = std::min(inkLeft, x);
				inkRight = std::max(inkRight, x);
			}
		}
	}
	VD_Font* font = CurrentRegularFont != nullptr ? CurrentRegularFont : RegularFont.get();
	ASSERT_NE(font, nullptr);
	EXPECT_GE(inkRight - inkLeft + 1, font->StringWidth("Author") * 3 / 4)
	    << "the Author label is drawn whole";

	// The Author's value: a click selects the row, a second one on the value edits it once the
	// pointer has rested; a new name typed and Return commit it.
	const VD_Point at = fLibrary->ToPixels(
	    author->ViewToWindow(VD_Point(author->Width() / 2, author->Height() / 2)));
	fFake->InjectMouseDown(library, 1, at.x, at.y);
	fFake->InjectMouseUp(library, 1, at.x, at.y);
	Pump();
	Advance(1000);
	fFake->InjectMouseDown(library, 1, at.x, at.y);
	Pump();
	fFake->InjectMouseUp(library, 1, at.x, at.y);
	Pump();
	Advance(1000);
	VD_TextControl* editing = FocusedTextControl();
	ASSERT_NE(editing, nullptr) << "the value is being edited";
	EXPECT_EQ(editing, values->CellViewForRow(1));
	editing->SelectAllAndFocus();
	fFake->InjectText(library, "Bea");
	fFake->InjectKeyDown(library, 0x0D);
	fFake->InjectKeyUp(library, 0x0D);
	Pump();

	EXPECT_EQ(properties.GetMessage("2")->GetString("Value"), VD_String("Bea"));
	EXPECT_EQ(properties.GetMessage("1")->GetString("Value"), VD_String("walk"));
	EXPECT_TRUE(save->IsEnabled());
	Pump();
	EXPECT_NE(pixels(), disabled) << "Save Changes is drawn enabled";

	// The tags are chosen from the general tags, each listed once, sorted, through the tag
	// box's menu: the choice is appended to the tags there.
	fApp->GetPrefs().Set("AppGeneralTags", "run,jump,run");
	auto* tagCell = dynamic_cast<VD_ComboBox*>(values->CellViewForRow(0));
	ASSERT_NE(tagCell, nullptr);
	VD_PopupMenu* menuButton = tagCell->MenuButton();
	const VD_Point press = fLibrary->ToPixels(
	    menuButton->ViewToWindow(VD_Point(menuButton->Width() / 2, menuButton->Height() / 2)));
	fFake->InjectMouseDown(library, 1, press.x, press.y);
	fFake->InjectMouseUp(library, 1, press.x, press.y);
	Pump();
	VD_Menu* menu = tagCell->Menu();
	ASSERT_TRUE(menu->IsShown());
	ASSERT_EQ(menu->CountItems(), 2);
	EXPECT_STREQ(menu->ItemLabelAt(0).Buffer(), "jump");
	EXPECT_STREQ(menu->ItemLabelAt(1).Buffer(), "run");
	Advance(600);
	const VD_Rect itemRect = menu->ItemRect(1);
	const VD_Point choice((itemRect.left + itemRect.right) / 2, (itemRect.top + itemRect.bottom) / 2);
	fFake->InjectMouseMove(menu->Window()->GetHWND(), choice.x, choice.y);
	fFake->InjectMouseUp(menu->Window()->GetHWND(), 1, choice.x, choice.y);
	Pump();
	Advance(400);
	EXPECT_FALSE(menu->IsShown());
	EXPECT_STREQ(tagCell->Value(), "walk,run");
	EXPECT_EQ(properties.GetMessage("1")->GetString("Value"), VD_String("walk,run"));
	fApp->GetPrefs().Remove("AppGeneralTags");
}
