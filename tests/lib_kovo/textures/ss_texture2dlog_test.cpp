#include "lib_kovo/textures/ss_texture2dlog.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/textures/ss_texturedlog.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_radiobutton.h"

namespace {

std::unique_ptr<VD_LayoutView> TexDlogLayout()
{
	return std::make_unique<VD_LayoutView>(
	    1, 8, VD_Point(8, 8), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
}

void TexDlogSend(StyleDlog& dialog, int32_t code, const char* path = nullptr)
{
	VD_Message message(code);
	if (path != nullptr)
		message.Set("path", path);
	dialog.HandleMessage(&message);
}

TEST(TextureDialogs, ImageTextureDialogEditsTheEffect)
{
	SS_Texture2 edited;
	edited.SetFilePath("/kovo-gone/first.png");
	edited.fFillMode = SS_Texture2::kTile;
	edited.fThroughAlpha = true;
	SS_Texture2Dlog dialog(&edited, nullptr, nullptr, rgb_color {255, 0, 0, 255},
	    rgb_color {255, 255, 255, 255}, 0.0f);
	EXPECT_STREQ(dialog.WorkingCopy().FilePath().Buffer(), "/kovo-gone/first.png");
	EXPECT_TRUE(dialog.WorkingCopy().fThroughAlpha);

	std::unique_ptr<VD_LayoutView> layout = TexDlogLayout();
	dialog.BuildWidgets(layout.get());
	ASSERT_NE(dialog.TileButton(), nullptr);
	EXPECT_TRUE(dialog.TileButton()->Value());
	EXPECT_FALSE(dialog.DontRepeatButton()->Value());
	EXPECT_TRUE(dialog.ThroughBox()->Value());
	EXPECT_STREQ(dialog.SelectButton()->Label().Buffer(), "first.png");

	dialog.DontRepeatButton()->SetValue(true, false, false);
	TexDlogSend(dialog, SS_Texture2Dlog::kDontRepeat);
	EXPECT_FALSE(dialog.TileButton()->Value());
	EXPECT_EQ(edited.fFillMode, SS_Texture2::kDontRepeat);

	dialog.ThroughBox()->SetValue(false, false, false);
	TexDlogSend(dialog, StyleDlog::kValueChanged);
	EXPECT_FALSE(edited.fThroughAlpha);

	TexDlogSend(dialog, SS_Texture2Dlog::kSelectImage, "/kovo-gone/second.png");
	EXPECT_STREQ(edited.FilePath().Buffer(), "/kovo-gone/second.png");
	EXPECT_STREQ(dialog.SelectButton()->Label().Buffer(), "second.png");
	EXPECT_FALSE(edited.Picture().HasPixels());
}

TEST(TextureDialogs, OlderTextureDialogEditsTheEffect)
{
	SS_Texture edited;
	edited.SetFilePath("/kovo-gone/old.png");
	edited.fFillMode = SS_Texture::kStretch;
	SS_TextureDlog dialog(&edited, nullptr, nullptr, rgb_color {255, 0, 0, 255},
	    rgb_color {255, 255, 255, 255}, 0.0f);
	std::unique_ptr<VD_LayoutView> layout = TexDlogLayout();
	dialog.BuildWidgets(layout.get());
	EXPECT_TRUE(dialog.StretchButton()->Value());
	EXPECT_FALSE(dialog.TileButton()->Value());

	dialog.TileButton()->SetValue(true, false, false);
	TexDlogSend(dialog, SS_TextureDlog::kTile);
	EXPECT_FALSE(dialog.StretchButton()->Value());
	EXPECT_EQ(edited.fFillMode, SS_Texture::kTile);
	TexDlogSend(dialog, SS_TextureDlog::kSelectImage, "/kovo-gone/new.png");
	EXPECT_STREQ(edited.FilePath().Buffer(), "/kovo-gone/new.png");
}

} // namespace
