// The Timeline panel's key clipboard: the text its writer produces, what its reader accepts,
// where pasted keys land (also relative, across layer kinds and bones) and what Clear and Cut
// remove.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "panels/timeline/timelinewnd.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_jsonstack_p.h"
#include "vd_base/foundation/vd_message.h"

namespace {

constexpr int32_t kClipTestZRotation = 10002;
constexpr int32_t kClipTestLayerMarkers = 10025;

class TimelineClipboardTest : public TimelineWndFixture {
protected:
	void SetUp() override
	{
		TimelineWndFixture::SetUp();
		const char* uuids[] = {"uuid-a", "uuid-b", "uuid-c"};
		for (size_t i = 0; i < fLayers.size(); i++)
			fLayers[i]->SetUUID(uuids[i]);
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
	}
	AnimVal& Rotation(KovoLayer* layer)
	{
		return *static_cast<AnimVal*>(
		    layer->Channel(EntryOf(layer, kClipTestZRotation), 0, fDoc.get(), true));
	}
	// Keys on the layer's rotation, the listed frames selected; the rows follow.
	void Keys(KovoLayer* layer, const std::vector<std::pair<int32_t, float>>& keys,
	    const std::vector<int32_t>& selected)
	{
		AnimVal& rotation = Rotation(layer);
		for (const auto& [frame, value] : keys)
			rotation.SetValue(frame, value);
		for (int32_t frame : selected)
			rotation.SetKeySelected(frame, true);
		fPanel->RebuildRows(true);
	}
	std::string Text(KovoLayer* current)
	{
		KovoDocWriter writer;
		writer.StartObject();
		fPanel->WriteKeySelection(writer, current);
		writer.EndObject();
		std::string text;
		writer.WithOutput(
		    [&text](const char* output, size_t length) { text.assign(output, length); });
		return text;
	}
	static std::vector<std::string> Members(const JsonStackDocument& json)
	{
		std::vector<std::string> names;
		for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it)
			names.emplace_back(it->name.GetString());
		return names;
	}
	// Replays a parsed value into the writer, so that a changed text can fill the clipboard.
	static void Replay(KovoDocWriter& writer, const rapidjson::Value& value)
	{
		if (value.IsObject()) {
			writer.StartObject();
			for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
				writer.Key(it->name.GetString());
				Replay(writer, it->value);
			}
			writer.EndObject();
		} else if (value.IsArray()) {
			writer.StartArray();
			for (const auto& element : value.GetArray())
				Replay(writer, element);
			writer.EndArray();
		} else if (value.IsString()) {
			writer.WriteStringValue(value.GetString());
		} else if (value.IsBool()) {
			writer.WriteBoolValue(value.GetBool());
		} else if (value.IsInt()) {
			writer.WriteIntValue(value.GetInt());
		} else if (value.IsUint()) {
			writer.Uint(value.GetUint());
		} else if (value.IsNumber()) {
			writer.WriteDoubleValue(value.GetDouble());
		} else {
			writer.WriteStringValue("");
		}
	}
	// Fills the panel's clipboard with the members of a parsed text.
	void FillClipboard(const JsonStackDocument& json)
	{
		fPanel->KeyClipboard().Write([&](KovoDocWriter& writer) {
			for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
				writer.Key(it->name.GetString());
				Replay(writer, it->value);
			}
		});
	}
	std::vector<int32_t> ShownFrames(const AnimChannel& channel)
	{
		std::vector<int32_t> frames;
		for (int32_t frame : KeyFrames(channel)) {
			if (frame >= 0)
				frames.push_back(frame);
		}
		return frames;
	}
	std::vector<int32_t> KeyFrames(const AnimChannel& channel)
	{
		std::vector<int32_t> frames;
		for (int32_t id = 0; id < channel.CountKeys(); id++)
			frames.push_back(channel.GetKeyWhen(id));
		return frames;
	}
};

// The "f" flags of every key of a channel object, by frame.
std::vector<std::pair<int32_t, int32_t>> ClipTestFlags(const rapidjson::Value& channel)
{
	std::vector<std::pair<int32_t, int32_t>> flags;
	const rapidjson::Value& when = channel["when"];
	const rapidjson::Value& interp = channel["interp"];
	for (rapidjson::SizeType i = 0; i < when.Size(); i++) {
		const rapidjson::Value& record = interp[i];
		flags.emplace_back(when[i].GetInt(), record.HasMember("f") ? record["f"].GetInt() : -1);
	}
	return flags;
}

// The first channel object anywhere inside the value whose keys sit at exactly those frames.
const rapidjson::Value* ClipTestFindChannel(
    const rapidjson::Value& value, const std::vector<int32_t>& frames)
{
	if (value.IsObject()) {
		if (value.HasMember("when") && value.HasMember("interp") && value["when"].IsArray()) {
			std::vector<int32_t> when;
			for (const auto& frame : value["when"].GetArray())
				when.push_back(frame.IsInt() ? frame.GetInt() : -1);
			if (when == frames)
				return &value;
		}
		for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
			if (const rapidjson::Value* found = ClipTestFindChannel(it->value, frames))
				return found;
		}
	} else if (value.IsArray()) {
		for (const auto& element : value.GetArray()) {
			if (const rapidjson::Value* found = ClipTestFindChannel(element, frames))
				return found;
		}
	}
	return nullptr;
}

} // namespace

// #pragma mark - Writer

TEST_F(TimelineClipboardTest, WithOnlyTheCurrentLayerShownTheTextHoldsNoOtherLayers)
{
	OpenPanel();
	JsonStackDocument json;
	json.Parse(Text(fLayers[0]).c_str());
	ASSERT_TRUE(json.IsObject());
	const std::vector<std::string> expected = {"version", "sel_type", "sel_layer", "pose",
	    "camera_track", "camera_zoom", "camera_roll", "camera_pan_tilt", "timeline_markers"};
	EXPECT_EQ(Members(json), expected);
	EXPECT_EQ(json["version"].GetInt(), 1040);
	EXPECT_EQ(json["sel_type"].GetInt(), fLayers[0]->LayerType());
	EXPECT_STREQ(json["sel_layer"]["uuid"].GetString(), "uuid-a");
	for (const char* channel :
	    {"camera_track", "camera_zoom", "camera_roll", "camera_pan_tilt", "timeline_markers"})
		EXPECT_TRUE(json[channel].IsObject()) << channel;
}

TEST_F(TimelineClipboardTest, WithThreeTimelineLayersTheOtherTwoFollowByUuid)
{
	fLayers[1]->SetShownOnTimeline(true);
	fLayers[2]->SetShownOnTimeline(true);
	OpenPanel();
	JsonStackDocument json;
	json.Parse(Text(fLayers[0]).c_str());
	ASSERT_TRUE(json.IsObject());
	std::vector<std::string> extra;
	for (const std::string& name : Members(json)) {
		if (name.rfind("type_", 0) == 0 || name.rfind("layer_", 0) == 0)
			extra.push_back(name);
	}
	ASSERT_EQ(extra.size(), 4u);
	for (const char* uuid : {"uuid-b", "uuid-c"}) {
		const std::string type = std::string("type_") + uuid;
		const std::string layer = std::string("layer_") + uuid;
		ASSERT_TRUE(json.HasMember(type.c_str())) << uuid;
		EXPECT_EQ(json[type.c_str()].GetInt(), fLayers[1]->LayerType());
		ASSERT_TRUE(json[layer.c_str()].IsObject());
		EXPECT_STREQ(json[layer.c_str()]["uuid"].GetString(), uuid);
	}
	// Each type member comes right before its layer.
	const std::vector<std::string> names = Members(json);
	for (size_t i = 0; i + 1 < names.size(); i++) {
		if (names[i].rfind("type_", 0) == 0) {
			EXPECT_EQ(names[i + 1], "layer_" + names[i].substr(5));
		}
	}
	EXPECT_FALSE(json.HasMember("type_uuid-a"));
}

TEST_F(TimelineClipboardTest, PoseNamesTheActionBeingEdited)
{
	OpenPanel();
	JsonStackDocument main;
	main.Parse(Text(fLayers[0]).c_str());
	EXPECT_STREQ(main["pose"].GetString(), "");
	fLayers[0]->ActivateAction("walk");
	JsonStackDocument action;
	action.Parse(Text(fLayers[0]).c_str());
	EXPECT_STREQ(action["pose"].GetString(), "walk");
}

TEST_F(TimelineClipboardTest, SelectedKeysCarryTheFirstFlagBit)
{
	OpenPanel();
	Keys(fLayers[0], {{10, 1.0f}, {14, 2.0f}}, {14});
	JsonStackDocument json;
	json.Parse(Text(fLayers[0]).c_str());
	ASSERT_TRUE(json.IsObject());
	// The rotation channel is the one whose keys sit at 0, 10 and 14.
	const rapidjson::Value* rotation = ClipTestFindChannel(json["sel_layer"], {0, 10, 14});
	const bool found = rotation != nullptr;
	if (found) {
		const auto flags = ClipTestFlags(*rotation);
		EXPECT_EQ(flags[0].second & 1, 0);
		EXPECT_EQ(flags[1].second & 1, 0);
		EXPECT_EQ(flags[2].second & 1, 1);
	}
	EXPECT_TRUE(found);
}

// #pragma mark - Reader

TEST_F(TimelineClipboardTest, BrokenTextsFailTheWholeReadAndPasteNothing)
{
	OpenPanel();
	Keys(fLayers[0], {{10, 1.0f}, {14, 2.0f}}, {10, 14});
	Send(TimelineWnd::kCopyKeys);
	const std::string good = Text(fLayers[0]);

	struct Case {
		const char* name;
		void (*change)(JsonStackDocument&);
	};
	const Case cases[] = {
	    {"no sel_type", [](JsonStackDocument& json) { json.RemoveMember("sel_type"); }},
	    {"sel_type names no layer", [](JsonStackDocument& json) { json["sel_type"] = 99; }},
	    {"camera_zoom as a number", [](JsonStackDocument& json) { json["camera_zoom"] = 3; }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Parsed afresh each time: RapidJSON's deep copy works on its own stack.
		JsonStackDocument changed;
		changed.Parse(good.c_str());
		ASSERT_TRUE(changed.IsObject()) << good;
		c.change(changed);
		FillClipboard(changed);
		fDoc->SetCurFrame(30);
		const std::vector<int32_t> before = KeyFrames(Rotation(fLayers[0]));
		const bool modified = fDoc->IsModified();
		Send(TimelineWnd::kPasteKeys);
		EXPECT_EQ(KeyFrames(Rotation(fLayers[0])), before);
		EXPECT_EQ(fDoc->IsModified(), modified);

		TimelineWnd::KeySelectionReadTargets targets;
		targets.timeline = fPanel;
		EXPECT_FALSE(fPanel->KeyClipboard().Read(
		    [&](KovoDocReader& reader) { return TimelineWnd::ReadKeySelection(targets, reader); }));
	}
}

TEST_F(TimelineClipboardTest, VersionIsNeverConsultedAndPoseIsRead)
{
	OpenPanel();
	Keys(fLayers[0], {{10, 1.0f}}, {10});
	JsonStackDocument json;
	json.Parse(Text(fLayers[0]).c_str());
	json["version"] = 1;
	json["pose"] = "run";
	FillClipboard(json);
	TimelineWnd::KeySelectionReadTargets targets;
	targets.timeline = fPanel;
	ASSERT_TRUE(fPanel->KeyClipboard().Read(
	    [&](KovoDocReader& reader) { return TimelineWnd::ReadKeySelection(targets, reader); }));
	ASSERT_NE(targets.layer, nullptr);
	EXPECT_STREQ(targets.layer->UUID(), "uuid-a");
	EXPECT_STREQ(targets.pose.Buffer(), "run");
}

TEST_F(TimelineClipboardTest, ALayerShownOnlyAfterTheCopyGetsNothing)
{
	fLayers[1]->SetShownOnTimeline(true);
	OpenPanel();
	Keys(fLayers[0], {{10, 1.0f}}, {10});
	Keys(fLayers[1], {{10, 2.0f}}, {10});
	Send(TimelineWnd::kCopyKeys);
	ASSERT_TRUE(fPanel->HasCopiedKeys());
	fLayers[2]->SetShownOnTimeline(true);
	Rotation(fLayers[2]).SetValue(10, 3.0f);
	fPanel->RebuildRows(true);

	TimelineWnd::KeySelectionReadTargets targets;
	targets.timeline = fPanel;
	targets.selectedCount = fDoc->CollectTimelineLayers(nullptr);
	ASSERT_TRUE(fPanel->KeyClipboard().Read(
	    [&](KovoDocReader& reader) { return TimelineWnd::ReadKeySelection(targets, reader); }));
	ASSERT_EQ(targets.otherLayers.size(), 1u);
	EXPECT_STREQ(targets.otherLayers[0]->UUID(), "uuid-b");

	fDoc->SetCurFrame(30);
	Send(TimelineWnd::kPasteKeys);
	EXPECT_TRUE(Rotation(fLayers[0]).HasKey(30));
	EXPECT_TRUE(Rotation(fLayers[1]).HasKey(30));
	EXPECT_FALSE(Rotation(fLayers[2]).HasKey(30));
}

// #pragma mark - Paste

TEST_F(TimelineClipboardTest, KeysLandAtThePasteFrameAlsoUnderATimingOffset)
{
	OpenPanel();
	const std::pair<KovoLayer*, int32_t> cases[] = {{fLayers[0], 0}, {fLayers[1], 7}};
	for (const auto& [layer, offset] : cases) {
		SCOPED_TRACE(offset);
		fDoc->SetCurrentLayer(layer);
		layer->SetTimingOffset(offset);
		ASSERT_EQ(layer->TotalTimingOffset(), offset);
		fDoc->SetCurFrame(0);
		Keys(layer, {{10 + offset, 1.5f}, {14 + offset, 2.5f}}, {10 + offset, 14 + offset});
		Send(TimelineWnd::kCopyKeys);
		EXPECT_EQ(fPanel->CopyBaseFrame(), 10 + offset);
		fDoc->SetCurFrame(30);
		Send(TimelineWnd::kPasteKeys);
		AnimVal& rotation = Rotation(layer);
		ASSERT_TRUE(rotation.HasKey(30 + offset));
		ASSERT_TRUE(rotation.HasKey(34 + offset));
		EXPECT_FLOAT_EQ(rotation.GetValue(30 + offset), 1.5f);
		EXPECT_FLOAT_EQ(rotation.GetValue(34 + offset), 2.5f);
		EXPECT_FALSE(rotation.IsKeySelected(30 + offset));
		EXPECT_TRUE(fDoc->IsModified());
		// The rows show them at 30 and 34.
		const std::vector<int32_t> rows = RowsWithID(layer, kClipTestZRotation);
		ASSERT_FALSE(rows.empty());
		EXPECT_TRUE(fPanel->Row(rows[0])->mergedKeys.HasKey(30));
		EXPECT_TRUE(fPanel->Row(rows[0])->mergedKeys.HasKey(34));
	}
}

TEST_F(TimelineClipboardTest, PasteRelativeShiftsByTheValueAtThePasteFrame)
{
	OpenPanel();
	Keys(fLayers[0], {{10, 5.0f}, {14, 8.0f}, {20, 100.0f}}, {10, 14});
	Send(TimelineWnd::kCopyKeys);
	fDoc->SetCurFrame(30);
	Send(TimelineWnd::kPasteKeysRelative);
	AnimVal& rotation = Rotation(fLayers[0]);
	ASSERT_TRUE(rotation.HasKey(30));
	ASSERT_TRUE(rotation.HasKey(34));
	EXPECT_FLOAT_EQ(rotation.GetValue(30), 100.0f);
	EXPECT_FLOAT_EQ(rotation.GetValue(34), 103.0f);

	// With the first copied key later than the paste frame's key, the added key holds the
	// channel's own value there.
	Rotation(fLayers[1]).SetValue(40, 100.0f);
	fDoc->SetCurrentLayer(fLayers[1]);
	fPanel->RebuildRows(true);
	fDoc->SetCurFrame(60);
	Send(TimelineWnd::kPasteKeysRelative);
	AnimVal& other = Rotation(fLayers[1]);
	ASSERT_TRUE(other.HasKey(60));
	EXPECT_FLOAT_EQ(other.GetValue(60), 100.0f);
	EXPECT_FLOAT_EQ(other.GetValue(64), 103.0f);
}

TEST_F(TimelineClipboardTest, AcrossLayerKindsAtMostThirtyOneEntriesPairFromTheEnd)
{
	KovoDoc other;
	auto group = std::make_unique<GroupLayer>();
	KovoLayer* target = group.get();
	other.AddLayer(std::move(group));
	other.SetCurrentLayer(target);
	OpenPanel();
	KovoLayer* source = fLayers[0];
	ASSERT_NE(source->LayerType(), target->LayerType());

	// Every entry of both lists that shares an id, a number channel and its distance from the
	// end gets a key at 10, selected on the source side.
	const int32_t sourceCount = source->CountChannels();
	const int32_t targetCount = target->CountChannels();
	std::vector<int32_t> fromEnd;
	for (int32_t back = 2; back <= std::min(sourceCount, targetCount); back++) {
		KovoLayerChannel a;
		a.skipTexts = true;
		source->GetChannelInfo(sourceCount - back, a, true);
		KovoLayerChannel b;
		b.skipTexts = true;
		target->GetChannelInfo(targetCount - back, b, true);
		if (a.channelID != b.channelID || a.subChannelCount < 1 || a.selectionBased
		    || a.channelID == 10026 || (a.channelID >= 10053 && a.channelID <= 10105)
		    || (a.channelID >= 10130 && a.channelID <= 10134))
			continue;
		AnimChannel* s = source->Channel(sourceCount - back, 0, fDoc.get(), true);
		AnimChannel* t = target->Channel(targetCount - back, 0, &other, true);
		if (s == nullptr || t == nullptr || s->ChannelType() != CHANNEL_VAL
		    || t->ChannelType() != CHANNEL_VAL)
			continue;
		static_cast<AnimVal*>(s)->SetValue(10, 4.0f);
		s->SetKeySelected(10, true);
		fromEnd.push_back(back);
	}
	ASSERT_FALSE(fromEnd.empty());
	fPanel->RebuildRows(true);
	Send(TimelineWnd::kCopyKeys);
	ASSERT_TRUE(fPanel->HasCopiedKeys());

	fPanel->SetDocument(&other, false);
	other.SetCurFrame(20);
	Send(TimelineWnd::kPasteKeys);
	for (int32_t back : fromEnd) {
		SCOPED_TRACE(back);
		AnimChannel* t = target->Channel(targetCount - back, 0, &other, true);
		// The 2nd to the 32nd entry from the end pair; earlier ones do not.
		EXPECT_EQ(t->HasKey(20), back <= 32);
	}
	fPanel->SetDocument(fDoc.get(), false);
}

namespace {

// A bone layer of bones named as given, each the child of the given parent index.
BoneLayer* ClipTestBones(
    KovoDoc& document, const std::vector<std::pair<const char*, int32_t>>& bones)
{
	auto layer = std::make_unique<BoneLayer>();
	BoneLayer* added = layer.get();
	layer->SetUUID("uuid-bones");
	document.AddLayer(std::move(layer));
	K_Skeleton* skeleton = added->Skeleton();
	for (const auto& [name, parent] : bones) {
		K_Bone* bone = skeleton->AddBone(0);
		bone->fName = name;
		bone->fParent = parent;
	}
	document.SetCurrentLayer(added);
	return added;
}

} // namespace

TEST_F(TimelineClipboardTest, BonesOfOneChainPairInOrderSiblingsByName)
{
	struct Case {
		const char* name;
		std::vector<std::pair<const char*, int32_t>> sourceBones;
		std::vector<int32_t> keyed;
		std::vector<std::pair<const char*, int32_t>> targetBones;
		std::vector<int32_t> selected;
		// Which source bone's value each target bone gets at the paste frame, -1 for none.
		std::vector<int32_t> expected;
	};
	const Case cases[] = {
	    {"parent and child onto parent and child", {{"a", -1}, {"b", 0}}, {0, 1},
	        {{"w", -1}, {"x", 0}, {"y", 1}, {"z", 2}}, {2, 3}, {-1, -1, 0, 1}},
	    {"siblings by name", {{"root", -1}, {"L", 0}, {"R", 0}}, {1, 2},
	        {{"root", -1}, {"R", 0}, {"L", 0}}, {1, 2}, {-1, 2, 1}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		KovoDoc from;
		BoneLayer* source = ClipTestBones(from, c.sourceBones);
		for (int32_t id : c.keyed) {
			K_Bone* bone = source->Skeleton()->Bone(id);
			bone->fSelected = true;
			bone->fAnimAngle.SetValue(10, 1.0f + float(id));
			bone->fAnimAngle.SetKeySelected(10, true);
		}
		KovoDoc to;
		BoneLayer* target = ClipTestBones(to, c.targetBones);
		for (int32_t id : c.selected)
			target->Skeleton()->Bone(id)->fSelected = true;

		OpenPanel(&from);
		Send(TimelineWnd::kCopyKeys);
		ASSERT_TRUE(fPanel->HasCopiedKeys());
		fPanel->SetDocument(&to, false);
		to.SetCurFrame(30);
		Send(TimelineWnd::kPasteKeys);
		for (size_t i = 0; i < c.expected.size(); i++) {
			SCOPED_TRACE(i);
			const K_Bone* bone = target->Skeleton()->Bone(int32_t(i));
			if (c.expected[i] < 0) {
				EXPECT_FALSE(bone->fAnimAngle.HasKey(30));
			} else {
				ASSERT_TRUE(bone->fAnimAngle.HasKey(30));
				EXPECT_FLOAT_EQ(bone->fAnimAngle.GetValue(30), 1.0f + float(c.expected[i]));
			}
		}
		ClosePanel();
	}
}

// #pragma mark - Clear and Cut

TEST_F(TimelineClipboardTest, ClearKeepsSingleKeysAndFrameZeroExceptDocumentMarkers)
{
	OpenPanel();
	KovoLayer* layer = fLayers[0];
	Keys(layer, {{10, 1.0f}, {14, 2.0f}}, {0, 10});
	AnimString& markers = fDoc->fTimelineMarkers;
	markers.SetValue(0, "start");
	markers.SetValue(5, "five");
	markers.SetKeySelected(0, true);
	AnimChannel* layerMarkers
	    = layer->Channel(EntryOf(layer, kClipTestLayerMarkers), 0, fDoc.get(), true);
	ASSERT_NE(layerMarkers, nullptr);
	static_cast<AnimString*>(layerMarkers)->SetValue(0, "l0");
	static_cast<AnimString*>(layerMarkers)->SetValue(6, "l6");
	layerMarkers->SetKeySelected(0, true);
	// A channel with one key, selected.
	AnimChannel* single = layer->Channel(EntryOf(layer, 10000), 0, fDoc.get(), true);
	ASSERT_EQ(single->CountKeys(), 1);
	single->SetKeySelectedByID(0, true);
	fPanel->RebuildRows(true);
	const int32_t undo = fDoc->UndoPosition();

	Send(TimelineWnd::kClearKeys);
	EXPECT_EQ(KeyFrames(Rotation(layer)), (std::vector<int32_t> {0, 14}));
	// Marker channels keep a placeholder key far before frame 0.
	EXPECT_EQ(ShownFrames(markers), (std::vector<int32_t> {5}));
	EXPECT_EQ(ShownFrames(*layerMarkers), (std::vector<int32_t> {0, 6}));
	EXPECT_EQ(single->CountKeys(), 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_FALSE(KovoModelState::Instance().timelineKeysSelected);
	EXPECT_FALSE(Rotation(layer).IsKeySelected(0));
}

TEST_F(TimelineClipboardTest, CutWorksThroughTheRowsWhileAllChannelsIsHidden)
{
	OpenPanel();
	Keys(fLayers[0], {{10, 1.0f}, {14, 2.0f}}, {14});
	const std::vector<int32_t> all = RowsWithID(fLayers[0], 10026);
	ASSERT_FALSE(all.empty());
	EXPECT_FALSE(fPanel->IsRowShown(all[0]));
	EXPECT_FALSE(fPanel->HasClipboardContent());
	Send(TimelineWnd::kCutKeys);
	EXPECT_EQ(KeyFrames(Rotation(fLayers[0])), (std::vector<int32_t> {0, 10}));
	EXPECT_TRUE(fPanel->HasClipboardContent());
	fDoc->SetCurFrame(40);
	Send(TimelineWnd::kPasteKeys);
	EXPECT_FLOAT_EQ(Rotation(fLayers[0]).GetValue(40), 2.0f);
}

TEST_F(TimelineClipboardTest, NothingSelectedCopiesNothingAndTheClipboardOutlivesTheDocument)
{
	OpenPanel();
	Keys(fLayers[0], {{10, 1.0f}}, {});
	Send(TimelineWnd::kCopyKeys);
	EXPECT_FALSE(fPanel->HasCopiedKeys());
	Send(TimelineWnd::kPasteKeys);
	EXPECT_FALSE(fDoc->IsModified());

	Rotation(fLayers[0]).SetKeySelected(10, true);
	fPanel->RebuildRows(true);
	Send(TimelineWnd::kCopyKeys);
	fPanel->SetDocument(nullptr, false);
	EXPECT_TRUE(fPanel->HasCopiedKeys());
	Send(TimelineWnd::kPasteKeys);
}

TEST_F(TimelineClipboardTest, KeysCopiedInAnActionPasteIntoThatAction)
{
	fLayers[0]->ActivateAction("walk");
	OpenPanel();
	Keys(fLayers[0], {{10, 6.0f}}, {10});
	Send(TimelineWnd::kCopyKeys);
	fDoc->SetCurFrame(30);
	Send(TimelineWnd::kPasteKeys);
	EXPECT_TRUE(Rotation(fLayers[0]).HasKey(30));
	EXPECT_FLOAT_EQ(Rotation(fLayers[0]).GetValue(30), 6.0f);
	fLayers[0]->ActivateAction("");
	EXPECT_FALSE(Rotation(fLayers[0]).HasKey(30));
	EXPECT_FALSE(Rotation(fLayers[0]).HasKey(10));
}

TEST_F(TimelineClipboardTest, KeysSelectedOnlyInAnotherLayerPasteAtThePasteFrame)
{
	fLayers[1]->SetShownOnTimeline(true);
	OpenPanel();
	Keys(fLayers[1], {{12, 3.0f}, {16, 4.0f}}, {12, 16});
	Send(TimelineWnd::kCopyKeys);
	EXPECT_EQ(fPanel->CopyBaseFrame(), 12);
	fDoc->SetCurFrame(30);
	Send(TimelineWnd::kPasteKeys);
	AnimVal& rotation = Rotation(fLayers[1]);
	EXPECT_EQ(KeyFrames(rotation), (std::vector<int32_t> {0, 12, 16, 30, 34}));
	EXPECT_FLOAT_EQ(rotation.GetValue(34), 4.0f);
}
