#include "lib_kovo/shapeeffects/ss_shadowdlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

void ShadowDlogChange(SS_ShadowDlog& dialog)
{
	VD_Message changed(StyleDlog::kValueChanged);
	dialog.HandleMessage(&changed);
}

TEST(DropShadowDialog, OffsetChangesLiveCancelRestoresOKMakesOneStep)
{
	for (int32_t result : {VD_Dialog::MSG_CANCEL, VD_Dialog::MSG_OK}) {
		EffectDialogDocument doc(std::make_unique<SS_Shadow>());
		auto* edited = dynamic_cast<SS_Shadow*>(doc.Fill(0));
		ASSERT_NE(edited, nullptr);
		const float height = float(doc.document.Height());
		const std::string before = doc.Json();
		const int32_t undo = doc.document.UndoPosition();
		SS_ShadowDlog dialog(nullptr, &doc.document, rgb_color {255, 0, 0, 255},
		    rgb_color {255, 255, 255, 255}, 0.0f, edited);
		dialog.WillOpen();
		dialog.UpdateValues(false);
		ASSERT_NE(dialog.OffsetField(), nullptr);
		EXPECT_EQ(dialog.OffsetField()->IntValue(), int32_t(std::lround(4.0f * height / 486.0f)));
		EXPECT_NEAR(dialog.AngleControl()->Value(), SS_Shadow::kDefaultAngle, 1e-3f);
		dialog.RenderPreview();
		const std::vector<uint32_t> first = EffectPreviewPixels(dialog.PreviewImage());

		dialog.OffsetField()->SetValue(12, false, false);
		ShadowDlogChange(dialog);
		EXPECT_NEAR(edited->fOffset.GetValue(0), 12.0f / height, 1e-6f);
		EXPECT_NE(EffectPreviewPixels(dialog.PreviewImage()), first);
		dialog.OffsetField()->SetValue(400, false, false);
		ShadowDlogChange(dialog);
		EXPECT_EQ(dialog.OffsetField()->IntValue(), 256);
		dialog.ThresholdBox()->SetValue(true, false, false);
		ShadowDlogChange(dialog);
		EXPECT_TRUE(edited->fThreshold);

		dialog.Ended(result);
		if (result == VD_Dialog::MSG_CANCEL) {
			EXPECT_EQ(doc.Json(), before);
		} else {
			EXPECT_EQ(doc.document.UndoPosition(), undo + 1);
			auto* kept = dynamic_cast<SS_Shadow*>(doc.Fill(0));
			ASSERT_NE(kept, nullptr);
			EXPECT_NEAR(kept->fOffset.GetValue(0), 256.0f / height, 1e-6f);
			EXPECT_TRUE(kept->fThreshold);
		}
	}
}

} // namespace
