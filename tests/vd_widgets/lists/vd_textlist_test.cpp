#include "vd_widgets/lists/vd_textlist.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/lists/list_testsupport.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kTextListMessage = 5150;
constexpr int32_t kTextListKeyDown = -13;

using TextListTexts = std::vector<std::string>;

class TextListTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSent = Add(new listtest::SentMessages(), 0, 0);
		fSent->SetSize(kWidth, kHeight);
		fList = new VD_TextList(kTextListMessage);
		fSent->AddChild(fList);
		fList->MoveTo(10, 10);
		fList->SetSize(160, 120);
		fList->Layout();
	}
	TextListTexts Shown() const
	{
		TextListTexts texts;
		for (int32_t i = 0; i < fList->CountItems(); i++)
			texts.push_back(fList->GetItem(i));
		return texts;
	}
	void Fill(const TextListTexts& texts)
	{
		for (const std::string& text : texts)
			fList->AddItem(text.c_str());
	}

	listtest::SentMessages* fSent = nullptr;
	VD_TextList* fList = nullptr;
};

TEST_F(TextListTest, IsAListWidgetWithOneHeaderlessColumn)
{
	EXPECT_STREQ(fList->ClassName(), "VD_TextList");
	EXPECT_TRUE(fList->IsKindOf("VD_TextList"));
	EXPECT_TRUE(fList->IsKindOf("VD_BaseWidget"));
	EXPECT_TRUE(fList->AcceptsFocus());
	VD_Table* table = fList->Table();
	ASSERT_EQ(table->ColumnCount(), 1);
	EXPECT_STREQ(table->ColumnAt(0)->identifier.Buffer(), "Text");
	EXPECT_EQ(table->HeaderBar(), nullptr);
	EXPECT_FALSE(table->AllowsEmptySelection());
	EXPECT_FALSE(table->AllowsMultipleSelection());
	EXPECT_EQ(table->Parent(), fList);
	EXPECT_EQ(table->Frame().left, 0);
	EXPECT_EQ(table->Frame().top, 0);
	EXPECT_EQ(table->Width(), fList->Width());
	EXPECT_EQ(table->Height(), fList->Height());
	fList->SetSize(200, 90);
	fList->Layout();
	EXPECT_EQ(table->Width(), 200);
	EXPECT_EQ(table->Height(), 90);
}

TEST_F(TextListTest, AlphabeticalInsertionIsCaseSensitiveByteOrder)
{
	fList->AddItemAlphabetically("b");
	fList->AddItemAlphabetically("d");
	fList->AddItemAlphabetically("c");
	EXPECT_EQ(Shown(), (TextListTexts {"b", "c", "d"}));
	fList->AddItemAlphabetically("a");
	fList->AddItemAlphabetically("Z");
	fList->AddItemAlphabetically("Y");
	EXPECT_EQ(Shown(), (TextListTexts {"Y", "Z", "a", "b", "c", "d"}));
	fList->AddItemAlphabetically("e");
	fList->AddItemAlphabetically("c");
	EXPECT_EQ(Shown(), (TextListTexts {"Y", "Z", "a", "b", "c", "c", "d", "e"}));
	fList->AddItemAlphabetically(nullptr);
	EXPECT_EQ(fList->GetItem(0), std::string());
	EXPECT_EQ(fList->CountItems(), 9);
}

TEST_F(TextListTest, FilterAddressesTheMatchingRowsOnly)
{
	Fill({"Apple", "banana", "apricot", "cherry", "grape"});
	fList->SetFilterText("AP");
	EXPECT_EQ(Shown(), (TextListTexts {"Apple", "apricot", "grape"}));
	EXPECT_EQ(fList->GetItem(3), std::string());
	EXPECT_EQ(fList->GetItem(-1), std::string());

	fList->SetSelItem(2);
	EXPECT_STREQ(fList->SelItemLabel(), "grape");
	EXPECT_EQ(fList->SelItem(), 2);

	fList->RemoveItem(1);
	EXPECT_EQ(Shown(), (TextListTexts {"Apple", "grape"}));
	fList->RemoveItem(5);
	EXPECT_EQ(fList->CountAllItems(), 4);

	fList->SetFilterText("");
	EXPECT_EQ(Shown(), (TextListTexts {"Apple", "banana", "cherry", "grape"}));
}

TEST_F(TextListTest, SelectingByTextAnswersWhetherARowHadIt)
{
	Fill({"one", "two", "three"});
	fList->SetSelItem(1);
	const int32_t before = fSent->Count(kTextListMessage);
	EXPECT_FALSE(fList->SetSelItem("four"));
	EXPECT_FALSE(fList->SetSelItem("Two"));
	EXPECT_EQ(fList->SelItem(), 1);
	EXPECT_EQ(fSent->Count(kTextListMessage), before);

	EXPECT_TRUE(fList->SetSelItem("three"));
	EXPECT_EQ(fList->SelItem(), 2);
	EXPECT_STREQ(fList->SelItemLabel(), "three");
	EXPECT_TRUE(fList->IsChanged());
	EXPECT_GT(fSent->Count(kTextListMessage), before);

	fList->SetFilterText("on");
	EXPECT_FALSE(fList->SetSelItem("three"));
}

TEST_F(TextListTest, DoubleClickSendsOneMarkedMessage)
{
	Fill({"one", "two"});
	fSent->codes.clear();
	fSent->doubleClicks.clear();
	fList->Table()->ClickRow(1, VD_Point(5, 5), 0, true, 1);
	ASSERT_EQ(fSent->codes, std::vector<int32_t> {kTextListMessage});
	EXPECT_EQ(fSent->doubleClicks, TextListTexts {"TRUE"});

	fList->Table()->ClickRow(0, VD_Point(5, 5), 0, false, 1);
	EXPECT_EQ(fSent->doubleClicks.back(), std::string());
}

TEST_F(TextListTest, SetItemLabelAndRemoveItemChangeTheRows)
{
	Fill({"one", "two", "three"});
	fList->SetItemLabel(1, "deux");
	fList->SetItemLabel(7, "nothing");
	EXPECT_EQ(Shown(), (TextListTexts {"one", "deux", "three"}));
	fList->SetSelItem(2);
	fList->RemoveItem(2);
	EXPECT_EQ(Shown(), (TextListTexts {"one", "deux"}));
	EXPECT_EQ(fList->Table()->CountRows(), 2);
}

TEST_F(TextListTest, KeysReachTheTable)
{
	Fill({"alpha", "beta", "gamma", "delta"});
	fList->SetSelItem(0);
	fList->KeyDown(kTextListKeyDown, 0, 0);
	EXPECT_EQ(fList->SelItem(), 1);
	fList->KeyDown('g', 0, 0);
	EXPECT_EQ(fList->SelItem(), 2);
}

TEST_F(TextListTest, ScrollItemIntoViewBringsTheFirstRowBack)
{
	for (int32_t i = 0; i < 40; i++)
		fList->AddItem(("row " + std::to_string(i)).c_str());
	DrawAll();
	fList->ScrollItemIntoView(39);
	ASSERT_GT(fList->Table()->ScrollPosition().y, 0);
	fList->ScrollItemIntoView(0);
	EXPECT_EQ(fList->Table()->ScrollPosition().y, 0);
	fList->ScrollItemIntoView(40);
	EXPECT_EQ(fList->Table()->ScrollPosition().y, 0);
}

TEST_F(TextListTest, ShowsItsTextsInTheWindow)
{
	Fill({"alpha", "beta"});
	fList->SetSelItem(1);
	DrawAll();
	Pump();
	// The selected second row is drawn in the selection colour somewhere along its band.
	const int32_t pitch = fList->Table()->RowPitch();
	bool selectionSeen = false;
	for (int32_t x = 20; x < 160 && !selectionSeen; x++)
		selectionSeen
		    = NearColor(PixelAt(x, 10 + pitch + pitch / 2), VD_ThemeColors::Selection, 12);
	EXPECT_TRUE(selectionSeen);
	SavePng("textlist");
}

} // namespace
