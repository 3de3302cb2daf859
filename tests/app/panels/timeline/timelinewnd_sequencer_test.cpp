// The Sequencer view drawn into the fixture window: visibility bars and gaps, media lanes that
// run off either edge without rounded ends, switch-selection strips, the waveform of loud and
// silent clips, lanes of hidden layers, the lane hit test and the lane drag.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"

namespace {

class TimelineSequencerTest : public TimelineWndFixture {
protected:
	TimelineWnd* OpenSequencer()
	{
		OpenPanel();
		fPanel->SetViewMode(TimelineWnd::kSequencerMode);
		Redraw();
		return fPanel;
	}
	void Redraw()
	{
		fPanel->RebuildRows(true);
		DrawAll();
	}
	// An audio layer playing a sound of two seconds at 8000 Hz, loud throughout, silent, or
	// with a hiss of one step of the sample scale.
	AudioLayer* AddAudio(MediaTempDir& dir, const char* name, bool loud, int16_t hiss = 0)
	{
		std::vector<int16_t> samples(16000, 0);
		for (size_t s = 0; s < samples.size(); s++) {
			const int16_t level = loud ? 12000 : hiss;
			samples[s] = int16_t(s % 2 == 0 ? level : -level);
		}
		const std::string path = dir.File(std::string(name) + ".wav");
		EXPECT_TRUE(WriteWav16(path, 1, 8000, samples));
		auto owned = std::make_unique<AudioLayer>();
		AudioLayer* audio = owned.get();
		audio->SetName(name);
		fDoc->AddLayer(std::move(owned));
		EXPECT_EQ(audio->SetAudioFile(path.c_str(), false, true), 0);
		return audio;
	}
	bool IsBackground(rgb_color color) const
	{
		return NearColor(color, VD_ThemeColors::WindowBackground, 3);
	}
	bool IsSelection(rgb_color color) const
	{
		return NearColor(color, VD_ThemeColors::Selection, 3);
	}
	// A pixel of the lane low in it, clear of the icon and the name.
	rgb_color LanePixel(const KovoLayer* layer, int32_t frame, int32_t fromBottom = 3)
	{
		const VD_Rect lane = fPanel->SequencerLaneRect(layer);
		return PixelAt(fPanel->FrameX(frame) - 2, lane.bottom - fromBottom);
	}
};

} // namespace

TEST_F(TimelineSequencerTest, AVisibilityGapSplitsTheLaneIntoTwoBars)
{
	KovoLayer* layer = fLayers[0];
	layer->fVisibility.SetValue(0, true);
	layer->fVisibility.SetValue(10, false);
	layer->fVisibility.SetValue(20, true);
	fDoc->SetFps(24.0f);
	OpenSequencer();
	// Lanes from the top of the layer list: c, b, a.
	EXPECT_EQ(fPanel->SequencerRowCount(), 3);
	const VD_Rect lane = fPanel->SequencerLaneRect(layer);
	ASSERT_LT(lane.top, lane.bottom);
	EXPECT_EQ(lane.top,
	    fPanel->ChannelAreaRect().top + fPanel->LayoutMetrics().secondsBandHeight
	        + 2 * fPanel->SequencerRowHeight());
	// The current layer's bars are in the selection colour.
	EXPECT_TRUE(IsSelection(LanePixel(layer, 6))) << Describe(LanePixel(layer, 6));
	EXPECT_TRUE(IsBackground(LanePixel(layer, 15))) << Describe(LanePixel(layer, 15));
	EXPECT_TRUE(IsSelection(LanePixel(layer, 30))) << Describe(LanePixel(layer, 30));
	// A layer switched on throughout: one bar, in the plain fill, with no gap.
	const KovoLayer* other = fLayers[1];
	for (int32_t frame : {6, 15, 30}) {
		EXPECT_FALSE(IsBackground(LanePixel(other, frame))) << frame;
		EXPECT_FALSE(IsSelection(LanePixel(other, frame))) << frame;
	}
}

TEST_F(TimelineSequencerTest, AMediaLaneRunningOffBothEdgesHasNoRoundedEnds)
{
	MediaTempDir dir;
	fDoc->SetFps(24.0f);
	AudioLayer* audio = AddAudio(dir, "sound", false);
	fDoc->SetCurrentLayer(audio);
	OpenSequencer();
	const VD_Rect area = fPanel->ChannelAreaRect();
	const VD_Rect lane = fPanel->SequencerLaneRect(audio);
	ASSERT_LT(lane.top, lane.bottom);
	// From frame 0 the sound starts on screen at frame 1, where the bar's outline stands.
	const int32_t start = fPanel->FrameX(1);
	EXPECT_TRUE(IsBackground(PixelAt(start - 4, lane.bottom - 3)));
	EXPECT_TRUE(NearColor(PixelAt(start, lane.bottom - 8), VD_ThemeColors::WidgetOutline, 3))
	    << Describe(PixelAt(start, lane.bottom - 8));
	EXPECT_TRUE(IsSelection(PixelAt(start + 8, lane.bottom - 3)));
	// Two seconds play to frame 49, past the right edge: no rounded end there.
	ASSERT_LT(fPanel->LastVisibleFrame(), 48);
	EXPECT_TRUE(IsSelection(PixelAt(area.right, lane.bottom - 1)))
	    << Describe(PixelAt(area.right, lane.bottom - 1));

	// Scrolled so that the sound started before the first visible frame: no rounded start.
	fPanel->FrameScrollBar()->SetValue(5, false, false);
	DrawAll();
	ASSERT_EQ(fPanel->FirstVisibleFrame(), 5);
	for (int32_t x = area.left; x < area.left + 8; x++) {
		EXPECT_TRUE(IsSelection(PixelAt(x, lane.bottom - 1))) << x;
		EXPECT_TRUE(IsSelection(PixelAt(x, lane.bottom - 8))) << x;
	}
}

TEST_F(TimelineSequencerTest, SwitchChildrenShowSelectionStripsWhereTheSwitchNamesThem)
{
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switcher = owned.get();
	switcher->SetName("switch");
	std::vector<KovoLayer*> children;
	for (const char* name : {"one", "two"}) {
		auto child = std::make_unique<MeshLayer>();
		child->SetName(name);
		children.push_back(child.get());
		switcher->AddLayer(std::move(child), false);
	}
	switcher->Expand(true);
	fDoc->AddLayer(std::move(owned));
	AnimString* values = switcher->SwitchValues();
	values->SetValue(0, "one");
	values->SetValue(10, "two");
	values->SetValue(20, "one");
	fDoc->SetFps(24.0f);
	OpenSequencer();
	// The switch's lane, then its children's from the last one, then c, b, a.
	EXPECT_EQ(fPanel->SequencerRowCount(), 6);
	const VD_Rect two = fPanel->SequencerLaneRect(children[1]);
	const VD_Rect one = fPanel->SequencerLaneRect(children[0]);
	EXPECT_EQ(two.top, fPanel->SequencerLaneRect(switcher).bottom + 1);
	EXPECT_EQ(one.top, two.bottom + 1);
	// The strips lie inside the lane, from its top + 2 to its bottom - 2.
	const auto strip = [&](const VD_Rect& lane, int32_t frame) {
		return PixelAt(fPanel->FrameX(frame) - 2, lane.top + 3);
	};
	EXPECT_TRUE(IsSelection(strip(one, 6))) << Describe(strip(one, 6));
	EXPECT_FALSE(IsSelection(strip(one, 15))) << Describe(strip(one, 15));
	EXPECT_TRUE(IsSelection(strip(one, 26)));
	EXPECT_FALSE(IsSelection(strip(two, 6)));
	EXPECT_TRUE(IsSelection(strip(two, 15))) << Describe(strip(two, 15));
	EXPECT_FALSE(IsSelection(strip(two, 26)));
	// A lane's own edge row carries no strip.
	EXPECT_FALSE(IsSelection(PixelAt(fPanel->FrameX(15) - 2, two.top)));
}

TEST_F(TimelineSequencerTest, ALoudClipDrawsAWaveformAndASilentOneOrARateOfZeroNone)
{
	MediaTempDir dir;
	fDoc->SetFps(24.0f);
	AudioLayer* loud = AddAudio(dir, "loud", true);
	AudioLayer* silent = AddAudio(dir, "silent", false);
	OpenSequencer();
	const auto centre = [&](const AudioLayer* layer, int32_t frame) {
		const VD_Rect lane = fPanel->SequencerLaneRect(layer);
		return PixelAt(fPanel->FrameX(frame) - 2, (lane.top + lane.bottom + 1) / 2);
	};
	// The loud clip's waveform covers the lane's middle; the silent lane shows only its bar
	// there (both lanes belong to layers that are not current, so their fills match).
	const rgb_color loudCentre = centre(loud, 30);
	const rgb_color quiet = centre(silent, 30);
	EXPECT_FALSE(IsBackground(quiet));
	EXPECT_FALSE(NearColor(quiet, loudCentre, 3)) << Describe(quiet) << Describe(loudCentre);
	EXPECT_TRUE(NearColor(quiet, centre(silent, 31), 3));

	// A clip whose loudest frame stays below the layer's floor for its peak counts as silent,
	// rather than being scaled up from that floor.
	AudioLayer* hiss = AddAudio(dir, "hiss", false, 1);
	Redraw();
	EXPECT_TRUE(NearColor(centre(hiss, 30), quiet, 3)) << Describe(centre(hiss, 30));

	// A document rate of 0 measures no media time: no waveform, and the lanes still draw.
	fDoc->SetFps(0.0f);
	Redraw();
	EXPECT_EQ(fPanel->SequencerRowCount(), 6);
	EXPECT_TRUE(NearColor(centre(loud, 30), quiet, 3)) << Describe(centre(loud, 30));
}

TEST_F(TimelineSequencerTest, HiddenLayersAndTheirChildrenGetNoLane)
{
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	group->SetName("group");
	auto child = std::make_unique<MeshLayer>();
	child->SetName("inside");
	KovoLayer* inside = child.get();
	group->AddLayer(std::move(child), false);
	group->Expand(true);
	fDoc->AddLayer(std::move(owned));
	OpenSequencer();
	EXPECT_EQ(fPanel->SequencerRowCount(), 5);
	EXPECT_LT(fPanel->SequencerLaneRect(inside).top, fPanel->SequencerLaneRect(inside).bottom);

	group->SetVisible(false);
	fLayers[1]->SetVisible(false);
	Redraw();
	EXPECT_EQ(fPanel->SequencerRowCount(), 2);
	EXPECT_GT(fPanel->SequencerLaneRect(inside).top, fPanel->SequencerLaneRect(inside).bottom);
	EXPECT_GT(
	    fPanel->SequencerLaneRect(fLayers[1]).top, fPanel->SequencerLaneRect(fLayers[1]).bottom);
	// The lanes close up: c first, then a.
	const int32_t rowsTop
	    = fPanel->ChannelAreaRect().top + fPanel->LayoutMetrics().secondsBandHeight;
	EXPECT_EQ(fPanel->SequencerLayerAtPoint(VD_Point(100, rowsTop)), fLayers[2]);
	EXPECT_EQ(fPanel->SequencerLayerAtPoint(VD_Point(100, rowsTop + 32)), fLayers[0]);
	EXPECT_EQ(fPanel->SequencerLayerAtPoint(VD_Point(100, rowsTop + 64)), nullptr);

	// A collapsed group keeps its lane but not its children's.
	group->SetVisible(true);
	group->Expand(false);
	Redraw();
	EXPECT_EQ(fPanel->SequencerRowCount(), 3);
	EXPECT_EQ(fPanel->SequencerLayerAtPoint(VD_Point(100, rowsTop)), group);
	EXPECT_EQ(fPanel->SequencerLayerAtPoint(VD_Point(100, rowsTop + 32)), fLayers[2]);
}

TEST_F(TimelineSequencerTest, TheLaneHitTestFindsNothingAboveTheLanesAndWalksIntoGroups)
{
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	std::vector<KovoLayer*> inside;
	for (const char* name : {"x", "y"}) {
		auto child = std::make_unique<MeshLayer>();
		child->SetName(name);
		inside.push_back(child.get());
		group->AddLayer(std::move(child), false);
	}
	group->Expand(true);
	fDoc->AddLayer(std::move(owned));
	OpenSequencer();
	const int32_t rowsTop
	    = fPanel->ChannelAreaRect().top + fPanel->LayoutMetrics().secondsBandHeight;
	const int32_t h = fPanel->SequencerRowHeight();
	// The ruler, the onion strip and the seconds band hold no lane.
	for (int32_t y : {0, fPanel->RulerRect().bottom, fPanel->ChannelAreaRect().top, rowsTop - 1})
		EXPECT_EQ(fPanel->SequencerLayerAtPoint(VD_Point(100, y)), nullptr) << y;
	const struct {
		int32_t y;
		const KovoLayer* layer;
	} cases[] = {{rowsTop, group}, {rowsTop + h - 1, group}, {rowsTop + h, inside[1]},
	    {rowsTop + 2 * h, inside[0]}, {rowsTop + 3 * h, fLayers[2]},
	    {rowsTop + 5 * h + h / 2, fLayers[0]}, {rowsTop + 6 * h, nullptr}};
	for (const auto& c : cases)
		EXPECT_EQ(fPanel->SequencerLayerAtPoint(VD_Point(100, c.y)), c.layer) << c.y;
	int32_t top = rowsTop + h;
	EXPECT_EQ(fPanel->SequencerChildAtPoint(VD_Point(0, rowsTop + 2 * h), group, top), inside[0]);
}

TEST_F(TimelineSequencerTest, ALaneDragChangesTheTimingOffsetInOneUndoStep)
{
	OpenSequencer();
	KovoLayer* layer = fLayers[1];
	const VD_Rect lane = fPanel->SequencerLaneRect(layer);
	const int32_t y = (lane.top + lane.bottom) / 2;
	const int32_t undoBefore = fDoc->UndoPosition();
	ASSERT_TRUE(fPanel->_SequencerMouseDown(VD_Point(fPanel->FrameX(5), y), 1, 0, 1));
	EXPECT_TRUE(fPanel->sequencerDrag);
	EXPECT_TRUE(fPanel->sequencerUndoPending);
	// The pressed lane's layer becomes the only selected one, and current.
	EXPECT_EQ(fDoc->CurrentLayer(), layer);
	// No move yet, no step, and the lane is plainly selected.
	fPanel->_SequencerMouseMoved(VD_Point(fPanel->FrameX(5) + 1, y));
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore);
	const auto patterned = [&]() {
		DrawAll();
		const VD_Rect moved = fPanel->SequencerLaneRect(layer);
		int32_t count = 0;
		for (int32_t py = moved.top + 4; py <= moved.bottom - 4; py++) {
			for (int32_t px = fPanel->FrameX(28); px < fPanel->FrameX(36); px++)
				count += IsSelection(PixelAt(px, py)) ? 0 : 1;
		}
		return count;
	};
	EXPECT_EQ(patterned(), 0);
	fPanel->_SequencerMouseMoved(VD_Point(fPanel->FrameX(8), y));
	EXPECT_FALSE(fPanel->sequencerUndoPending);
	EXPECT_EQ(layer->TimingOffset(), -3);
	// Once moved, the lane shows the mover pattern over its bar.
	EXPECT_GT(patterned(), 0);
	fPanel->_SequencerMouseMoved(VD_Point(fPanel->FrameX(10), y + 20));
	EXPECT_EQ(layer->TimingOffset(), -5);
	fPanel->_SequencerMouseUp(VD_Point(fPanel->FrameX(10), y));
	EXPECT_FALSE(fPanel->sequencerDrag);
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore + 1);
	// The lane follows: its layer's frame 1 now lies at document frame 6.
	EXPECT_EQ(fPanel->SequencerLaneRect(layer).left, fPanel->FrameX(6));
	fDoc->Undo();
	fPanel->RebuildRows(true);
	EXPECT_EQ(fDoc->Layer(1)->TimingOffset(), 0);

	// A press below the lanes or a right press starts nothing.
	const int32_t below = fPanel->SequencerLaneRect(fDoc->Layer(0)).bottom + 1;
	EXPECT_FALSE(fPanel->_SequencerMouseDown(VD_Point(fPanel->FrameX(5), below), 1, 0, 1));
	EXPECT_FALSE(fPanel->_SequencerMouseDown(VD_Point(fPanel->FrameX(5), y), 2, 0, 1));
	EXPECT_FALSE(fPanel->sequencerDrag);
}
