// The Library panel in the main window as a person uses it: an item pressed in the floating
// Library and dragged onto the document view, and a double click on an item, on the fake
// window system with the real main window.
#include "panels/library/librarydockingview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/import/insertlayerdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_message.h"
#include "lib_kovo/layers/kovolayer.h"
#include "library/database/kovolibraryindexer.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/libraryitem.h"
#include "mainlayer/mainlayer.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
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
