// The Timeline panel's rows over small documents: split dimensions, the display modes, channel
// consolidation, the layers listed, the document rows in multi-layer mode and partial muting.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "application/appprefs.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "panels/timeline/timelinewnd_fixture.h"

namespace {

constexpr int32_t kTimelineRowsTranslation = 10000;
constexpr int32_t kTimelineRowsZRotation = 10002;
constexpr int32_t kTimelineRowsShadow = 10019;
constexpr int32_t kTimelineRowsAllChannels = 10026;
constexpr int32_t kTimelineRowsDocumentMarkers = 10130;
constexpr int32_t kTimelineRowsCameraZoom = 10132;

using TimelineRowsTest = TimelineWndFixture;

std::set<const KovoLayer*> TimelineRowsLayers(const TimelineWnd& panel)
{
	std::set<const KovoLayer*> layers;
	for (int32_t i = 0; i < panel.CountRows(); i++)
		layers.insert(panel.Row(i)->layer);
	return layers;
}

} // namespace

TEST_F(TimelineRowsTest, ASplitPositionGivesOneRowPerDimensionAddressingItsComponent)
{
	KovoLayer* layer = fLayers[0];
	layer->fTranslation.SetValue(10, VD_Vector3(1.0f, 2.0f, 3.0f));
	layer->fTranslation.SplitDimensions(true);
	OpenPanel();
	const std::vector<int32_t> rows = RowsWithID(layer, kTimelineRowsTranslation);
	ASSERT_EQ(rows.size(), 3u);
	const char* const suffixes[] = {" X", " Y", " Z"};
	for (int32_t d = 0; d < 3; d++) {
		const TimelineChannelData* row = fPanel->Row(rows[size_t(d)]);
		EXPECT_TRUE(row->isDimensionRow);
		EXPECT_EQ(row->dimension, d);
		const std::string name = row->info.name.Buffer();
		EXPECT_EQ(name.substr(name.size() - 2), suffixes[d]) << name;
		EXPECT_EQ(row->Channel(0, fDoc.get(), true), layer->fTranslation.DimensionChannel(d));
		// Keys at 0 and 10: shown.
		EXPECT_TRUE(fPanel->IsRowShown(rows[size_t(d)]));
		EXPECT_TRUE(row->mergedKeys.HasKey(10));
	}

	layer->fTranslation.SplitDimensions(false);
	fPanel->RebuildRows(true);
	const std::vector<int32_t> joined = RowsWithID(layer, kTimelineRowsTranslation);
	ASSERT_EQ(joined.size(), 1u);
	EXPECT_FALSE(fPanel->Row(joined[0])->isDimensionRow);
	EXPECT_EQ(fPanel->Row(joined[0])->Channel(0, fDoc.get(), true), &layer->fTranslation);
}

TEST_F(TimelineRowsTest, AFrameZeroKeyAloneIsShownInAutoOnlyWhenNoisyAndAlwaysWithOn)
{
	KovoLayer* layer = fLayers[0];
	OpenPanel();
	const struct {
		int32_t mode;
		int32_t interp;
		bool shown;
	} cases[] = {
	    {TimelineWnd::kShowAuto, INTERP_SMOOTH, false},
	    {TimelineWnd::kShowAuto, INTERP_NOISY, true},
	    {TimelineWnd::kShowOn, INTERP_SMOOTH, true},
	    {TimelineWnd::kShowOff, INTERP_NOISY, false},
	};
	for (const auto& c : cases) {
		TimelineWnd::SetChannelDisplayMode(kTimelineRowsZRotation, c.mode);
		layer->fRotationZ.SetKeyInterp(0, c.interp, 0.1f, 2.0f);
		fPanel->RebuildRows(true);
		EXPECT_EQ(ShownRowWithID(layer, kTimelineRowsZRotation), c.shown)
		    << "mode " << c.mode << " interp " << c.interp;
	}
	// A second key shows the row in Auto whatever its mode.
	TimelineWnd::SetChannelDisplayMode(kTimelineRowsZRotation, TimelineWnd::kShowAuto);
	layer->fRotationZ.SetKeyInterp(0, INTERP_SMOOTH, 0.1f, 0.5f);
	layer->fRotationZ.SetValue(12, 1.0f);
	fPanel->RebuildRows(true);
	EXPECT_TRUE(ShownRowWithID(layer, kTimelineRowsZRotation));
}

TEST_F(TimelineRowsTest, ConsolidationLeavesAllChannelsAndTheDocumentRows)
{
	KovoLayer* layer = fLayers[0];
	layer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	fDoc->fTimelineMarkers.SetValue(5, "start");
	OpenPanel();
	EXPECT_TRUE(ShownRowWithID(layer, kTimelineRowsTranslation));
	EXPECT_FALSE(ShownRowWithID(layer, kTimelineRowsAllChannels));

	for (bool global : {false, true}) {
		layer->SetConsolidatedChannels(!global);
		KovoModelState::Instance().useMasterAnimChannel = global;
		fPanel->RebuildRows(true);
		std::set<int32_t> shown;
		for (int32_t i = 0; i < fPanel->CountRows(); i++) {
			if (fPanel->IsRowShown(i))
				shown.insert(fPanel->Row(i)->info.channelID);
		}
		EXPECT_TRUE(shown.count(kTimelineRowsAllChannels) == 1) << "global " << global;
		EXPECT_EQ(shown.count(kTimelineRowsTranslation), 0u) << "global " << global;
		// Per layer the document rows keep their own rules; globally only All Channels stays.
		EXPECT_EQ(shown.count(kTimelineRowsDocumentMarkers), global ? 0u : 1u);
		for (int32_t id : shown) {
			EXPECT_TRUE(id == kTimelineRowsAllChannels || (id >= 10130 && id <= 10134)) << id;
		}
		// The All Channels row holds the translation key.
		const std::vector<int32_t> all = RowsWithID(layer, kTimelineRowsAllChannels);
		ASSERT_EQ(all.size(), 1u);
		EXPECT_TRUE(fPanel->Row(all[0])->mergedKeys.HasKey(10));
	}
}

TEST_F(TimelineRowsTest, MaxTimelineLayersListsTheLastCollectedLayersAndSelectionCounts)
{
	AppPreferences& prefs = AppPrefs();
	const int32_t saved = prefs.maxTimelineLayers;
	for (KovoLayer* layer : fLayers)
		layer->SetShownOnTimeline(true);
	prefs.maxTimelineLayers = 2;
	OpenPanel();
	EXPECT_TRUE(fPanel->IsMultiLayer());
	const std::set<const KovoLayer*> listed = TimelineRowsLayers(*fPanel);
	EXPECT_EQ(
	    listed, (std::set<const KovoLayer*> {fDoc->TimelineLayer(0), fDoc->TimelineLayer(1)}));
	EXPECT_EQ(listed.count(fDoc->TimelineLayer(2)), 0u);
	// The last collected is listed first.
	EXPECT_EQ(fPanel->Row(0)->layer, fDoc->TimelineLayer(0));

	// A maximum below two is raised to two and kept.
	prefs.maxTimelineLayers = 1;
	fPanel->RebuildRows(true);
	EXPECT_EQ(TimelineRowsLayers(*fPanel).size(), 2u);
	EXPECT_EQ(prefs.maxTimelineLayers, 2);

	// Only the current layer marked: two selected layers are listed instead.
	for (KovoLayer* layer : fLayers)
		layer->SetShownOnTimeline(false);
	fDoc->SetSelLayer(fLayers[1], true, false);
	fPanel->RebuildRows(true);
	if (fDoc->CountSelectedLayers() >= 2) {
		EXPECT_TRUE(fPanel->IsMultiLayer());
		EXPECT_EQ(TimelineRowsLayers(*fPanel).count(fLayers[1]), 1u);
	}
	prefs.maxTimelineLayers = saved;
}

TEST_F(TimelineRowsTest, DocumentMarkersComeWithTheFirstLayerAndTheCameraWithTheLast)
{
	fDoc->fTimelineMarkers.SetValue(5, "start");
	fDoc->fCameraZoom.SetValue(10, 2.0f);
	for (KovoLayer* layer : fLayers)
		layer->SetShownOnTimeline(true);
	OpenPanel();
	ASSERT_TRUE(fPanel->IsMultiLayer());
	const KovoLayer* first = fPanel->Row(0)->layer;
	const KovoLayer* last = fPanel->Row(fPanel->CountRows() - 1)->layer;
	ASSERT_NE(first, last);
	for (KovoLayer* layer : fLayers) {
		EXPECT_EQ(ShownRowWithID(layer, kTimelineRowsDocumentMarkers), layer == first)
		    << layer->Name();
		EXPECT_EQ(ShownRowWithID(layer, kTimelineRowsCameraZoom), layer == last) << layer->Name();
	}
	// With one layer both are that layer's.
	for (KovoLayer* layer : fLayers)
		layer->SetShownOnTimeline(false);
	fPanel->RebuildRows(true);
	EXPECT_FALSE(fPanel->IsMultiLayer());
	EXPECT_TRUE(ShownRowWithID(fLayers[0], kTimelineRowsDocumentMarkers));
	EXPECT_TRUE(ShownRowWithID(fLayers[0], kTimelineRowsCameraZoom));
}

TEST_F(TimelineRowsTest, APartlyMutedRowShowsThePartialState)
{
	KovoLayer* layer = fLayers[0];
	const int32_t entry = EntryOf(layer, kTimelineRowsShadow);
	ASSERT_GE(entry, 0);
	AnimChannel* first = layer->Channel(entry, 0, fDoc.get(), true);
	AnimChannel* second = layer->Channel(entry, 1, fDoc.get(), true);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	OpenPanel();
	const auto state = [&] {
		fPanel->RebuildRows(true);
		const std::vector<int32_t> rows = RowsWithID(layer, kTimelineRowsShadow);
		return rows.size() == 1 ? fPanel->Row(rows[0])->muteState : int8_t(99);
	};
	EXPECT_EQ(state(), 0);
	first->Mute(true);
	EXPECT_EQ(state(), -1);
	KovoLayerChannel info;
	layer->GetChannelInfo(entry, info, true);
	for (int32_t sub = 0; sub < info.subChannelCount; sub++) {
		if (AnimChannel* channel = layer->Channel(entry, sub, fDoc.get(), true))
			channel->Mute(true);
	}
	EXPECT_EQ(state(), 1);
	(void)second;
}
