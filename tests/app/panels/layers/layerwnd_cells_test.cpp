// The cells of the Layers panel's rows: what the label, visibility and quick-settings cells send
// when clicked, which rows show the quick-settings icon, the hidden layer's blank picture and the
// addresses the cells accept; and the tag pop-ups the panel opens at the current row.
#include "panels/layers/layerwnd_cells.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "panels/layers/edittags.h"
#include "panels/layers/layerwnd.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/menus/vd_combobox.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

class LayerCellsTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		Prefs().Remove("layerwnd_ColumnOrder");
		Prefs().Set("NoShowLayerLabelColumn", false);
		Prefs().Set("NoShowLayerQuickSettingsColumn", false);
		Prefs().Set("NoShowLayerVisibilityColumn", false);
		fDoc = std::make_unique<KovoDoc>();
		for (const char* name : {"bottom", "middle", "top"}) {
			auto layer = std::make_unique<MeshLayer>();
			layer->SetName(name);
			fLayers.push_back(layer.get());
			fDoc->AddLayer(std::move(layer));
		}
		fDoc->SetCurrentLayer(fLayers[1]);
	}
	void TearDown() override
	{
		if (fPanel != nullptr) {
			fRoot->RemoveChild(fPanel);
			delete fPanel;
		}
		fDoc.reset();
		for (const char* key : {"NoShowLayerLabelColumn", "NoShowLayerQuickSettingsColumn",
		         "NoShowLayerVisibilityColumn"})
			Prefs().Remove(key);
		KovoWndCommandFixture::TearDown();
	}
	LayerWnd* OpenPanel()
	{
		fPanel = Add(new LayerWnd(nullptr, fDoc.get()), 0, 0);
		fPanel->SetSize(kWidth, kHeight);
		fPanel->ReloadLayers();
		Pump();
		DrawAll();
		return fPanel;
	}
	template <typename T> T* CellOf(KovoLayer* layer, const char* column) const
	{
		VD_Table* table = fPanel->Table();
		VD_TableColumn* found = table->ColumnByID(column);
		if (found == nullptr)
			return nullptr;
		return dynamic_cast<T*>(found->CellViewForRow(table->VisibleIndexOfItem(layer)));
	}
	// A recording container for cells that stand alone.
	VD_Message CellMessage(KovoLayer* layer)
	{
		VD_Message message;
		message.SetPtr("layer", layer);
		return message;
	}

	std::unique_ptr<KovoDoc> fDoc;
	std::vector<KovoLayer*> fLayers;
	LayerWnd* fPanel = nullptr;
};

} // namespace

TEST_F(LayerCellsTest, AVisibilityCellSends5073OnAPressAnd5074WithAlt)
{
	auto* cell
	    = Add(new VisibilityControl(nullptr, nullptr, nullptr, VD_View::FOLLOW_LEFT), 10, 10);
	cell->SetSize(20, 16);
	DrawAll();
	Press(VD_Point(15, 15));
	Release(VD_Point(15, 15));
	KeyDown(kVirtualKeyAlt);
	Press(VD_Point(15, 15));
	Release(VD_Point(15, 15));
	KeyUp(kVirtualKeyAlt);
	EXPECT_EQ(fRoot->Count(VisibilityControl::kClick), 1);
	EXPECT_EQ(fRoot->Count(VisibilityControl::kAltClick), 1);
}

TEST_F(LayerCellsTest, ALabelCellSendsOnlyForAPressAndReleaseInsideWhileEnabled)
{
	auto* cell = Add(new LabelControl(nullptr, 5075, VD_View::FOLLOW_LEFT), 10, 10);
	cell->SetSize(12, 12);
	DrawAll();
	struct Case {
		VD_Point release;
		bool enabled;
		int32_t sent;
	};
	const Case cases[] = {
	    {VD_Point(15, 15), true, 1},
	    // Released outside the cell.
	    {VD_Point(60, 60), true, 0},
	    {VD_Point(15, 15), false, 0},
	};
	for (const Case& c : cases) {
		fRoot->codes.clear();
		cell->Enable(c.enabled);
		Press(VD_Point(15, 15));
		MoveTo(c.release);
		Release(c.release);
		EXPECT_EQ(fRoot->Count(5075), c.sent);
	}
}

TEST_F(LayerCellsTest, OnlyTheCurrentRowShowsTheQuickSettingsIconAndAHiddenLayerShowsBlank)
{
	fLayers[0]->SetVisible(false);
	OpenPanel();
	for (KovoLayer* layer : fLayers) {
		SCOPED_TRACE(layer->Name());
		auto* quick = CellOf<QuickSettingsControl>(layer, "QuickSettings");
		ASSERT_NE(quick, nullptr);
		EXPECT_EQ(quick->Layer(), layer);
		EXPECT_EQ(quick->Image() == fPanel->IconImage(LayerWnd::kQuickSettings),
		    layer == fDoc->CurrentLayer());
		auto* eye = CellOf<VisibilityControl>(layer, "Visibility");
		ASSERT_NE(eye, nullptr);
		EXPECT_EQ(eye->Image() == fPanel->BlankImage(), !layer->IsVisible());
		auto* label = CellOf<LabelControl>(layer, "Label");
		ASSERT_NE(label, nullptr);
		EXPECT_EQ(label->Layer(), layer);
	}

	// A press on another row's blank quick-settings picture arms nothing.
	auto* other = CellOf<QuickSettingsControl>(fLayers[2], "QuickSettings");
	other->MouseDown(VD_Point(2, 2), 1, 0, nullptr);
	EXPECT_FALSE(other->PressedInside());
	auto* current = CellOf<QuickSettingsControl>(fLayers[1], "QuickSettings");
	current->MouseDown(VD_Point(2, 2), 1, 0, nullptr);
	EXPECT_TRUE(current->PressedInside());
	current->MouseUp(VD_Point(-40, 2), 1, 0, nullptr);
	EXPECT_FALSE(current->PressedInside());

	// The hidden layer's eye draws its box around the blank picture.
	auto* hidden = CellOf<VisibilityControl>(fLayers[0], "Visibility");
	const VD_Point corner = hidden->ImageRect(hidden->Image());
	const VD_Point edge = hidden->ViewToWindow(VD_Point(corner.x - 1, hidden->Height() / 2));
	const VD_Point inside = hidden->ViewToWindow(
	    VD_Point(corner.x + hidden->Image()->width / 2, hidden->Height() / 2));
	EXPECT_FALSE(NearColor(PixelAt(edge.x, edge.y), PixelAt(inside.x, inside.y), 0))
	    << Describe(PixelAt(edge.x, edge.y));
}

TEST_F(LayerCellsTest, ACellTakesOnlyALayerOfThePanelsDocument)
{
	OpenPanel();
	auto* eye = CellOf<VisibilityControl>(fLayers[0], "Visibility");
	auto* label = CellOf<LabelControl>(fLayers[0], "Label");
	ASSERT_NE(eye, nullptr);
	ASSERT_NE(label, nullptr);
	MeshLayer stranger;
	VD_Message stale = CellMessage(&stranger);
	eye->SetValueFromObject(&stale, false, false);
	label->SetValueFromObject(&stale, false, false);
	EXPECT_EQ(eye->Layer(), nullptr);
	EXPECT_EQ(eye->Image(), fPanel->BlankImage());
	EXPECT_EQ(label->Layer(), nullptr);

	VD_Message good = CellMessage(fLayers[2]);
	label->SetValueFromObject(&good, false, false);
	EXPECT_EQ(label->Layer(), fLayers[2]);
	// A message without "layer" leaves the label's layer and clears the eye's.
	VD_Message none;
	label->SetValueFromObject(&none, false, false);
	eye->SetValueFromObject(&good, false, false);
	eye->SetValueFromObject(&none, false, false);
	EXPECT_EQ(label->Layer(), fLayers[2]);
	EXPECT_EQ(eye->Layer(), nullptr);
}

TEST_F(LayerCellsTest, TheTagButtonsOpenTheirPopUpAtTheCurrentRowInTheirMode)
{
	fLayers[1]->SetUserTags("x,y");
	fLayers[1]->SetUserComments("said");
	OpenPanel();
	VD_Message setTags(LayerWnd::kSetTags);
	fPanel->HandleMessage(&setTags);
	Pump();
	EditTagsPopup* tags = fPanel->TagsPopup();
	ASSERT_NE(tags, nullptr);
	EXPECT_NE(tags->Window(), nullptr);
	EXPECT_EQ(tags->CurrentMode(), EditTagsPopup::kSet);
	EXPECT_STREQ(tags->TagChooser()->Value(), "x,y");
	tags->TagChooser()->SetValue("z");
	VD_Message ok(VD_Dialog::MSG_OK);
	tags->HandleMessage(&ok);
	EXPECT_STREQ(fLayers[1]->UserTags(), "z");

	VD_Message remove(LayerWnd::kRemoveTags);
	fPanel->HandleMessage(&remove);
	Pump();
	EXPECT_EQ(tags->CurrentMode(), EditTagsPopup::kRemove);
	VD_Message cancel(VD_Dialog::MSG_CANCEL);
	tags->HandleMessage(&cancel);

	VD_Message comments(LayerWnd::kSetComments);
	fPanel->HandleMessage(&comments);
	Pump();
	ASSERT_NE(fPanel->CommentsPopup(), nullptr);
	EXPECT_EQ(fPanel->CommentsPopup()->CurrentMode(), EditTagsPopup::kComments);
	EXPECT_STREQ(fPanel->CommentsPopup()->TextField()->Value(), "said");
	fPanel->CommentsPopup()->HandleMessage(&cancel);
}
