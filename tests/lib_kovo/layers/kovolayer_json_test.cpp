#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_colorvector.h"

namespace {

// A kind with no members of its own beyond "type", so the common record is all there is.
class RecordLayer : public KovoLayer {
public:
	void WriteJSON(KovoDocWriter& writer) override { writer.WriteString("type", "RecordLayer"); }
	bool ReadJSON(KovoDocReader&) override { return fAcceptsRecord; }

	bool fAcceptsRecord = true;

	// Reaches the fields the record holds.
	void SetHsvImagePath(const char* path) { fHsvImagePath.Set(path); }
	void SetLayerScriptPath(const char* path) { fLayerScriptPath.Set(path); }
	void SetLockedField(bool locked) { fLocked = locked; }
	void SetAnimatedEffectsField(bool on) { fAnimatedLayerEffects = on; }
	void SetFollowing(KovoLayer* layer, const char* uuid, int32_t curve)
	{
		fFollowingLayer = layer;
		fFollowingLayerUUID.Set(uuid);
		fFollowingCurveID = curve;
		fFollowBending = true;
	}
	void SetDistortion(KovoLayer* layer, const char* uuid)
	{
		fDistortionLayer = layer;
		fDistortionLayerUUID.Set(uuid);
	}
	void SetRandomNumber(int32_t number) { fRandomNumber = number; }
	void SetTimingOffsetField(int32_t offset) { fTimingOffset = offset; }
	void AddActionNamed(const char* name, int32_t pose)
	{
		fActions.emplace_back(name);
		SetActionPoseValue(CountActions() - 1, pose);
	}
	void SetLayerRef(
	    const char* uuid, const char* path, bool sameDoc, int32_t date, KovoLayer* layer)
	{
		fLayerRef.fLayerUUID.Set(uuid);
		fLayerRef.fDocPath.Set(path);
		fLayerRef.fSameDoc = sameDoc;
		fLayerRef.modificationDate = date;
		fLayerRef.layer = layer;
	}
	const KovoLayerRef& LayerRef() const { return fLayerRef; }
	VD_Message& ApplicationData() { return fApplicationData; }
	const char* FollowingUUID() const { return fFollowingLayerUUID.Buffer(); }
	const char* DistortionUUID() const { return fDistortionLayerUUID.Buffer(); }
	int32_t FollowingCurveID() const { return fFollowingCurveID; }
	int32_t FollowingLayerID() const { return fFollowingLayerID; }
	int32_t RandomNumber() const { return fRandomNumber; }
	int32_t TimingOffsetField() const { return fTimingOffset; }
	bool ClipToGroup() const { return fShadowClipToGroup; }
	void SetClipToGroup(bool on) { fShadowClipToGroup = on; }
};

std::string Record(KovoLayer& layer, KovoDocWriter& writer)
{
	layer.WriteJSONObject(writer);
	return std::string(writer.OutputText(), writer.OutputLength());
}

std::string MemoryRecord(KovoLayer& layer)
{
	KovoDocWriter writer;
	return Record(layer, writer);
}

// Reads the JSON text into the layer through a memory reader; the read's answer.
bool ReadRecord(KovoLayer& layer, const std::string& json, const char* projectPath = nullptr)
{
	KovoDocReader reader(RootedPathSet(), projectPath);
	EXPECT_TRUE(reader.Parse(json.data(), json.size(), nullptr)) << json;
	return layer.ReadJSONObject(reader);
}

// The record text with one member's value replaced (the member must be there).
std::string WithMember(std::string json, const std::string& key, const std::string& value)
{
	const std::string opening = "\"" + key + "\":";
	const size_t at = json.find(opening);
	EXPECT_NE(at, std::string::npos) << key;
	const size_t start = at + opening.size();
	size_t end = start;
	int depth = 0;
	bool inText = false;
	for (; end < json.size(); end++) {
		const char c = json[end];
		if (inText) {
			if (c == '\\')
				end++;
			else if (c == '"')
				inText = false;
			continue;
		}
		if (c == '"')
			inText = true;
		else if (c == '{' || c == '[')
			depth++;
		else if (c == '}' || c == ']') {
			if (depth == 0)
				break;
			depth--;
		} else if (c == ',' && depth == 0)
			break;
	}
	return json.substr(0, start) + value + json.substr(end);
}

std::string WithoutMember(const std::string& json, const std::string& key)
{
	std::string text = WithMember(json, key, "0");
	const std::string member = ",\"" + key + "\":0";
	const size_t at = text.find(member);
	EXPECT_NE(at, std::string::npos) << key;
	return text.erase(at, member.size());
}

void FillEveryMember(RecordLayer& layer)
{
	layer.SetName("Arm");
	layer.SetUUID("11111111-2222-3333-4444-555555555555");
	layer.SetSecondarySelection(true);
	layer.SetLabelColor(3);
	layer.SetQualityFlags(LDQ_FILLS | LDQ_LABELS);
	layer.SetAnimatedEffectsField(true);
	layer.SetOrigin(VD_Vector2(0.25f, -1.5f));
	layer.SetLayerParentBone(4);
	layer.SetVisible(false);
	layer.SetShownOnTimeline(true);
	layer.SetConsolidatedChannels(true);
	layer.SetRenderOnly(true);
	layer.SetEditOnly(true);
	layer.SetIgnoredByLayerPicker(true);
	layer.SetScaleCompensation(false);
	layer.SetScaleNormalization(2.5f);
	layer.SetRotateToFollow(true);
	layer.SetFaceCamera(true, FC_PLANE_Z);
	layer.SetMaskingMode(MM_SUB_MASK);
	layer.SetMaskExpansion(true);
	layer.SetBlendingMode(7);
	layer.SetImmuneToCamera(true);
	layer.SetImmuneToDof(true);
	layer.SetLockedField(true);
	layer.SetLayerRef("ref-uuid", "/docs/source.kovo", false, -5, nullptr);
	layer.AddToFlexiBoneSubset(3);
	layer.AddToFlexiBoneSubset(9);
	layer.MarkFlexiBoneSubsetAsElbow();
	layer.Metadata().Set("author", "me");
	layer.ScriptData().Set("speed", "2.5");
	auto nested = std::make_unique<VD_Message>();
	nested->Set("inner", "text");
	layer.ApplicationData().Set("tool", std::move(nested));
	layer.SetHsvImagePath("/images/hsv.png");
	layer.SetTimingOffsetField(12);
	layer.SetFollowing(nullptr, "follow-uuid", 2);
	layer.SetDistortion(nullptr, "distort-uuid");
	layer.SetRandomNumber(777);
	layer.SetLayerScriptPath("/scripts/wiggle.lua");
	layer.fTranslation.SetValue(10, VD_Vector3(1.0f, 2.0f, 3.0f));
	layer.fRotationZ.SetValue(4, 0.5f);
	layer.fAlpha.SetValue(6, 0.5f);
	layer.fShadowColor.SetValue(0, VD_ColorVector(1.0f, 0.0f, 0.0f, 1.0f));
	layer.SetClipToGroup(true);
	layer.fShadingBlur.SetValue(3, 0.1f);
	layer.fPerspectiveShear.SetValue(2, 0.3f);
	layer.fMotionBlurFrames.SetValue(8, 5.0f);
	layer.fOutlineWidth.SetValue(1, 2.0f);
	layer.fLayerColorOn.SetValue(0, true);
	layer.fTimelineMarkers.SetValue(5, "beat");
	KovoPhysicsOptions& physics = layer.PhysicsOptions();
	physics.fStaticBody = true;
	physics.fRespawnInterval = 30;
	physics.fInitialVelocity = VD_Vector2(1.0f, 2.0f);
	physics.fDensity = 2.0f;
	physics.fMotorSpeed.SetValue(5, 1.0f);
	physics.fForceVector.SetValue(5, VD_Vector2(0.0f, -1.0f));
	layer.AddActionNamed("walk", 0);
	layer.AddActionNamed("run", 40);
	layer.SetUserComments("a comment");
	layer.SetUserTags("tag1 tag2");
}

TEST(KovoLayerJsonTest, TheRecordRoundTripsEveryCommonMember)
{
	RecordLayer source;
	FillEveryMember(source);
	const std::string json = MemoryRecord(source);

	RecordLayer copy;
	ASSERT_TRUE(ReadRecord(copy, json));
	// Whatever was written is read back: the copy writes the same text.
	EXPECT_EQ(MemoryRecord(copy), json);

	EXPECT_STREQ(copy.Name(), "Arm");
	EXPECT_STREQ(copy.UUID(), source.UUID());
	EXPECT_TRUE(copy.SecondarySelection());
	EXPECT_EQ(copy.QualityFlags(), uint32_t(LDQ_FILLS | LDQ_LABELS));
	EXPECT_EQ(copy.Origin().y, -1.5f);
	EXPECT_FALSE(copy.IsVisible());
	EXPECT_EQ(copy.ScaleNormalization(), 2.5f);
	EXPECT_EQ(copy.FaceCameraMode(), FC_PLANE_Z);
	EXPECT_TRUE(copy.IsLocked());
	EXPECT_STREQ(copy.LayerRef().fLayerUUID.Buffer(), "ref-uuid");
	EXPECT_STREQ(copy.LayerRef().fDocPath.Buffer(), "/docs/source.kovo");
	EXPECT_EQ(copy.LayerRef().modificationDate, -5);
	EXPECT_EQ(copy.CountFlexiBoneSubset(), 2);
	EXPECT_TRUE(copy.IsFlexiBoneSubsetElbow());
	EXPECT_STREQ(copy.Metadata().GetString("author").Buffer(), "me");
	EXPECT_EQ(copy.ScriptData().GetFloat("speed"), 2.5f);
	ASSERT_NE(copy.ApplicationData().GetMessage("tool"), nullptr);
	EXPECT_STREQ(copy.HsvImage().Buffer(), "/images/hsv.png");
	EXPECT_STREQ(copy.LayerScript().Buffer(), "/scripts/wiggle.lua");
	EXPECT_EQ(copy.TimingOffsetField(), 12);
	EXPECT_STREQ(copy.FollowingUUID(), "follow-uuid");
	EXPECT_EQ(copy.FollowingCurveID(), 2);
	EXPECT_STREQ(copy.DistortionUUID(), "distort-uuid");
	EXPECT_EQ(copy.RandomNumber(), 777);
	EXPECT_EQ(copy.fTranslation.GetValue(10).z, 3.0f);
	EXPECT_EQ(copy.fAlpha.GetValue(6), 0.5f);
	EXPECT_TRUE(copy.ClipToGroup());
	EXPECT_STREQ(copy.fTimelineMarkers.GetValue(5), "beat");
	EXPECT_TRUE(copy.PhysicsOptions().fStaticBody);
	EXPECT_EQ(copy.PhysicsOptions().fForceVector.GetValue(5).y, -1.0f);
	ASSERT_EQ(copy.CountActions(), 2);
	EXPECT_STREQ(copy.ActionName(1), "run");
	EXPECT_EQ(copy.ActionPoseValue(1), 40);
	EXPECT_STREQ(copy.UserTags(), "tag1 tag2");
}

TEST(KovoLayerJsonTest, DocumentFilesLeaveOutTheSelectionAndStorePathsRelative)
{
	RecordLayer layer;
	layer.SetSecondarySelection(true);
	layer.SetHsvImagePath("/film/img/hsv.png");
	KovoDocWriter writer("/film/film.kovo", RootedPathSet(), false);
	const std::string json = Record(layer, writer);
	EXPECT_EQ(json.find("secondary_selection"), std::string::npos);
	EXPECT_NE(json.find(R"("hsv_image_fileref":{"relativeTo":"Project","path":"img/hsv.png"},)"
	                    R"("hsv_image_path":"img/hsv.png")"),
	    std::string::npos)
	    << json;

	// The document moved: the path follows it.
	RecordLayer moved;
	ASSERT_TRUE(ReadRecord(moved, json, "/elsewhere/film/film.kovo"));
	EXPECT_STREQ(moved.HsvImage().Buffer(), "/elsewhere/film/img/hsv.png");
	EXPECT_FALSE(moved.SecondarySelection());
}

TEST(KovoLayerJsonTest, DefaultLayerWritesOnlyTheAlwaysMembers)
{
	RecordLayer layer;
	const std::string json = MemoryRecord(layer);
	for (const char* absent : {"\"locked\"", "\"metadata\"", "\"script_data\"",
	         "\"application_data\"", "\"hsv_image_", "\"layer_script_", "\"actions\""})
		EXPECT_EQ(json.find(absent), std::string::npos) << absent;
	EXPECT_NE(json.find(R"("flexi_bone_subset":"","flexi_bone_elbow":false)"), std::string::npos);
	EXPECT_NE(
	    json.find(R"("layer_ref_fileref":{"relativeTo":"Absolute","path":""})"), std::string::npos);
	// The kind's members come first.
	EXPECT_EQ(json.rfind(R"({"type":"RecordLayer","name":)", 0), 0u) << json;

	RecordLayer back;
	ASSERT_TRUE(ReadRecord(back, json));
	EXPECT_EQ(back.Metadata().CountKeys(), 0);
	EXPECT_EQ(back.ScriptData().CountKeys(), 0);
	EXPECT_EQ(back.ApplicationData().CountKeys(), 0);
	EXPECT_TRUE(back.LayerRef().fDocPath.IsEmpty());
}

// A channel given keys and an action and then brought back to its one key at frame 0 saves the
// same bytes as one never touched, whichever form it keeps its keys in.
TEST(KovoLayerJsonTest, ChannelsBackToTheirFirstKeySaveAsNeverKeyed)
{
	KovoLayer untouched;
	KovoLayer edited(untouched);
	for (int32_t sub = 0; sub < 58; sub++) {
		SCOPED_TRACE(sub);
		AnimChannel* channel = edited.Channel(27, sub, nullptr, false);
		ASSERT_NE(channel, nullptr);
		channel->AddKey(7);
		channel->AddKey(9);
		channel->ActivateAction("wave");
		channel->AddKey(3);
		channel->ActivateAction(nullptr);
		channel->DeleteAction("wave");
		channel->DeleteKey(9);
		channel->DeleteKey(7);
	}
	EXPECT_EQ(MemoryRecord(edited), MemoryRecord(untouched));
}

// Render workers read their own copies of a document made from its text, while other threads
// make channels with records never seen before: every copy reads the keys as written.
TEST(KovoLayerJsonTest, CopiesReadOnWorkersWhileOtherChannelsAreMade)
{
	MeshLayer layer;
	layer.fAlpha.SetValue(8, 0.5f);
	layer.fAlpha.SetKeyInterp(8, INTERP_STEP, 0.2f, 0.3f);
	layer.fRotationZ.SetKeyInterp(0, INTERP_LINEAR, 0.7f, 0.1f);
	layer.fRotationZ.SetValue(10, 2.0f);
	layer.fShadowColor.ActivateAction("glow");
	layer.fShadowColor.SetValue(2, VD_ColorVector(0.0f, 1.0f, 0.0f, 1.0f));
	layer.fShadowColor.ActivateAction(nullptr);
	const std::string json = MemoryRecord(layer);
	const float rotation = layer.fRotationZ.GetValue(5);

	std::atomic<bool> stop {false};
	std::thread maker([&] {
		for (int32_t i = 0; !stop.load(); i++) {
			AnimVal channel(1.0f);
			channel.SetKeyInterp(0, INTERP_EASE, 0.001f * float(i % 200), 0.5f);
			InterpSetting read;
			channel.GetKeyInterp(0, read);
			EXPECT_FLOAT_EQ(read.val1, 0.001f * float(i % 200));
		}
	});
	std::vector<std::thread> workers;
	for (int32_t w = 0; w < 4; w++) {
		workers.emplace_back([&] {
			for (int32_t round = 0; round < 20; round++) {
				MeshLayer copy;
				KovoDocReader reader(RootedPathSet(), nullptr);
				if (!reader.Parse(json.data(), json.size(), nullptr) || !copy.ReadJSONObject(reader)) {
					ADD_FAILURE() << "the copy did not read";
					return;
				}
				EXPECT_EQ(copy.fAlpha.GetKeyInterpMode(8), INTERP_STEP);
				EXPECT_FLOAT_EQ(copy.fAlpha.GetValue(9), 0.5f);
				EXPECT_EQ(copy.fRotationZ.GetKeyInterpMode(0), INTERP_LINEAR);
				EXPECT_FLOAT_EQ(copy.fRotationZ.GetValue(5), rotation);
				ASSERT_EQ(copy.fShadowColor.CountActions(), 1);
				EXPECT_EQ(copy.fShadowColor.Action(0)->CountKeys(), 2);
				EXPECT_EQ(MemoryRecord(copy), json);
			}
		});
	}
	for (std::thread& worker : workers)
		worker.join();
	stop.store(true);
	maker.join();
}

TEST(KovoLayerJsonTest, LockIsOnlyEverTurnedOn)
{
	RecordLayer unlocked;
	const std::string json = MemoryRecord(unlocked);
	RecordLayer fresh;
	ASSERT_TRUE(ReadRecord(fresh, json));
	EXPECT_FALSE(fresh.IsLocked());
	RecordLayer locked;
	locked.SetLockedField(true);
	ASSERT_TRUE(ReadRecord(locked, json));
	EXPECT_TRUE(locked.IsLocked());
}

TEST(KovoLayerJsonTest, FlexiBoneSubsetText)
{
	struct Case {
		const char* subset;
		const char* elbow;
		std::vector<int32_t> bones;
		bool elbowAfter;
	};
	const std::vector<Case> cases = {
	    {"\"3|5|7\"", "true", {3, 5, 7}, true},
	    {"\"1|2||3\"", "false", {1, 2}, false},
	    {"\"x|4\"", "false", {0, 4}, false},
	    {"\"\"", "true", {}, true},
	};
	RecordLayer blank;
	const std::string json = MemoryRecord(blank);
	for (const Case& c : cases) {
		RecordLayer layer;
		layer.AddToFlexiBoneSubset(42);
		const std::string text = WithMember(
		    WithMember(json, "flexi_bone_subset", c.subset), "flexi_bone_elbow", c.elbow);
		ASSERT_TRUE(ReadRecord(layer, text));
		ASSERT_EQ(layer.CountFlexiBoneSubset(), int32_t(c.bones.size())) << c.subset;
		for (size_t i = 0; i < c.bones.size(); i++)
			EXPECT_EQ(layer.FlexiBoneSubset()[i], c.bones[i]) << c.subset;
		EXPECT_EQ(layer.IsFlexiBoneSubsetElbow(), c.elbowAfter) << c.subset;
	}

	// Without the member the subset is emptied and the elbow cleared.
	RecordLayer layer;
	layer.AddToFlexiBoneSubset(42);
	layer.MarkFlexiBoneSubsetAsElbow();
	ASSERT_TRUE(ReadRecord(layer, WithoutMember(json, "flexi_bone_subset")));
	EXPECT_EQ(layer.CountFlexiBoneSubset(), 0);
	EXPECT_FALSE(layer.IsFlexiBoneSubsetElbow());
}

TEST(KovoLayerJsonTest, ActionsKeepTheirPoseValuesUpToTheTable)
{
	RecordLayer source;
	for (int32_t i = 0; i < 130; i++)
		source.AddActionNamed(("a" + std::to_string(i)).c_str(), i + 1);
	const std::string json = MemoryRecord(source);
	EXPECT_NE(json.find(R"({"name":"a127","pose":128},{"name":"a128","pose":0},)"
	                    R"({"name":"a129","pose":0}])"),
	    std::string::npos);

	RecordLayer back;
	back.AddActionNamed("stale", 5);
	ASSERT_TRUE(ReadRecord(back, json));
	ASSERT_EQ(back.CountActions(), 130);
	EXPECT_EQ(back.ActionPoseValue(127), 128);
	EXPECT_STREQ(back.ActionName(129), "a129");

	// An element without "pose" takes its index.
	RecordLayer indexed;
	ASSERT_TRUE(ReadRecord(
	    indexed, WithMember(json, "actions", R"([{"name":"x","pose":9},{"name":"y"},{}])")));
	ASSERT_EQ(indexed.CountActions(), 3);
	EXPECT_EQ(indexed.ActionPoseValue(0), 9);
	EXPECT_EQ(indexed.ActionPoseValue(1), 1);
	EXPECT_EQ(indexed.ActionPoseValue(2), 2);
	EXPECT_STREQ(indexed.ActionName(2), "");

	// No member: no actions, whatever the layer had.
	RecordLayer none;
	none.AddActionNamed("stale", 5);
	ASSERT_TRUE(ReadRecord(none, WithoutMember(json, "actions")));
	EXPECT_EQ(none.CountActions(), 0);

	// An element that is not an object is a type error.
	RecordLayer bad;
	EXPECT_THROW(
	    ReadRecord(bad, WithMember(json, "actions", "[3]")), VD_DocumentReader::TypeMismatch);
}

TEST(KovoLayerJsonTest, AbsentMembersKeepTheFieldsAndWrongKindsRaise)
{
	RecordLayer blank;
	const std::string json = MemoryRecord(blank);

	RecordLayer origin;
	origin.SetOrigin(VD_Vector2(7.0f, 8.0f));
	ASSERT_TRUE(ReadRecord(origin, WithMember(json, "origin", R"({"x":1.0})")));
	EXPECT_EQ(origin.Origin().x, 7.0f);
	EXPECT_EQ(origin.Origin().y, 8.0f);

	RecordLayer normalization;
	ASSERT_TRUE(ReadRecord(normalization, WithMember(json, "scale_normalization", "3.0")));
	EXPECT_EQ(normalization.ScaleNormalization(), 3.0f);
	try {
		ReadRecord(normalization, WithMember(json, "scale_normalization", "1"));
		ADD_FAILURE() << "an integer literal was taken for a number";
	} catch (const VD_DocumentReader::TypeMismatch& mismatch) {
		EXPECT_STREQ(mismatch.Expected(), "DOUBLE");
		EXPECT_STREQ(mismatch.Found(), "INT");
	}

	RecordLayer kept;
	kept.SetLabelColor(5);
	ASSERT_TRUE(ReadRecord(kept, WithoutMember(json, "label_col")));
	EXPECT_EQ(kept.LabelColor(), 5);
}

TEST(KovoLayerJsonTest, MotionBlurGroupTurnsSubFramesOffUnlessStored)
{
	RecordLayer blank;
	const std::string json = MemoryRecord(blank);
	RecordLayer withGroup;
	ASSERT_TRUE(withGroup.fMotionBlurSubframes.GetValue(0));
	ASSERT_TRUE(ReadRecord(withGroup, json));
	EXPECT_TRUE(withGroup.fMotionBlurSubframes.GetValue(0));

	RecordLayer withoutSubFrames;
	ASSERT_TRUE(ReadRecord(withoutSubFrames, WithMember(json, "motion_blur", "{}")));
	EXPECT_FALSE(withoutSubFrames.fMotionBlurSubframes.GetValue(0));

	RecordLayer withoutGroup;
	ASSERT_TRUE(ReadRecord(withoutGroup, WithoutMember(json, "motion_blur")));
	EXPECT_TRUE(withoutGroup.fMotionBlurSubframes.GetValue(0));
}

TEST(KovoLayerJsonTest, FileStateIsResetBeforeARead)
{
	RecordLayer blank;
	const std::string json = MemoryRecord(blank);
	RecordLayer layer;
	layer.SetHsvImagePath("/old/hsv.png");
	layer.SetLayerScriptPath("/old/script.lua");
	layer.Metadata().Set("old", "1");
	ASSERT_TRUE(ReadRecord(layer, json));
	EXPECT_TRUE(layer.HsvImage().IsEmpty());
	EXPECT_TRUE(layer.LayerScript().IsEmpty());
	EXPECT_EQ(layer.Metadata().CountKeys(), 0);

	// A file reference needs both of its members.
	RecordLayer broken;
	testing::internal::CaptureStderr();
	EXPECT_THROW(ReadRecord(broken, WithMember(json, "layer_ref_fileref", R"({"path":"a"})")),
	    VD_DocumentReader::MissingParameter);
	testing::internal::GetCapturedStderr();
}

TEST(KovoLayerJsonTest, LinkedLayersWriteTheirCurrentUuids)
{
	KovoDoc document;
	auto owned = std::make_unique<RecordLayer>();
	auto ownedTarget = std::make_unique<RecordLayer>();
	RecordLayer* layer = owned.get();
	RecordLayer* target = ownedTarget.get();
	document.AddLayer(std::move(ownedTarget));
	document.AddLayer(std::move(owned));
	target->SetUUID("target-uuid");
	layer->SetLayerRef("stale-uuid", "", true, 0, target);
	layer->SetFollowing(target, "stale-follow", 1);
	layer->SetDistortion(target, "stale-distort");

	const std::string json = MemoryRecord(*layer);
	EXPECT_NE(json.find(R"("layer_ref_uuid":"target-uuid")"), std::string::npos);
	EXPECT_NE(json.find(R"("follow_layer_uuid":"target-uuid")"), std::string::npos);
	EXPECT_NE(json.find(R"("distortion_layer_uuid":"target-uuid")"), std::string::npos);
	EXPECT_EQ(layer->FollowingLayerID(), 0);

	// A referenced layer that left the document keeps the stored uuid.
	RecordLayer outside;
	layer->SetLayerRef("kept-uuid", "", true, 0, &outside);
	EXPECT_NE(MemoryRecord(*layer).find(R"("layer_ref_uuid":"kept-uuid")"), std::string::npos);
}

TEST(KovoLayerJsonTest, TheFollowedLayerIsNumberedInTreePreOrder)
{
	KovoDoc document;
	auto group = std::make_unique<GroupLayer>();
	auto first = std::make_unique<RecordLayer>();
	auto second = std::make_unique<RecordLayer>();
	RecordLayer* firstChild = first.get();
	RecordLayer* secondChild = second.get();
	ASSERT_TRUE(group->AddLayer(std::move(first), false));
	ASSERT_TRUE(group->AddLayer(std::move(second), false));
	GroupLayer* top = group.get();
	auto follower = std::make_unique<RecordLayer>();
	RecordLayer* last = follower.get();
	document.AddLayer(std::move(group));
	document.AddLayer(std::move(follower));

	EXPECT_EQ(document.LayerAbsoluteID(top), 0);
	const int32_t a = document.LayerAbsoluteID(firstChild);
	const int32_t b = document.LayerAbsoluteID(secondChild);
	EXPECT_EQ(std::min(a, b), 1);
	EXPECT_EQ(std::max(a, b), 2);
	EXPECT_EQ(document.LayerAbsoluteID(last), 3);
	RecordLayer outside;
	EXPECT_EQ(document.LayerAbsoluteID(&outside), -1);

	last->SetFollowing(secondChild, "", 0);
	MemoryRecord(*last);
	EXPECT_EQ(last->FollowingLayerID(), b);
}

TEST(KovoLayerJsonTest, MarkersKeepTheirSentinelAndDropAnEmptyFrameZero)
{
	RecordLayer source;
	source.fTimelineMarkers.SetValue(0, "");
	source.fTimelineMarkers.SetValue(5, "beat");
	RecordLayer back;
	ASSERT_TRUE(ReadRecord(back, MemoryRecord(source)));
	EXPECT_STREQ(back.fTimelineMarkers.GetValue(KovoLayer::kMarkerSentinelFrame), "");
	EXPECT_STREQ(back.fTimelineMarkers.GetValue(5), "beat");
	for (int32_t i = 0; i < back.fTimelineMarkers.CountKeys(); i++)
		EXPECT_NE(back.fTimelineMarkers.GetKeyWhen(i), 0);
}

TEST(KovoLayerJsonTest, ModificationDatesWithTheTopBitSetReadBack)
{
	RecordLayer source;
	source.SetLayerRef("", "", false, int32_t(0x80000001u), nullptr);
	RecordLayer back;
	ASSERT_TRUE(ReadRecord(back, MemoryRecord(source)));
	EXPECT_EQ(back.LayerRef().modificationDate, int32_t(0x80000001u));
	// Written unsigned by another program: the same 32 bits.
	ASSERT_TRUE(
	    ReadRecord(back, WithMember(MemoryRecord(source), "layer_ref_mod_date", "2147483649")));
	EXPECT_EQ(back.LayerRef().modificationDate, int32_t(0x80000001u));
}

TEST(KovoLayerJsonTest, AKindThatRejectsTheObjectStopsTheRead)
{
	RecordLayer source;
	source.SetLabelColor(6);
	RecordLayer layer;
	layer.fAcceptsRecord = false;
	EXPECT_FALSE(ReadRecord(layer, MemoryRecord(source)));
	EXPECT_EQ(layer.LabelColor(), 0);
}

TEST(KovoLayerJsonTest, LayersArrayEntriesNeedAKnownType)
{
	const char* json
	    = R"({"layers":[{"name":"no type"},{"type":"Nonsense"},{"type":"KovoLayer"}]})";
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(json, strlen(json), nullptr));
	KovoDoc document;
	int32_t made = 0;
	testing::internal::CaptureStderr();
	reader.ReadArray("layers", true, [&](uint32_t) {
		if (KovoLayer::ReadLayerFromJSON(reader, &document, nullptr))
			made++;
	});
	const std::string console = testing::internal::GetCapturedStderr();
	EXPECT_EQ(made, 0);
	EXPECT_NE(console.find("Unknown layer type \"Nonsense\"\n"), std::string::npos);
	EXPECT_NE(console.find("Unknown layer type \"KovoLayer\"\n"), std::string::npos);
}

TEST(KovoLayerJsonTest, LayerTreesReadThroughTheFactory)
{
	GroupLayer outer;
	outer.SetName("outer");
	auto inner = std::make_unique<GroupLayer>();
	inner->SetName("inner");
	inner->SetLabelColor(4);
	ASSERT_TRUE(outer.AddLayer(std::move(inner), false));
	KovoDocWriter writer;
	writer.StartObject();
	writer.StartArray("layers");
	outer.WriteJSONObject(writer);
	writer.EndArray();
	writer.EndObject();

	KovoDocReader reader;
	ASSERT_TRUE(ParseWriterOutput(reader, writer, nullptr));
	KovoDoc document;
	std::unique_ptr<KovoLayer> read;
	reader.ReadArray("layers", true,
	    [&](uint32_t) { read = KovoLayer::ReadLayerFromJSON(reader, &document, nullptr); });
	ASSERT_NE(read, nullptr);
	EXPECT_STREQ(read->Name(), "outer");
	EXPECT_EQ(read->Document(), &document);
	auto* group = dynamic_cast<GroupLayer*>(read.get());
	ASSERT_NE(group, nullptr);
	ASSERT_EQ(group->CountLayers(), 1);
	KovoLayer* child = group->Layer(0);
	EXPECT_STREQ(child->Name(), "inner");
	EXPECT_EQ(child->LabelColor(), 4);
	EXPECT_EQ(child->Parent(), read.get());
	EXPECT_EQ(child->Document(), &document);
}

TEST(KovoLayerJsonTest, FlexiSubsetGoesIntoMetadataForTheOlderFormat)
{
	RecordLayer layer;
	layer.StoreFlexiBoneSubsetInMetadata();
	EXPECT_STREQ(layer.Metadata().GetString("FlexiBoneSubset").Buffer(), "");
	EXPECT_STREQ(layer.Metadata().GetString("FlexiBoneElbow").Buffer(), "FALSE");
	layer.AddToFlexiBoneSubset(2);
	layer.AddToFlexiBoneSubset(-3);
	layer.MarkFlexiBoneSubsetAsElbow();
	layer.StoreFlexiBoneSubsetInMetadata();
	EXPECT_STREQ(layer.Metadata().GetString("FlexiBoneSubset").Buffer(), "2|-3");
	EXPECT_STREQ(layer.Metadata().GetString("FlexiBoneElbow").Buffer(), "TRUE");
	EXPECT_EQ(layer.Metadata().CountKeys(), 2);
}

TEST(KovoLayerJsonTest, BasePathForFiles)
{
	RecordLayer layer;
	EXPECT_STREQ(layer.BasePathForFiles(true, "/given").Buffer(), "/given");
	EXPECT_TRUE(layer.BasePathForFiles(false, "/given").IsEmpty());
	KovoDoc document;
	document.SetFilePath("/film/film.kovo");
	layer.SetDocument(&document);
	EXPECT_STREQ(layer.BasePathForFiles(false, nullptr).Buffer(), "/film/film.kovo");
}

} // namespace
