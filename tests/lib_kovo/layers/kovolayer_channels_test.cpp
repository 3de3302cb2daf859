#include "lib_kovo/layers/kovolayer.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

// Sets the protected state the channel operations read.
class ChannelProbe : public KovoLayer {
public:
	void SetOffset(int32_t offset) { fTimingOffset = offset; }
	void SetCurrentAction(const char* name) { fCurrentAction.Set(name); }
	void SetReference(const char* uuid) { fLayerRef.fLayerUUID.Set(uuid); }
	int32_t ReferenceDate() const { return fLayerRef.modificationDate; }
	void SetReferenceDate(int32_t date) { fLayerRef.modificationDate = date; }
};

class GroupProbe : public GroupLayer {
public:
	void SetOffset(int32_t offset) { fTimingOffset = offset; }
};

// Turns the preference on for one test and back off afterwards.
class MasterChannelScope {
public:
	explicit MasterChannelScope(bool on)
	    : fSaved(KovoModelState::Instance().useMasterAnimChannel)
	{
		KovoModelState::Instance().useMasterAnimChannel = on;
	}
	~MasterChannelScope() { KovoModelState::Instance().useMasterAnimChannel = fSaved; }

private:
	bool fSaved;
};

KovoLayerChannel Info(KovoLayer& layer, int32_t index, bool skipTotal = false)
{
	KovoLayerChannel record;
	record.skipTexts = true;
	record.skipSubChannelTotal = skipTotal;
	layer.GetChannelInfo(index, record, false);
	return record;
}

// Every channel of the layer once, through the All Channels entry.
std::vector<AnimChannel*> AllChannels(KovoLayer& layer)
{
	std::vector<AnimChannel*> channels;
	const KovoLayerChannel all = Info(layer, 27);
	for (int32_t sub = 0; sub < all.subChannelCount; sub++)
		channels.push_back(layer.Channel(27, sub, nullptr, false));
	return channels;
}

TEST(KovoLayerChannelsTest, BaseListIdsAndFlags)
{
	KovoLayer layer;
	ASSERT_EQ(layer.CountChannels(), 32);
	const int32_t ids[] = {10130, 10025, 10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007,
	    10008, 10009, 10010, 10011, 10012, 10013, 10014, 10015, 10016, 10017, 10018, 10019, 10020,
	    10021, 10022, 10023, 10024, 10026, 10131, 10132, 10133, 10134};
	const int32_t subCounts[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9,
	    9, 9, 6, 3, 2, 0, 1, 1, 1, 1};
	for (int32_t index = 0; index < 32; index++) {
		SCOPED_TRACE(index);
		const KovoLayerChannel record = Info(layer, index, true);
		EXPECT_EQ(record.channelID, ids[index]);
		EXPECT_EQ(record.subChannelCount, subCounts[index]);
		EXPECT_FALSE(record.selectionBased);
		EXPECT_TRUE(record.layerKeyed);
		const bool last
		    = index == 1 || index == 10 || index == 13 || index == 26 || index == 27 || index == 31;
		EXPECT_EQ(record.lastInGroup, last);
		EXPECT_EQ(record.switchedByBool, index == 14 || (index >= 21 && index <= 26));
		EXPECT_EQ(record.graphable, index < 21 || index > 27);
		EXPECT_EQ(record.markerEntry, index <= 1);
		EXPECT_EQ(record.visibilityEntry, index == 14);
		EXPECT_EQ(record.angular, (index >= 4 && index <= 6) || index == 30 || index == 31);
		EXPECT_EQ(record.separableDimensions,
		    index == 2 || index == 3 || index == 9 || index == 28 || index == 31);
		EXPECT_TRUE(record.skipTexts);
		EXPECT_TRUE(record.skipSubChannelTotal);
		EXPECT_TRUE(record.name.IsEmpty());
	}
}

TEST(KovoLayerChannelsTest, OutOfRangeEntriesAreEmpty)
{
	KovoLayer layer;
	KovoDoc document;
	for (int32_t index : {-1, 32, 1000}) {
		KovoLayerChannel record;
		record.channelID = 77;
		record.name.Set("stale");
		layer.GetChannelInfo(index, record, false);
		EXPECT_EQ(record.channelID, 0);
		EXPECT_TRUE(record.name.IsEmpty());
		EXPECT_EQ(layer.Channel(index, 0, &document, false), nullptr);
	}
	EXPECT_EQ(layer.Channel(25, 3, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(21, -1, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(27, -1, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(27, 58, nullptr, false), nullptr);
}

TEST(KovoLayerChannelsTest, TextsAndIconsUnlessSkipped)
{
	KovoLayer layer;
	KovoLayerChannel record;
	layer.GetChannelInfo(2, record, false);
	EXPECT_STREQ(record.name.Buffer(), "Layer Translation");
	EXPECT_STREQ(record.groupName.Buffer(), "Layer Transforms");
	EXPECT_NE(record.icon, nullptr);
	layer.GetChannelInfo(27, record, false);
	EXPECT_STREQ(record.name.Buffer(), "All Channels");
	EXPECT_TRUE(record.groupName.IsEmpty());
	layer.GetChannelInfo(31, record, false);
	EXPECT_STREQ(record.name.Buffer(), "Camera Pan/Tilt");
	EXPECT_STREQ(record.groupName.Buffer(), "Camera");
}

TEST(KovoLayerChannelsTest, SingleAndCompositeEntries)
{
	KovoLayer layer;
	KovoDoc document;
	EXPECT_EQ(layer.Channel(0, 0, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(0, 0, &document, false), &document.fTimelineMarkers);
	EXPECT_EQ(layer.Channel(5, 0, nullptr, false), &layer.fRotationY);
	// A single-channel entry has nothing past its one sub-channel.
	EXPECT_EQ(layer.Channel(5, 7, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(1, 1, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(28, 1, &document, false), nullptr);
	EXPECT_EQ(layer.Channel(12, 0, nullptr, false), &layer.PhysicsOptions().fMotorSpeed);
	EXPECT_EQ(layer.Channel(21, 8, nullptr, false), &layer.fShadowThreshold);
	EXPECT_EQ(layer.Channel(23, 0, nullptr, false), &layer.fMotionBlur);
	EXPECT_EQ(layer.Channel(24, 5, nullptr, false), &layer.fPerspectiveThreshold);
	EXPECT_EQ(layer.Channel(26, 1, nullptr, false), &layer.fLayerColor);
	EXPECT_EQ(layer.Channel(28, 0, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(28, 0, &document, false), &document.fCameraTrack);
	EXPECT_EQ(layer.Channel(29, 0, &document, false), &document.fCameraZoom);
	EXPECT_EQ(layer.Channel(30, 0, &document, false), &document.fCameraRoll);
	EXPECT_EQ(layer.Channel(31, 0, &document, false), &document.fCameraPanTilt);
}

TEST(KovoLayerChannelsTest, AllChannelsEnumeratesTheOtherEntries)
{
	KovoLayer layer;
	EXPECT_EQ(Info(layer, 27, true).subChannelCount, 0);
	ASSERT_EQ(Info(layer, 27).subChannelCount, 58);
	const AnimChannel* expected[] = {&layer.fTimelineMarkers, &layer.fTranslation, &layer.fScale,
	    &layer.fRotationZ, &layer.fRotationY, &layer.fRotationX, &layer.fFlipH, &layer.fFlipV,
	    &layer.fShear, &layer.fFollowing, &layer.fPhysicsNudge, &layer.PhysicsOptions().fMotorSpeed,
	    &layer.PhysicsOptions().fForceVector, &layer.fVisibility, &layer.fBlur, &layer.fAlpha,
	    &layer.fAmbientOcclusionRadius, &layer.fThreshold, &layer.fNoise, &layer.fPixelation,
	    &layer.fLayerShadow, &layer.fShadowAngle, &layer.fShadowOffset, &layer.fShadowBlur,
	    &layer.fShadowExpansion, &layer.fShadowColor, &layer.fShadowNoiseAmp,
	    &layer.fShadowNoiseScale, &layer.fShadowThreshold, &layer.fLayerShading};
	for (int32_t sub = 0; sub < static_cast<int32_t>(std::size(expected)); sub++) {
		SCOPED_TRACE(sub);
		EXPECT_EQ(layer.Channel(27, sub, nullptr, false), expected[sub]);
	}
	EXPECT_EQ(layer.Channel(27, 57, nullptr, false), &layer.fLayerColor);
	// Each channel exactly once.
	std::vector<AnimChannel*> channels = AllChannels(layer);
	for (size_t i = 0; i < channels.size(); i++) {
		ASSERT_NE(channels[i], nullptr);
		for (size_t j = i + 1; j < channels.size(); j++)
			EXPECT_NE(channels[i], channels[j]);
	}
}

TEST(KovoLayerChannelsTest, MasterChannelAddsTheDocumentEntries)
{
	MasterChannelScope master(true);
	KovoLayer layer;
	KovoDoc document;
	ASSERT_EQ(Info(layer, 27).subChannelCount, 63);
	EXPECT_EQ(layer.Channel(27, 0, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(27, 1, nullptr, false), &layer.fTimelineMarkers);
	EXPECT_EQ(layer.Channel(27, 0, &document, false), &document.fTimelineMarkers);
	EXPECT_EQ(layer.Channel(27, 59, &document, false), &document.fCameraTrack);
	EXPECT_EQ(layer.Channel(27, 62, &document, false), &document.fCameraPanTilt);
	EXPECT_EQ(layer.Channel(27, 62, nullptr, false), nullptr);
}

TEST(KovoLayerChannelsTest, AnimDurationFollowsTimingOffsets)
{
	auto group = std::make_unique<GroupProbe>();
	group->SetOffset(10);
	auto owned = std::make_unique<ChannelProbe>();
	ChannelProbe* layer = owned.get();
	group->AddLayer(std::move(owned), false);
	layer->SetOffset(5);
	EXPECT_EQ(layer->AnimDuration(), 0);
	layer->fBlur.SetValue(40, 2.0f);
	layer->fTranslation.SetValue(20, VD_Vector3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(layer->AnimDuration(), 25);
	layer->SetCurrentAction("walk");
	EXPECT_EQ(layer->AnimDuration(), 40);
}

class KeyCommandsTest : public ::testing::Test {
protected:
	ChannelProbe fLayer;
};

TEST_F(KeyCommandsTest, AddKeyOnlyAnimatedKeysTheTransformAlways)
{
	fLayer.fTranslation.SetValue(0, VD_Vector3(2.0f, 3.0f, 0.0f));
	fLayer.AddKey(7, false, true);
	for (AnimChannel* channel : AllChannels(fLayer)) {
		const bool keyed = channel == &fLayer.fTranslation || channel == &fLayer.fScale
		    || channel == &fLayer.fRotationZ;
		EXPECT_EQ(channel->CountKeys(), keyed ? 2 : 1);
	}
	EXPECT_FLOAT_EQ(fLayer.fTranslation.GetValue(7).x, 2.0f);

	fLayer.fBlur.SetValue(10, 4.0f);
	const float blurAtFive = fLayer.fBlur.GetValue(5);
	fLayer.AddKey(5, false, true);
	EXPECT_TRUE(fLayer.fBlur.HasKey(5));
	EXPECT_FLOAT_EQ(fLayer.fBlur.GetValue(5), blurAtFive);
	EXPECT_FALSE(fLayer.fAlpha.HasKey(5));

	fLayer.AddKey(9, false, false);
	for (AnimChannel* channel : AllChannels(fLayer))
		EXPECT_TRUE(channel->HasKey(9));
}

TEST_F(KeyCommandsTest, AddKeyKeepsTheShapeOfTheAnimation)
{
	fLayer.fBlur.SetValue(10, 10.0f);
	fLayer.fBlur.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
	fLayer.fTimelineMarkers.SetValue(3, "start");
	fLayer.AddKey(4, false, true);
	EXPECT_FLOAT_EQ(fLayer.fBlur.GetValue(4), 4.0f);
	EXPECT_TRUE(fLayer.fTimelineMarkers.HasKey(4));
	EXPECT_STREQ(fLayer.fTimelineMarkers.GetValue(4), "start");
}

TEST_F(KeyCommandsTest, AddKeyConvertsDocumentFrames)
{
	fLayer.SetOffset(5);
	fLayer.AddKey(3);
	EXPECT_TRUE(fLayer.fTranslation.HasKey(8));
	fLayer.AddKey(0);
	EXPECT_EQ(fLayer.fTranslation.CountKeys(), 2);
}

TEST_F(KeyCommandsTest, ResetAnimationKeysTheFrameZeroPose)
{
	fLayer.fTranslation.SetValue(6, VD_Vector3(4.0f, 0.0f, 0.0f));
	fLayer.SetCurFrame(12, false, false);
	ASSERT_EQ(fLayer.CurFrame(), 12);
	fLayer.ResetAnimation(false, true);
	EXPECT_TRUE(fLayer.fTranslation.HasKey(12));
	EXPECT_FLOAT_EQ(fLayer.fTranslation.GetValue(12).x, 0.0f);
	EXPECT_EQ(fLayer.fBlur.CountKeys(), 1);
	fLayer.ResetAnimation(false, false);
	EXPECT_TRUE(fLayer.fBlur.HasKey(12));
	EXPECT_TRUE(fLayer.fVisibility.HasKey(12));
}

TEST_F(KeyCommandsTest, DeletingNeverRemovesTheLastKey)
{
	fLayer.fBlur.Clear(8);
	fLayer.fAlpha.SetValue(8, 0.5f);
	fLayer.DeleteKeysAtFrame(false, 8);
	EXPECT_TRUE(fLayer.fBlur.HasKey(8));
	EXPECT_FALSE(fLayer.fAlpha.HasKey(8));
	fLayer.fAlpha.SetValue(8, 0.5f);
	fLayer.DeleteFrame(8, false);
	EXPECT_TRUE(fLayer.fBlur.HasKey(8));
	EXPECT_FALSE(fLayer.fAlpha.HasKey(8));
	EXPECT_EQ(fLayer.fAlpha.CountKeys(), 1);
}

TEST_F(KeyCommandsTest, DeleteFrameKeepsTheStoredFrame)
{
	fLayer.SetOffset(5);
	fLayer.SetCurFrame(10, false, false);
	ASSERT_EQ(fLayer.CurFrame(), 15);
	fLayer.fNoise.SetValue(15, 1.0f);
	fLayer.DeleteFrame(10, false);
	EXPECT_FALSE(fLayer.fNoise.HasKey(15));
	EXPECT_EQ(fLayer.CurFrame(), 15);
	fLayer.CopyFrame(10, 12, false);
	EXPECT_EQ(fLayer.CurFrame(), 15);
}

TEST_F(KeyCommandsTest, CopyFrameShiftsFrameZeroToo)
{
	fLayer.SetOffset(4);
	fLayer.fBlur.SetValue(4, 3.0f);
	fLayer.fBlur.SetValue(8, 7.0f);
	fLayer.CopyFrame(0, 10, false);
	EXPECT_TRUE(fLayer.fBlur.HasKey(14));
	EXPECT_FLOAT_EQ(fLayer.fBlur.GetValue(14), 3.0f);
	// Every channel gets the key, animated or not.
	EXPECT_TRUE(fLayer.fAlpha.HasKey(14));
	EXPECT_TRUE(fLayer.fLayerColor.HasKey(14));
}

TEST_F(KeyCommandsTest, ClearAnimationBeforeAndAfter)
{
	for (int32_t frame : {5, 10, 15})
		fLayer.fBlur.SetValue(frame, static_cast<float>(frame));
	fLayer.ClearAnimation(false, 10, false);
	EXPECT_TRUE(fLayer.fBlur.HasKey(10));
	EXPECT_FALSE(fLayer.fBlur.HasKey(15));
	fLayer.ClearAnimation(false, 10, true);
	EXPECT_TRUE(fLayer.fBlur.HasKey(0));
	EXPECT_FALSE(fLayer.fBlur.HasKey(5));
	EXPECT_TRUE(fLayer.fBlur.HasKey(10));
}

TEST_F(KeyCommandsTest, ClearAnimationKeepsReferencedChannelsOnRequest)
{
	fLayer.SetReference("source-uuid");
	fLayer.fBlur.SetValue(10, 1.0f);
	fLayer.fAlpha.SetValue(10, 0.5f);
	fLayer.fBlur.SetLayerChannelFlag(true);
	fLayer.ClearAnimation(false, 5, false, true);
	EXPECT_TRUE(fLayer.fBlur.HasKey(10));
	EXPECT_FALSE(fLayer.fAlpha.HasKey(10));
	fLayer.ClearAnimation(false, 5, false, false);
	EXPECT_FALSE(fLayer.fBlur.HasKey(10));
}

TEST_F(KeyCommandsTest, LayerKeysSummariseEveryChannel)
{
	fLayer.fBlur.SetValue(5, 1.0f);
	fLayer.fTranslation.SetValue(12, VD_Vector3(1.0f, 1.0f, 0.0f));
	fLayer.fTranslation.SetKeySelected(12, true);
	EXPECT_EQ(fLayer.CountLayerKeys(), 3);
	EXPECT_EQ(fLayer.GetLayerKeyWhen(0), 0);
	EXPECT_EQ(fLayer.GetLayerKeyWhen(1), 5);
	EXPECT_EQ(fLayer.GetLayerKeyWhen(2), 12);
	EXPECT_EQ(fLayer.GetLayerKeyWhen(3), -1);
	EXPECT_EQ(fLayer.GetLayerKeyWhen(-1), -1);
	fLayer.ClearLayerKeyCount();
	EXPECT_EQ(fLayer.CountLayerKeys(), 3);

	ChannelProbe still;
	EXPECT_EQ(still.CountLayerKeys(), 1);
}

TEST_F(KeyCommandsTest, FlatteningLayerEffectsKeepsTheirLook)
{
	fLayer.SetOffset(3);
	fLayer.fBlur.SetValue(0, 0.0f);
	fLayer.fBlur.SetValue(20, 10.0f);
	fLayer.fBlur.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
	fLayer.fShadowNoiseAmp.SetValue(9, 2.0f);
	fLayer.SetCurFrame(7, false, false);
	ASSERT_EQ(fLayer.CurFrame(), 10);
	fLayer.SetAnimatedLayerEffects(true);
	EXPECT_EQ(fLayer.fBlur.CountKeys(), 2);
	fLayer.SetAnimatedLayerEffects(false);
	EXPECT_FALSE(fLayer.HasAnimatedLayerEffects());
	ASSERT_EQ(fLayer.fBlur.CountKeys(), 1);
	EXPECT_EQ(fLayer.fBlur.GetKeyWhen(0), 3);
	EXPECT_FLOAT_EQ(fLayer.fBlur.GetValue(50), 5.0f);
	EXPECT_EQ(fLayer.fShadowNoiseAmp.CountKeys(), 2);
}

TEST_F(KeyCommandsTest, SnapshotsBlendValuesAndColours)
{
	fLayer.fBlur.SetCurValue(2.0f);
	fLayer.fShadowColor.SetCurValue(VD_ColorVector(0.0f, 0.2f, 1.0f, 0.0f));
	fLayer.fFlipH.SetCurValue(false);
	fLayer.StoreChannelSnapshot(true);
	fLayer.fBlur.SetCurValue(6.0f);
	fLayer.fShadowColor.SetCurValue(VD_ColorVector(1.0f, 0.6f, 0.0f, 1.0f));
	fLayer.fFlipH.SetCurValue(true);
	fLayer.StoreChannelSnapshot(false);
	fLayer.BlendChannelSnapshots(0.5f);
	EXPECT_FLOAT_EQ(fLayer.fBlur.CurValue(), 4.0f);
	EXPECT_TRUE(fLayer.fFlipH.CurValue());
	const rgb_color color = fLayer.fShadowColor.CurRGB();
	EXPECT_EQ(color.a, 0);
	EXPECT_EQ(color.r, 128);
	EXPECT_EQ(color.g, 102);
	EXPECT_EQ(color.b, 128);
	fLayer.BlendChannelSnapshots(0.25f);
	EXPECT_FLOAT_EQ(fLayer.fBlur.CurValue(), 3.0f);
}

TEST(KovoLayerChannelsTest, RecursiveCommandsReachChildrenInTheirTime)
{
	auto group = std::make_unique<GroupProbe>();
	group->SetOffset(2);
	auto owned = std::make_unique<ChannelProbe>();
	ChannelProbe* child = owned.get();
	child->SetOffset(3);
	group->AddLayer(std::move(owned), false);

	group->AddKey(10, true, true);
	EXPECT_TRUE(group->fTranslation.HasKey(12));
	EXPECT_TRUE(child->fTranslation.HasKey(15));
	group->AddKey(20, false, true);
	EXPECT_FALSE(child->fTranslation.HasKey(25));

	child->fBlur.SetValue(15, 1.0f);
	group->DeleteFrame(10, true);
	EXPECT_FALSE(child->fTranslation.HasKey(15));
	EXPECT_FALSE(child->fBlur.HasKey(15));

	child->fMotionBlurRadius.SetCurValue(8.0f);
	group->StoreChannelSnapshot(true);
	child->fMotionBlurRadius.SetCurValue(16.0f);
	group->StoreChannelSnapshot(false);
	group->BlendChannelSnapshots(0.5f);
	EXPECT_FLOAT_EQ(child->fMotionBlurRadius.CurValue(), 12.0f);
}

TEST(KovoLayerChannelsTest, CopyKeysFromLayerTakesValuesAndInterpolation)
{
	ChannelProbe source;
	source.SetOffset(2);
	source.fBlur.SetValue(12, 6.0f);
	source.fBlur.SetKeyInterp(12, INTERP_STEP, 0.1f, 0.5f);
	source.fAlpha.SetValue(20, 0.0f);
	source.fAlpha.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);

	ChannelProbe target;
	target.SetOffset(1);
	target.CopyKeysFromLayer(10, 30, source);
	EXPECT_TRUE(target.fBlur.HasKey(31));
	EXPECT_FLOAT_EQ(target.fBlur.GetValue(31), 6.0f);
	EXPECT_EQ(target.fBlur.GetKeyInterpMode(31), INTERP_STEP);
	// No key at the source frame: the value there with the default interpolation.
	EXPECT_TRUE(target.fAlpha.HasKey(31));
	EXPECT_FLOAT_EQ(target.fAlpha.GetValue(31), source.fAlpha.GetValue(12));
	EXPECT_EQ(target.fAlpha.GetKeyInterpMode(31), InterpSetting::EffectiveDefaultInterp());
	// Channels with a single key in the source are left alone.
	EXPECT_EQ(target.fNoise.CountKeys(), 1);
}

TEST(KovoLayerChannelsTest, CopyKeysFromLayerPairsChildrenByPosition)
{
	auto makeGroup = [](ChannelProbe*& first) {
		auto group = std::make_unique<GroupProbe>();
		auto a = std::make_unique<ChannelProbe>();
		first = a.get();
		group->AddLayer(std::move(a), false);
		group->AddLayer(std::make_unique<ChannelProbe>(), false);
		return group;
	};
	ChannelProbe* sourceChild = nullptr;
	ChannelProbe* targetChild = nullptr;
	auto source = makeGroup(sourceChild);
	auto target = makeGroup(targetChild);
	sourceChild->fNoise.SetValue(4, 9.0f);
	target->CopyKeysFromLayer(4, 6, *source);
	EXPECT_FLOAT_EQ(targetChild->fNoise.GetValue(6), 9.0f);

	target->AddLayer(std::make_unique<ChannelProbe>(), false);
	sourceChild->fNoise.SetValue(5, 1.0f);
	target->CopyKeysFromLayer(5, 7, *source);
	EXPECT_FALSE(targetChild->fNoise.HasKey(7));
}

TEST(KovoLayerChannelsTest, MarkChannelsFromReferenceFlagsEveryChannel)
{
	KovoDoc document;
	auto group = std::make_unique<GroupProbe>();
	auto owned = std::make_unique<ChannelProbe>();
	ChannelProbe* child = owned.get();
	group->AddLayer(std::move(owned), false);
	child->SetReferenceDate(1234);
	KovoLayer* top = group.get();
	document.AddLayer(std::move(group));

	top->MarkChannelsFromReference(&document);
	EXPECT_TRUE(document.IsModified());
	EXPECT_TRUE(document.fTimelineMarkers.LayerChannelFlag());
	EXPECT_TRUE(document.fCameraZoom.LayerChannelFlag());
	for (AnimChannel* channel : AllChannels(*top))
		EXPECT_TRUE(channel->LayerChannelFlag());
	for (AnimChannel* channel : AllChannels(*child))
		EXPECT_TRUE(channel->LayerChannelFlag());
	EXPECT_EQ(child->ReferenceDate(), 0);
}

TEST(KovoLayerChannelsTest, MarkChannelsFromReferenceIsOneUndoStep)
{
	KovoDoc document;
	auto group = std::make_unique<GroupLayer>();
	group->SetUUID("u-group");
	auto vector = std::make_unique<MeshLayer>();
	vector->SetUUID("u-vector");
	group->AddLayer(std::move(vector), false);
	document.AddLayer(std::move(group));
	// Keying a channel takes it off the reference.
	document.LayerByUUID("u-group")->fAlpha.SetValue(2, 0.5f);
	document.LayerByUUID("u-vector")->fBlur.SetValue(3, 1.0f);
	const auto flags = [&document]() {
		std::vector<bool> marks;
		for (const char* uuid : {"u-group", "u-vector"}) {
			for (AnimChannel* channel : AllChannels(*document.LayerByUUID(uuid)))
				marks.push_back(channel->LayerChannelFlag());
		}
		return marks;
	};
	const std::vector<bool> before = flags();
	ASSERT_FALSE(document.LayerByUUID("u-group")->fAlpha.LayerChannelFlag());
	ASSERT_FALSE(document.LayerByUUID("u-vector")->fBlur.LayerChannelFlag());
	const int32_t position = document.UndoPosition();

	document.LayerByUUID("u-group")->MarkChannelsFromReference(&document);
	EXPECT_EQ(document.UndoPosition(), position + 1);
	EXPECT_EQ(flags(), std::vector<bool>(before.size(), true));

	document.Undo();
	EXPECT_EQ(document.UndoPosition(), position);
	ASSERT_NE(document.LayerByUUID("u-vector"), nullptr);
	EXPECT_EQ(flags(), before);
	EXPECT_FLOAT_EQ(document.LayerByUUID("u-vector")->fBlur.GetValue(3), 1.0f);
}

TEST(KovoLayerChannelsTest, UnmuteChannelsKeepsReferencedOnesOnRequest)
{
	ChannelProbe layer;
	layer.SetReference("source-uuid");
	layer.fBlur.Mute(true);
	layer.fAlpha.Mute(true);
	layer.fBlur.SetLayerChannelFlag(true);
	layer.UnmuteChannels(true);
	EXPECT_TRUE(layer.fBlur.IsMuted());
	EXPECT_FALSE(layer.fAlpha.IsMuted());
	layer.UnmuteChannels(false);
	EXPECT_FALSE(layer.fBlur.IsMuted());

	ChannelProbe plain;
	plain.fBlur.Mute(true);
	plain.fBlur.SetLayerChannelFlag(true);
	plain.UnmuteChannels(true);
	EXPECT_FALSE(plain.fBlur.IsMuted());
}

// A kind with two entries of its own in front of the base list: one that follows the
// selection and one left out of layer-wide keying.
class KindProbe : public KovoLayer {
public:
	static constexpr int32_t kOwn = 2;

	int32_t CountChannels() const override { return KovoLayer::CountChannels() + kOwn; }
	void GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly) override
	{
		if (index >= kOwn) {
			KovoLayer::GetChannelInfo(index - kOwn, record, selectedOnly);
			return;
		}
		record.Clear();
		record.channelID = index == 0 ? 10031 : 10040;
		record.selectionBased = index == 0;
		record.layerKeyed = false;
	}
	AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly) override
	{
		if (index >= kOwn)
			return KovoLayer::Channel(index - kOwn, subIndex, document, selectedOnly);
		if (index == 0)
			return &fSelected;
		return index == 1 ? &fUnkeyed : nullptr;
	}

	AnimVal fSelected;
	AnimVal fUnkeyed;
};

TEST(KovoLayerChannelsTest, KindEntriesFollowTheSkipRules)
{
	KindProbe layer;
	EXPECT_EQ(layer.CountLayerKeys(), 1);
	const int32_t all = layer.CountChannels() - 5;
	ASSERT_EQ(Info(layer, all).channelID, 10026);
	EXPECT_EQ(Info(layer, all).subChannelCount, 59);
	EXPECT_EQ(layer.Channel(all, 0, nullptr, false), &layer.fUnkeyed);

	layer.AddKey(4, false, true);
	EXPECT_FALSE(layer.fUnkeyed.HasKey(4));
	layer.AddKey(5, false, false);
	// Keyed a second time through All Channels, where it passes the key-count test.
	EXPECT_TRUE(layer.fUnkeyed.HasKey(5));
	EXPECT_FALSE(layer.fSelected.HasKey(5));

	layer.fSelected.SetValue(5, 1.0f);
	layer.DeleteFrame(5, false);
	EXPECT_TRUE(layer.fSelected.HasKey(5));
	EXPECT_FALSE(layer.fUnkeyed.HasKey(5));

	layer.fUnkeyed.SetValue(9, 1.0f);
	layer.ClearLayerKeyCount();
	EXPECT_EQ(layer.CountLayerKeys(), 3);

	layer.MarkChannelsFromReference(nullptr);
	EXPECT_TRUE(layer.fSelected.LayerChannelFlag());
	EXPECT_TRUE(layer.fUnkeyed.LayerChannelFlag());
}

TEST(KovoLayerChannelsTest, CopyKeysFromLayerMatchesEntriesById)
{
	ChannelProbe source;
	source.fNoise.SetValue(3, 2.0f);
	source.fShadowAngle.SetValue(3, 45.0f);
	KindProbe target;
	target.CopyKeysFromLayer(3, 8, source);
	EXPECT_FLOAT_EQ(target.fNoise.GetValue(8), 2.0f);
	EXPECT_FLOAT_EQ(target.fShadowAngle.GetValue(8), 45.0f);
	EXPECT_EQ(target.fSelected.CountKeys(), 1);
}

} // namespace
