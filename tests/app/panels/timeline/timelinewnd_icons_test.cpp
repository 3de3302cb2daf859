// Merging channel keys into a row (modes, holds, cycles, doubled keys), the key icon images and
// cells, and the per-frame sound levels.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/interpsetting.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"

namespace {

using TimelineIconsTest = TimelineWndFixture;

InterpSetting TimelineIconsMerged(const TimelineChannelData& row, int32_t frame)
{
	InterpSetting setting;
	row.mergedKeys.GetKeyInterp(frame, setting);
	return setting;
}

// A fresh row as the rebuild starts it: only the placeholder key.
std::unique_ptr<TimelineChannelData> TimelineIconsRow(int32_t subChannels)
{
	auto row = std::make_unique<TimelineChannelData>();
	row->info.subChannelCount = subChannels;
	row->mergedKeys.Clear(TimelineChannelData::kPlaceholderFrame);
	return row;
}

} // namespace

TEST_F(TimelineIconsTest, MergingKeepsOneKeyPerFrameWithTheSharedMode)
{
	OpenPanel();
	const struct {
		int32_t first;
		int32_t second;
		int32_t merged;
	} cases[] = {{INTERP_LINEAR, INTERP_STEP, INTERP_SMOOTH},
	    {INTERP_STEP, INTERP_STEP, INTERP_STEP}, {INTERP_EASE_IN, INTERP_LINEAR, INTERP_SMOOTH}};
	for (const auto& c : cases) {
		auto row = TimelineIconsRow(2);
		AnimVal a;
		AnimVal b;
		a.SetValue(10, 1.0f);
		b.SetValue(10, 2.0f);
		a.SetKeyInterp(10, c.first, 0.1f, 0.5f);
		b.SetKeyInterp(10, c.second, 0.1f, 0.5f);
		fPanel->MergeChannelKeys(*row, a);
		fPanel->MergeChannelKeys(*row, b);
		EXPECT_EQ(TimelineIconsMerged(*row, 10).interpMode, c.merged);
		EXPECT_TRUE(row->mergedKeys.HasKey(0));
	}
}

TEST_F(TimelineIconsTest, AHoldIsClippedOneFrameBeforeTheNextKey)
{
	OpenPanel();
	auto row = TimelineIconsRow(1);
	AnimVal channel;
	channel.SetValue(10, 1.0f);
	channel.SetValue(15, 2.0f);
	InterpSetting held;
	channel.GetKeyInterp(10, held);
	held.hold = 100;
	channel.SetKeyInterp(10, held);
	fPanel->MergeChannelKeys(*row, channel);
	const InterpSetting merged = TimelineIconsMerged(*row, 10);
	EXPECT_EQ(merged.hold, 4);
	EXPECT_EQ(std::lround(merged.val1), 4);
	EXPECT_EQ(row->spanEnd, 15);

	// Across sub-channels: a hold of one channel reaching another's later key is clipped too.
	auto shared = TimelineIconsRow(2);
	AnimVal longHold;
	longHold.SetValue(10, 1.0f);
	longHold.SetValue(40, 1.0f);
	longHold.GetKeyInterp(10, held);
	held.hold = 20;
	longHold.SetKeyInterp(10, held);
	AnimVal other;
	other.SetValue(20, 1.0f);
	fPanel->MergeChannelKeys(*shared, longHold);
	fPanel->MergeChannelKeys(*shared, other);
	shared->mergedKeys.DeleteKey(TimelineChannelData::kPlaceholderFrame);
	fPanel->ClipRowBars(*shared);
	EXPECT_EQ(TimelineIconsMerged(*shared, 10).hold, 9);
}

TEST_F(TimelineIconsTest, CycleTargetsAreEncodedRelativeOrAbsolute)
{
	OpenPanel();
	const struct {
		int32_t offset;
		float back;
		float target;
		float encoded;
	} cases[] = {
	    {0, 5.0f, -1.0f, 15.0f}, // 5 frames back from 20
	    {0, -1.0f, 3.0f, -10003.0f}, // to layer frame 3
	    {4, 5.0f, -1.0f, 11.0f}, // the row frame is 16
	    {0, -1.0f, 0.0f, -10000.0f},
	};
	for (const auto& c : cases) {
		auto row = TimelineIconsRow(1);
		row->frameOffset = c.offset;
		AnimVal channel;
		channel.SetValue(20, 1.0f);
		channel.SetKeyInterp(20, INTERP_CYCLE, c.back, c.target);
		fPanel->MergeChannelKeys(*row, channel);
		const int32_t g = 20 - c.offset;
		const InterpSetting merged = TimelineIconsMerged(*row, g);
		EXPECT_EQ(merged.interpMode, INTERP_CYCLE);
		EXPECT_FLOAT_EQ(merged.val2, c.encoded) << c.back << " " << c.target;
	}
}

TEST_F(TimelineIconsTest, TwoKeysOnOneFrameAddAKeyNeverDrawn)
{
	OpenPanel();
	auto row = TimelineIconsRow(1);
	AnimVal channel;
	channel.SetValue(8, 1.0f);
	channel.SetKeyWhenNoRestriction(1, 0);
	ASSERT_EQ(channel.GetKeyWhen(0), channel.GetKeyWhen(1));
	fPanel->MergeChannelKeys(*row, channel);
	EXPECT_TRUE(row->mergedKeys.HasKey(-999000));
}

TEST_F(TimelineIconsTest, KeySizeChoosesTheStripAndTheCells)
{
	OpenPanel();
	const struct {
		int32_t width;
		int32_t scale;
		int32_t size;
		const char* strip;
	} cases[] = {{4, 1, 8, "keyframes8"}, {8, 1, 8, "keyframes8"}, {16, 1, 16, "keyframes16"},
	    {16, 2, 16, "keyframes32"}, {1, 4, 8, "keyframes32"}, {16, 4, 16, "keyframes64"}};
	for (const auto& c : cases) {
		fPanel->SetKeyIconSize(c.width, c.scale);
		EXPECT_EQ(fPanel->KeyIconSize(), c.size);
		EXPECT_STREQ(fPanel->KeyIconStripName(), c.strip);
		fPanel->BuildKeyIcons();
		ASSERT_TRUE(fPanel->KeyIconImage(0).HasPixels()) << c.strip;
		EXPECT_EQ(fPanel->KeyIconImage(0).Height(), c.size * c.scale);
		EXPECT_EQ(fPanel->KeyIconImage(12).Height(), c.size * c.scale);
		InterpSetting key;
		VD_PixelBuffer* cell = fPanel->KeyIconFor(key);
		ASSERT_NE(cell, nullptr);
		EXPECT_EQ(cell->width, c.size);
		EXPECT_EQ(cell->height, c.size);
		if (c.scale >= 2) {
			ASSERT_NE(cell->hiRes, nullptr);
			EXPECT_EQ(cell->hiRes->width, c.size * c.scale);
		} else {
			EXPECT_EQ(cell->hiRes, nullptr);
		}
	}
}

TEST_F(TimelineIconsTest, KeyIconCellsFollowModeSelectionAndLabel)
{
	OpenPanel();
	fPanel->SetKeyIconSize(8, 1);
	fPanel->BuildKeyIcons();
	const int32_t saved = InterpSetting::DefaultInterp();
	const auto cellOf = [&](int32_t mode, bool selected, int32_t label) {
		InterpSetting key;
		key.interpMode = mode;
		key.SetSelected(selected);
		key.tags = label;
		VD_PixelBuffer* cell = fPanel->KeyIconFor(key);
		return cell != nullptr ? cell->data : nullptr;
	};
	const auto cellAt = [&](int32_t image, int32_t cell) {
		return fPanel->KeyIconImage(image).PixelAddress(cell * 8, 0);
	};
	InterpSetting::SetDefaultInterp(INTERP_STEP);
	EXPECT_EQ(cellOf(20, false, 0), cellAt(0, INTERP_STEP));
	EXPECT_EQ(cellOf(-3, false, 0), cellAt(0, INTERP_STEP));
	InterpSetting::SetDefaultInterp(-1);
	EXPECT_EQ(cellOf(20, false, 0), cellAt(0, INTERP_SMOOTH));
	InterpSetting::SetDefaultInterp(saved);
	EXPECT_EQ(cellOf(TimelineWnd::kMarkerKeyKind, false, 0), cellAt(0, 12));
	EXPECT_EQ(cellOf(TimelineWnd::kMarkerKeyKind, true, 0), cellAt(1, 16));
	EXPECT_EQ(cellOf(INTERP_POSE, true, 0), cellAt(1, 15));
	EXPECT_EQ(cellOf(INTERP_CYCLE, true, 3), cellAt(1, 14));
	EXPECT_EQ(cellOf(INTERP_LINEAR, true, 0), cellAt(1, 13));
	EXPECT_EQ(cellOf(INTERP_LINEAR, false, 4), cellAt(5, INTERP_LINEAR));
	EXPECT_EQ(cellOf(INTERP_BOUNCE, false, 11), cellAt(12, INTERP_BOUNCE));
}

TEST_F(TimelineIconsTest, TintingMultipliesTheMaskAndKeepsAlpha)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(2, 1, 32), 0);
	uint8_t* pixels = image.RowAddress(0);
	// Blue, green, red, alpha: a full mask and a half mask.
	const uint8_t source[] = {0, 0, 255, 255, 7, 9, 128, 200};
	std::copy(std::begin(source), std::end(source), pixels);
	TimelineWnd::TintKeyIcon(image, rgb_color {240, 160, 0, 255});
	EXPECT_EQ(pixels[2], 240);
	EXPECT_EQ(pixels[1], 160);
	EXPECT_EQ(pixels[0], 0);
	EXPECT_EQ(pixels[3], 255);
	EXPECT_EQ(pixels[6], 120);
	EXPECT_EQ(pixels[5], 80);
	EXPECT_EQ(pixels[7], 200);
	const rgb_color label4 = TimelineWnd::KeyIconColor(4, false);
	EXPECT_EQ(label4.r, 64);
	EXPECT_EQ(label4.g, 220);
	const rgb_color plain = TimelineWnd::KeyIconColor(0, false);
	EXPECT_EQ(plain.r, 184);
}

TEST_F(TimelineIconsTest, AnOffsetAudioLayerShiftsItsLevelsAndTheLoudestEndsAtOneOverOnePointOne)
{
	MediaTempDir dir;
	// 8000 Hz at 24 fps: layer frame i plays from (i - 1) / 24 s; only layer frame 30 is loud.
	std::vector<int16_t> samples(16000, 0);
	for (int32_t s = 29 * 8000 / 24 + 2; s < 30 * 8000 / 24 - 2; s++)
		samples[size_t(s)] = int16_t(s % 2 == 0 ? 12000 : -12000);
	for (int32_t s = 39 * 8000 / 24 + 2; s < 40 * 8000 / 24 - 2; s++)
		samples[size_t(s)] = int16_t(s % 2 == 0 ? 3000 : -3000);
	const std::string path = dir.File("burst.wav");
	ASSERT_TRUE(WriteWav16(path, 1, 8000, samples));
	auto owned = std::make_unique<AudioLayer>();
	AudioLayer* audio = owned.get();
	fDoc->AddLayer(std::move(owned));
	ASSERT_EQ(audio->SetAudioFile(path.c_str(), false, true), 0);
	audio->SetTimingOffset(10);
	fDoc->SetFps(24.0f);
	fDoc->SetCurrentLayer(audio);
	OpenPanel();
	ASSERT_TRUE(fPanel->HasAudioLevels());
	int32_t loudest = -1;
	for (int32_t f = 0; f < fPanel->FrameCount(); f++) {
		if (loudest < 0 || fPanel->AudioLevel(f) > fPanel->AudioLevel(loudest))
			loudest = f;
	}
	EXPECT_EQ(loudest, 20);
	EXPECT_NEAR(fPanel->AudioLevel(20), 1.0f / 1.1f, 1e-5f);
	EXPECT_GT(fPanel->AudioLevel(30), 0.0f);
	EXPECT_LT(fPanel->AudioLevel(30), fPanel->AudioLevel(20));
	EXPECT_EQ(fPanel->AudioLevel(5), 0.0f);

	// A silent clip gives no levels, and no number that is not one.
	std::vector<int16_t> silence(16000, 0);
	const std::string quiet = dir.File("silent.wav");
	ASSERT_TRUE(WriteWav16(quiet, 1, 8000, silence));
	ASSERT_EQ(audio->SetAudioFile(quiet.c_str(), false, true), 0);
	fPanel->RebuildRows(true);
	EXPECT_FALSE(fPanel->HasAudioLevels());
	for (int32_t f = 0; f < fPanel->FrameCount(); f++)
		ASSERT_FALSE(std::isnan(fPanel->AudioLevel(f))) << f;
	fPanel->DrawTimeline(false);

	// A rate that rounds to no frames per second measures nothing.
	ASSERT_EQ(audio->SetAudioFile(path.c_str(), false, true), 0);
	fDoc->SetFps(0.0f);
	fPanel->RebuildRows(true);
	EXPECT_FALSE(fPanel->HasAudioLevels());
}
