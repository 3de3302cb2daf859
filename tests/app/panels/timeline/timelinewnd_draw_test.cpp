// The Timeline panel drawn into the fixture window's image: ruler labels, the seconds labels,
// a key glyph and the playhead where they belong, rates and sounds that must not hang, and the
// panel without a document.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/channels/animvec3.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"

namespace {

constexpr int32_t kTimelineDrawTranslation = 10000;

using TimelineDrawTest = TimelineWndFixture;

bool TimelineDrawSame(rgb_color a, rgb_color b)
{
	return NearColor(a, b, 2);
}

} // namespace

TEST(TimelineDrawLabels, SecondsLabelsCountWholeSecondsOrTimecode)
{
	const struct {
		int32_t frame;
		float rate;
		bool smpte;
		const char* text;
	} cases[] = {
	    {3600, 24.0f, true, "00:02:30:00"},
	    {3600, 24.0f, false, "150"},
	    {24, 24.0f, true, "00:00:01:00"},
	    {90000, 25.0f, true, "01:00:00:00"},
	    {93750, 25.0f, true, "01:02:30:00"},
	    {12, 24.0f, false, "1"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(TimelineWnd::SecondsLabel(c.frame, c.rate, c.smpte), c.text) << c.frame;
}

TEST(TimelineDrawLabels, TheRulerNumbersEveryFifthFrameAtTwentyFive)
{
	const struct {
		float rate;
		int32_t width;
		int32_t step;
	} cases[] = {{25.0f, 8, 5}, {24.0f, 8, 6}, {25.0f, 16, 3}, {24.0f, 16, 3}, {30.0f, 8, 6},
	    {12.5f, 8, 5}, {50.05f, 8, 5}, {25.0f, 1, 40}, {0.0f, 8, 6}};
	for (const auto& c : cases)
		EXPECT_EQ(TimelineWnd::RulerLabelStep(c.rate, c.width), c.step) << c.rate << " " << c.width;
}

TEST_F(TimelineDrawTest, AKeyGlyphStandsAtItsFrameOnItsRowAndThePlayheadAtTheCurrentFrame)
{
	KovoLayer* layer = fLayers[0];
	layer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	fDoc->SetCurFrame(5);
	OpenPanel();
	const std::vector<int32_t> rows = RowsWithID(layer, kTimelineDrawTranslation);
	ASSERT_EQ(rows.size(), 1u);
	const int32_t y = fPanel->RowCentreY(rows[0]);
	ASSERT_GT(y, fPanel->NameColumnRect().top);
	const int32_t x = fPanel->FrameX(10);
	// The smooth key's disc, in the plain key grey.
	EXPECT_TRUE(NearColor(PixelAt(x, y + 1), rgb_color {184, 184, 184, 255}, 3))
	    << Describe(PixelAt(x, y + 1));
	// No key at frame 7: the track line there.
	EXPECT_FALSE(NearColor(PixelAt(fPanel->FrameX(7), y + 1), rgb_color {184, 184, 184, 255}, 3));
	// The playhead line crosses the seconds band at the current frame.
	const int32_t bandY = fPanel->ChannelAreaRect().top + 2;
	const rgb_color playhead
	    = Over(VD_ThemeColors::HighlightColor, VD_ThemeColors::WindowBackground);
	EXPECT_TRUE(TimelineDrawSame(PixelAt(fPanel->FrameX(5), bandY), playhead))
	    << Describe(PixelAt(fPanel->FrameX(5) - 1, bandY))
	    << Describe(PixelAt(fPanel->FrameX(5), bandY))
	    << Describe(PixelAt(fPanel->FrameX(5) + 1, bandY)) << Describe(playhead);
	EXPECT_FALSE(TimelineDrawSame(PixelAt(fPanel->FrameX(6), bandY), playhead));

	// Moving the current frame moves the line.
	fPanel->SetCurrentFrame(9, false);
	DrawAll();
	EXPECT_TRUE(TimelineDrawSame(PixelAt(fPanel->FrameX(9), bandY), playhead));
	EXPECT_FALSE(TimelineDrawSame(PixelAt(fPanel->FrameX(5), bandY), playhead));
}

TEST_F(TimelineDrawTest, NoRateAndASilentSoundDrawWithoutHanging)
{
	// The current layer plays two seconds of silence: no level to scale its drawing by.
	MediaTempDir dir;
	const std::string path = dir.File("silent.wav");
	ASSERT_TRUE(WriteWav16(path, 1, 8000, std::vector<int16_t>(16000, 0)));
	auto owned = std::make_unique<AudioLayer>();
	AudioLayer* audio = owned.get();
	fDoc->AddLayer(std::move(owned));
	ASSERT_EQ(audio->SetAudioFile(path.c_str(), false, true), 0);
	fDoc->SetCurrentLayer(audio);
	for (float rate : {24.0f, 0.0f, 0.3f, -5.0f}) {
		SCOPED_TRACE(rate);
		fDoc->SetFps(rate);
		OpenPanel();
		for (int32_t mode : {TimelineWnd::kChannelsMode, TimelineWnd::kSequencerMode}) {
			fPanel->SetViewMode(mode);
			fPanel->ModeChanged();
			fPanel->DrawTimeline(false);
			EXPECT_EQ(fPanel->FirstVisibleFrame(), 0);
			EXPECT_FALSE(fPanel->HasAudioLevels());
		}
		ClosePanel();
	}
}

TEST_F(TimelineDrawTest, WithoutADocumentOnlyTheRulerAndOnionStripAreDrawn)
{
	OpenPanel(nullptr);
	EXPECT_FALSE(fPanel->IsEnabled());
	EXPECT_EQ(fPanel->CountRows(), 0);
	const VD_Rect ruler = fPanel->RulerRect();
	const VD_Rect onion = fPanel->RulerAndOnionRect();
	const VD_Rect area = fPanel->ChannelAreaRect();
	const rgb_color background = VD_ThemeColors::WindowBackground;
	// The ruler's gradient and its shadow lines differ from the plain background.
	EXPECT_TRUE(
	    TimelineDrawSame(PixelAt(ruler.left + 20, ruler.top), VD_ThemeColors::WidgetShadow));
	EXPECT_TRUE(
	    TimelineDrawSame(PixelAt(ruler.left + 20, onion.bottom), VD_ThemeColors::WidgetShadow));
	// Nothing in the channel area: no frame ticks, no playhead.
	for (int32_t x = area.left + 1; x < area.right; x += 7)
		ASSERT_TRUE(TimelineDrawSame(PixelAt(x, area.top + 20), background)) << x;

	// A document later enables the panel.
	fPanel->SetDocument(fDoc.get(), false);
	EXPECT_TRUE(fPanel->IsEnabled());
	EXPECT_GT(fPanel->CountRows(), 0);
}
