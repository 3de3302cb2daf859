#include "scripting/aboutscripts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "scripting/menuscript.h"
#include "scripting/toolscript.h"
#include "scripting_test_util.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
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
			folder.Write(std::string("Scripts/Tool/") + name + ".lua", ScriptText(name));
		folder.Write("Scripts/Tool/_tool_list.txt",
		    "group Draw\ntool pen\nspacer\ntool brush\ngroup Bones\ntool bind\n");
		folder.Write("Scripts/Menu/tidy.lua", ScriptText("tidy"));
		bed->manager->LoadMenuScripts();
		bed->manager->LoadToolScripts();
	}
	void TearDown() override
	{
		bed.reset();
		WidgetFixture::TearDown();
	}
	static std::string ScriptText(const std::string& table)
	{
		return "ScriptName = \"S_" + table + "\"\nS_" + table + " = {}\nfunction S_" + table
		    + ":Name() return \"" + table + "\" end\nfunction S_" + table
		    + ":Version() return \"1.0\" end\n";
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
	for (const int32_t row : {0, 7}) {
		const int32_t y = heading + row * text + text / 2;
		EXPECT_TRUE(NearColor(PixelAt(12, y), VD_ThemeColors::Selection, 8))
		    << "row " << row << " " << Describe(PixelAt(12, y));
		EXPECT_FALSE(NearColor(PixelAt(4, y), VD_ThemeColors::Selection, 8)) << "row " << row;
	}
	// No separator between the two tools of one group.
	EXPECT_FALSE(NearColor(PixelAt(12, heading + 4 * text + text / 2), VD_ThemeColors::Selection, 8));
	// The menu heading follows the eleven rows of the tools.
	const int32_t menuTop = heading + 11 * text;
	EXPECT_TRUE(NearColor(PixelAt(1, menuTop + 1), VD_ThemeColors::Selection, 8))
	    << Describe(PixelAt(1, menuTop + 1));
	const VD_Rect menuTitle = InkBounds(VD_Rect(0, menuTop, kWidth - 1, menuTop + heading - 1));
	EXPECT_LT(menuTitle.left, kWidth / 2);
	EXPECT_GT(menuTitle.right, kWidth / 2);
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
