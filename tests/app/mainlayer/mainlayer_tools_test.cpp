// Tools becoming current by name or directly, the tool-options bar they build, and the status
// bar that shows their description.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <string>

#include "mainlayer/ctrlview.h"
#include "mainlayer/statusbar.h"
#include "toolpath_fixture.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

TEST_F(ToolPathTest, ToolSelect)
{
	ToolScript* addCurve = Tool("TP_AddCurve");
	ToolScript* icon = Tool("TP_Icon");
	ToolScript* beginner = Tool("TP_Beginner");
	CtrlView* bar = main->ToolOptionsBar();

	main->SetCurrentTool(addCurve);
	EXPECT_EQ(main->CurrentTool(), addCurve);
	EXPECT_STREQ(document->CurrentTool(), "TP_AddCurve");
	EXPECT_EQ(View()->Tool(), addCurve);
	EXPECT_EQ(main->GetStatusBar()->Text(), "Adds two points joined by a curve");
	main->SetCurrentTool(icon);
	EXPECT_EQ(main->PreviousToolName(), "TP_AddCurve");

	// A held button in the current view blocks every change, the previous name included.
	PressAt(VD_Point(100, 100));
	main->SetCurrentTool(addCurve);
	EXPECT_EQ(main->CurrentTool(), icon);
	EXPECT_EQ(main->PreviousToolName(), "TP_AddCurve");
	ReleaseAt(VD_Point(100, 100));

	// The same tool again keeps the previous name and builds its options once more.
	const std::string layoutsBefore = bed->Global("TP_IconLayouts");
	main->SetCurrentTool(icon);
	EXPECT_EQ(main->PreviousToolName(), "TP_AddCurve");
	EXPECT_EQ(std::stoi(bed->Global("TP_IconLayouts")), std::stoi(layoutsBefore) + 1);
	EXPECT_EQ(bar->CountChildren(), 3);

	// Of two tools with one name only the first counts, and it is disabled.
	main->SelectToolByName("TP_Twin");
	EXPECT_EQ(main->CurrentTool(), icon);
	main->SelectToolByName("No Such Tool");
	EXPECT_EQ(main->CurrentTool(), icon);
	main->SelectToolByName("TP_AddCurve");
	EXPECT_EQ(main->CurrentTool(), addCurve);
	EXPECT_EQ(main->PreviousToolName(), "TP_Icon");

	// Beginner mode refuses tools that are not a beginner's, by name or directly.
	KovoModelState::Instance().beginnerMode = true;
	main->SetCurrentTool(beginner);
	EXPECT_EQ(main->CurrentTool(), addCurve);
	main->SelectToolByName("TP_Beginner");
	EXPECT_EQ(main->CurrentTool(), addCurve);
	main->SelectToolByName("TP_Icon");
	EXPECT_EQ(main->CurrentTool(), icon);
	KovoModelState::Instance().beginnerMode = false;

	// No tool: no previous name, no description, no tool name, only the Library button.
	main->SetCurrentTool(nullptr);
	EXPECT_EQ(main->CurrentTool(), nullptr);
	EXPECT_EQ(main->PreviousToolName(), "");
	EXPECT_EQ(main->GetStatusBar()->Text(), "");
	EXPECT_STREQ(document->CurrentTool(), "");
	ASSERT_EQ(bar->CountChildren(), 1);
	EXPECT_EQ(bar->ChildAt(0), main->LibraryButton());
}

TEST_F(ToolPathTest, TheIconSitsCentredAndTheOptionsFollowIt)
{
	CtrlView* bar = main->ToolOptionsBar();
	bar->SetSize(bar->Width(), 33);
	ToolScript* icon = Tool("TP_Icon");
	ASSERT_EQ(icon->icon.Height(), 24);
	main->SetCurrentTool(icon);
	ASSERT_EQ(bar->CountChildren(), 3);
	const VD_Rect picture = bar->ChildAt(1)->Frame();
	EXPECT_EQ(picture.left, 4);
	EXPECT_EQ(picture.top, 4);
	VD_View* options = bar->ChildAt(2);
	EXPECT_TRUE(options->IsKindOf("VD_LayoutView"));
	EXPECT_EQ(options->Frame().left, picture.left + icon->icon.Width() + 8);
	EXPECT_EQ(options->CountChildren(), 1);
	const int32_t top = static_cast<int32_t>(std::lround(33 * 0.5 - options->Height() * 0.5 - 1));
	EXPECT_EQ(options->Frame().top, top);

	// A tool without an icon starts its options 8 from the left.
	main->SetCurrentTool(Tool("TP_AddCurve"));
	ASSERT_EQ(bar->CountChildren(), 2);
	EXPECT_EQ(bar->ChildAt(1)->Frame().left, 8);
}

TEST_F(ToolPathTest, TheBarIsAGradientOverTwoBorderRows)
{
	main->SetCurrentTool(Tool("TP_AddCurve"));
	CtrlView* bar = main->ToolOptionsBar();
	VD_PixelBuffer* image = main->Image().Buffer();
	image->EnsureRowBytes();
	const auto pixel = [&](int32_t y) {
		const VD_Point p = bar->ViewToLayer(VD_Point(bar->Width() / 2, y));
		const uint8_t* q = image->data + ptrdiff_t(p.y) * image->rowBytes + ptrdiff_t(p.x) * 4;
		return rgb_color {q[2], q[1], q[0], 255};
	};
	const int32_t last = bar->Height() - 1;
	EXPECT_TRUE(NearColor(pixel(last), VD_ThemeColors::WidgetOutline, 2));
	EXPECT_TRUE(NearColor(pixel(last - 1), VD_ThemeColors::WidgetShadow, 2));
	EXPECT_TRUE(NearColor(pixel(0), VD_ThemeColors::BoxGradient1, 12)) << Describe(pixel(0));
	EXPECT_TRUE(NearColor(pixel(last - 2), VD_ThemeColors::BoxGradient2, 12)) << Describe(pixel(last - 2));
}

TEST_F(ToolPathTest, APressOnTheToolIconOffersTheResetMenu)
{
	CtrlView* bar = main->ToolOptionsBar();
	main->SetCurrentTool(Tool("TP_Icon"));
	const VD_Rect picture = bar->ChildAt(1)->Frame();
	bar->MouseDown(VD_Point(picture.right + 40, picture.top + 2), 1, 0, nullptr);
	EXPECT_EQ(bar->ResetMenu(), nullptr);
	bar->MouseDown(VD_Point(picture.left + 2, picture.top + 2), 1, 0, nullptr);
	VD_Menu* menu = bar->ResetMenu();
	ASSERT_NE(menu, nullptr);
	ASSERT_EQ(menu->CountItems(), 2);
	EXPECT_EQ(menu->ItemMessage(0), CtrlView::kResetToolCommand);
	EXPECT_EQ(menu->ItemMessage(1), CtrlView::kResetAllToolsCommand);
	EXPECT_EQ(menu->MessageTarget(), main);
	menu->Close();
}

// ---- the status bar

class StatusBarTest : public ToolPathTest {
protected:
	rgb_color BarPixel(int32_t x, int32_t y)
	{
		const VD_Point p = main->GetStatusBar()->ViewToLayer(VD_Point(x, y));
		VD_PixelBuffer* image = main->Image().Buffer();
		image->EnsureRowBytes();
		const uint8_t* q = image->data + ptrdiff_t(p.y) * image->rowBytes + ptrdiff_t(p.x) * 4;
		return rgb_color {q[2], q[1], q[0], 255};
	}
	// The columns of the bar's middle row that hold text-coloured ink.
	std::vector<int32_t> InkColumns()
	{
		StatusBar* bar = main->GetStatusBar();
		std::vector<int32_t> columns;
		for (int32_t x = 1; x < bar->Width() - 1; x++) {
			for (int32_t y = 2; y < bar->Height() - 2; y++) {
				if (!NearColor(BarPixel(x, y), VD_ThemeColors::WindowBackground, 40)) {
					columns.push_back(x);
					break;
				}
			}
		}
		return columns;
	}
};

TEST_F(StatusBarTest, ALongDescriptionEndsSixteenUnitsBeforeTheFrameIndicator)
{
	StatusBar* bar = main->GetStatusBar();
	VD_Font* font = WidgetFont();
	ASSERT_NE(font, nullptr);
	for (const char* right : {"Frame: 12", "24 fps", ""}) {
		SCOPED_TRACE(right);
		bar->SetRightText(right);
		bar->SetText(std::string(400, 'W').c_str());
		const int32_t rightWidth = right[0] != '\0' ? font->StringWidth(right) : 0;
		const VD_Rect bounds(0, 0, bar->Width() - 1, bar->Height() - 1);
		const VD_Rect area = StatusBar::MainTextRect(bounds, rightWidth);
		EXPECT_EQ(area.right, bounds.right - 4 - rightWidth - 16);
		EXPECT_EQ(area.left, 4);
		// No ink in the gap between the main text's end and the indicator.
		for (const int32_t x : InkColumns())
			EXPECT_FALSE(x > area.right && x < bounds.right - 4 - rightWidth) << x;
	}
	// Both texts empty: the outline still draws.
	bar->SetRightText("");
	bar->SetText("");
	EXPECT_TRUE(NearColor(BarPixel(0, bar->Height() / 2), VD_ThemeColors::WidgetOutline, 8));
}

TEST(StatusBarAlone, TextOutsideAWindowIsKeptAndNothingDraws)
{
	StatusBar bar(VD_Rect(0, 0, 299, 19), true);
	EXPECT_EQ(bar.FollowFlags(), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM);
	EXPECT_EQ(bar.Width(), 300);
	EXPECT_EQ(bar.Height(), 20);
	bar.SetText("Adds points");
	bar.SetRightText(nullptr);
	EXPECT_EQ(bar.Text(), "Adds points");
	EXPECT_EQ(bar.RightText(), "");
	StatusBar top(VD_Rect(0, 0, 299, 19), false);
	EXPECT_EQ(top.FollowFlags(), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP);
}

} // namespace
