// Audio Level: the level's limits, keying at the current frame, and Cancel.
#include "dialogs/keys/audioleveldlog.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

class AudioLevelDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fDocument = std::make_unique<KovoDoc>();
		auto layer = std::make_unique<AudioLayer>();
		layer->SetDocument(fDocument.get());
		fLayer = layer.get();
		(void)fDocument->AddLayer(std::move(layer));
		fDocument->SetCurrentLayer(fLayer);
		fLayer->fAudioLevel.SetValue(0, 1.0f);
		fLayer->fAudioLevel.SetValue(12, 0.5f);
		fLayer->fAudioLevel.SetKeyInterp(12, INTERP_CYCLE, 4.0f, -1.0f);
		fDocument->ClearDirty();
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		WidgetFixture::TearDown();
	}
	void Open(int32_t frame)
	{
		fDocument->SetCurFrame(frame);
		fDialog = std::make_unique<AudioLevelDlog>(fDocument.get(), fWindow);
		fDialog->UpdateValues(false);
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
	AudioLayer* fLayer = nullptr;
	std::unique_ptr<AudioLevelDlog> fDialog;
};

TEST_F(AudioLevelDlogTest, LoadShowsTheLevelAtTheCurrentFrameSelected)
{
	Open(12);
	EXPECT_FLOAT_EQ(fDialog->LevelField()->FloatValue(), 0.5f);
	EXPECT_EQ(std::min(fDialog->LevelField()->Anchor(), fDialog->LevelField()->Caret()), 0);
	EXPECT_EQ(std::max(fDialog->LevelField()->Anchor(), fDialog->LevelField()->Caret()),
	    int32_t(fDialog->LevelField()->Text().Length()));
}

TEST_F(AudioLevelDlogTest, ALevelAboveTheLimitIsCorrectedAndKeepsTheDialogOpen)
{
	Open(12);
	fDialog->LevelField()->SetValue("1500", false, false);
	EXPECT_FALSE(PressOK());
	EXPECT_FLOAT_EQ(fDialog->LevelField()->FloatValue(), 1000.0f);
	EXPECT_FLOAT_EQ(fLayer->fAudioLevel.GetValue(12), 0.5f);
	EXPECT_FALSE(fDocument->IsModified());
	EXPECT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(fLayer->fAudioLevel.GetValue(12), 1000.0f);
}

TEST_F(AudioLevelDlogTest, OkOnAKeyReplacesItsValueAndKeepsItsInterpolation)
{
	Open(12);
	fDialog->LevelField()->SetValue("0", false, false);
	const int32_t keys = fLayer->fAudioLevel.CountKeys();
	const int32_t undo = fDocument->UndoPosition();
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fLayer->fAudioLevel.CountKeys(), keys);
	EXPECT_FLOAT_EQ(fLayer->fAudioLevel.GetValue(12), 0.0f);
	InterpSetting interp;
	fLayer->fAudioLevel.GetKeyInterp(12, interp);
	EXPECT_EQ(interp.interpMode, INTERP_CYCLE);
	EXPECT_FLOAT_EQ(interp.val1, 4.0f);
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDocument->IsModified());
}

TEST_F(AudioLevelDlogTest, OkElsewhereAddsAKeyInTheLayersTime)
{
	fLayer->SetTimingOffset(3);
	Open(20);
	fDialog->LevelField()->SetValue("2.5", false, false);
	const int32_t keys = fLayer->fAudioLevel.CountKeys();
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fLayer->fAudioLevel.CountKeys(), keys + 1);
	const int32_t frame = fLayer->DocToLayerFrame(20);
	EXPECT_TRUE(fLayer->fAudioLevel.HasKey(frame));
	EXPECT_FLOAT_EQ(fLayer->fAudioLevel.GetValue(frame), 2.5f);
}

TEST_F(AudioLevelDlogTest, CancelLeavesTheChannelTheHistoryAndTheModifiedMark)
{
	Open(12);
	fDialog->LevelField()->SetValue("7", false, false);
	const int32_t undo = fDocument->UndoPosition();
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_FLOAT_EQ(fLayer->fAudioLevel.GetValue(12), 0.5f);
	EXPECT_EQ(fDocument->UndoPosition(), undo);
	EXPECT_FALSE(fDocument->IsModified());
}

TEST_F(AudioLevelDlogTest, TheMakerIsRegistered)
{
	AudioLevelDlog::RegisterMaker();
	EXPECT_NE(mainlayerdialog::MakerOf(mainlayerdialog::kAudioLevel), nullptr);
	mainlayerdialog::SetMaker(mainlayerdialog::kAudioLevel, nullptr);
}

} // namespace
