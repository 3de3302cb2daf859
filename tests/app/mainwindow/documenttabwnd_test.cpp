// The document tab bar on the fake window system: tabs tied to documents by key through drags
// and removals, the notifications of clicks, close boxes and the context menu, the menu's items
// per document state, and the modified marks on the once-a-second timer.
#include "mainwindow/documenttabwnd.h"

#include <memory>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "mainwindow/window_test_support.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tabs/vd_tabbar.h"

namespace {

class DocumentTabTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fApp = std::make_unique<VD_App>("Kovo Test");
		// A layer of its own over the window's top, as the main window docks the bar.
		fDockLayer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
		fDockLayer->SetSize(kWidth, 60);
		fWindow->AddLayer(fDockLayer, false, false, false);
		fTabs = new DocumentTabWnd(fWindow);
		fTabs->Dock(fDockLayer, DocumentTabWnd::FOLLOW_LEFT | DocumentTabWnd::FOLLOW_TOP
		        | DocumentTabWnd::FOLLOW_RIGHT);
		fTabs->SetSize(kWidth, 40);
		for (const char* name : {"first.kovo", "second.kovo", "third.kovo"}) {
			auto document = std::make_unique<KovoDoc>();
			document->SetName(name);
			fTabs->AddDocumentTab(document.get());
			fDocuments.push_back(std::move(document));
		}
		fDockLayer->DrawViews();
		Pump();
	}
	void TearDown() override
	{
		fRecorder.reset();
		WidgetFixture::TearDown();
		fApp.reset();
	}

	KovoDoc* Doc(int32_t index) const { return fDocuments[size_t(index)].get(); }
	VD_TabBar* Bar() const { return fTabs->TabBar(); }
	// The middle of the tab at the position, in client coordinates.
	VD_Point TabPoint(int32_t position) const
	{
		const int32_t x = Bar()->TabLeft(position) + Bar()->TabExtent(position) / 2;
		return Bar()->ViewToWindow(VD_Point(x, Bar()->TabHeight() / 2));
	}
	// A point of the tab's close box, in client coordinates.
	VD_Point CloseBoxPoint(int32_t position) const
	{
		for (int32_t y = 0; y < Bar()->TabHeight(); y++) {
			for (int32_t x = Bar()->TabLeft(position); x < Bar()->TabLeft(position) + 40; x++) {
				if (Bar()->InCloseBox(position, VD_Point(x, y)))
					return Bar()->ViewToWindow(VD_Point(x, y));
			}
		}
		ADD_FAILURE() << "no close box on tab " << position;
		return VD_Point();
	}
	void Record()
	{
		fRecorder = std::make_unique<DocumentNoteRecorder>(std::vector<int32_t> {
		    DocumentTabWnd::kSelectDocument, DocumentTabWnd::kCloseDocument,
		    DocumentTabWnd::kSaveDocument, DocumentTabWnd::kExportWithPrevious});
	}
	void SendToTabs(int32_t code, int32_t tab)
	{
		VD_Message message(code);
		message.Set("tab", tab);
		fTabs->HandleMessage(&message);
	}

	std::unique_ptr<VD_App> fApp;
	VD_Layer* fDockLayer = nullptr;
	DocumentTabWnd* fTabs = nullptr;
	std::vector<std::unique_ptr<KovoDoc>> fDocuments;
	std::unique_ptr<DocumentNoteRecorder> fRecorder;
};

using Note = std::pair<int32_t, KovoDoc*>;

TEST_F(DocumentTabTest, AfterADragEveryGestureNamesTheDraggedTabsDocument)
{
	ASSERT_GE(Bar()->VisibleTabCount(), 3);
	// The first tab dragged past the last one.
	const VD_Point from = TabPoint(0);
	const VD_Point to = TabPoint(2) + VD_Point(Bar()->TabExtent(2), 0);
	Press(from);
	MoveTo(to);
	Release(to);
	ASSERT_EQ(Bar()->KeyAt(2), 0);
	EXPECT_EQ(fTabs->TabPositionOfDocument(0), 2);
	EXPECT_EQ(fTabs->DocumentIndexAtTab(2), 0);

	Record();
	// A click on the tab now shown second selects the second document...
	Click(TabPoint(0));
	Click(TabPoint(2));
	// ...its close box closes the first one...
	const VD_Point box = CloseBoxPoint(2);
	MoveTo(box);
	Click(box);
	// ...and so does the context menu opened on it.
	Press(TabPoint(2), 2);
	Release(TabPoint(2), 2);
	ASSERT_NE(fTabs->ContextMenu(), nullptr);
	EXPECT_EQ(fTabs->MenuTab(), 2);
	fTabs->HandleMessage(std::make_unique<VD_Message>(DocumentTabWnd::kMenuClose).get());
	fTabs->ContextMenu()->Close();

	const std::vector<Note> expected = {{DocumentTabWnd::kSelectDocument, Doc(1)},
	    {DocumentTabWnd::kSelectDocument, Doc(0)}, {DocumentTabWnd::kCloseDocument, Doc(0)},
	    {DocumentTabWnd::kCloseDocument, Doc(0)}};
	EXPECT_EQ(fRecorder->notes, expected);
}

TEST_F(DocumentTabTest, APositionOutsideTheRowActsOnNothing)
{
	Record();
	for (int32_t position : {-1, 3, 40}) {
		SCOPED_TRACE(position);
		EXPECT_EQ(fTabs->DocumentIndexAtTab(position), -1);
		SendToTabs(DocumentTabWnd::kTabCloseBox, position);
		VD_Message menu(DocumentTabWnd::kTabContextMenu);
		menu.Set("tab", position);
		menu.Set("mouse", "5 5");
		fTabs->HandleMessage(&menu);
		EXPECT_EQ(fTabs->ContextMenu(), nullptr);
		fTabs->HandleMessage(std::make_unique<VD_Message>(DocumentTabWnd::kMenuSave).get());
	}
	EXPECT_TRUE(fRecorder->notes.empty());
}

TEST_F(DocumentTabTest, RemovingATabRenumbersTheKeysAfterIt)
{
	Bar()->MoveTab(2, 0);
	// Row: third, first, second.
	fTabs->RemoveDocumentTab(Doc(0));
	EXPECT_EQ(fTabs->CountDocuments(), 2);
	ASSERT_EQ(Bar()->TabCount(), 2);
	EXPECT_EQ(fTabs->DocumentAt(0), Doc(1));
	EXPECT_EQ(fTabs->DocumentAt(1), Doc(2));
	EXPECT_STREQ(Bar()->LabelAt(0), "third.kovo");
	EXPECT_EQ(Bar()->KeyAt(0), 1);
	EXPECT_EQ(Bar()->KeyAt(1), 0);
	// Nothing for a document without a tab; no second tab for one that has one.
	fTabs->RemoveDocumentTab(Doc(0));
	fTabs->AddDocumentTab(Doc(1));
	EXPECT_EQ(Bar()->TabCount(), 2);
}

TEST_F(DocumentTabTest, CloseOthersAndCloseAllAskForEachDocumentLastFirst)
{
	Record();
	Press(TabPoint(1), 2);
	Release(TabPoint(1), 2);
	fTabs->HandleMessage(std::make_unique<VD_Message>(DocumentTabWnd::kMenuCloseOthers).get());
	EXPECT_EQ(fRecorder->notes, (std::vector<Note> {{DocumentTabWnd::kCloseDocument, Doc(2)},
	                                {DocumentTabWnd::kCloseDocument, Doc(0)}}));
	fRecorder->notes.clear();
	fTabs->HandleMessage(std::make_unique<VD_Message>(DocumentTabWnd::kMenuCloseAll).get());
	EXPECT_EQ(fRecorder->notes, (std::vector<Note> {{DocumentTabWnd::kCloseDocument, Doc(2)},
	                                {DocumentTabWnd::kCloseDocument, Doc(1)},
	                                {DocumentTabWnd::kCloseDocument, Doc(0)}}));
	fTabs->ContextMenu()->Close();
}

TEST_F(DocumentTabTest, TheMenuOffersWhatTheDocumentsStateAllows)
{
	using T = DocumentTabWnd;
	const struct {
		const char* name;
		bool modified;
		bool saved;
		bool previousExport;
		int32_t tabs;
		std::vector<int32_t> items;
	} cases[] = {
	    {"never saved, unchanged, alone", false, false, false, 1,
	        {T::kMenuClose, 0, T::kMenuExportAnimation}},
	    {"never saved, previous export", false, false, true, 1,
	        {T::kMenuClose, 0, T::kMenuExportAnimation, T::kMenuExportWithPrevious}},
	    {"saved and changed, alone", true, true, false, 1,
	        {T::kMenuSave, T::kMenuRevert, T::kMenuShowInFolder, T::kMenuClose, 0,
	            T::kMenuExportAnimation, T::kMenuAddToExporter}},
	    {"saved, among others", false, true, true, 3,
	        {T::kMenuShowInFolder, T::kMenuClose, 0, T::kMenuExportAnimation,
	            T::kMenuExportWithPrevious, T::kMenuAddToExporter, 0, T::kMenuCloseAll,
	            T::kMenuCloseOthers}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		KovoDoc document;
		if (c.saved)
			document.SetFilePath("/nowhere/scene.kovo");
		if (c.modified)
			document.MarkModified();
		ExportSettingsEntry entry;
		entry.valid = c.previousExport;
		document.SetExportEntry(entry);
		EXPECT_EQ(T::MenuItemsFor(document, c.tabs), c.items);
	}

	// The menu built for a right click holds the same items; the previous-settings item
	// notifies only for a document that has them.
	Record();
	Press(TabPoint(0), 2);
	Release(TabPoint(0), 2);
	VD_Menu* menu = fTabs->ContextMenu();
	ASSERT_NE(menu, nullptr);
	const std::vector<int32_t> items = T::MenuItemsFor(*Doc(0), 3);
	ASSERT_EQ(menu->CountItems(), int32_t(items.size()));
	for (int32_t i = 0; i < menu->CountItems(); i++)
		EXPECT_EQ(menu->ItemMessage(i), items[size_t(i)]) << i;
	fTabs->HandleMessage(std::make_unique<VD_Message>(T::kMenuExportWithPrevious).get());
	EXPECT_TRUE(fRecorder->notes.empty());
	menu->Close();
}

TEST_F(DocumentTabTest, TheModifiedMarkFollowsWithinASecond)
{
	const int32_t position = fTabs->TabPositionOfDocument(1);
	EXPECT_FALSE(Bar()->IsTabEditable(position));
	Doc(1)->MarkModified();
	Advance(1000, 50);
	EXPECT_TRUE(Bar()->IsTabEditable(position));
	EXPECT_FALSE(Bar()->IsTabEditable(fTabs->TabPositionOfDocument(0)));
	Doc(1)->ClearDirty();
	Advance(1000, 50);
	EXPECT_FALSE(Bar()->IsTabEditable(position));

	// A tab added for a changed document shows the mark at once.
	KovoDoc changed;
	changed.SetName("changed.kovo");
	changed.MarkModified();
	fTabs->AddDocumentTab(&changed);
	EXPECT_TRUE(Bar()->IsTabEditable(fTabs->TabPositionOfDocument(3)));
	fTabs->RemoveDocumentTab(&changed);
}

TEST_F(DocumentTabTest, SelectingBringsAHiddenTabToTheFront)
{
	// Enough documents that some tabs do not fit.
	std::vector<std::unique_ptr<KovoDoc>> more;
	for (int32_t i = 0; i < 20; i++) {
		auto document = std::make_unique<KovoDoc>();
		document->SetName("a document with a long name.kovo");
		fTabs->AddDocumentTab(document.get());
		more.push_back(std::move(document));
	}
	fDockLayer->DrawViews();
	KovoDoc* last = more.back().get();
	const int32_t hidden = fTabs->TabPositionOfDocument(fTabs->CountDocuments() - 1);
	ASSERT_GE(hidden, Bar()->VisibleTabCount());
	fTabs->SelectDocumentTab(last, false);
	EXPECT_EQ(Bar()->ActiveTab(), hidden);
	fTabs->SelectDocumentTab(last, true);
	EXPECT_EQ(fTabs->TabPositionOfDocument(fTabs->CountDocuments() - 1), 0);
	EXPECT_EQ(Bar()->ActiveTab(), 0);
	for (auto& document : more)
		fTabs->RemoveDocumentTab(document.get());
}

} // namespace
