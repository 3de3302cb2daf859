#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_countbadge.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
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
		KOVO_SKIP_MISSING() << "fontconfig finds no font for the badge";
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

// Three points inside a rectangle of the window's pixels.
std::vector<VD_Point> ProbePoints(const vdp::SurfaceRect& r)
{
	return {VD_Point(r.left + 1, r.top + 1),
	    VD_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2),
	    VD_Point(r.right - 3, r.bottom - 3)};
}

// While the rows are dragged the window shows the drag image (the anchor row with the count of
// the two dragged rows) 16 units right of the pointer, over what the window shows and moving
// with the pointer; once the rows are dropped it is gone and the window shows its own pixels.
TEST_F(DragDropTest, TheWindowShowsTheDragImageAtThePointerUntilTheDrop)
{
	// What the window showed each time the table was asked about the drop: the image's place
	// and, at three points of it, the presented pixel and the surface pixel beneath.
	struct Seen {
		vdp::SurfaceRect rect;
		std::vector<uint32_t> presented;
		std::vector<uint32_t> surface;
	};
	class WatchingModel : public DropModel {
	public:
		int32_t ValidateDrop(VD_Table* table, VD_Point point, int32_t keys, void** parent,
		    void** item, bool* before, DragInfo* data) override
		{
			Seen now;
			now.rect = window->OverlayRect();
			if (!now.rect.IsEmpty()) {
				for (const VD_Point& at : ProbePoints(now.rect)) {
					now.presented.push_back(window->PresentedPixel(at.x, at.y));
					now.surface.push_back(window->Surface()[at.y * window->Width() + at.x]);
				}
			}
			seen.push_back(now);
			return DropModel::ValidateDrop(table, point, keys, parent, item, before, data);
		}
		vdp::FakeNativeWindow* window = nullptr;
		std::vector<Seen> seen;
	};
	WatchingModel watching;
	watching.window = static_cast<vdp::FakeNativeWindow*>(fNative);
	watching.Add("A", 1);
	watching.Add("B", 2);
	watching.Add("C", 3);
	table = new VD_Table(VD_Point(200, 150), false, false, 15);
	auto* column = new VD_TableColumn();
	column->identifier.Set("name");
	table->AddColumn(column);
	table->SetDataSource(&watching);
	table->SetUIDelegate(&watching);
	table->ShowHeaderBar(false);
	table->SetSorted(false);
	table->SetRowHeight(30);
	Add(table, kLeft, kTop);
	table->SelectItem(table->ItemAtVisibleRow(0), false, false);
	table->SelectItem(table->ItemAtVisibleRow(1), true, false);
	DrawAll();
	fWindow->RegisterDropHandler(table);

	const VD_Rect row1 = table->RowRect(1);
	const VD_Point start(kLeft + 30, kTop + (row1.top + row1.bottom) / 2);
	Press(start);
	const VD_Point first(start.x + 5, kTop + row1.bottom + 4);
	const VD_Point second(start.x + 40, first.y + 20);
	fFake->InjectMouseMove(fNative, first.x, first.y);
	fFake->InjectMouseMove(fNative, second.x, second.y);
	fFake->InjectMouseMove(fNative, second.x, second.y + 1);
	fFake->InjectMouseUp(fNative, 1, second.x, second.y + 1);
	Pump();
	fWindow->UnregisterDropHandler(table);
	EXPECT_EQ(watching.dragged, "A B");
	EXPECT_FALSE(VD_Wnd::IsDragPending());

	// The picture the window showed: the anchor row with the badge of two.
	VD_BaseImage badged;
	badged.CopyFrom(table->DragImage());
	const VD_PixelBuffer* image = badged.Buffer();
	ASSERT_TRUE(image->data != nullptr);
	VD_Rect rect;
	ASSERT_TRUE(table->RenderDragImage(&rect, false, 2));
	std::unique_ptr<VD_BaseImage> expected = DrawCountBadge(2, table->DragImage(), 1);
	ASSERT_EQ(expected->Buffer()->height, image->height);
	EXPECT_EQ(std::memcmp(expected->Buffer()->data, image->data,
	              size_t(image->rowBytes) * size_t(image->height)),
	    0);

	// Asked first as the drag entered (nothing shown yet), then after each move: the picture at
	// the previous pointer position.
	ASSERT_EQ(watching.seen.size(), 3u);
	EXPECT_TRUE(watching.seen[0].rect.IsEmpty());
	const VD_Point pointers[] = {first, second};
	for (size_t i = 1; i < 3; i++) {
		SCOPED_TRACE(i);
		const Seen& now = watching.seen[i];
		EXPECT_EQ(now.rect.left, pointers[i - 1].x + 16);
		EXPECT_EQ(now.rect.top, pointers[i - 1].y);
		EXPECT_EQ(now.rect.right - now.rect.left, image->width);
		EXPECT_EQ(now.rect.bottom - now.rect.top, image->height);
		const std::vector<VD_Point> at = ProbePoints(now.rect);
		ASSERT_EQ(now.presented.size(), at.size());
		for (size_t k = 0; k < at.size(); k++) {
			const uint8_t* pixel = image->data + ptrdiff_t(at[k].y - now.rect.top) * image->rowBytes
			    + ptrdiff_t(at[k].x - now.rect.left) * 4;
			// Three quarters of the picture over the window's own pixel.
			for (int32_t channel = 0; channel < 3; channel++) {
				const int32_t under = int32_t((now.surface[k] >> (8 * channel)) & 0xFF);
				const int32_t over = pixel[channel];
				const int32_t shown = int32_t((now.presented[k] >> (8 * channel)) & 0xFF);
				EXPECT_NEAR(shown, (over * 192 + under * 63) / 255, 2) << "probe " << k;
			}
		}
	}
	// Gone with the drop: the window shows its own pixels there again.
	auto* window = static_cast<vdp::FakeNativeWindow*>(fNative);
	EXPECT_FALSE(window->HasOverlay());
	const vdp::SurfaceRect last = watching.seen[2].rect;
	for (const VD_Point& at : ProbePoints(last))
		EXPECT_EQ(
		    window->PresentedPixel(at.x, at.y), window->Surface()[at.y * window->Width() + at.x]);
}

} // namespace
} // namespace tabletest
