#include "vd_widgets/controls/vd_toolbar.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr rgb_color kNormal = {200, 40, 40, 255};
constexpr rgb_color kPressed = {40, 200, 40, 255};
constexpr rgb_color kDisabled = {128, 128, 128, 255};
constexpr rgb_color kHover = {40, 40, 200, 255};

constexpr int32_t kPen = 10;
constexpr int32_t kBrush = 11;
constexpr int32_t kBold = 12;
constexpr int32_t kToolbarSave = 13;

// Keeps the rollover messages it is sent: the "rollover_msg" text, or "-" without it.
class RolloverRecorder : public VD_View {
public:
	RolloverRecorder()
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		const char* text = nullptr;
		codes.push_back(message->fWhat);
		seen.push_back(message->FindString("rollover_msg", text) ? text : "-");
	}
	std::vector<int32_t> codes;
	std::vector<std::string> seen;
};

class ToolBarTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		for (auto [image, color] : {std::pair {&fNormal, kNormal}, {&fPressed, kPressed},
		         {&fDisabled, kDisabled}, {&fHover, kHover}}) {
			ASSERT_EQ(image->Allocate(100, 40, 32), 0);
			image->Fill(color);
		}
	}
	// A 4 x 2 grid at (20, 20): pen and brush radio buttons, bold a toggle, save a push button.
	VD_ToolBar* AddBar(bool withHover = false)
	{
		auto* bar = Add(new VD_ToolBar(fNormal.Buffer(), fPressed.Buffer(), fDisabled.Buffer(),
		                    withHover ? fHover.Buffer() : nullptr),
		    20, 20);
		bar->SetGrid(4, 2);
		bar->SetButton(0, 0, kPen, "Pen", VD_ToolBar::kRadioButton);
		bar->SetButton(1, 0, kBrush, "Brush", VD_ToolBar::kRadioButton);
		bar->SetButton(2, 0, kBold, "Bold", VD_ToolBar::kToggleButton);
		bar->SetButton(0, 1, kToolbarSave, "Save", VD_ToolBar::kPushButton);
		return bar;
	}
	// The middle of button i in client coordinates.
	static VD_Point Centre(const VD_ToolBar* bar, int32_t i)
	{
		const VD_Rect cell = bar->ButtonRect(i);
		return VD_Point(bar->Frame().left + (cell.left + cell.right) / 2,
		    bar->Frame().top + (cell.top + cell.bottom) / 2);
	}

	VD_BaseImage fNormal;
	VD_BaseImage fPressed;
	VD_BaseImage fDisabled;
	VD_BaseImage fHover;
};

TEST(ToolBarGrid, CellsSpanTheImageWhateverTheDivision)
{
	struct Case {
		int32_t width;
		int32_t height;
		int32_t columns;
		int32_t rows;
		int32_t cellWidth;
		std::vector<std::pair<int32_t, int32_t>> spans;
		std::pair<int32_t, int32_t> firstRow;
	};
	const Case cases[] = {
	    {100, 40, 3, 2, 33, {{0, 33}, {33, 66}, {66, 99}}, {0, 19}},
	    {96, 32, 3, 1, 32, {{0, 31}, {32, 63}, {64, 95}}, {0, 31}},
	    {101, 10, 2, 1, 50, {{0, 50}, {50, 100}}, {0, 9}},
	    {7, 7, 3, 3, 2, {{0, 2}, {2, 4}, {4, 6}}, {0, 2}},
	    {10, 10, 1, 1, 10, {{0, 9}}, {0, 9}},
	    {41, 21, 1, 2, 41, {{0, 40}}, {0, 10}},
	    {130, 9, 20, 1, 6, {{0, 6}, {6, 12}}, {0, 8}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message()
		    << c.width << "x" << c.height << " in " << c.columns << "x" << c.rows);
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(c.width, c.height, 32), 0);
		VD_ToolBar bar(image.Buffer(), nullptr, nullptr, nullptr);
		EXPECT_EQ(bar.Width(), c.width);
		EXPECT_EQ(bar.Height(), c.height);
		bar.SetGrid(c.columns, c.rows);
		EXPECT_EQ(bar.CellWidth(), c.cellWidth);
		for (size_t k = 0; k < c.spans.size(); k++) {
			const VD_Rect cell = bar.ButtonRect(int32_t(k));
			EXPECT_EQ(cell.left, c.spans[k].first) << "column " << k;
			EXPECT_EQ(cell.right, c.spans[k].second) << "column " << k;
			EXPECT_LE(cell.right, c.width - 1);
		}
		const VD_Rect first = bar.ButtonRect(0);
		EXPECT_EQ(first.top, c.firstRow.first);
		EXPECT_EQ(first.bottom, c.firstRow.second);
	}
}

TEST(ToolBarGrid, OnlyTheFirst128CellsExist)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(200, 200, 32), 0);
	VD_ToolBar bar(image.Buffer(), nullptr, nullptr, nullptr);
	// No grid: no buttons.
	bar.SetButton(0, 0, 5, "x", 0);
	EXPECT_EQ(bar.ButtonAt(VD_Point(1, 1)), -1);
	EXPECT_LT(bar.ButtonRect(0).right, bar.ButtonRect(0).left);
	bar.SetGrid(20, 20);
	bar.SetButton(7, 6, 1, "last", 0);
	bar.SetButton(8, 6, 2, "past the end", 0);
	bar.SetButton(0, 19, 3, "far past the end", 0);
	bar.SetButton(-1, 0, 4, "before the start", 0);
	bar.SetButtonToolTip(9, 9, "refused");
	EXPECT_EQ(bar.ButtonMessage(127), 1);
	EXPECT_STREQ(bar.ButtonToolTip(127), "last");
	EXPECT_EQ(bar.ButtonMessage(128), 0);
	EXPECT_EQ(bar.ButtonAt(VD_Point(8 * 10 + 5, 6 * 10 + 5)), -1);
	EXPECT_EQ(bar.ButtonAt(VD_Point(7 * 10 + 5, 6 * 10 + 5)), 127);
	EXPECT_EQ(bar.ButtonAt(VD_Point(-1, 5)), -1);
	// A grid too large to count in an int still has 128 buttons at most.
	bar.SetGrid(100000, 100000);
	bar.SetButton(127, 0, 9, "still", 0);
	EXPECT_EQ(bar.ButtonMessage(127), 9);
	bar.SetGrid(-3, 2);
	EXPECT_EQ(bar.Columns(), 0);
}

TEST_F(ToolBarTest, RadioButtonsCheckOneOfTheGrid)
{
	VD_ToolBar* bar = AddBar();
	bar->CheckRadioButton(kPen);
	DrawAll();
	// Pressing the checked radio button does nothing.
	Press(Centre(bar, 0));
	EXPECT_EQ(bar->PressedIndex(), -1);
	Release(Centre(bar, 0));
	EXPECT_EQ(fRoot->Count(kPen), 0);
	Click(Centre(bar, 1));
	EXPECT_TRUE(bar->IsButtonChecked(1));
	EXPECT_FALSE(bar->IsButtonChecked(0));
	EXPECT_EQ(fRoot->Count(kBrush), 1);
	EXPECT_TRUE(NearColor(PixelAt(Centre(bar, 1).x, Centre(bar, 1).y), kPressed, 2));
	EXPECT_TRUE(NearColor(PixelAt(Centre(bar, 0).x, Centre(bar, 0).y), kNormal, 2));
}

TEST_F(ToolBarTest, ToggleButtonsFlipOnEveryCompletedPress)
{
	VD_ToolBar* bar = AddBar();
	DrawAll();
	Click(Centre(bar, 2));
	EXPECT_TRUE(bar->IsButtonChecked(2));
	Click(Centre(bar, 2));
	EXPECT_FALSE(bar->IsButtonChecked(2));
	EXPECT_EQ(fRoot->Count(kBold), 2);
	// Released elsewhere: no flip.
	Press(Centre(bar, 2));
	Release(Centre(bar, 3));
	EXPECT_FALSE(bar->IsButtonChecked(2));
	EXPECT_EQ(fRoot->Count(kBold), 2);
}

TEST_F(ToolBarTest, APushButtonSendsOnlyWhenReleasedOverIt)
{
	VD_ToolBar* bar = AddBar();
	DrawAll();
	const VD_Point save = Centre(bar, 4);
	Press(save);
	EXPECT_TRUE(NearColor(PixelAt(save.x, save.y), kPressed, 2));
	MoveTo(VD_Point(5, 5));
	EXPECT_EQ(bar->TrackedIndex(), -1);
	EXPECT_TRUE(NearColor(PixelAt(save.x, save.y), kNormal, 2));
	Release(VD_Point(5, 5));
	EXPECT_EQ(fRoot->Count(kToolbarSave), 0);
	Click(save);
	EXPECT_EQ(fRoot->Count(kToolbarSave), 1);
	EXPECT_FALSE(bar->IsButtonChecked(4));
}

TEST_F(ToolBarTest, ActingOnPressLeavesNothingForTheRelease)
{
	VD_ToolBar* bar = AddBar();
	bar->SetActsOnPress(true);
	DrawAll();
	Press(Centre(bar, 1));
	EXPECT_EQ(fRoot->Count(kBrush), 1);
	EXPECT_TRUE(bar->IsButtonChecked(1));
	Release(Centre(bar, 1));
	EXPECT_EQ(fRoot->Count(kBrush), 1);
	Press(Centre(bar, 2));
	EXPECT_TRUE(bar->IsButtonChecked(2));
	Release(Centre(bar, 2));
	EXPECT_TRUE(bar->IsButtonChecked(2));
	EXPECT_EQ(fRoot->Count(kBold), 1);
	// A push button still acts on release.
	Press(Centre(bar, 4));
	EXPECT_EQ(fRoot->Count(kToolbarSave), 0);
	Release(Centre(bar, 4));
	EXPECT_EQ(fRoot->Count(kToolbarSave), 1);
}

TEST_F(ToolBarTest, DisabledButtonsIgnorePressesAndDrawDisabled)
{
	VD_ToolBar* bar = AddBar();
	bar->SetButtonEnabled(kToolbarSave, false);
	DrawAll();
	Click(Centre(bar, 4));
	EXPECT_EQ(fRoot->Count(kToolbarSave), 0);
	EXPECT_TRUE(NearColor(PixelAt(Centre(bar, 4).x, Centre(bar, 4).y), kDisabled, 2));
	bar->SetButtonChecked(kBold, true);
	EXPECT_TRUE(bar->AnyCheckedAndEnabled());
	bar->DisableAllButtons();
	EXPECT_FALSE(bar->AnyCheckedAndEnabled());
	Click(Centre(bar, 1));
	EXPECT_EQ(fRoot->Count(kBrush), 0);
}

TEST_F(ToolBarTest, SelectsTheFirstEnabledRadioButton)
{
	VD_ToolBar* bar = AddBar();
	bar->SetButtonEnabled(kPen, false);
	EXPECT_TRUE(bar->SelectFirstEnabledRadio());
	EXPECT_TRUE(bar->IsButtonChecked(1));
	EXPECT_EQ(fRoot->Count(kBrush), 1);
	bar->SetButtonEnabled(kBrush, false);
	bar->SetButtonChecked(kBrush, false);
	EXPECT_FALSE(bar->SelectFirstEnabledRadio());
	EXPECT_FALSE(bar->IsButtonChecked(0));
	EXPECT_EQ(fRoot->Count(kPen), 0);
}

TEST_F(ToolBarTest, HoveringReportsTheButtonToTheRolloverTarget)
{
	VD_ToolBar* bar = AddBar(true);
	RolloverRecorder target;
	bar->SetRolloverTarget(&target);
	EXPECT_EQ(bar->RolloverCode(), VD_ToolBar::kRolloverMessage);
	DrawAll();
	MoveTo(Centre(bar, 0));
	EXPECT_EQ(bar->HoverIndex(), 0);
	EXPECT_TRUE(NearColor(PixelAt(Centre(bar, 0).x, Centre(bar, 0).y), kHover, 2));
	EXPECT_STREQ(bar->ToolTipText().Buffer(), "Pen");
	MoveTo(Centre(bar, 1));
	MoveTo(Centre(bar, 1));
	MoveTo(VD_Point(5, 5));
	EXPECT_EQ(bar->HoverIndex(), -1);
	EXPECT_TRUE(NearColor(PixelAt(Centre(bar, 0).x, Centre(bar, 0).y), kNormal, 2));
	EXPECT_EQ(target.seen, (std::vector<std::string> {"10", "11", "-"}));
	for (int32_t code : target.codes)
		EXPECT_EQ(code, VD_ToolBar::kRolloverMessage);
}

TEST_F(ToolBarTest, ACloneKeepsTheButtonsButNoPress)
{
	VD_ToolBar* bar = AddBar();
	bar->SetButtonChecked(kBold, true);
	DrawAll();
	Press(Centre(bar, 4));
	std::unique_ptr<VD_View> copy = bar->Clone();
	Release(Centre(bar, 4));
	auto* clone = static_cast<VD_ToolBar*>(copy.get());
	EXPECT_STREQ(clone->ClassName(), "VD_ToolBar");
	EXPECT_EQ(clone->PressedIndex(), -1);
	EXPECT_EQ(clone->Columns(), 4);
	EXPECT_EQ(clone->ButtonMessage(4), kToolbarSave);
	EXPECT_STREQ(clone->ButtonToolTip(1), "Brush");
	EXPECT_TRUE(clone->IsButtonChecked(2));
}

} // namespace
