#include "vd_widgets/lists/vd_imagetextlist.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/lists/list_testsupport.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kImageListMessage = 6060;
constexpr int32_t kLeft = 10;
constexpr int32_t kTop = 10;

using Texts = std::vector<std::string>;

// Counts the selection hook's calls.
class HookedList : public VD_ImageTextList {
public:
	using VD_ImageTextList::VD_ImageTextList;
	void SelectionAboutToChange() override { hookCalls++; }
	bool MakeDragData(VD_Table* table, VD_Point point, int32_t modifiers, const VD_ArrayList& items,
	    DragInfo** data) override
	{
		dragsMade++;
		return VD_ImageTextList::MakeDragData(table, point, modifiers, items, data);
	}
	int32_t hookCalls = 0;
	int32_t dragsMade = 0;
};

// Keeps the messages the list sends whole, to read their parameters.
class KeptMessages : public listtest::SentMessages {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr)
			kept.push_back(*message);
		listtest::SentMessages::HandleMessage(message);
	}
	std::vector<VD_Message> kept;
};

class ImageTextListTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSent = Add(new KeptMessages(), 0, 0);
		fSent->SetSize(kWidth, kHeight);
		fList = Make(VD_Point(0, 0));
	}
	HookedList* Make(VD_Point imageSize)
	{
		auto* list = new HookedList(imageSize, kImageListMessage, 3, false);
		fSent->AddChild(list);
		list->MoveTo(kLeft, kTop);
		list->SetSize(180, 240);
		list->Layout();
		return list;
	}
	Texts Shown(const VD_ImageTextList& list) const
	{
		Texts texts;
		for (int32_t i = 0; i < list.CountItems(); i++)
			texts.push_back(list.GetItem(i));
		return texts;
	}
	Texts Shown() const { return Shown(*fList); }
	void Fill(const Texts& texts)
	{
		for (const std::string& text : texts)
			fList->AddItem(text.c_str());
	}
	Texts Labels(const VD_ArrayList& items) const
	{
		Texts texts;
		for (int32_t i = 0; i < items.Count(); i++)
			texts.push_back(static_cast<ImageTextInfo*>(items.ItemAt(i))->label.Buffer());
		return texts;
	}

	KeptMessages* fSent = nullptr;
	HookedList* fList = nullptr;
};

TEST_F(ImageTextListTest, IsAWidgetOverAOneColumnTable)
{
	EXPECT_STREQ(fList->ClassName(), "VD_ImageTextList");
	EXPECT_TRUE(fList->IsKindOf("VD_ImageTextList"));
	EXPECT_TRUE(fList->IsKindOf("VD_View"));
	EXPECT_FALSE(fList->IsKindOf("VD_TextList"));
	VD_Table* table = fList->Table();
	ASSERT_EQ(table->ColumnCount(), 1);
	EXPECT_STREQ(table->ColumnAt(0)->identifier.Buffer(), "ImageTextList");
	EXPECT_TRUE(table->ColumnAt(0)->ItemViewTemplate()->IsKindOf("VD_StaticPicture"));
	EXPECT_EQ(table->HeaderBar(), nullptr);
	EXPECT_EQ(table->Width(), 180);
	EXPECT_EQ(table->Height(), 240);
	EXPECT_FALSE(fList->PlaceholderImage().HasPixels());

	ImageTextInfo info;
	EXPECT_STREQ(info.ClassName(), "ImageTextInfo");
	EXPECT_TRUE(info.IsKindOf("VD_Object"));
}

TEST_F(ImageTextListTest, AlphabeticalInsertionKeepsEqualLabelsInOrder)
{
	fList->AddItem("a");
	fList->AddItem("c");
	ImageTextInfo* b = fList->AddItemAlphabetically("b");
	EXPECT_EQ(Shown(), (Texts {"a", "b", "c"}));
	EXPECT_EQ(b, fList->ItemAt(1));

	fList->RemoveAllItems();
	ImageTextInfo* first = fList->AddItem("a");
	first->rowColor = 0xff112233;
	ImageTextInfo* second = fList->AddItemAlphabetically("a");
	EXPECT_EQ(Shown(), (Texts {"a", "a"}));
	EXPECT_EQ(second, fList->ItemAt(1));
	EXPECT_EQ(fList->ItemAt(0), first);

	ImageTextInfo* upper = fList->AddItemAlphabetically("B");
	EXPECT_EQ(Shown(), (Texts {"B", "a", "a"}));
	// The new label lands in the first object; its row colour stays with the object.
	EXPECT_EQ(upper, first);
	EXPECT_EQ(first->rowColor, 0xff112233u);
	EXPECT_EQ(fList->CountAllItems(), 3);
}

TEST_F(ImageTextListTest, IndexOperationsSeeTheVisibleRowsOnly)
{
	Fill({"Red", "green", "Blue", "greenish"});
	fList->SetFilterText("GREEN");
	EXPECT_EQ(Shown(), (Texts {"green", "greenish"}));
	EXPECT_EQ(fList->CountItems(), 2);
	EXPECT_EQ(fList->GetItem(2), std::string());
	EXPECT_TRUE(fList->ContainsItem("Red"));
	EXPECT_FALSE(fList->ContainsItem("red"));

	fList->RemoveItem(0);
	EXPECT_EQ(Shown(), (Texts {"greenish"}));
	EXPECT_FALSE(fList->ContainsItem("green"));
	fList->SetItemLabel(0, "greener");
	fList->SetItemLabel(3, "none");
	fList->SetFilterText("");
	EXPECT_EQ(Shown(), (Texts {"Red", "Blue", "greener"}));

	fList->InsertItem("first", 0);
	fList->InsertItem("last", 99);
	EXPECT_EQ(Shown(), (Texts {"first", "Red", "Blue", "greener", "last"}));
}

TEST_F(ImageTextListTest, SelectionByLabelAndIndex)
{
	Fill({"one", "two", "three"});
	fList->SetSelItem(1);
	EXPECT_EQ(fList->SelItem(), 1);
	EXPECT_STREQ(fList->SelItemLabel(), "two");

	const int32_t hooks = fList->hookCalls;
	EXPECT_FALSE(fList->SetSelItem("four"));
	EXPECT_EQ(fList->hookCalls, hooks);
	EXPECT_EQ(fList->SelItem(), 1);

	// The hook runs even for an index with no row.
	fList->SetSelItem(9);
	EXPECT_GT(fList->hookCalls, hooks);

	fList->SetAllowsMultipleSelection(true);
	EXPECT_TRUE(fList->AllowsMultipleSelection());
	fList->SetSelItem(0);
	EXPECT_TRUE(fList->SetSelItem("three", true, true));
	EXPECT_EQ(fList->NumSelectedItems(), 2);
	EXPECT_TRUE(fList->IsItemSelected(2));
	EXPECT_FALSE(fList->IsItemSelected(1));
	EXPECT_FALSE(fList->IsItemSelected(7));
	EXPECT_STREQ(fList->GetSelItem(0), "one");
	EXPECT_STREQ(fList->GetSelItem(1), "three");
	EXPECT_STREQ(fList->GetSelItem(2), "");
	VD_ArrayList selected;
	selected.Append(fList->ItemAt(1));
	fList->GetSelItems(&selected);
	EXPECT_EQ(Labels(selected), (Texts {"one", "three"}));
}

TEST_F(ImageTextListTest, SelectionChangesSendTheMessageAndMarkDoubleClicks)
{
	Fill({"one", "two"});
	fSent->kept.clear();
	fList->Table()->ClickRow(1, VD_Point(5, 5), 0, true, 1);
	ASSERT_EQ(fSent->kept.size(), 1u);
	EXPECT_EQ(fSent->kept[0].fWhat, kImageListMessage);
	EXPECT_STREQ(fSent->kept[0].GetString("doubleclick").Buffer(), "TRUE");
	EXPECT_TRUE(fList->IsChanged());
	fList->Table()->ClickRow(0, VD_Point(5, 5), 0, false, 1);
	EXPECT_FALSE(fSent->kept.back().HasKey("doubleclick"));
}

// Removing every item used to leave the table's rows pointing at the deleted items.
TEST_F(ImageTextListTest, RemoveAllItemsEmptiesTheTableAtOnce)
{
	Fill({"one", "two", "three"});
	fList->SetSelItem(2);
	DrawAll();
	fList->RemoveAllItems();
	EXPECT_EQ(fList->Table()->CountRows(), 0);
	EXPECT_EQ(fList->Table()->CountVisibleRows(), 0);
	EXPECT_EQ(fList->Table()->CountSelectedRows(), 0);
	EXPECT_EQ(fList->SelItem(), -1);
	EXPECT_STREQ(fList->SelItemLabel(), "");
	DrawAll();
	fList->AddItem("again");
	EXPECT_EQ(Shown(), (Texts {"again"}));
	DrawAll();
}

TEST_F(ImageTextListTest, ImagesAndThePlaceholderReachTheCell)
{
	HookedList* list = Make(VD_Point(24, 40));
	EXPECT_GE(list->Table()->RowHeight(), 44);
	const VD_BaseImage& placeholder = list->PlaceholderImage();
	ASSERT_TRUE(placeholder.HasPixels());
	EXPECT_EQ(placeholder.Width(), 24);
	EXPECT_EQ(placeholder.Height(), 40);
	EXPECT_EQ(placeholder.Depth(), 32);
	EXPECT_EQ(placeholder.PixelAddress(5, 5)[3], 0);

	VD_BaseImage icon;
	ASSERT_EQ(icon.Allocate(24, 40, 32), 0);
	ImageTextInfo* plain = list->AddItem("plain");
	ImageTextInfo* pictured = list->AddItem("pictured", icon.Buffer());
	VD_TableColumn* column = list->Table()->ColumnAt(0);
	auto* value = static_cast<VD_Message*>(list->ValueForCell(list->Table(), column, plain));
	EXPECT_STREQ(value->GetString(kStaticPictureLabelKey).Buffer(), "plain");
	const std::string placeholderText = std::to_string(
	    reinterpret_cast<intptr_t>(const_cast<VD_BaseImage&>(placeholder).Buffer()));
	EXPECT_EQ(value->GetString(kStaticPictureImageKey).Buffer(), placeholderText);
	value = static_cast<VD_Message*>(list->ValueForCell(list->Table(), column, pictured));
	EXPECT_EQ(value->GetString(kStaticPictureImageKey).Buffer(),
	    std::to_string(reinterpret_cast<intptr_t>(icon.Buffer())));
	EXPECT_EQ(value, pictured->cellMessage.get());

	ImageTextInfo bare;
	bare.label.Set("x");
	EXPECT_STREQ(bare.ToMessage()->GetString(kStaticPictureImageKey).Buffer(), "0");
	DrawAll();
}

TEST_F(ImageTextListTest, ComparisonIsByteOrderOnTheFirstKey)
{
	ImageTextInfo upper;
	upper.label.Set("B");
	ImageTextInfo lower;
	lower.label.Set("a");
	VD_ArrayList keys;
	VD_Table* table = fList->Table();
	EXPECT_EQ(fList->CompareItems(table, &upper, &lower, keys), 0);
	VD_TableSortKey ascending("Text", true);
	keys.Append(&ascending);
	EXPECT_EQ(fList->CompareItems(table, &upper, &lower, keys), -1);
	EXPECT_EQ(fList->CompareItems(table, &lower, &upper, keys), 1);
	EXPECT_EQ(fList->CompareItems(table, nullptr, &upper, keys), -1);
	EXPECT_EQ(fList->CompareItems(table, nullptr, nullptr, keys), -1);
	EXPECT_EQ(fList->CompareItems(table, &upper, nullptr, keys), 1);
	VD_TableSortKey descending("Text", false);
	keys.RemoveAll();
	keys.Append(&descending);
	EXPECT_EQ(fList->CompareItems(table, &upper, &lower, keys), 1);
	keys.RemoveAll();

	Fill({"b", "C", "a"});
	fList->SetSorted(true);
	EXPECT_EQ(Shown(), (Texts {"C", "a", "b"}));
	fList->SetSorted(false);
	EXPECT_EQ(Shown(), (Texts {"b", "C", "a"}));
}

TEST_F(ImageTextListTest, RowColourAndEnabledState)
{
	ImageTextInfo info;
	uint32_t color = 0xffeeeeee;
	fList->RowColor(fList->Table(), &info, color);
	EXPECT_EQ(color, 0xffeeeeeeu);
	info.rowColor = 0xff00ff00;
	fList->RowColor(fList->Table(), &info, color);
	EXPECT_EQ(color, 0xff00ff00u);

	EXPECT_TRUE(fList->IsCellEnabled(fList->Table(), nullptr, &info));
	fList->Enable(false);
	EXPECT_FALSE(fList->IsCellEnabled(fList->Table(), nullptr, &info));
	fList->Enable(true);
}

TEST_F(ImageTextListTest, ClicksKeysAndTypingThroughTheWindow)
{
	Fill({"one", "two", "three"});
	DrawAll();
	const VD_Rect row = fList->Table()->RowRect(2);
	fSent->codes.clear();
	Click(VD_Point(kLeft + 40, kTop + (row.top + row.bottom) / 2));
	EXPECT_EQ(fList->SelItem(), 2);
	EXPECT_EQ(fSent->Count(kImageListMessage), 1);

	fList->SetFocus(true);
	EXPECT_TRUE(fList->HasFocus());
	KeyDown(0x26); // up
	KeyUp(0x26);
	EXPECT_EQ(fList->SelItem(), 1);
	TypeText("o");
	EXPECT_EQ(fList->SelItem(), 0);
}

// #pragma mark - Drag and drop

class ImageTextListDragTest : public ImageTextListTest {
protected:
	void SetUp() override
	{
		ImageTextListTest::SetUp();
		Fill({"r0", "r1", "r2", "r3", "r4", "r5", "r6"});
		fList->EnableReorderByDrag();
		fList->SetAllowsMultipleSelection(true);
		DrawAll();
		Pump();
	}
	// A point at a fraction of visible row i's band, in client coordinates.
	VD_Point At(int32_t index, float fraction)
	{
		const VD_Rect rect = fList->Table()->RowRect(index);
		return VD_Point(
		    kLeft + 40, kTop + rect.top + int32_t(float(rect.bottom - rect.top) * fraction));
	}
	// Selects the rows, presses on the last of them and drags them to the point, where the
	// button goes up: the whole gesture is queued first, since the window's drag loop takes
	// the moves and the release that follow the start of the drag.
	void DragRows(const std::vector<int32_t>& rows, VD_Point target)
	{
		fList->SetSelItem(rows.front());
		for (size_t i = 1; i < rows.size(); i++)
			fList->SetSelItem(rows[i], true, true);
		const VD_Point press = At(rows.back(), 0.5f);
		Press(press);
		const VD_Point away = At(rows.back() == 0 ? 1 : 0, 0.5f);
		fFake->InjectMouseMove(fNative, away.x, away.y);
		fFake->InjectMouseMove(fNative, target.x, target.y);
		fFake->InjectMouseUp(fNative, 1, target.x, target.y);
		Pump();
		EXPECT_FALSE(VD_Wnd::IsDragPending());
	}
	int32_t Reorders() const { return fSent->Count(VD_ImageTextList::kReorderMessage); }
};

TEST_F(ImageTextListDragTest, DragOfTwoRowsDescribesThem)
{
	VD_ArrayList items;
	items.Append(fList->ItemAt(2));
	items.Append(fList->ItemAt(3));
	DragInfo* data = nullptr;
	ASSERT_TRUE(fList->MakeDragData(fList->Table(), VD_Point(0, 0), 0, items, &data));
	std::unique_ptr<DragInfo> owned(data);
	EXPECT_EQ(fList->CountDraggedItems(), 2);
	EXPECT_EQ(fList->FirstDraggedRow(), 2);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->kind, DragInfo::kRegisteredFormat);
	EXPECT_STREQ(data->name.Buffer(), "VD_ImageTextListDragDataType");
	EXPECT_NE(data->format, 0);
	EXPECT_EQ(data->flags, kDragEffectMove);
	ASSERT_EQ(data->LengthAt(0), 4u);
	uint32_t count = 0;
	std::memcpy(&count, data->DataAt(0), sizeof(count));
	EXPECT_EQ(count, 2u);
	fList->DragEnded(fList->Table(), VD_Point(0, 0), data, 0);
}

TEST_F(ImageTextListDragTest, DropsNextToTheDraggedRunAreRefused)
{
	struct Case {
		const char* name;
		int32_t row;
		float fraction;
	};
	const Case cases[] = {
	    {"just after row 1", 1, 0.8f},
	    {"just before row 4", 4, 0.2f},
	    {"onto the run itself", 2, 0.3f},
	    {"inside the run", 3, 0.2f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const int32_t drags = fList->dragsMade;
		DragRows({2, 3}, At(c.row, c.fraction));
		EXPECT_EQ(fList->dragsMade, drags + 1);
		EXPECT_EQ(Shown(), (Texts {"r0", "r1", "r2", "r3", "r4", "r5", "r6"}));
		EXPECT_EQ(Reorders(), 0);
	}
}

TEST_F(ImageTextListDragTest, DropAfterALaterRowMovesTheRowsAndReportsThem)
{
	ImageTextInfo* r2 = fList->ItemAt(2);
	ImageTextInfo* r3 = fList->ItemAt(3);
	DragRows({2, 3}, At(5, 0.8f));
	EXPECT_EQ(Shown(), (Texts {"r0", "r1", "r4", "r5", "r2", "r3", "r6"}));
	EXPECT_EQ(fList->ItemAt(4), r2);
	EXPECT_EQ(fList->ItemAt(5), r3);
	ASSERT_EQ(Reorders(), 1);
	const VD_Message& sent = fSent->kept.back();
	EXPECT_EQ(sent.fWhat, VD_ImageTextList::kReorderMessage);
	EXPECT_STREQ(sent.GetString("count").Buffer(), "2");
	EXPECT_STREQ(sent.GetString("where").Buffer(), "3");
	EXPECT_EQ(sent.GetString("item 0").Buffer(), std::to_string(reinterpret_cast<intptr_t>(r2)));
	EXPECT_EQ(sent.GetString("item 1").Buffer(), std::to_string(reinterpret_cast<intptr_t>(r3)));
	// The drag is over and forgotten.
	EXPECT_EQ(fList->CountDraggedItems(), 0);
}

TEST_F(ImageTextListDragTest, DropBeforeTheFirstRowReportsTheVeryBeginning)
{
	DragRows({4}, At(0, 0.2f));
	EXPECT_EQ(Shown(), (Texts {"r4", "r0", "r1", "r2", "r3", "r5", "r6"}));
	EXPECT_STREQ(fSent->kept.back().GetString("where").Buffer(), "-1");
}

TEST_F(ImageTextListDragTest, FirstDroppableRowIsNeverDraggedNorDroppedBefore)
{
	fList->SetFirstDroppableRow(1);
	VD_Table* table = fList->Table();
	VD_ArrayList items;
	items.Append(fList->ItemAt(0));
	DragInfo* data = nullptr;
	EXPECT_FALSE(fList->MakeDragData(table, VD_Point(0, 0), 0, items, &data));
	items.Append(fList->ItemAt(1));
	items.Append(fList->ItemAt(2));
	ASSERT_TRUE(fList->MakeDragData(table, VD_Point(0, 0), 0, items, &data));
	std::unique_ptr<DragInfo> owned(data);
	EXPECT_EQ(fList->CountDraggedItems(), 2);
	EXPECT_EQ(fList->FirstDraggedRow(), 1);

	void* parent = nullptr;
	void* target = fList->ItemAt(0);
	bool before = true;
	EXPECT_EQ(fList->ValidateDrop(table, VD_Point(0, 0), 0, &parent, &target, &before, data), 0);
	EXPECT_FALSE(fList->AcceptDrop(table, VD_Point(0, 0), 0, nullptr, target, true, data));
	target = fList->ItemAt(5);
	EXPECT_EQ(fList->ValidateDrop(table, VD_Point(0, 0), 0, &parent, &target, &before, data),
	    kDragEffectMove);
	EXPECT_TRUE(fList->AcceptsDragEnter(table, VD_Point(0, 0), 0, &parent, &target, &before, data));
	fList->DragEnded(table, VD_Point(0, 0), data, 0);
	EXPECT_EQ(fList->CountDraggedItems(), 0);
}

TEST_F(ImageTextListDragTest, ScatteredRowsFormNoRunAndForeignDataIsRefused)
{
	VD_Table* table = fList->Table();
	VD_ArrayList items;
	items.Append(fList->ItemAt(1));
	items.Append(fList->ItemAt(4));
	DragInfo* data = nullptr;
	ASSERT_TRUE(fList->MakeDragData(table, VD_Point(0, 0), 0, items, &data));
	std::unique_ptr<DragInfo> owned(data);
	EXPECT_EQ(fList->FirstDraggedRow(), -1);
	void* parent = nullptr;
	void* target = fList->ItemAt(2);
	bool before = true;
	EXPECT_EQ(fList->ValidateDrop(table, VD_Point(0, 0), 0, &parent, &target, &before, data),
	    kDragEffectMove);

	DragInfo foreign(DragInfo::kRegisteredFormat);
	EXPECT_EQ(
	    fList->ValidateDrop(table, VD_Point(0, 0), 0, &parent, &target, &before, &foreign), 0);
	EXPECT_FALSE(fList->AcceptDrop(table, VD_Point(0, 0), 0, nullptr, target, true, &foreign));

	// Dropped before row 2: r1 and r4 go there in their order.
	EXPECT_TRUE(fList->AcceptDrop(table, VD_Point(0, 0), 0, nullptr, target, true, data));
	EXPECT_EQ(Shown(), (Texts {"r0", "r1", "r4", "r2", "r3", "r5", "r6"}));
	fList->DragEnded(table, VD_Point(0, 0), data, kDragEffectMove);
}

TEST_F(ImageTextListDragTest, NoDragStartsWhileSortedOrFiltered)
{
	VD_Table* table = fList->Table();
	void* anchor = fList->ItemAt(1);
	EXPECT_TRUE(fList->ShouldBeginDrag(table, 0, VD_Point(0, 0), 1, anchor));
	EXPECT_FALSE(fList->ShouldBeginDrag(table, 0, VD_Point(0, 0), 2, anchor));
	fList->SetSorted(true);
	EXPECT_FALSE(fList->ShouldBeginDrag(table, 0, VD_Point(0, 0), 1, anchor));
	fList->SetSorted(false);
	fList->SetFilterText("r");
	EXPECT_FALSE(fList->ShouldBeginDrag(table, 0, VD_Point(0, 0), 1, anchor));
	fList->SetFilterText("");

	HookedList* plain = Make(VD_Point(0, 0));
	plain->AddItem("x");
	EXPECT_FALSE(plain->ShouldBeginDrag(plain->Table(), 0, VD_Point(0, 0), 1, plain->ItemAt(0)));
}

} // namespace
