// Physics Nudge: the remembered values, the key's vector, every selected layer keyed at its own
// frame, the amount's limits and Cancel.
#include "dialogs/keys/nudgedlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

float NudgeTestRadians(float degrees)
{
	return degrees * std::numbers::pi_v<float> / 180.0f;
}

class NudgeDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		NudgeDlog::ForgetValues();
		fDocument = std::make_unique<KovoDoc>();
		for (int32_t i = 0; i < 3; i++) {
			auto layer = std::make_unique<MeshLayer>();
			layer->SetDocument(fDocument.get());
			fLayers.push_back(layer.get());
			(void)fDocument->AddLayer(std::move(layer));
		}
		fDocument->SetSelLayer(fLayers[0], false, false);
		fDocument->SetCurFrame(10);
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		NudgeDlog::ForgetValues();
		WidgetFixture::TearDown();
	}
	void Open()
	{
		fDialog = std::make_unique<NudgeDlog>(fDocument.get(), fWindow);
		fDialog->UpdateValues(false);
	}
	void Enter(float degrees, const char* amount)
	{
		fDialog->DirectionControl()->SetValue(NudgeTestRadians(degrees), false, false);
		fDialog->AmountField()->SetValue(amount, false, false);
	}
	bool PressOK()
	{
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
		return true;
	}

	std::unique_ptr<KovoDoc> fDocument;
	std::vector<MeshLayer*> fLayers;
	std::unique_ptr<NudgeDlog> fDialog;
};

TEST_F(NudgeDlogTest, TheFirstRunOffersZeroDegreesAndTwoThenTheLastValues)
{
	Open();
	EXPECT_FLOAT_EQ(fDialog->DirectionControl()->Value(), 0.0f);
	EXPECT_FLOAT_EQ(fDialog->AmountField()->FloatValue(), 2.0f);
	Enter(45.0f, "5");
	ASSERT_TRUE(PressOK());
	Open();
	EXPECT_NEAR(fDialog->DirectionControl()->Value(), NudgeTestRadians(45.0f), 1e-4f);
	EXPECT_FLOAT_EQ(fDialog->AmountField()->FloatValue(), 5.0f);
}

TEST_F(NudgeDlogTest, DirectionAndAmountGiveTheKeyedVector)
{
	struct Case {
		float degrees;
		const char* amount;
		float x;
		float y;
	};
	for (const Case& c : {Case {90.0f, "3", 0.0f, 3.0f}, Case {180.0f, "3", -3.0f, 0.0f},
	         Case {0.0f, "2.5", 2.5f, 0.0f}}) {
		SCOPED_TRACE(c.degrees);
		Open();
		Enter(c.degrees, c.amount);
		ASSERT_TRUE(PressOK());
		ASSERT_TRUE(fLayers[0]->fPhysicsNudge.HasKey(10));
		const VD_Vector2 nudge = fLayers[0]->fPhysicsNudge.GetValue(10);
		EXPECT_NEAR(nudge.x, c.x, 1e-4f);
		EXPECT_NEAR(nudge.y, c.y, 1e-4f);
	}
	EXPECT_TRUE(fDocument->IsModified());
	EXPECT_FALSE(fLayers[1]->fPhysicsNudge.HasKey(10));
}

TEST_F(NudgeDlogTest, EverySelectedLayerIsKeyedAtItsOwnFrameInOneUndoStep)
{
	fLayers[1]->SetTimingOffset(5);
	fLayers[2]->SetTimingOffset(-3);
	for (MeshLayer* layer : fLayers)
		fDocument->SetSelLayer(layer, true, false);
	ASSERT_EQ(fDocument->CountSelectedLayers(), 3);
	const int32_t undoBefore = fDocument->UndoPosition();
	Open();
	Enter(90.0f, "3");
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore + 1);
	const int32_t frames[] = {10, 15, 7};
	for (size_t i = 0; i < fLayers.size(); i++) {
		SCOPED_TRACE(i);
		ASSERT_TRUE(fLayers[i]->fPhysicsNudge.HasKey(frames[i]));
		EXPECT_NEAR(fLayers[i]->fPhysicsNudge.GetValue(frames[i]).y, 3.0f, 1e-4f);
	}
	fDocument->Undo();
	ASSERT_EQ(fDocument->CountLayers(), 3);
	for (int32_t i = 0; i < 3; i++)
		EXPECT_FALSE(fDocument->Layer(i)->fPhysicsNudge.HasKey(frames[i])) << i;
}

TEST_F(NudgeDlogTest, AnAmountOutsideTheLimitsIsCorrectedAndKeepsTheDialogOpen)
{
	struct Case {
		const char* typed;
		float corrected;
	};
	int32_t frame = 10;
	for (const Case& c : {Case {"0.001", 0.01f}, Case {"5000", 1000.0f}}) {
		SCOPED_TRACE(c.typed);
		fDocument->SetCurFrame(++frame);
		Open();
		Enter(0.0f, c.typed);
		EXPECT_FALSE(PressOK());
		EXPECT_FLOAT_EQ(fDialog->AmountField()->FloatValue(), c.corrected);
		EXPECT_FALSE(fLayers[0]->fPhysicsNudge.HasKey(frame));
		ASSERT_TRUE(PressOK());
		EXPECT_NEAR(fLayers[0]->fPhysicsNudge.GetValue(frame).x, c.corrected, 1e-4f);
	}
}

TEST_F(NudgeDlogTest, CancelWritesNothingAndForgetsNothing)
{
	Open();
	Enter(90.0f, "7");
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_FALSE(fLayers[0]->fPhysicsNudge.HasKey(10));
	EXPECT_FALSE(fDocument->IsModified());
	EXPECT_FLOAT_EQ(NudgeDlog::RememberedDirection(), 0.0f);
	EXPECT_FLOAT_EQ(NudgeDlog::RememberedAmount(), 2.0f);
}

} // namespace
