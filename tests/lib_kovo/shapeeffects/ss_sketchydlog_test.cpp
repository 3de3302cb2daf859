#include "lib_kovo/shapeeffects/ss_sketchydlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

void SketchyDlogChange(SS_SketchyDlog& dialog)
{
	VD_Message changed(StyleDlog::kValueChanged);
	dialog.HandleMessage(&changed);
}

TEST(SketchyDialog, RadiusChangesLiveCancelRestoresOKMakesOneStep)
{
	for (int32_t result : {VD_Dialog::MSG_CANCEL, VD_Dialog::MSG_OK}) {
		EffectDialogDocument doc(std::make_unique<SS_Sketchy>());
		auto* edited = dynamic_cast<SS_Sketchy*>(doc.Fill(0));
		ASSERT_NE(edited, nullptr);
		const float height = float(doc.document.Height());
		const std::string before = doc.Json();
		const int32_t undo = doc.document.UndoPosition();
		// A line effect: the preview is an outline 6 pixels wide.
		SS_SketchyDlog dialog(nullptr, &doc.document, rgb_color {0, 0, 0, 255},
		    rgb_color {255, 255, 255, 255}, 6.0f, edited);
		dialog.WillOpen();
		dialog.UpdateValues(false);
		ASSERT_NE(dialog.RadiusField(), nullptr);
		EXPECT_NEAR(dialog.RadiusField()->FloatValue(), height / 486.0f, 1e-3f);
		dialog.RenderPreview();
		const std::vector<uint32_t> first = EffectPreviewPixels(dialog.PreviewImage());

		dialog.RadiusField()->SetValue(4.0f, false, false);
		SketchyDlogChange(dialog);
		EXPECT_NEAR(edited->fRadius, 4.0f / height, 1e-6f);
		EXPECT_NE(EffectPreviewPixels(dialog.PreviewImage()), first);
		auto* spread = dynamic_cast<SS_Sketchy*>(doc.Fill(1));
		ASSERT_NE(spread, nullptr);
		EXPECT_NEAR(spread->fRadius, 4.0f / height, 1e-6f);
		dialog.RadiusField()->SetValue(0.0f, false, false);
		SketchyDlogChange(dialog);
		EXPECT_NEAR(dialog.RadiusField()->FloatValue(), 0.1f, 1e-4f);

		dialog.Ended(result);
		if (result == VD_Dialog::MSG_CANCEL) {
			EXPECT_EQ(doc.Json(), before);
		} else {
			EXPECT_EQ(doc.document.UndoPosition(), undo + 1);
			auto* kept = dynamic_cast<SS_Sketchy*>(doc.Fill(0));
			ASSERT_NE(kept, nullptr);
			EXPECT_NEAR(kept->fRadius, 0.1f / height, 1e-6f);
		}
	}
}

} // namespace
