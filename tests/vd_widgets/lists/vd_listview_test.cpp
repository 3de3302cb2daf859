#include "vd_widgets/lists/vd_listview.h"

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr int32_t kMessage = 4711;
constexpr int32_t kKeyUp = -11;
constexpr int32_t kKeyDown = -13;
constexpr int32_t kVirtualKeyDown = 0x28;
constexpr int32_t kEntryHeight = 20;

// The hook's calls, to see that every flag change is announced.
class RecordingListView : public VD_ListView {
public:
	RecordingListView(int32_t width = 200, int32_t height = 120)
	    : VD_ListView(kMessage, width, height, FOLLOW_LEFT | FOLLOW_TOP, "", kVerticalBar)
	{
	}
	void EntrySelectionChanged(VD_ListEntry* entry, bool selected) override
	{
		changes.push_back({IndexOfEntry(entry), selected});
	}
	std::vector<std::pair<int32_t, bool>> changes;
};

// An entry holding one block of the row height, so that the rows stack predictably.
VD_ListEntry* MakeEntry(VD_ListView* list, const char* search = "", bool selectable = true)
{
	auto* entry = new VD_ListEntry(list, VD_Point(0, 0));
	auto* block = new VD_View(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	block->SetSize(60, kEntryHeight);
	block->SetPreferredSize(60, kEntryHeight);
	entry->AddChild(block);
	entry->SetSearchText(search);
	entry->SetSelectable(selectable);
	return entry;
}

// Builds a list of count entries; unselectable lists the indices that refuse selection.
void Fill(VD_ListView* list, int32_t count, std::set<int32_t> unselectable = {})
{
	for (int32_t i = 0; i < count; i++)
		list->AddEntry(MakeEntry(list, "", unselectable.count(i) == 0));
	list->Layout();
}

std::vector<int32_t> Selected(const VD_ListView& list)
{
	std::vector<int32_t> flags;
	for (int32_t i = 0; i < list.CountEntries(); i++) {
		if (list.EntryAt(i)->IsSelected())
			flags.push_back(i);
	}
	// The flags and the selection record never disagree.
	EXPECT_EQ(flags, list.Selection());
	return list.Selection();
}

using Indices = std::vector<int32_t>;

TEST(ListViewTest, AddingSelectsTheFirstSelectableEntryUnlessEmptySelectionIsAllowed)
{
	RecordingListView list;
	list.AddEntry(MakeEntry(&list, "", false));
	EXPECT_EQ(Selected(list), Indices {});
	list.AddEntry(MakeEntry(&list));
	list.AddEntry(MakeEntry(&list));
	EXPECT_EQ(Selected(list), Indices {1});
	ASSERT_EQ(list.changes.size(), 1u);
	EXPECT_EQ(list.changes[0], std::make_pair(1, true));

	RecordingListView loose;
	loose.SetAllowsEmptySelection(true);
	Fill(&loose, 3);
	EXPECT_EQ(Selected(loose), Indices {});
	loose.SetAllowsEmptySelection(false);
	EXPECT_EQ(Selected(loose), Indices {0});

	RecordingListView disabled;
	disabled.EnableSelection(false);
	Fill(&disabled, 2);
	EXPECT_EQ(Selected(disabled), Indices {});
}

TEST(ListViewTest, PlainArrowKeysMoveTheSelectionOverUnselectableEntries)
{
	struct Case {
		int32_t start;
		int32_t key;
		int32_t expected;
		int32_t messages;
	};
	// Entries 0..5, 2 and 3 unselectable.
	const Case cases[] = {
	    {4, kKeyDown, 5, 1}, // second-last to last
	    {1, kKeyUp, 0, 1}, // second to first
	    {1, kKeyDown, 4, 1}, // skips 2 and 3
	    {4, kKeyUp, 1, 1},
	    {5, kKeyDown, 5, 0}, // nothing after the last
	    {0, kKeyUp, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE("from " + std::to_string(c.start) + " key " + std::to_string(c.key));
		MessageRecorder recorder;
		auto* list = new RecordingListView();
		recorder.AddChild(list);
		Fill(list, 6, {2, 3});
		list->SelectOnly(c.start);
		list->KeyDown(c.key, 0, 0);
		EXPECT_EQ(Selected(*list), Indices {c.expected});
		EXPECT_EQ(recorder.Count(kMessage), c.messages);
	}
}

TEST(ListViewTest, ShiftArrowsGrowAndShrinkAMultipleSelection)
{
	RecordingListView list;
	list.SetAllowsMultipleSelection(true);
	Fill(&list, 6);
	list.SelectOnly(2);
	list.KeyDown(kKeyDown, VD_ListView::kShiftKey, 0);
	list.KeyDown(kKeyDown, VD_ListView::kShiftKey, 0);
	EXPECT_EQ(Selected(list), (Indices {2, 3, 4}));
	list.KeyDown(kKeyUp, VD_ListView::kShiftKey, 0);
	EXPECT_EQ(Selected(list), (Indices {2, 3}));
	list.KeyDown(kKeyUp, VD_ListView::kShiftKey, 0);
	EXPECT_EQ(Selected(list), (Indices {2}));
	// One entry left: Shift+Up grows upwards again.
	list.KeyDown(kKeyUp, VD_ListView::kShiftKey, 0);
	EXPECT_EQ(Selected(list), (Indices {1, 2}));
	// A plain key collapses to one entry.
	list.KeyDown(kKeyDown, 0, 0);
	EXPECT_EQ(Selected(list), (Indices {3}));

	// Without multiple selection Shift is a plain move.
	RecordingListView single;
	Fill(&single, 4);
	single.KeyDown(kKeyDown, VD_ListView::kShiftKey, 0);
	EXPECT_EQ(Selected(single), Indices {1});
}

TEST(ListViewTest, ArrowKeysDoNothingWithoutASelection)
{
	RecordingListView list;
	list.SetAllowsEmptySelection(true);
	Fill(&list, 3);
	list.KeyDown(kKeyDown, 0, 0);
	EXPECT_EQ(Selected(list), Indices {});
}

TEST(ListViewTest, ClicksWithModifiersToggleAndExtend)
{
	RecordingListView list;
	list.SetAllowsMultipleSelection(true);
	Fill(&list, 8);
	list.ClickEntry(3, 0);
	list.ClickEntry(5, VD_ListView::kControlKey);
	EXPECT_EQ(Selected(list), (Indices {3, 5}));
	list.ClickEntry(3, VD_ListView::kControlKey);
	EXPECT_EQ(Selected(list), (Indices {5}));
	list.ClickEntry(7, VD_ListView::kShiftKey);
	EXPECT_EQ(Selected(list), (Indices {5, 6, 7}));
	// At or before the lowest: from the click to the highest.
	list.ClickEntry(2, VD_ListView::kShiftKey);
	EXPECT_EQ(Selected(list), (Indices {2, 3, 4, 5, 6, 7}));
	list.ClickEntry(4, 0);
	EXPECT_EQ(Selected(list), (Indices {4}));

	RecordingListView single;
	Fill(&single, 4);
	single.ClickEntry(2, VD_ListView::kShiftKey);
	EXPECT_EQ(Selected(single), Indices {2});
	single.SelectEntry(single.EntryAt(3));
	EXPECT_EQ(Selected(single), Indices {3});
}

TEST(ListViewTest, FilterShowsMatchingEntriesAndKeepsTheirSelection)
{
	RecordingListView list(200, 60);
	list.SetAllowsMultipleSelection(true);
	const char* texts[] = {"Alpha", "beta", "", "Gamma", "ALPHABET", "delta", "alps"};
	for (const char* text : texts)
		list.AddEntry(MakeEntry(&list, text));
	list.Layout();
	VD_ListEntry* hidden = list.EntryAt(1);
	VD_ListEntry* alphabet = list.EntryAt(4);
	list.SelectOnly(1);
	list.ClickEntry(4, VD_ListView::kControlKey);
	EXPECT_EQ(Selected(list), (Indices {1, 4}));

	list.SetFilterText("ALP");
	EXPECT_STREQ(list.FilterText().Buffer(), "alp");
	ASSERT_EQ(list.CountEntries(), 4); // "Alpha", the empty one, "ALPHABET", "alps"
	EXPECT_EQ(list.EntryAt(1)->SearchText().Buffer(), std::string());
	EXPECT_EQ(list.CountAllEntries(), 7);
	// Only the still visible selected entry stays selected.
	EXPECT_EQ(Selected(list), Indices {2});
	EXPECT_EQ(list.EntryAt(2), alphabet);
	EXPECT_FALSE(hidden->IsSelected());
	EXPECT_EQ(list.EntryByID(hidden->Identifier().Buffer()), nullptr);
	EXPECT_EQ(list.EntryByID(alphabet->Identifier().Buffer()), alphabet);
	EXPECT_EQ(list.EntryByID(""), nullptr);
	EXPECT_EQ(list.EntryByID(nullptr), nullptr);
	// Keys stay within the visible entries.
	list.KeyDown(kKeyDown, 0, 0);
	EXPECT_EQ(Selected(list), Indices {3});

	list.SetFilterText(nullptr);
	EXPECT_EQ(list.CountEntries(), 7);
	EXPECT_EQ(Selected(list), Indices {6});
	EXPECT_EQ(list.EntriesContainer()->CountChildren(), 7);
}

TEST(ListViewTest, FilterScrollsToTheFirstReselectedEntry)
{
	RecordingListView list(200, 80);
	for (int32_t i = 0; i < 20; i++)
		list.AddEntry(MakeEntry(&list, i == 18 ? "target" : (i % 2 == 0 ? "even" : "odd")));
	list.Layout();
	list.SelectOnly(18);
	list.SetFilterText("t"); // "target" only
	ASSERT_EQ(list.CountEntries(), 1);
	list.SetFilterText("");
	EXPECT_EQ(Selected(list), Indices {18});
	ASSERT_NE(list.VerticalScrollBar(), nullptr);
	const int32_t value = list.VerticalScrollBar()->GetValue();
	const VD_Rect frame = list.EntryAt(18)->Frame();
	EXPECT_GT(value, 0);
	EXPECT_GE(frame.top - value, 0);
}

TEST(ListViewTest, ScrollEntryIntoViewBringsEitherEdgeIn)
{
	RecordingListView list(200, 100);
	Fill(&list, 30);
	VD_ScrollBar* bar = list.VerticalScrollBar();
	ASSERT_NE(bar, nullptr);
	const int32_t room = (list.Frame().bottom - list.Frame().top) - GetScrollBarThickness();

	list.ScrollEntryIntoView(10, false);
	const VD_Rect tenth = list.EntryAt(10)->Frame();
	EXPECT_EQ(bar->GetValue(), tenth.bottom - room);

	list.ScrollEntryIntoView(2, false);
	EXPECT_EQ(bar->GetValue(), list.EntryAt(2)->Frame().top);

	list.ScrollEntryIntoView(12, true);
	EXPECT_EQ(bar->GetValue(), list.EntryAt(12)->Frame().top);

	// Aligning the last entry to the top stops at the bar's maximum.
	int32_t minimum = 0;
	int32_t maximum = 0;
	bar->GetRange(minimum, maximum);
	list.ScrollEntryIntoView(29, true);
	EXPECT_EQ(bar->GetValue(), maximum);

	const int32_t before = bar->GetValue();
	list.ScrollEntryIntoView(99, true);
	EXPECT_EQ(bar->GetValue(), before);
}

TEST(ListViewTest, RemovingTheSelectedEntrySelectsItsNeighbour)
{
	RecordingListView list;
	Fill(&list, 5);
	list.SelectOnly(4);
	list.RemoveEntry(4, true);
	EXPECT_EQ(list.CountEntries(), 4);
	EXPECT_EQ(Selected(list), Indices {3});

	VD_ListEntry* third = list.EntryAt(2);
	list.SelectOnly(1);
	list.RemoveEntry(1, true);
	EXPECT_EQ(Selected(list), Indices {1});
	EXPECT_EQ(list.EntryAt(1), third);
	EXPECT_EQ(list.EntriesContainer()->CountChildren(), 3);

	// Removing an unselected entry above the selection shifts the index.
	list.RemoveEntry(0, false);
	EXPECT_EQ(Selected(list), Indices {0});
	EXPECT_EQ(list.EntryAt(0), third);

	list.RemoveEntry(7, true);
	list.RemoveEntry(-1, true);
	EXPECT_EQ(list.CountEntries(), 2);
	list.RemoveEntries(2);
	EXPECT_EQ(list.CountEntries(), 0);
	EXPECT_EQ(Selected(list), Indices {});
}

TEST(ListViewTest, RemovingTheLastSelectedEntryFallsBackPastUnselectableOnes)
{
	RecordingListView list;
	Fill(&list, 4, {2});
	list.SelectOnly(3);
	list.RemoveEntry(3, true);
	EXPECT_EQ(Selected(list), Indices {1});
}

// The selection follows entries moved or swapped; it used to keep the old positions.
TEST(ListViewTest, SwapAndMoveKeepTheSelectedEntriesSelected)
{
	RecordingListView list;
	list.SetAllowsMultipleSelection(true);
	Fill(&list, 5);
	VD_ListEntry* e[5];
	for (int32_t i = 0; i < 5; i++)
		e[i] = list.EntryAt(i);
	list.SelectOnly(1);

	list.SwapEntries(1, 3);
	EXPECT_EQ(list.EntryAt(3), e[1]);
	EXPECT_EQ(Selected(list), Indices {3});
	list.SwapEntries(3, 3);
	list.SwapEntries(3, 9);
	EXPECT_EQ(Selected(list), Indices {3});

	// Towards the end it lands just after the target, towards the front just before it.
	list.MoveEntry(e[0], e[2]);
	std::vector<VD_ListEntry*> order;
	for (int32_t i = 0; i < 5; i++)
		order.push_back(list.EntryAt(i));
	EXPECT_EQ(order, (std::vector<VD_ListEntry*> {e[3], e[2], e[0], e[1], e[4]}));
	EXPECT_EQ(Selected(list), Indices {3});

	list.MoveEntry(3, 0);
	EXPECT_EQ(list.EntryAt(0), e[1]);
	EXPECT_EQ(Selected(list), Indices {0});

	list.MoveEntry(0, -1);
	EXPECT_EQ(list.EntryAt(4), e[1]);
	EXPECT_EQ(Selected(list), Indices {4});

	list.Layout();
	EXPECT_EQ(list.EntriesContainer()->ChildAt(4), e[1]);
}

TEST(ListViewTest, InsertedEntriesGoToTheirIndex)
{
	RecordingListView list;
	list.SetAllowsEmptySelection(true);
	Fill(&list, 2);
	VD_ListEntry* first = MakeEntry(&list);
	list.InsertEntry(first, 0);
	VD_ListEntry* last = MakeEntry(&list);
	list.InsertEntry(last, 40);
	EXPECT_EQ(list.EntryAt(0), first);
	EXPECT_EQ(list.EntryAt(3), last);
	EXPECT_EQ(list.EntriesContainer()->CountChildren(), 4);
	EXPECT_EQ(list.EntriesContainer()->ChildAt(0), first);
}

TEST(ListViewTest, IdentifiersAreUniqueUuids)
{
	RecordingListView list;
	Fill(&list, 50);
	std::set<std::string> seen;
	for (int32_t i = 0; i < 50; i++) {
		const std::string id = list.EntryAt(i)->Identifier().Buffer();
		EXPECT_EQ(id.size(), 36u);
		EXPECT_EQ(id[8], '-');
		EXPECT_EQ(id[23], '-');
		EXPECT_TRUE(seen.insert(id).second) << id;
	}
}

TEST(ListViewTest, EntriesAreAtLeastAsWideAsTheList)
{
	RecordingListView list(240, 100);
	Fill(&list, 3);
	EXPECT_GE(list.EntryAt(0)->Width(), list.ContentView()->Width());
	EXPECT_GE(list.EntryAt(0)->PreferredSize().x, list.ContentView()->Width());
}

TEST(ListViewTest, ItemFreesItsBlock)
{
	VD_ListViewItem item;
	EXPECT_EQ(item.kind, 0);
	EXPECT_TRUE(item.text.IsEmpty());
	item.userData = std::malloc(16);
}

class ListViewWindowTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fList = Add(new RecordingListView(200, 150), 20, 20);
		Fill(fList, 4);
		DrawAll();
		Pump();
	}
	// A point inside the entry's row, in client coordinates.
	VD_Point RowPoint(int32_t index)
	{
		const VD_Point origin = fList->ContentView()->Origin();
		const VD_Rect frame = fList->EntryAt(index)->Frame();
		return VD_Point(20 + origin.x + 30, 20 + origin.y + frame.top + kEntryHeight / 2);
	}

	RecordingListView* fList = nullptr;
};

TEST_F(ListViewWindowTest, ClickSelectsTheEntryUnderThePointerAndSends)
{
	Click(RowPoint(2));
	EXPECT_EQ(Selected(*fList), Indices {2});
	EXPECT_EQ(fRoot->Count(kMessage), 1);
	EXPECT_FALSE(fList->IsTracking());
}

TEST_F(ListViewWindowTest, DraggingOverTheRowsSelectsTheEntryUnderThePointer)
{
	Press(RowPoint(0));
	EXPECT_TRUE(fList->IsTracking());
	MoveTo(RowPoint(1));
	EXPECT_EQ(Selected(*fList), Indices {1});
	MoveTo(RowPoint(3));
	EXPECT_EQ(Selected(*fList), Indices {3});
	Release(RowPoint(3));
	EXPECT_FALSE(fList->IsTracking());
	EXPECT_GE(fRoot->Count(kMessage), 3);
}

TEST_F(ListViewWindowTest, ClickBelowTheEntriesKeepsOrClearsTheSelection)
{
	const VD_Point below(RowPoint(3).x, RowPoint(3).y + 3 * kEntryHeight);
	Click(RowPoint(1));
	Click(below);
	EXPECT_EQ(Selected(*fList), Indices {1});

	fList->SetAllowsEmptySelection(true);
	Click(below);
	EXPECT_EQ(Selected(*fList), Indices {});
}

TEST_F(ListViewWindowTest, ClickBelowKeepsOnlyTheHighestOfAMultipleSelection)
{
	fList->SetAllowsMultipleSelection(true);
	fList->ClickEntry(0, 0);
	fList->ClickEntry(2, VD_ListView::kShiftKey);
	Click(VD_Point(RowPoint(3).x, RowPoint(3).y + 3 * kEntryHeight));
	EXPECT_EQ(Selected(*fList), Indices {2});
}

TEST_F(ListViewWindowTest, DownKeyReachesTheFocusedList)
{
	fList->SetFocus(true);
	KeyDown(kVirtualKeyDown);
	EXPECT_EQ(Selected(*fList), Indices {1});
	EXPECT_EQ(fRoot->Count(kMessage), 1);
}

TEST_F(ListViewWindowTest, SelectedEntriesPaintTheSelectionColour)
{
	Click(RowPoint(1));
	DrawAll();
	const VD_Point on = RowPoint(1);
	const VD_Point off = RowPoint(2);
	// Right of the entry's block, where only the selection shows.
	EXPECT_TRUE(NearColor(PixelAt(on.x + 100, on.y), VD_ThemeColors::Selection, 8))
	    << Describe(PixelAt(on.x + 100, on.y));
	EXPECT_FALSE(NearColor(PixelAt(off.x + 100, off.y), VD_ThemeColors::Selection, 8));
}

// A selected row's texts, a label's and a check box's, read in the theme's selected-text colour
// on the selection; the other rows keep the text colour. In the dark theme the one is black, the
// other light grey, which is hard to read on the selection.
TEST_F(ListViewWindowTest, TheSelectedRowsTextsTakeTheSelectedTextColour)
{
	VD_ThemeColors::SetThemeBrightness(0.2f);
	auto* list = Add(new RecordingListView(200, 150), 240, 20);
	std::vector<std::pair<VD_StaticText*, VD_CheckBox*>> rows;
	for (int32_t i = 0; i < 2; i++) {
		auto* entry = new VD_ListEntry(list, VD_Point(8, 8));
		auto* label = new VD_StaticText("Wwww");
		auto* box = new VD_CheckBox("Mmmm", 0, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		entry->AddChild(label, VD_View::ALIGN_CENTER, 0);
		entry->AddChild(box, VD_View::ALIGN_CENTER, 0);
		list->AddEntry(entry);
		rows.emplace_back(label, box);
	}
	list->Layout();
	const auto distance = [](const rgb_color& a, const rgb_color& b) {
		return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
	};
	// The ink of a row's texts: pixels far from the row's ground, each nearer the selected-text
	// colour (first) or the text colour (second).
	const auto ink = [&](int32_t row) {
		std::pair<int64_t, int64_t> counts;
		// The row's own ground, right of its widgets.
		const VD_Rect label = rows[size_t(row)].first->GetLayerFrame();
		const VD_Point beside = list->FindLayer()->LayerToWindow(
		    VD_Point(rows[size_t(row)].second->GetLayerFrame().right + 20, label.top + 2));
		const rgb_color ground = PixelAt(beside.x, beside.y);
		const auto count = [&](VD_View* view, int32_t skip) {
			const VD_Rect frame = view->GetLayerFrame();
			for (int32_t y = frame.top; y <= frame.bottom; y++) {
				for (int32_t x = frame.left + skip; x <= frame.right; x++) {
					const VD_Point p = list->FindLayer()->LayerToWindow(VD_Point(x, y));
					const rgb_color shown = PixelAt(p.x, p.y);
					if (distance(shown, ground) < 120)
						continue;
					if (distance(shown, VD_ThemeColors::ListSelectionText)
					    < distance(shown, VD_ThemeColors::Text))
						counts.first++;
					else
						counts.second++;
				}
			}
		};
		count(rows[size_t(row)].first, 0);
		count(rows[size_t(row)].second, rows[size_t(row)].second->BoxSize() + 2);
		return counts;
	};
	ASSERT_GT(distance(VD_ThemeColors::ListSelectionText, VD_ThemeColors::Text), 300);

	list->SelectOnly(1);
	DrawAll();
	Pump();
	// Nearly all ink in the one colour: a few edge pixels of the glyphs may blend either way.
	const auto selected = ink(1);
	EXPECT_GT(selected.first, 10);
	EXPECT_GT(selected.first, 8 * selected.second) << selected.second;
	const auto plain = ink(0);
	EXPECT_GT(plain.second, 10);
	EXPECT_GT(plain.second, 8 * plain.first) << plain.first;

	// Deselected, the row's texts are drawn in the text colour again.
	list->SelectOnly(0);
	DrawAll();
	Pump();
	const auto again = ink(1);
	EXPECT_GT(again.second, 10);
	EXPECT_GT(again.second, 8 * again.first) << again.first;
	VD_ThemeColors::SetThemeColors(0);
}

} // namespace

namespace {

TEST_F(ListViewWindowTest, ClickOnAScrolledListHitsTheEntryShown)
{
	for (int32_t i = 0; i < 16; i++)
		fList->AddEntry(MakeEntry(fList));
	fList->Layout();
	fList->ScrollEntryIntoView(15, true);
	const int32_t scroll = fList->VerticalScrollBar()->GetValue();
	ASSERT_GT(scroll, 0);
	DrawAll();
	const VD_Point point = RowPoint(15);
	Click(VD_Point(point.x, point.y - scroll));
	EXPECT_EQ(Selected(*fList), Indices {15});
}

} // namespace
