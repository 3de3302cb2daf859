#include "scripting/aboutscripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "scripting/menuscript.h"
#include "scripting/toolscript.h"
#include "scripting_test_util.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

// Two tool groups with a spacer, and one menu script, drawn in the headless window.
class AboutScriptsTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		bed = std::make_unique<ScriptingTestBed>();
		bed->host.applicationScripts = folder.Folder("Scripts");
		folder.Folder("Scripts/Tool");
		folder.Folder("Scripts/Menu");
		for (const char* name : {"pen", "brush", "bind"})
			folder.Write(std::string("Scripts/Tool/") + name + ".lua",
			    ScriptText(name, name == std::string("pen") ? penDescription : ""));
		folder.Write("Scripts/Tool/_tool_list.txt",
		    "group " + firstGroup + "\ntool pen\nspacer\ntool brush\ngroup Bones\ntool bind\n");
		folder.Write("Scripts/Menu/tidy.lua", ScriptText("tidy"));
		bed->manager->LoadMenuScripts();
		bed->manager->LoadToolScripts();
	}
	void TearDown() override
	{
		bed.reset();
		WidgetFixture::TearDown();
	}
	static std::string ScriptText(const std::string& table, const std::string& description = "")
	{
		std::string text = "ScriptName = \"S_" + table + "\"\nS_" + table + " = {}\nfunction S_"
		    + table + ":Name() return \"" + table + "\" end\nfunction S_" + table
		    + ":Version() return \"1.0\" end\n";
		if (!description.empty())
			text += "function S_" + table + ":Description() return \"" + description + "\" end\n";
		return text;
	}
	// The rows of a separator: the taller of the text and label fonts and room above and below.
	static int32_t SeparatorHeight()
	{
		return std::max(AboutScriptsView::TextFont()->Height(),
		           AboutScriptsView::LabelFont()->Height())
		    + 4;
	}
	void KeyInAboutScripts(VD_Dialog* dialog, int32_t virtualKey)
	{
		ASSERT_NE(dialog->DialogWindow(), nullptr);
		vdp::NativeWindow* native = dialog->DialogWindow()->GetHWND();
		fFake->InjectKeyDown(native, virtualKey);
		fFake->InjectKeyUp(native, virtualKey);
	}

	TempFolder folder;
	std::unique_ptr<ScriptingTestBed> bed;
	std::string firstGroup = "Draw";
	std::string penDescription;
};

TEST_F(AboutScriptsTest, TheListIsTallEnoughForEveryScriptAndSpacer)
{
	ASSERT_EQ(bed->manager->ToolScripts().size(), 4u);
	ASSERT_EQ(bed->manager->MenuScripts().size(), 1u);
	AboutScripts dialog(fWindow, *bed->manager);
	const VD_View* list = dialog.ScrollingView()->DocumentView();
	ASSERT_NE(list, nullptr);
	const int32_t text = AboutScriptsView::TextFont()->Height();
	const int32_t heading = AboutScriptsView::HeadingFont()->Height();
	EXPECT_EQ(list->Height(), (1 + 4 + 16) * 3 * text + 2 * heading);
	const VD_Rect content = dialog.ScrollingView()->ContentBounds();
	EXPECT_EQ(list->Width(), content.right - content.left + 1);
}

TEST_F(AboutScriptsTest, TheCaptureShowsBothHeadingsAndASeparatorPerGroup)
{
	auto* list = Add(new AboutScriptsView(*bed->manager, kWidth), 0, 0);
	DrawAll();
	EXPECT_FALSE(SavePng("about_scripts").empty());
	const int32_t text = AboutScriptsView::TextFont()->Height();
	const int32_t heading = AboutScriptsView::HeadingFont()->Height();
	ASSERT_LE(heading + 12 * text, list->Height());
	// The tool heading fills its row and carries its title.
	EXPECT_TRUE(NearColor(PixelAt(1, 1), VD_ThemeColors::Selection, 8))
	    << Describe(PixelAt(1, 1));
	const VD_Rect toolTitle = InkBounds(VD_Rect(0, 0, kWidth - 1, heading - 1));
	EXPECT_LT(toolTitle.left, kWidth / 2);
	EXPECT_GT(toolTitle.right, kWidth / 2);
	// Separators: Draw's before its two tools, Bones' after them (the spacer draws nothing).
	const int32_t separator = SeparatorHeight();
	for (const int32_t y : {heading + separator / 2, heading + separator + 6 * text + separator / 2}) {
		const int32_t row = y;
		EXPECT_TRUE(NearColor(PixelAt(12, y), VD_ThemeColors::Selection, 8))
		    << "y " << row << " " << Describe(PixelAt(12, y));
		EXPECT_FALSE(NearColor(PixelAt(4, y), VD_ThemeColors::Selection, 8)) << "y " << row;
	}
	// No separator between the two tools of one group.
	EXPECT_FALSE(NearColor(
	    PixelAt(12, heading + separator + 3 * text + text / 2), VD_ThemeColors::Selection, 8));
	// The menu heading follows the two separators and nine rows of the tools.
	const int32_t menuTop = heading + 2 * separator + 9 * text;
	EXPECT_TRUE(NearColor(PixelAt(1, menuTop + 1), VD_ThemeColors::Selection, 8))
	    << Describe(PixelAt(1, menuTop + 1));
	const VD_Rect menuTitle = InkBounds(VD_Rect(0, menuTop, kWidth - 1, menuTop + heading - 1));
	EXPECT_LT(menuTitle.left, kWidth / 2);
	EXPECT_GT(menuTitle.right, kWidth / 2);
}

// A long description, and a group label in a font taller than the text rows.
class AboutScriptsLongTextTest : public AboutScriptsTest {
protected:
	AboutScriptsLongTextTest()
	{
		firstGroup = "DrawingAndPaintingTools";
		penDescription = "Press near a curve's end to continue it, elsewhere to start a curve; "
		                 "drag to place the point, release to add it";
	}
	void SetUp() override
	{
		AboutScriptsTest::SetUp();
		// As with large fonts on: the label font is the heading font.
		fSecondary = CurrentSecondaryFont;
		CurrentSecondaryFont = LargeSecondaryFont.get();
	}
	void TearDown() override
	{
		CurrentSecondaryFont = fSecondary;
		AboutScriptsTest::TearDown();
	}
	VD_Font* fSecondary = nullptr;
};

TEST_F(AboutScriptsLongTextTest, LongTextWrapsAndTheGroupLabelKeepsClearOfTheHeading)
{
	auto* list = Add(new AboutScriptsView(*bed->manager, kWidth), 0, 0);
	DrawAll();
	EXPECT_FALSE(SavePng("about_scripts_long").empty());
	const int32_t text = AboutScriptsView::TextFont()->Height();
	const int32_t heading = AboutScriptsView::HeadingFont()->Height();
	const int32_t separator = SeparatorHeight();
	ASSERT_GT(AboutScriptsView::LabelFont()->Height(), text);

	// The group's label keeps clear of the heading band by more than the two rows that the
	// label font's own top leaves (the rule, lighter than ink, is not counted).
	const VD_Rect label
	    = InkBounds(VD_Rect(kWidth / 2 - 60, heading, kWidth / 2 + 60, heading + separator + text - 1));
	ASSERT_LE(label.top, label.bottom);
	EXPECT_GE(label.top, heading + 3);
	EXPECT_LT(label.bottom, heading + separator);

	// The description wraps within the right margin onto the rows it needs, and the rest of the
	// list moves down by them.
	const std::vector<std::string> lines = VD_DynamicText::WrapLines(
	    AboutScriptsView::TextFont(), penDescription.c_str(), kWidth - 8 - 2 * text);
	ASSERT_GE(lines.size(), 2u);
	const int32_t menuTop = heading + 2 * separator + (8 + int32_t(lines.size())) * text;
	ASSERT_LE(menuTop + heading, list->Height());
	EXPECT_TRUE(NearColor(PixelAt(1, menuTop + 1), VD_ThemeColors::Selection, 8))
	    << Describe(PixelAt(1, menuTop + 1));
	EXPECT_FALSE(NearColor(PixelAt(1, menuTop - 1), VD_ThemeColors::Selection, 8));
	const VD_Rect margin = InkBounds(VD_Rect(kWidth - 6, heading, kWidth - 1, menuTop - 1));
	EXPECT_GT(margin.left, margin.right) << "ink at the right edge from row " << margin.top;
	// Each wrapped line has ink in its row.
	const int32_t firstLine = heading + separator + 2 * text;
	for (int32_t i = 0; i < int32_t(lines.size()); i++) {
		const int32_t top = firstLine + i * text;
		const VD_Rect ink = InkBounds(VD_Rect(2 * text, top, kWidth - 1, top + text - 1));
		EXPECT_LE(ink.left, ink.right) << "line " << i;
	}
}

TEST_F(AboutScriptsTest, EscapeClosesTheDialogLikeOK)
{
	for (const int32_t key : {vdp::kVkEscape, vdp::kVkReturn}) {
		AboutScripts dialog(fWindow, *bed->manager);
		fFake->InjectEvent([&] { KeyInAboutScripts(&dialog, key); });
		EXPECT_EQ(dialog.DoModal(), VD_Dialog::MSG_OK) << key;
		EXPECT_EQ(dialog.DialogWindow(), nullptr);
	}
}

} // namespace
