// The Layer Comps panel against a recording stand-in of the Layers panel's comp operations: the
// controls a document enables, the visibility cell's pictures and clicks, deleting, renaming
// with the deferred rebuild, the cached states and the addresses messages carry.
#include "panels/layers/layercompsview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "panels/layers/layercompsowner.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// Records every call; carries out the visibility actions on the document as the Layers panel
// does, and refreshes the panel when it rebuilds its comp menus.
class LayerCompsTestOwner : public LayerCompsOwner {
public:
	void ApplyCompCommand(LayerComp* comp, int32_t code) override
	{
		actions.emplace_back(comp, code);
		if (code >= 5035 && code <= 5040)
			document->ApplyLayerComp(comp, code - 5035);
	}
	void SetSelectedLayersInComp(bool add, LayerComp* comp) override
	{
		changes.emplace_back(add, comp);
	}
	void SetAllLayersVisible(bool visible) override { allVisible.push_back(visible); }
	void RebuildLayerCompMenus() override
	{
		rebuilds++;
		if (panel != nullptr)
			panel->Refresh(true);
	}
	LayerComp* NewLayerComp(VD_Wnd*) override
	{
		LayerComp* comp = document->AddLayerCompWithName("new");
		RebuildLayerCompMenus();
		return comp;
	}
	void UpdateLayerComp(LayerComp* comp) override { updates.push_back(comp); }
	void DeleteLayerComp(LayerComp* comp, VD_Wnd*) override
	{
		asked++;
		const int32_t index = document->LayerCompIndex(comp);
		if (index >= 0)
			document->DeleteLayerComp(index);
		RebuildLayerCompMenus();
	}

	KovoDoc* document = nullptr;
	LayerCompsView* panel = nullptr;
	std::vector<std::pair<LayerComp*, int32_t>> actions;
	std::vector<std::pair<bool, LayerComp*>> changes;
	std::vector<bool> allVisible;
	std::vector<LayerComp*> updates;
	int32_t rebuilds = 0;
	int32_t asked = 0;
};

class LayerCompsViewTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		fDoc = std::make_unique<KovoDoc>();
		for (const char* name : {"a", "b", "c"}) {
			auto layer = std::make_unique<MeshLayer>();
			layer->SetName(name);
			fLayers.push_back(layer.get());
			fDoc->AddLayer(std::move(layer));
		}
		fDoc->SetCurrentLayer(fLayers[0]);
		fOwner.document = fDoc.get();
	}
	void TearDown() override
	{
		if (fPanel != nullptr) {
			fRoot->RemoveChild(fPanel);
			delete fPanel;
		}
		fDoc.reset();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		KovoWndCommandFixture::TearDown();
	}
	LayerComp* AddComp(const char* name, std::initializer_list<int32_t> layers)
	{
		LayerComp* comp = fDoc->AddLayerCompWithName(name);
		for (int32_t index : layers)
			comp->AddLayer(fLayers[size_t(index)]);
		return comp;
	}
	LayerCompsView* OpenPanel()
	{
		fPanel = Add(new LayerCompsView(nullptr, fOwner), 0, 0);
		fOwner.panel = fPanel;
		fPanel->SetSize(kWidth, kHeight - 20);
		fPanel->SetDocument(fDoc.get());
		Pump();
		DrawAll();
		return fPanel;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
	}
	VD_Table* Table() const { return fPanel->Table(); }
	void* RowOf(const LayerComp* comp) const { return fPanel->RowOfUUID(comp->UUID()); }
	VD_Message* Cell(const char* column, void* item)
	{
		return static_cast<VD_Message*>(
		    fPanel->ValueForCell(Table(), Table()->ColumnByID(column), item));
	}
	// The window point in the middle of a column's cell in a visible row.
	VD_Point CellPoint(int32_t row, const char* column) const
	{
		const VD_Rect rect = Table()->RowRect(row);
		const VD_Rect cell = Table()->ColumnRectForColumn(Table()->ColumnByID(column));
		return Table()->ViewToWindow(
		    VD_Point((cell.left + cell.right) / 2, (rect.top + rect.bottom) / 2));
	}

	std::unique_ptr<VD_ResourceImages> fImages;
	std::unique_ptr<KovoDoc> fDoc;
	std::vector<KovoLayer*> fLayers;
	LayerCompsTestOwner fOwner;
	LayerCompsView* fPanel = nullptr;
};

// A quick-settings pop-up that keeps what it was given.
class LayerCompsTestPopup : public VD_Dialog {
public:
	LayerCompsTestPopup()
	    : VD_Dialog("comp", nullptr)
	{
		SetSize(60, 40);
	}
	void UpdateValues(bool store) override { (store ? stores : loads)++; }
	KovoDoc* document = nullptr;
	LayerComp* comp = nullptr;
	int32_t loads = 0;
	int32_t stores = 0;
};

} // namespace

TEST_F(LayerCompsViewTest, QuickSettingsOpenForTheClickedRowAndCloseWithANewDocument)
{
	LayerComp* comp = AddComp("comp", {0});
	OpenPanel();
	LayerCompsTestPopup* made = nullptr;
	fPanel->SetQuickSettings(
	    [&made] {
		    auto popup = std::make_unique<LayerCompsTestPopup>();
		    made = popup.get();
		    return std::unique_ptr<VD_Dialog>(std::move(popup));
	    },
	    [](VD_Dialog& popup, KovoDoc* document, LayerComp* which) {
		    auto& test = static_cast<LayerCompsTestPopup&>(popup);
		    test.document = document;
		    test.comp = which;
	    });
	Click(CellPoint(0, "Name"));
	Send(LayerCompsView::kQuickSettings);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->comp, comp);
	EXPECT_EQ(made->document, fDoc.get());
	EXPECT_NE(made->Window(), nullptr);
	// A new document (the same one again) closes it first, storing its values.
	fPanel->SetDocument(fDoc.get());
	EXPECT_EQ(made->Window(), nullptr);
	EXPECT_GE(made->stores, 1);
}

TEST_F(LayerCompsViewTest, ADocumentWithoutCompsEnablesOnlyAddShowAllHideAllAndTheGear)
{
	fPanel = Add(new LayerCompsView(nullptr, fOwner), 0, 0);
	for (int32_t i = 0; i < LayerCompsView::kControlCount; i++)
		EXPECT_FALSE(fPanel->ControlAt(i)->IsEnabled()) << i;
	fPanel->SetDocument(fDoc.get());
	const bool expected[LayerCompsView::kControlCount]
	    = {true, false, false, false, false, true, true, true};
	for (int32_t i = 0; i < LayerCompsView::kControlCount; i++)
		EXPECT_EQ(fPanel->ControlAt(i)->IsEnabled(), expected[i]) << i;
	EXPECT_FALSE(fPanel->GearMenu()->IsEnabled(LayerCompsView::kAddSelectedLayers));
	EXPECT_FALSE(fPanel->GearMenu()->IsEnabled(LayerCompsView::kRemoveSelectedLayers));
	EXPECT_EQ(Table()->CountRows(), 0);

	AddComp("one", {0});
	fPanel->Refresh(true);
	EXPECT_EQ(Table()->CountRows(), 1);
	EXPECT_TRUE(fPanel->ControlAt(LayerCompsView::kExposeButton)->IsEnabled());
	EXPECT_TRUE(fPanel->GearMenu()->IsEnabled(LayerCompsView::kAddSelectedLayers));
}

TEST_F(LayerCompsViewTest, TheVisibilityCellShowsTheStateAndClicksShowHideAndExpose)
{
	auto group = std::make_unique<GroupLayer>();
	GroupLayer* folder = group.get();
	group->SetName("folder");
	fDoc->AddLayer(std::move(group));
	LayerComp* comp = AddComp("comp", {0, 1});
	comp->AddLayer(folder);
	OpenPanel();
	void* row = RowOf(comp);
	ASSERT_NE(row, nullptr);
	EXPECT_EQ(Cell("Visibility", row)->GetInt("VisibilityState"), 2);
	EXPECT_EQ(Cell("Visibility", row)->GetPtr("CompUUID"), row);
	auto* shown = dynamic_cast<_LayerCompVisibilityControl*>(
	    Table()->ColumnByID("Visibility")->CellViewForRow(0));
	ASSERT_NE(shown, nullptr);
	ASSERT_NE(fPanel->VisibleIcon(), nullptr);
	EXPECT_EQ(shown->Image(), fPanel->VisibleIcon());

	fLayers[1]->SetVisible(false);
	Advance(2100, 100);
	EXPECT_EQ(Cell("Visibility", row)->GetInt("VisibilityState"), 1);
	fPanel->Refresh(true);
	DrawAll();
	auto* cell = dynamic_cast<_LayerCompVisibilityControl*>(
	    Table()->ColumnByID("Visibility")->CellViewForRow(0));
	ASSERT_NE(cell, nullptr);
	ASSERT_NE(fPanel->SemiVisibleIcon(), nullptr);
	ASSERT_NE(fPanel->SemiVisibleIcon(), fPanel->VisibleIcon());
	EXPECT_EQ(cell->Image(), fPanel->SemiVisibleIcon());

	// A plain click shows all (1 is not 2); a second hides the non-group layers.
	fDoc->ClearDirty();
	Click(CellPoint(0, "Visibility"));
	ASSERT_EQ(fOwner.actions.size(), 1u);
	EXPECT_EQ(fOwner.actions.back(), std::make_pair(comp, 5035));
	EXPECT_TRUE(fLayers[1]->IsVisible());
	EXPECT_TRUE(fDoc->IsModified());
	Click(CellPoint(0, "Visibility"));
	ASSERT_EQ(fOwner.actions.size(), 2u);
	EXPECT_EQ(fOwner.actions.back().second, 5036);
	EXPECT_FALSE(fLayers[0]->IsVisible());
	EXPECT_TRUE(folder->IsVisible());

	// Alt-click exposes: the comp's layers visible, every other hidden.
	KeyDown(kVirtualKeyAlt);
	Click(CellPoint(0, "Visibility"));
	KeyUp(kVirtualKeyAlt);
	ASSERT_EQ(fOwner.actions.size(), 3u);
	EXPECT_EQ(fOwner.actions.back().second, 5037);
	EXPECT_TRUE(fLayers[0]->IsVisible());
	EXPECT_FALSE(fLayers[2]->IsVisible());
}

TEST_F(LayerCompsViewTest, DeletingTwoSelectedCompsRecordsOneStepAndAsksForEach)
{
	LayerComp* one = AddComp("one", {0});
	LayerComp* two = AddComp("two", {1});
	AddComp("three", {2});
	OpenPanel();
	Table()->SelectItem(RowOf(one), false, false);
	Table()->SelectItem(RowOf(two), true, false);
	const int32_t steps = fDoc->UndoPosition();
	Send(LayerCompsView::kDelete);
	EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
	EXPECT_EQ(fOwner.asked, 2);
	ASSERT_EQ(fDoc->CountLayerComps(), 1);
	EXPECT_STREQ(fDoc->GetLayerComp(0)->Name(), "three");
	EXPECT_EQ(Table()->CountRows(), 1);
}

TEST_F(LayerCompsViewTest, ARenameResortsAndRebuildsATenthOfASecondLaterKeepingTheCurrentRow)
{
	LayerComp* first = AddComp("b", {0});
	LayerComp* second = AddComp("c", {1});
	OpenPanel();
	Table()->SelectItem(RowOf(first), false, false);
	Table()->SelectItem(RowOf(second), true, false);
	ASSERT_EQ(Table()->AnchorItem(), RowOf(second));

	VD_Message edit;
	edit.Set(kWidgetValueKey, "a");
	fPanel->SetValueForCell(Table(), Table()->ColumnByID("Name"), RowOf(second), &edit);
	EXPECT_STREQ(fDoc->GetLayerComp(0)->Name(), "a");
	EXPECT_EQ(fOwner.rebuilds, 1);
	// The rebuild asked for by the comp menus waited: both rows are still selected.
	EXPECT_EQ(Table()->CountSelectedRows(), 2);
	EXPECT_NE(fPanel->RebuildTimerID(), 0);

	Advance(120);
	EXPECT_EQ(fPanel->RebuildTimerID(), 0);
	ASSERT_EQ(Table()->CountSelectedRows(), 1);
	EXPECT_EQ(Table()->AnchorItem(), RowOf(second));

	// An empty name changes nothing.
	VD_Message empty;
	empty.Set(kWidgetValueKey, "");
	fPanel->SetValueForCell(Table(), Table()->ColumnByID("Name"), RowOf(second), &empty);
	EXPECT_STREQ(second->Name(), "a");
}

TEST_F(LayerCompsViewTest, RequestsWithinASecondReuseTheCachedStates)
{
	LayerComp* comp = AddComp("comp", {0, 1, 2});
	LayerComp* other = AddComp("other", {0});
	OpenPanel();
	void* row = RowOf(comp);
	// Another row's request empties the cache for this one.
	(void)Cell("Visibility", RowOf(other));
	const int32_t walks = fPanel->StateWalks();
	(void)Cell("Visibility", row);
	EXPECT_EQ(fPanel->StateWalks(), walks + 1);
	(void)Cell("TimelineVisibility", row);
	(void)Cell("Visibility", row);
	EXPECT_EQ(fPanel->StateWalks(), walks + 1);
	Advance(2100, 100);
	(void)Cell("Visibility", row);
	EXPECT_EQ(fPanel->StateWalks(), walks + 2);
}

TEST_F(LayerCompsViewTest, StatesCountMissingLayersAsHiddenAndSortingPutsVisibleFirst)
{
	LayerComp* all = AddComp("c all", {0, 1});
	LayerComp* none = AddComp("a none", {});
	LayerComp* gone = AddComp("b gone", {2});
	gone->AddLayerID("no-such-layer");
	OpenPanel();
	// The rows stay sorted by name once the table has drawn its header.
	ASSERT_NE(Table()->SortColumn(), nullptr);
	EXPECT_STREQ(Table()->SortColumn()->identifier.Buffer(), "Name");
	EXPECT_EQ(Table()->ItemAtVisibleRow(0), RowOf(none));
	EXPECT_EQ(Table()->ItemAtVisibleRow(1), RowOf(gone));
	EXPECT_EQ(Table()->ItemAtVisibleRow(2), RowOf(all));
	EXPECT_EQ(fPanel->VisibilityState(all), 2);
	EXPECT_EQ(fPanel->VisibilityState(none), 0);
	EXPECT_EQ(fPanel->VisibilityState(gone), 1);
	EXPECT_EQ(fPanel->TimelineState(none), 0);

	VD_ArrayList keys;
	VD_TableSortKey key("Visibility", true);
	keys.Append(&key);
	EXPECT_EQ(fPanel->CompareItems(Table(), RowOf(all), RowOf(gone), keys), -1);
	EXPECT_EQ(fPanel->CompareItems(Table(), RowOf(none), RowOf(gone), keys), 1);
	key.ascending = false;
	EXPECT_EQ(fPanel->CompareItems(Table(), RowOf(all), RowOf(gone), keys), 1);
	VD_TableSortKey include("IncludeChildLayers", true);
	VD_ArrayList byGroup;
	byGroup.Append(&include);
	none->SetAutoAddsSwitchLayerChildren(true);
	EXPECT_EQ(fPanel->CompareItems(Table(), RowOf(none), RowOf(all), byGroup), 0);
	all->SetAutoAddsGroupLayerChildren(true);
	EXPECT_EQ(fPanel->CompareItems(Table(), RowOf(none), RowOf(all), byGroup), -1);
}

TEST_F(LayerCompsViewTest, MessagesNamingNoCurrentRowDoNothing)
{
	LayerComp* comp = AddComp("comp", {0});
	OpenPanel();
	VD_Message menu(LayerCompsView::kChildrenMenu);
	menu.Set("mouse", "5 5");
	std::string stale("not a row");
	menu.SetPtr("CompUUID", &stale);
	fPanel->HandleMessage(&menu);
	EXPECT_EQ(fPanel->ChildrenMenu(), nullptr);
	EXPECT_EQ(fPanel->CompOfItem(&stale), nullptr);
	EXPECT_EQ(fPanel->CompOfItem(RowOf(comp)), comp);

	// Without a document nothing acts.
	fPanel->SetDocument(nullptr);
	Send(LayerCompsView::kShowAllLayers);
	EXPECT_TRUE(fOwner.allVisible.empty());
	fPanel->SetDocument(fDoc.get());
	fDoc->ClearDirty();
	Send(LayerCompsView::kHideAllLayers);
	ASSERT_EQ(fOwner.allVisible.size(), 1u);
	EXPECT_FALSE(fOwner.allVisible[0]);
	EXPECT_TRUE(fDoc->IsModified());
}

TEST_F(LayerCompsViewTest, AddSelectsTheNewRowAndUpdateRefillsEachSelectedCompAsOneStep)
{
	LayerComp* comp = AddComp("comp", {0});
	OpenPanel();
	Send(LayerCompsView::kAdd);
	ASSERT_EQ(fDoc->CountLayerComps(), 2);
	LayerComp* made
	    = fDoc->LayerCompByUUID(static_cast<VD_String*>(Table()->AnchorItem())->Buffer());
	ASSERT_NE(made, nullptr);
	EXPECT_STREQ(made->Name(), "new");

	Table()->SelectItem(RowOf(comp), true, false);
	const int32_t steps = fDoc->UndoPosition();
	Send(LayerCompsView::kUpdate);
	EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
	EXPECT_EQ(fOwner.updates.size(), 2u);

	Send(LayerCompsView::kAddSelectedLayers);
	EXPECT_EQ(fOwner.changes.size(), 2u);
	EXPECT_TRUE(fOwner.changes[0].first);
}

