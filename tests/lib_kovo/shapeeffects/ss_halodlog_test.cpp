#include "lib_kovo/shapeeffects/ss_halodlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

void HaloDlogChange(SS_HaloDlog& dialog)
{
	VD_Message changed(StyleDlog::kValueChanged);
	dialog.HandleMessage(&changed);
}

TEST(HaloDialog, FieldsChangeTheHaloLiveAndCancelPutsItBack)
{
	EffectDialogDocument doc(std::make_unique<SS_Halo>());
	auto* edited = dynamic_cast<SS_Halo*>(doc.Fill(0));
	ASSERT_NE(edited, nullptr);
	const float height = float(doc.document.Height());
	const std::string before = doc.Json();
	SS_HaloDlog dialog(nullptr, &doc.document, rgb_color {255, 0, 0, 255},
	    rgb_color {255, 255, 255, 255}, 0.0f, edited);
	dialog.WillOpen();
	dialog.UpdateValues(false);
	ASSERT_NE(dialog.InsetField(), nullptr);
	EXPECT_EQ(dialog.InsetField()->IntValue(), int32_t(std::lround(height / 60.0f)));
	EXPECT_EQ(dialog.ColorSwatch()->Value().g, 255);
	dialog.RenderPreview();
	const std::vector<uint32_t> first = EffectPreviewPixels(dialog.PreviewImage());

	dialog.InsetField()->SetValue(20, false, false);
	dialog.HaloOnlyBox()->SetValue(true, false, false);
	HaloDlogChange(dialog);
	EXPECT_NEAR(edited->fHaloRadius.GetValue(0), 20.0f / height, 1e-6f);
	EXPECT_TRUE(edited->fHaloOnly);
	EXPECT_NE(EffectPreviewPixels(dialog.PreviewImage()), first);
	ASSERT_NE(dynamic_cast<SS_Halo*>(doc.Fill(1)), nullptr);

	// The inset stays within 1 to 30 pixels.
	dialog.InsetField()->SetValue(0, false, false);
	HaloDlogChange(dialog);
	EXPECT_EQ(dialog.InsetField()->IntValue(), 1);
	dialog.InsetField()->SetValue(45, false, false);
	HaloDlogChange(dialog);
	EXPECT_EQ(dialog.InsetField()->IntValue(), 30);

	dialog.Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(doc.Json(), before);
}

TEST(HaloDialog, OKMakesOneUndoStep)
{
	EffectDialogDocument doc(std::make_unique<SS_Halo>());
	const int32_t undo = doc.document.UndoPosition();
	SS_HaloDlog dialog(nullptr, &doc.document, rgb_color {255, 0, 0, 255},
	    rgb_color {255, 255, 255, 255}, 0.0f, dynamic_cast<SS_Halo*>(doc.Fill(0)));
	dialog.WillOpen();
	dialog.UpdateValues(false);
	dialog.BlurField()->SetValue(5.0f, false, false);
	HaloDlogChange(dialog);
	dialog.ColorSwatch()->SetValue(rgb_color {0, 0, 255, 128}, false, false);
	HaloDlogChange(dialog);
	dialog.Ended(VD_Dialog::MSG_OK);
	EXPECT_EQ(doc.document.UndoPosition(), undo + 1);
	auto* kept = dynamic_cast<SS_Halo*>(doc.Fill(0));
	ASSERT_NE(kept, nullptr);
	EXPECT_NEAR(kept->fBlurRadius.GetValue(0), 5.0f / float(doc.document.Height()), 1e-6f);
	EXPECT_EQ(AnimColor::ToRGB(kept->fHaloColor.GetValue(0)).a, 128);
}

} // namespace
