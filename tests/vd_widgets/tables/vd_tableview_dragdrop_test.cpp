#include <gtest/gtest.h>

#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_countbadge.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/tables/table_windowfixture.h"

namespace tabletest {
namespace {

std::string NameOf(void* item)
{
	return item != nullptr ? static_cast<Node*>(item)->name : "-";
}

// Records what the table asks about drags and drops.
class DropModel : public ShownModel {
public:
	int32_t ValidateDrop(
	    VD_Table*, VD_Point, int32_t, void** parent, void** item, bool* before, DragInfo*) override
	{
		lastTarget = NameOf(*parent) + " " + NameOf(*item) + (*before ? " before" : " after");
		if (redirectTo != nullptr) {
			*parent = nullptr;
			*item = redirectTo;
			*before = true;
		}
		return effect;
	}
	bool AcceptsDragEnter(VD_Table*, VD_Point, int32_t, void**, void**, bool*, DragInfo*) override
	{
		enterAsked++;
		return false;
	}
	bool AcceptDrop(
	    VD_Table*, VD_Point, int32_t, void* parent, void* item, bool before, DragInfo*) override
	{
		dropped = NameOf(parent) + " " + NameOf(item) + (before ? " before" : " after");
		return true;
	}
	bool ShouldBeginDrag(VD_Table*, int32_t, VD_Point, int32_t, void*) override { return true; }
	bool MakeDragData(
	    VD_Table*, VD_Point, int32_t, const VD_ArrayList& items, DragInfo** data) override
	{
		dragged.clear();
		for (int32_t i = 0; i < items.Count(); i++)
			dragged += (dragged.empty() ? "" : " ") + NameOf(items.ItemAt(i));
		auto* info = new DragInfo(DragInfo::kText);
		info->AddText("rows");
		info->flags = kDragEffectCopy | kDragEffectMove;
		*data = info;
		return true;
	}

	void DragEnded(VD_Table*, VD_Point, DragInfo*, int32_t) override { ended++; }

	int32_t ended = 0;
	int32_t effect = kDragEffectMove;
	Node* redirectTo = nullptr;
	int32_t enterAsked = 0;
	std::string lastTarget;
	std::string dropped;
	std::string dragged;
};

class DragDropTest : public ShownTableTest {
protected:
	void SetUp() override
	{
		ShownTableTest::SetUp();
		p = dropModel.Add("P", 1);
		p1 = dropModel.Add("P1", 1, p);
		p2 = dropModel.Add("P2", 1, p);
		q = dropModel.Add("Q", 2);
	}
	void ShowTree()
	{
		table = new VD_Table(VD_Point(200, 150), true, false, 15);
		auto* column = new VD_TableColumn();
		column->identifier.Set("name");
		table->AddColumn(column);
		table->SetDataSource(&dropModel);
		table->SetUIDelegate(&dropModel);
		table->ShowHeaderBar(false);
		table->SetSorted(false);
		Add(table, kLeft, kTop);
		table->SetItemExpanded(p, true, false);
		DrawAll();
	}
	// A point at a fraction of visible row i's band, in client coordinates.
	VD_Point At(int32_t index, float fraction)
	{
		const VD_Rect rect = table->RowRect(index);
		return VD_Point(
		    kLeft + 30, kTop + rect.top + int32_t(float(rect.bottom - rect.top) * fraction));
	}
	int32_t Over(VD_Point client) { return table->DragOver(&description, client, 0); }

	DropModel dropModel;
	VD_DragDescription description;
	Node* p = nullptr;
	Node* p1 = nullptr;
	Node* p2 = nullptr;
	Node* q = nullptr;
};

TEST_F(DragDropTest, HitTestSplitsExpandableRowsInQuartersAndOthersInHalves)
{
	ShowTree();
	ASSERT_EQ(VisibleNames(*table), "P P1 P2 Q");
	struct Case {
		int32_t row;
		float fraction;
		int32_t mode;
		const char* below;
		const char* above;
	};
	const Case cases[] = {
	    {0, 0.1f, 1, "P", "-"},
	    {0, 0.5f, 2, "P", "-"},
	    {0, 0.95f, 1, "P1", "P"},
	    {1, 0.2f, 1, "P1", "P"},
	    {1, 0.8f, 1, "P2", "P1"},
	    {3, 0.8f, 1, "-", "Q"},
	};
	for (const Case& c : cases) {
		VD_TableItem* below = nullptr;
		VD_TableItem* above = nullptr;
		int32_t mode = 0;
		const VD_Point point = At(c.row, c.fraction);
		ASSERT_TRUE(
		    table->HitTestDrop(VD_Point(point.x - kLeft, point.y - kTop), &below, &above, &mode));
		EXPECT_EQ(mode, c.mode) << c.row << " " << c.fraction;
		EXPECT_EQ(NameOf(below != nullptr ? below->item : nullptr), c.below);
		EXPECT_EQ(NameOf(above != nullptr ? above->item : nullptr), c.above);
	}
	EXPECT_FALSE(table->HitTestDrop(VD_Point(0, 5), nullptr, nullptr, nullptr));
	// Below the last row: a gap without rows.
	VD_TableItem* below = q == nullptr ? nullptr : table->RowForItem(q);
	VD_TableItem* above = below;
	int32_t mode = 0;
	EXPECT_TRUE(
	    table->HitTestDrop(VD_Point(20, table->RowRect(3).bottom + 20), &below, &above, &mode));
	EXPECT_EQ(mode, 1);
	EXPECT_EQ(below, nullptr);
	EXPECT_EQ(above, nullptr);
}

TEST_F(DragDropTest, DragOverAsksTheSourceAndSetsTheIndicator)
{
	ShowTree();
	// Between P1 and P2 (same parent): before P2 under P.
	EXPECT_EQ(Over(At(1, 0.8f)), kDragEffectMove);
	EXPECT_EQ(dropModel.lastTarget, "P P2 before");
	EXPECT_EQ(table->DropMode(), 1);
	EXPECT_EQ(table->DropRow(), table->RowForItem(p2));
	EXPECT_EQ(table->DropParentRow(), table->RowForItem(p));
	// Onto P: a box.
	EXPECT_EQ(Over(At(0, 0.5f)), kDragEffectMove);
	EXPECT_EQ(dropModel.lastTarget, "P - after");
	EXPECT_EQ(table->DropMode(), 2);
	// Between P2 and Q (different parents), pointer in Q's band: before Q at the top level.
	Over(At(3, 0.2f));
	EXPECT_EQ(dropModel.lastTarget, "- Q before");
	// Refused: no indicator.
	dropModel.effect = 0;
	EXPECT_EQ(Over(At(1, 0.8f)), 0);
	EXPECT_EQ(table->DropMode(), 0);
	EXPECT_EQ(table->DropRow(), nullptr);
	// Redirected by the source: the line goes above the row it named.
	dropModel.effect = kDragEffectCopy;
	dropModel.redirectTo = p1;
	Over(At(3, 0.2f));
	EXPECT_EQ(table->DropMode(), 1);
	EXPECT_EQ(table->DropRow(), table->RowForItem(p1));
	// Outside the rows area or while filtering: nothing.
	EXPECT_EQ(Over(VD_Point(kLeft, kTop + 5)), 0);
	EXPECT_EQ(table->DropMode(), 0);
	// The first move of a drag asked the source about entering.
	EXPECT_EQ(dropModel.enterAsked, 1);
	EXPECT_TRUE(table->DragEntered(nullptr, VD_Point(20, table->RowRect(0).top + 2), 0));
	EXPECT_FALSE(table->DragEntered(nullptr, VD_Point(0, 0), 0));
}

TEST_F(DragDropTest, DropPassesTheNormalisedTargetAndClearsTheIndicator)
{
	ShowTree();
	Over(At(1, 0.8f));
	EXPECT_TRUE(table->Drop(&description, At(1, 0.8f), 0));
	EXPECT_EQ(dropModel.dropped, "P P2 before");
	EXPECT_EQ(table->DropMode(), 0);
	// Just below the last row: the top level, after everything.
	const VD_Point below(kLeft + 30, kTop + table->RowRect(3).bottom + 2);
	EXPECT_TRUE(table->Drop(&description, below, 0));
	EXPECT_EQ(dropModel.dropped, "- - after");
	table->SetFilterText("P");
	EXPECT_FALSE(table->Drop(&description, At(0, 0.5f), 0));
}

TEST_F(DragDropTest, DraggedItemsLeaveOutRowsUnderASelectedParent)
{
	ShowTree();
	table->SelectItem(p, false, false);
	table->SelectItem(p2, true, false);
	table->SelectItem(q, true, false);
	VD_ArrayList items;
	table->DraggedItems(&items);
	ASSERT_EQ(items.Count(), 2);
	EXPECT_EQ(NameOf(items.ItemAt(0)), "P");
	EXPECT_EQ(NameOf(items.ItemAt(1)), "Q");
}

TEST_F(DragDropTest, HeldRowDraggedOutOfItsBandDropsOnTheTable)
{
	ShowTree();
	fWindow->RegisterDropHandler(table);
	Click(At(3, 0.5f));
	Press(At(3, 0.5f));
	// The drag loop takes the queued input: queue the whole gesture, then pump.
	const VD_Point target = At(1, 0.8f);
	fFake->InjectMouseMove(fNative, target.x, target.y - 3);
	fFake->InjectMouseMove(fNative, target.x, target.y);
	fFake->InjectMouseMove(fNative, target.x, target.y + 1);
	fFake->InjectMouseUp(fNative, 1, target.x, target.y + 1);
	Pump();
	fWindow->UnregisterDropHandler(table);
	EXPECT_FALSE(VD_Wnd::IsDragPending());
	EXPECT_EQ(dropModel.dragged, "Q");
	EXPECT_EQ(dropModel.dropped, "P P2 before");
	EXPECT_EQ(dropModel.ended, 1);
	EXPECT_EQ(table->DropMode(), 0);
	// The selection did not follow the pointer while dragging.
	EXPECT_EQ(SelectedNames(*table), "Q");
}

TEST_F(DragDropTest, IndicatorLineIsDrawnAboveTheDropRow)
{
	ShowTree();
	Over(At(1, 0.8f));
	DrawAll();
	const VD_Rect row = table->RowRect(2);
	SavePng("table_drop_line");
	EXPECT_TRUE(NearColor(
	    PixelAt(kLeft + row.left + 10, kTop + row.top), VD_ThemeColors::HighlightColor, 2))
	    << Describe(PixelAt(kLeft + row.left + 10, kTop + row.top));
	EXPECT_FALSE(NearColor(
	    PixelAt(kLeft + row.left + 10, kTop + row.top + 4), VD_ThemeColors::HighlightColor, 2));
}

TEST_F(DragDropTest, DragImageCopiesTheAnchorRowFromTheScreen)
{
	ShowTree();
	VD_Rect rect;
	EXPECT_FALSE(table->RenderDragImage(&rect));
	table->SelectItem(p1, false, true);
	DrawAll();
	ASSERT_TRUE(table->RenderDragImage(&rect));
	const VD_Rect row = table->RowRect(1);
	EXPECT_EQ(rect.left, row.left + 1);
	EXPECT_EQ(rect.top, row.top + 2);
	EXPECT_EQ(rect.bottom, row.bottom - 2);
	VD_PixelBuffer* image = table->DragImage().Buffer();
	ASSERT_EQ(image->width, rect.Width());
	ASSERT_EQ(image->height, rect.Height());
	// The image's pixels are the screen's under the rectangle.
	for (const VD_Point& at : {VD_Point(1, 1), VD_Point(rect.Width() - 2, rect.Height() / 2)}) {
		const uint8_t* pixel
		    = image->data + ptrdiff_t(at.y) * image->rowBytes + ptrdiff_t(at.x) * 4;
		const rgb_color screen = PixelAt(kLeft + rect.left + at.x, kTop + rect.top + at.y);
		EXPECT_TRUE(NearColor(rgb_color {pixel[2], pixel[1], pixel[0], pixel[3]}, screen, 0));
		EXPECT_TRUE(NearColor(screen, VD_ThemeColors::Selection, 2)) << Describe(screen);
	}
}

// Several dragged rows: with the badge asked for, the drag image is the row's picture with the
// count drawn in a badge (as the badge drawing makes it); one row, or no badge, leaves the plain
// picture. Rows tall enough for the badge's font.
TEST_F(DragDropTest, ADragImageOfSeveralRowsCarriesTheirCount)
{
	if (!UseInstalledFonts())
		GTEST_SKIP() << "fontconfig finds no font for the badge";
	ShowTree();
	table->SetRowHeight(30);
	table->SelectItem(p1, false, true);
	DrawAll();
	VD_Rect rect;
	ASSERT_TRUE(table->RenderDragImage(&rect, false, 3));
	VD_BaseImage plain;
	plain.CopyFrom(table->DragImage());
	auto pixels = [](VD_BaseImage& image) {
		std::vector<uint32_t> out;
		VD_PixelBuffer* buffer = image.Buffer();
		for (int32_t y = 0; y < buffer->height; y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(
			    buffer->data + ptrdiff_t(y) * buffer->rowBytes);
			out.insert(out.end(), row, row + buffer->width);
		}
		return out;
	};
	std::unique_ptr<VD_BaseImage> expected = DrawCountBadge(3, plain, 1);
	ASSERT_NE(pixels(*expected), pixels(plain)) << "the badge fits";

	ASSERT_TRUE(table->RenderDragImage(&rect, true, 3));
	EXPECT_EQ(pixels(table->DragImage()), pixels(*expected));
	ASSERT_TRUE(table->RenderDragImage(&rect, true, 1));
	EXPECT_EQ(pixels(table->DragImage()), pixels(plain));
}

} // namespace
} // namespace tabletest
