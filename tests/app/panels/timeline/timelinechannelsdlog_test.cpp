// The Timeline Channels dialog: which channel kinds it lists, how its switches follow and set
// the display modes, what Cancel puts back and how a group is laid out.
#include "panels/timeline/timelinechannelsdlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "panels/timeline/timelinewnd.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_segmentedbutton.h"

namespace {

constexpr int32_t kChannelsDlogTestRotation = 10002;

class TimelineChannelsDlogTest : public TimelineWndFixture {
protected:
	void Send(HideChannelsDlog& dialog, int32_t code)
	{
		VD_Message message(code);
		dialog.HandleMessage(&message);
	}
	static std::vector<int32_t> Ids(KovoLayer* layer)
	{
		std::vector<int32_t> ids;
		for (int32_t i = 0; i < layer->CountChannels(); i++) {
			KovoLayerChannel info;
			info.skipTexts = true;
			layer->GetChannelInfo(i, info, false);
			ids.push_back(info.channelID);
		}
		return ids;
	}
};

} // namespace

TEST_F(TimelineChannelsDlogTest, TwoKindsListTheUnionOnceCurrentLayerFirst)
{
	auto text = std::make_unique<BoneLayer>();
	KovoLayer* other = text.get();
	fDoc->AddLayer(std::move(text));
	fLayers[0]->SetSecondarySelection(true);
	other->SetSecondarySelection(true);
	ASSERT_GT(fDoc->CountSelectedLayers(nullptr), 1);
	OpenPanel();
	HideChannelsDlog dialog(fDoc.get(), fPanel, nullptr);

	std::vector<int32_t> expected;
	std::set<int32_t> seen;
	for (KovoLayer* layer : {fLayers[0], other}) {
		for (int32_t id : Ids(layer)) {
			if (seen.insert(id).second)
				expected.push_back(id);
		}
	}
	ASSERT_GT(expected.size(), Ids(fLayers[0]).size());
	std::vector<int32_t> listed;
	for (int32_t i = 0; i < dialog.CountChannels(); i++)
		listed.push_back(dialog.ChannelID(i));
	EXPECT_EQ(listed, expected);
	for (int32_t i = 0; i < dialog.CountChannels(); i++)
		EXPECT_EQ(dialog.Switch(i) == nullptr, dialog.ChannelID(i) == 10026) << dialog.ChannelID(i);
}

TEST_F(TimelineChannelsDlogTest, AllThenCancelChangesNothingAllApplyCancelRestores)
{
	TimelineWnd::SetChannelDisplayMode(kChannelsDlogTestRotation, TimelineWnd::kShowOff);
	OpenPanel();
	const int32_t rowsBefore = fPanel->CountRows();
	{
		HideChannelsDlog dialog(fDoc.get(), fPanel, nullptr);
		dialog.UpdateValues(false);
		Send(dialog, HideChannelsDlog::kAll);
		EXPECT_EQ(
		    TimelineWnd::ChannelDisplayMode(kChannelsDlogTestRotation), TimelineWnd::kShowOff);
		Send(dialog, VD_Dialog::MSG_CANCEL);
		EXPECT_EQ(
		    TimelineWnd::ChannelDisplayMode(kChannelsDlogTestRotation), TimelineWnd::kShowOff);
	}
	HideChannelsDlog dialog(fDoc.get(), fPanel, nullptr);
	dialog.UpdateValues(false);
	Send(dialog, HideChannelsDlog::kAll);
	Send(dialog, HideChannelsDlog::kApply);
	EXPECT_EQ(TimelineWnd::ChannelDisplayMode(kChannelsDlogTestRotation), TimelineWnd::kShowOn);
	EXPECT_TRUE(ShownRowWithID(fLayers[0], kChannelsDlogTestRotation));
	Send(dialog, VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(TimelineWnd::ChannelDisplayMode(kChannelsDlogTestRotation), TimelineWnd::kShowOff);
	EXPECT_FALSE(ShownRowWithID(fLayers[0], kChannelsDlogTestRotation));
	EXPECT_EQ(fPanel->CountRows(), rowsBefore);
}

TEST_F(TimelineChannelsDlogTest, SwitchesFollowTheModesAndANeverStoredIdShowsAuto)
{
	TimelineWnd::SetChannelDisplayMode(10000, TimelineWnd::kShowOn);
	TimelineWnd::SetChannelDisplayMode(10001, TimelineWnd::kShowOff);
	OpenPanel();
	HideChannelsDlog dialog(fDoc.get(), fPanel, nullptr);
	dialog.UpdateValues(false);
	for (int32_t i = 0; i < dialog.CountChannels(); i++) {
		if (dialog.Switch(i) == nullptr)
			continue;
		const int32_t id = dialog.ChannelID(i);
		const int32_t expected = id == 10000 ? HideChannelsDlog::kOnSegment
		    : id == 10001                    ? HideChannelsDlog::kOffSegment
		                                     : HideChannelsDlog::kAutoSegment;
		EXPECT_EQ(dialog.Switch(i)->Value(), expected) << id;
	}
	Send(dialog, HideChannelsDlog::kNone);
	dialog.UpdateValues(true);
	EXPECT_EQ(TimelineWnd::ChannelDisplayMode(10000), TimelineWnd::kShowOff);
	Send(dialog, HideChannelsDlog::kAllAuto);
	dialog.UpdateValues(true);
	EXPECT_EQ(TimelineWnd::ChannelDisplayMode(10001), TimelineWnd::kShowAuto);
}

TEST_F(TimelineChannelsDlogTest, AGroupIsLaidOutInColumns)
{
	const std::pair<int32_t, std::vector<int32_t>> cases[] = {
	    {20, {6, 6, 6, 2}},
	    {3, {3}},
	    {7, {5, 2}},
	    {16, {5, 5, 5, 1}},
	    {40, {11, 11, 11, 7}},
	};
	for (const auto& [count, columns] : cases)
		EXPECT_EQ(HideChannelsDlog::ColumnLengths(count), columns) << count;
}

TEST_F(TimelineChannelsDlogTest, TheSwitchImagesAreDrawn)
{
	for (const char* name : {"channel_on", "channel_off", "channel_auto"}) {
		const std::filesystem::path file
		    = std::filesystem::path(KOVO_IMAGES_DIR) / (std::string(name) + ".png");
		EXPECT_TRUE(std::filesystem::exists(file)) << file;
	}
}
