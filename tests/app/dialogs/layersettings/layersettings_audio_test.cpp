// The Audio page of Layer Settings over audio layers: the keyed level, the lip-sync text without
// quotes, the picked source file and what untouched values leave alone.
#include <gtest/gtest.h>

#include "dialogs/layersettings/layersettings_pages_fixture.h"
#include "lib_kovo/audio/audiolayer.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"

namespace {

using LayerSettingsAudioTest = LayerSettingsPagesTest;

} // namespace

TEST_F(LayerSettingsAudioTest, QuotesVanishFromTheLipSyncText)
{
	auto* a = Add<AudioLayer>("a");
	auto* b = Add<AudioLayer>("b");
	b->SetAudioText("own words");
	b->SetSpatialPositioning(true);
	Select({a, b});
	Open();
	EXPECT_TRUE(HasTab("Audio"));
	ASSERT_NE(fDialog->SourceAudioButton(), nullptr);
	ASSERT_TRUE(PressOK());
	EXPECT_STREQ(b->AudioText(), "own words");
	EXPECT_TRUE(b->SpatialPositioning());

	Open();
	Type(fDialog->LipSyncTextField(), "He said \"hi\" \xc3\xa9\nagain");
	ASSERT_TRUE(PressOK());
	EXPECT_STREQ(a->AudioText(), "He said hi \xc3\xa9\nagain");
	EXPECT_STREQ(b->AudioText(), "He said hi \xc3\xa9\nagain");
	EXPECT_TRUE(b->SpatialPositioning());
}

TEST_F(LayerSettingsAudioTest, TheLevelIsKeyedAtEachLayersFrame)
{
	auto* sound = Add<AudioLayer>("sound");
	sound->SetCurFrame(9, false, false);
	Select({sound});
	Open();
	EXPECT_STREQ(fDialog->AudioLevelField()->Value(), "1.00");
	const int32_t keys = sound->fAudioLevel.CountKeys();
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(sound->fAudioLevel.CountKeys(), keys);
	Open();
	Type(fDialog->AudioLevelField(), "2000");
	ASSERT_FALSE(PressOK());
	EXPECT_FLOAT_EQ(fDialog->AudioLevelField()->FloatValue(), 1000.0f);
	Type(fDialog->AudioLevelField(), "0.25");
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(sound->fAudioLevel.HasKey(sound->CurFrame()));
	EXPECT_FLOAT_EQ(sound->fAudioLevel.GetValue(sound->CurFrame()), 0.25f);
}

TEST_F(LayerSettingsAudioTest, APickedFileWaitsForTheApplyAndNamesTheLayer)
{
	auto* sound = Add<AudioLayer>("sound");
	Select({sound});
	Open();
	VD_Message chosen(LayerDlog::kSetSourceAudio);
	chosen.Set("path", "/nowhere/voice.wav");
	fDialog->HandleMessage(&chosen);
	EXPECT_STREQ(fDialog->PendingSourceAudio().Buffer(), "/nowhere/voice.wav");
	EXPECT_STREQ(fDialog->NameField()->Value(), "voice.wav");
	EXPECT_STREQ(sound->AudioFile().Buffer(), "");
	ASSERT_TRUE(PressOK());
	EXPECT_STREQ(sound->AudioFile().Buffer(), "/nowhere/voice.wav");
	EXPECT_STREQ(sound->Name(), "voice.wav");

	// Revealing a file that is not there warns.
	Open();
	const int32_t before = Alerts();
	Send(LayerDlog::kRevealSourceAudio);
	EXPECT_EQ(Alerts(), before + 1);
}
