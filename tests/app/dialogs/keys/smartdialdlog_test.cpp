// Create Smart Dial: the remembered settings, the actions made for each kind of range, the
// name checks and the range corrections.
#include "dialogs/keys/smartdialdlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr float kSmartDialTestPi = std::numbers::pi_v<float>;
int32_t sSmartDialTestAlerts = 0;
std::string sSmartDialTestAlertText;

int32_t SmartDialTestAlert(VD_View*, int32_t kind, const char* message, const char*, const char*,
    const char*, const char*, const char*)
{
	sSmartDialTestAlerts++;
	sSmartDialTestAlertText = message != nullptr ? message : "";
	EXPECT_EQ(kind, 1);
	return 0;
}

class SmartDialDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		SmartDialDlog::Remembered() = SmartDialDlog::Settings();
		sSmartDialTestAlerts = 0;
		fSavedAlert = AlertHook();
		SetAlertHook(&SmartDialTestAlert);
		fDocument = std::make_unique<KovoDoc>();
		auto layer = std::make_unique<BoneLayer>();
		layer->SetDocument(fDocument.get());
		fLayer = layer.get();
		(void)fDocument->AddLayer(std::move(layer));
		fDocument->SetCurrentLayer(fLayer);
		K_Skeleton* skeleton = fLayer->Skeleton();
		fBone = skeleton->AddBone(0);
		fBone->SetName("Arm");
		fBone->fStrength = 1.0f;
		K_Bone* other = skeleton->AddBone(0);
		other->SetName("Leg");
		fDocument->ClearDirty();
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		SetAlertHook(fSavedAlert);
		SmartDialDlog::Remembered() = SmartDialDlog::Settings();
		WidgetFixture::TearDown();
	}
	void Open()
	{
		fDialog = std::make_unique<SmartDialDlog>(fDocument.get(), fLayer, 0, fWindow);
		fDialog->UpdateValues(false);
	}
	void Angles(const char* minimum, const char* maximum)
	{
		fDialog->MinimumField()->SetValue(minimum, false, false);
		fDialog->MaximumField()->SetValue(maximum, false, false);
		VD_Message edited(SmartDialDlog::kAngleEdited);
		fDialog->HandleMessage(&edited);
	}
	bool PressOK()
	{
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
		return true;
	}
	// The bone's angle at the frame of the action.
	float AngleIn(const char* action, int32_t frame)
	{
		fLayer->ActivateAction(action);
		const float angle = fBone->fAnimAngle.GetValue(frame);
		return angle;
	}
	bool HasKeyIn(const char* action, int32_t frame)
	{
		fLayer->ActivateAction(action);
		return fBone->fAnimAngle.Innermost()->HasKey(frame);
	}

	VD_AlertFunction fSavedAlert = nullptr;
	std::unique_ptr<KovoDoc> fDocument;
	BoneLayer* fLayer = nullptr;
	K_Bone* fBone = nullptr;
	std::unique_ptr<SmartDialDlog> fDialog;
};

TEST_F(SmartDialDlogTest, FirstUseShowsTheDefaultsAndTheBonesName)
{
	Open();
	EXPECT_STREQ(fDialog->NameField()->Value(), "Arm");
	EXPECT_EQ(std::max(fDialog->NameField()->Anchor(), fDialog->NameField()->Caret()), 3);
	EXPECT_FLOAT_EQ(fDialog->MinimumField()->FloatValue(), -90.0f);
	EXPECT_FLOAT_EQ(fDialog->MaximumField()->FloatValue(), 90.0f);
	EXPECT_EQ(fDialog->DurationField()->IntValue(), 100);
	EXPECT_TRUE(fDialog->SeparateActionsCheck()->Value());
	EXPECT_TRUE(fDialog->SeparateActionsCheck()->IsEnabled());
}

TEST_F(SmartDialDlogTest, AOneSidedRangeMakesOneActionAndLeavesTheBoxSetting)
{
	Open();
	Angles("0", "45");
	EXPECT_FALSE(fDialog->SeparateActionsCheck()->IsEnabled());
	fDialog->SeparateActionsCheck()->SetValue(false, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(fLayer->HasAction("Arm"));
	EXPECT_FALSE(fLayer->HasAction("Arm 2"));
	EXPECT_NEAR(AngleIn("Arm", 100), kSmartDialTestPi / 4 + kSmartDialTestPi / 2, 1e-5f);
	EXPECT_TRUE(SmartDialDlog::Remembered().separateActions);
	EXPECT_FLOAT_EQ(SmartDialDlog::Remembered().minimumAngle, 0.0f);
	EXPECT_FLOAT_EQ(SmartDialDlog::Remembered().maximumAngle, 45.0f);
}

TEST_F(SmartDialDlogTest, ARangeAcrossZeroWithSeparateActionsMakesTwo)
{
	Open();
	fDialog->NameField()->SetValue("Dial", false, false);
	Angles("-45", "45");
	ASSERT_TRUE(fDialog->SeparateActionsCheck()->Value());
	const int32_t undo = fDocument->UndoPosition();
	ASSERT_TRUE(PressOK());
	EXPECT_STREQ(fBone->Name(), "Dial");
	EXPECT_STREQ(fLayer->CurrentAction(), "Dial");
	EXPECT_STREQ(fDocument->CurrentDocAction(), "Dial");
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDocument->IsModified());
	EXPECT_FLOAT_EQ(fBone->fStrength, 0.0f);
	EXPECT_FLOAT_EQ(fBone->fPhysicsRadius, 0.0f);
	EXPECT_TRUE(fBone->fConstraints);
	EXPECT_NEAR(fBone->fMinConstraint, -kSmartDialTestPi / 4, 1e-6f);
	EXPECT_NEAR(fBone->fMaxConstraint, kSmartDialTestPi / 4, 1e-6f);
	EXPECT_EQ(fBone->fParent, -1);
	EXPECT_NE(fLayer->QualityFlags() & LDQ_LABELS, 0u);
	EXPECT_NEAR(AngleIn("Dial", 100), kSmartDialTestPi / 4 + kSmartDialTestPi / 2, 1e-5f);
	EXPECT_NEAR(AngleIn("Dial 2", 100), -kSmartDialTestPi / 4 + kSmartDialTestPi / 2, 1e-5f);
	fLayer->ActivateAction(nullptr);
	EXPECT_NEAR(fBone->fAnimAngle.GetValue(0), kSmartDialTestPi / 2, 1e-6f);
}

TEST_F(SmartDialDlogTest, WithoutSeparateActionsOneActionRunsFromOneLimitToTheOther)
{
	Open();
	fDialog->NameField()->SetValue("Dial", false, false);
	Angles("-45", "45");
	fDialog->SeparateActionsCheck()->SetValue(false, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_FALSE(fLayer->HasAction("Dial 2"));
	EXPECT_TRUE(HasKeyIn("Dial", 1));
	EXPECT_NEAR(AngleIn("Dial", 1), -kSmartDialTestPi / 4 + kSmartDialTestPi / 2, 1e-5f);
	EXPECT_NEAR(AngleIn("Dial", 100), kSmartDialTestPi / 4 + kSmartDialTestPi / 2, 1e-5f);
	EXPECT_FALSE(SmartDialDlog::Remembered().separateActions);
}

TEST_F(SmartDialDlogTest, ANameAnotherBoneCarriesWarnsAndTheOwnNamePasses)
{
	Open();
	fDialog->NameField()->SetValue("Leg", false, false);
	EXPECT_FALSE(PressOK());
	EXPECT_EQ(sSmartDialTestAlerts, 1);
	EXPECT_NE(sSmartDialTestAlertText.find("This name is already taken."), std::string::npos);
	EXPECT_STREQ(fBone->Name(), "Arm");
	fDialog->NameField()->SetValue("Arm", false, false);
	EXPECT_TRUE(PressOK());
	EXPECT_EQ(sSmartDialTestAlerts, 1);
}

TEST_F(SmartDialDlogTest, RangesAreCorrectedAndRefused)
{
	Open();
	fDialog->DurationField()->SetValue("1", false, false);
	EXPECT_FALSE(PressOK());
	EXPECT_EQ(fDialog->DurationField()->IntValue(), 2);
	fDialog->MinimumField()->SetValue("10", false, false);
	EXPECT_FALSE(PressOK());
	EXPECT_FLOAT_EQ(fDialog->MinimumField()->FloatValue(), 0.0f);
	EXPECT_FALSE(fLayer->HasAction("Arm"));
	fDialog->NameField()->SetValue("", false, false);
	EXPECT_FALSE(fDialog->OnValidate());
}

TEST_F(SmartDialDlogTest, QuotesAreStrippedFromTheName)
{
	Open();
	fDialog->NameField()->SetValue("\"Big\" Dial", false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_STREQ(fBone->Name(), "Big Dial");
	EXPECT_TRUE(fLayer->HasAction("Big Dial"));
}

TEST_F(SmartDialDlogTest, EqualAnglesChangeNothing)
{
	Open();
	Angles("0", "0");
	const int32_t undo = fDocument->UndoPosition();
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fDocument->UndoPosition(), undo);
	EXPECT_FALSE(fDocument->IsModified());
	EXPECT_FALSE(fLayer->HasAction("Arm"));
	EXPECT_FLOAT_EQ(fBone->fStrength, 1.0f);
	EXPECT_FLOAT_EQ(SmartDialDlog::Remembered().minimumAngle, -90.0f);
}

TEST_F(SmartDialDlogTest, TheMakerIsRegistered)
{
	SmartDialDlog::RegisterMaker();
	EXPECT_NE(mainlayerdialog::MakerOf(mainlayerdialog::kSmartBoneDial), nullptr);
	mainlayerdialog::SetMaker(mainlayerdialog::kSmartBoneDial, nullptr);
}

} // namespace
