#include "lib_kovo/shapeeffects/ss_softdlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

const rgb_color kSoftDlogRed = {255, 0, 0, 255};
const rgb_color kSoftDlogWhite = {255, 255, 255, 255};

void SoftDlogChange(SS_SoftDlog& dialog)
{
	VD_Message changed(StyleDlog::kValueChanged);
	dialog.HandleMessage(&changed);
}

TEST(SoftEdgeDialog, TheRadiusFieldChangesPreviewAndDocumentLive)
{
	EffectDialogDocument doc(std::make_unique<SS_Soft>(0.0f));
	auto* edited = dynamic_cast<SS_Soft*>(doc.Fill(0));
	ASSERT_NE(edited, nullptr);
	const float height = float(doc.document.Height());
	const std::string before = doc.Json();
	SS_SoftDlog dialog(nullptr, &doc.document, kSoftDlogRed, kSoftDlogWhite, 0.0f, edited);
	dialog.WillOpen();
	dialog.UpdateValues(false);
	ASSERT_NE(dialog.RadiusField(), nullptr);
	EXPECT_EQ(dialog.RadiusField()->FloatValue(), 0.0f);
	EXPECT_FALSE(dialog.ThresholdBox()->Value());
	dialog.RenderPreview();
	const std::vector<uint32_t> sharp = EffectPreviewPixels(dialog.PreviewImage());

	dialog.RadiusField()->SetValue(6.0f, false, false);
	SoftDlogChange(dialog);
	EXPECT_NEAR(dialog.WorkingCopy().fBlurRadius.GetValue(0), 6.0f / height, 1e-6f);
	EXPECT_NEAR(edited->fBlurRadius.GetValue(0), 6.0f / height, 1e-6f);
	EXPECT_NE(EffectPreviewPixels(dialog.PreviewImage()), sharp);
	// The other selected shape gets its own copy; the unselected one nothing.
	auto* spread = dynamic_cast<SS_Soft*>(doc.Fill(1));
	ASSERT_NE(spread, nullptr);
	EXPECT_NE(spread, edited);
	EXPECT_NEAR(spread->fBlurRadius.GetValue(0), 6.0f / height, 1e-6f);
	EXPECT_EQ(doc.Fill(2), nullptr);

	dialog.Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(doc.Json(), before);
	EXPECT_EQ(doc.document.TempStateDepth(), 0);
}

TEST(SoftEdgeDialog, OKKeepsTheChangesAsOneUndoStep)
{
	EffectDialogDocument doc(std::make_unique<SS_Soft>());
	auto* edited = dynamic_cast<SS_Soft*>(doc.Fill(0));
	const int32_t undo = doc.document.UndoPosition();
	SS_SoftDlog dialog(nullptr, &doc.document, kSoftDlogRed, kSoftDlogWhite, 0.0f, edited);
	dialog.WillOpen();
	dialog.UpdateValues(false);
	EXPECT_NEAR(dialog.RadiusField()->FloatValue(), 8.0f * float(doc.document.Height()) / 486.0f,
	    1e-3f);
	dialog.RadiusField()->SetValue(3.0f, false, false);
	SoftDlogChange(dialog);
	dialog.ThresholdBox()->SetValue(true, false, false);
	SoftDlogChange(dialog);
	// Out of range: the bound goes back into the field.
	dialog.RadiusField()->SetValue(300.0f, false, false);
	SoftDlogChange(dialog);
	EXPECT_EQ(dialog.RadiusField()->FloatValue(), 256.0f);
	dialog.Ended(VD_Dialog::MSG_OK);
	EXPECT_EQ(doc.document.UndoPosition(), undo + 1);
	EXPECT_EQ(doc.document.TempStateDepth(), 0);
	auto* kept = dynamic_cast<SS_Soft*>(doc.Fill(0));
	ASSERT_NE(kept, nullptr);
	EXPECT_TRUE(kept->fThreshold);
	EXPECT_NEAR(kept->fBlurRadius.GetValue(0), 256.0f / float(doc.document.Height()), 1e-6f);
}

TEST(SoftEdgeDialog, WithoutADocumentTheEffectAloneChanges)
{
	SS_Soft effect;
	SS_SoftDlog dialog(nullptr, nullptr, kSoftDlogRed, kSoftDlogWhite, 0.0f, &effect);
	EXPECT_FALSE(dialog.SnapshotPushed());
	dialog.WillOpen();
	dialog.UpdateValues(false);
	EXPECT_NEAR(dialog.RadiusField()->FloatValue(), 8.0f, 1e-4f);
	dialog.RadiusField()->SetValue(2.0f, false, false);
	SoftDlogChange(dialog);
	EXPECT_NEAR(effect.fBlurRadius.GetValue(0), 2.0f / 486.0f, 1e-6f);
	dialog.Ended(VD_Dialog::MSG_OK);
}

} // namespace
