// The Timeline panel's channel menu: which items a row offers and what mute, consolidate, sync
// and separate do to the layer and the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "panels/timeline/timelinewnd.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

constexpr int32_t kChannelsTestTranslation = 10000;
constexpr int32_t kChannelsTestAllChannels = 10026;
constexpr int32_t kChannelsTestDocumentMarkers = 10130;

class TimelineChannelMenuTest : public TimelineWndFixture {
protected:
	void Choose(int32_t row, int32_t command)
	{
		ASSERT_TRUE(fPanel->PrepareChannelMenu(row));
		VD_Message message(command);
		fPanel->HandleMessage(&message);
	}
	std::vector<int32_t> Items() const
	{
		std::vector<int32_t> items;
		VD_Menu* menu = fPanel->ChannelMenu();
		for (int32_t i = 0; i < menu->CountItems(); i++)
			items.push_back(menu->ItemMessage(i));
		return items;
	}
	std::string Label(int32_t command) const
	{
		return fPanel->ChannelMenu()->ItemLabel(command).Buffer();
	}
	int32_t FirstRow(const KovoLayer* layer, int32_t id) const
	{
		const std::vector<int32_t> rows = RowsWithID(layer, id);
		return rows.empty() ? -1 : rows.front();
	}
};

} // namespace

TEST_F(TimelineChannelMenuTest, APartlyMutedRowOffersUnMuteAndUnmutesEverySubChannel)
{
	auto bones = std::make_unique<BoneLayer>();
	BoneLayer* layer = bones.get();
	fDoc->AddLayer(std::move(bones));
	for (int32_t i = 0; i < 2; i++) {
		K_Bone* bone = layer->Skeleton()->AddBone(0);
		bone->fSelected = true;
	}
	fDoc->SetCurrentLayer(layer);
	OpenPanel();
	int32_t found = -1;
	for (int32_t i = 0; i < fPanel->CountRows() && found < 0; i++) {
		const TimelineChannelData* row = fPanel->Row(i);
		if (row->layer == layer && row->info.subChannelCount >= 2
		    && row->info.channelID != kChannelsTestAllChannels && fPanel->CanMuteRow(i)
		    && row->Channel(0, fDoc.get(), true) != nullptr
		    && row->Channel(1, fDoc.get(), true) != nullptr)
			found = i;
	}
	ASSERT_GE(found, 0);
	const int32_t id = fPanel->Row(found)->info.channelID;
	fPanel->Row(found)->Channel(0, fDoc.get(), true)->Mute(true);
	fPanel->RebuildRows(true);
	found = FirstRow(layer, id);
	ASSERT_EQ(fPanel->Row(found)->muteState, -1);
	ASSERT_TRUE(fPanel->PrepareChannelMenu(found));
	EXPECT_EQ(Label(TimelineWnd::kMuteChannel), "Un-Mute Channel");
	EXPECT_FALSE(fDoc->IsModified());
	const int32_t undo = fDoc->UndoPosition();

	Choose(found, TimelineWnd::kMuteChannel);
	const int32_t row = FirstRow(layer, id);
	for (int32_t sub = 0; sub < fPanel->Row(row)->info.subChannelCount; sub++)
		EXPECT_FALSE(fPanel->Row(row)->Channel(sub, fDoc.get(), true)->IsMuted()) << sub;
	EXPECT_EQ(fPanel->Row(row)->muteState, 0);
	// Saved with the document, so closing must ask; still no undo step.
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_EQ(fDoc->UndoPosition(), undo);

	ASSERT_TRUE(fPanel->PrepareChannelMenu(row));
	EXPECT_EQ(Label(TimelineWnd::kMuteChannel), "Mute Channel");
	Choose(row, TimelineWnd::kMuteChannel);
	EXPECT_TRUE(fPanel->Row(FirstRow(layer, id))->Channel(1, fDoc.get(), true)->IsMuted());
	EXPECT_EQ(fPanel->Row(FirstRow(layer, id))->muteState, 1);
}

TEST_F(TimelineChannelMenuTest, TheBoneGroupRowsNeverOfferMuting)
{
	OpenPanel();
	const int32_t row = FirstRow(fLayers[0], kChannelsTestTranslation);
	ASSERT_GE(row, 0);
	ASSERT_TRUE(fPanel->PrepareChannelMenu(row));
	EXPECT_EQ(Items().front(), TimelineWnd::kMuteChannel);
	for (int32_t id : {10107, 10109}) {
		fPanel->Row(row)->info.channelID = id;
		ASSERT_TRUE(fPanel->PrepareChannelMenu(row));
		const std::vector<int32_t> items = Items();
		EXPECT_EQ(std::count(items.begin(), items.end(), TimelineWnd::kMuteChannel), 0) << id;
		EXPECT_EQ(items.front(), TimelineWnd::kConsolidateChannels);
	}
}

TEST_F(TimelineChannelMenuTest, SyncIsOfferedOnlyForAReferencingLayersOwnUnsyncedChannels)
{
	fLayers[1]->SetShownOnTimeline(true);
	KovoLayerRef reference;
	reference.fSameDoc = true;
	reference.fLayerUUID = fLayers[0]->UUID();
	fLayers[1]->SetLayerRefInfo(reference);
	ASSERT_TRUE(fLayers[1]->IsReferencedLayer());
	OpenPanel();

	auto offersSync = [&](const KovoLayer* layer, int32_t id) {
		const int32_t row = FirstRow(layer, id);
		EXPECT_GE(row, 0);
		if (row < 0 || !fPanel->PrepareChannelMenu(row))
			return false;
		const std::vector<int32_t> items = Items();
		return std::count(items.begin(), items.end(), TimelineWnd::kSyncChannelToOriginal) > 0;
	};
	EXPECT_FALSE(offersSync(fLayers[0], kChannelsTestTranslation));
	const int32_t row = FirstRow(fLayers[1], kChannelsTestTranslation);
	AnimChannel* channel = fPanel->Row(row)->Channel(0, fDoc.get(), true);
	channel->SetLayerChannelFlag(false);
	EXPECT_TRUE(offersSync(fLayers[1], kChannelsTestTranslation));
	if (FirstRow(fLayers[1], kChannelsTestDocumentMarkers) >= 0) {
		EXPECT_FALSE(offersSync(fLayers[1], kChannelsTestDocumentMarkers));
	}

	const int32_t undo = fDoc->UndoPosition();
	Choose(FirstRow(fLayers[1], kChannelsTestTranslation), TimelineWnd::kSyncChannelToOriginal);
	EXPECT_TRUE(channel->LayerChannelFlag());
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_FALSE(offersSync(fLayers[1], kChannelsTestTranslation));
}

TEST_F(TimelineChannelMenuTest, SeparateThenRejoinIsOneUndoStepEach)
{
	OpenPanel();
	const int32_t entry = EntryOf(fLayers[0], kChannelsTestTranslation);
	AnimChannel* channel = fLayers[0]->Channel(entry, 0, fDoc.get(), true);
	ASSERT_EQ(channel->ChannelType(), CHANNEL_VEC3);
	auto* vector = static_cast<AnimVec3*>(channel);
	ASSERT_EQ(RowsWithID(fLayers[0], kChannelsTestTranslation).size(), 1u);

	int32_t undo = fDoc->UndoPosition();
	int32_t row = FirstRow(fLayers[0], kChannelsTestTranslation);
	ASSERT_TRUE(fPanel->PrepareChannelMenu(row));
	EXPECT_EQ(Label(TimelineWnd::kSeparateDimensions), "Separate Dimensions");
	Choose(row, TimelineWnd::kSeparateDimensions);
	EXPECT_TRUE(vector->AreDimensionsSplit());
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDoc->IsModified());
	const std::vector<int32_t> rows = RowsWithID(fLayers[0], kChannelsTestTranslation);
	ASSERT_EQ(rows.size(), 3u);
	EXPECT_NE(std::string(fPanel->Row(rows[2])->info.name.Buffer()).find(" Z"), std::string::npos);

	undo = fDoc->UndoPosition();
	row = rows[1];
	ASSERT_TRUE(fPanel->PrepareChannelMenu(row));
	EXPECT_EQ(Label(TimelineWnd::kSeparateDimensions), "Rejoin Dimensions");
	Choose(row, TimelineWnd::kSeparateDimensions);
	EXPECT_FALSE(vector->AreDimensionsSplit());
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_EQ(RowsWithID(fLayers[0], kChannelsTestTranslation).size(), 1u);
}

TEST_F(TimelineChannelMenuTest, ConsolidateFlipsTheLayerFlagWithoutMarkingTheDocument)
{
	OpenPanel();
	const int32_t row = FirstRow(fLayers[0], kChannelsTestTranslation);
	Choose(row, TimelineWnd::kConsolidateChannels);
	EXPECT_TRUE(fLayers[0]->AreChannelsConsolidated());
	EXPECT_TRUE(fPanel->IsRowShown(FirstRow(fLayers[0], kChannelsTestAllChannels)));
	ASSERT_TRUE(fPanel->PrepareChannelMenu(FirstRow(fLayers[0], kChannelsTestAllChannels)));
	EXPECT_EQ(Label(TimelineWnd::kConsolidateChannels), "Un-Consolidate Layer Channels");
	EXPECT_FALSE(fDoc->IsModified());
}

TEST_F(TimelineChannelMenuTest, ARowIndexMadeStaleByARebuildDoesNothing)
{
	fLayers[1]->SetShownOnTimeline(true);
	fLayers[2]->SetShownOnTimeline(true);
	OpenPanel();
	const int32_t last = fPanel->CountRows() - 1;
	ASSERT_TRUE(fPanel->PrepareChannelMenu(last));
	fLayers[1]->SetShownOnTimeline(false);
	fLayers[2]->SetShownOnTimeline(false);
	fPanel->RebuildRows(true);
	ASSERT_LT(fPanel->CountRows(), last + 1);
	const int32_t undo = fDoc->UndoPosition();
	for (int32_t command : {TimelineWnd::kMuteChannel, TimelineWnd::kConsolidateChannels,
	         TimelineWnd::kSyncChannelToOriginal, TimelineWnd::kSeparateDimensions}) {
		VD_Message message(command);
		fPanel->HandleMessage(&message);
	}
	EXPECT_FALSE(fDoc->IsModified());
	EXPECT_EQ(fDoc->UndoPosition(), undo);
	for (KovoLayer* layer : fLayers)
		EXPECT_FALSE(layer->AreChannelsConsolidated());
}

TEST_F(TimelineChannelMenuTest, OpeningTheMenuRemembersTheRowAndShowsIt)
{
	OpenPanel();
	const int32_t row = FirstRow(fLayers[0], kChannelsTestTranslation);
	fPanel->OpenChannelMenu(row, VD_Point(10, 40));
	EXPECT_EQ(fPanel->ChannelMenuRow(), row);
	EXPECT_TRUE(fPanel->ChannelMenu()->IsShown());
	EXPECT_EQ(Items().front(), TimelineWnd::kMuteChannel);
	fPanel->ChannelMenu()->Close();
	Pump();

	// A row without a channel: the menu stays closed.
	fPanel->OpenChannelMenu(fPanel->CountRows() + 3, VD_Point(10, 40));
	EXPECT_FALSE(fPanel->ChannelMenu()->IsShown());
	EXPECT_EQ(fPanel->ChannelMenu()->CountItems(), 0);
}
