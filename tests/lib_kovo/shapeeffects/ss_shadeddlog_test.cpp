#include "lib_kovo/shapeeffects/ss_shadeddlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

void ShadedDlogChange(SS_ShadedDlog& dialog)
{
	VD_Message changed(StyleDlog::kValueChanged);
	dialog.HandleMessage(&changed);
}

TEST(ShadedDialog, FieldsChangeLiveCancelRestoresOKMakesOneStep)
{
	for (int32_t result : {VD_Dialog::MSG_CANCEL, VD_Dialog::MSG_OK}) {
		EffectDialogDocument doc(std::make_unique<SS_Shaded>());
		auto* edited = dynamic_cast<SS_Shaded*>(doc.Fill(0));
		ASSERT_NE(edited, nullptr);
		const float height = float(doc.document.Height());
		const std::string before = doc.Json();
		const int32_t undo = doc.document.UndoPosition();
		SS_ShadedDlog dialog(nullptr, &doc.document, rgb_color {255, 0, 0, 255},
		    rgb_color {255, 255, 255, 255}, 0.0f, edited);
		dialog.WillOpen();
		dialog.UpdateValues(false);
		ASSERT_NE(dialog.BlurField(), nullptr);
		EXPECT_NEAR(dialog.BlurField()->FloatValue(), 8.0f * height / 486.0f, 1e-3f);
		dialog.RenderPreview();
		const std::vector<uint32_t> first = EffectPreviewPixels(dialog.PreviewImage());

		dialog.BlurField()->SetValue(0.0f, false, false);
		dialog.ShadowOnlyBox()->SetValue(true, false, false);
		ShadedDlogChange(dialog);
		EXPECT_EQ(edited->fBlur.GetValue(0), 0.0f);
		EXPECT_TRUE(edited->fShadowOnly);
		EXPECT_NE(EffectPreviewPixels(dialog.PreviewImage()), first);
		// The offset is never below one pixel.
		dialog.OffsetField()->SetValue(0, false, false);
		ShadedDlogChange(dialog);
		EXPECT_EQ(dialog.OffsetField()->IntValue(), 1);

		dialog.Ended(result);
		if (result == VD_Dialog::MSG_CANCEL) {
			EXPECT_EQ(doc.Json(), before);
		} else {
			EXPECT_EQ(doc.document.UndoPosition(), undo + 1);
			auto* kept = dynamic_cast<SS_Shaded*>(doc.Fill(0));
			ASSERT_NE(kept, nullptr);
			EXPECT_TRUE(kept->fShadowOnly);
			EXPECT_NEAR(kept->fOffset.GetValue(0), 1.0f / height, 1e-6f);
		}
	}
}

} // namespace
