#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_memstream.h"

#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/meshlayer_test_util.h"

namespace {

// Reaches the fields that have no public setter.
class LegacyLayer : public KovoLayer {
public:
	void SetHsvImagePath(const char* path) { fHsvImagePath.Set(path); }
	void SetLayerScriptPath(const char* path) { fLayerScriptPath.Set(path); }
	void SetFollowingLayerField(KovoLayer* layer) { fFollowingLayer = layer; }
	int32_t FollowingLayerID() const { return fFollowingLayerID; }
	const char* FollowingLayerUUID() const { return fFollowingLayerUUID.Buffer(); }
	void AddActionNamed(const char* name, int32_t pose)
	{
		fActions.emplace_back(name);
		SetActionPoseValue(CountActions() - 1, pose);
	}
	void SetLayerRefFields(const char* uuid, const char* path, bool sameDoc, int32_t date)
	{
		fLayerRef.fLayerUUID.Set(uuid);
		fLayerRef.fDocPath.Set(path);
		fLayerRef.fSameDoc = sameDoc;
		fLayerRef.modificationDate = date;
	}
	const KovoLayerRef& LayerRef() const { return fLayerRef; }
	const char* HsvPath() const { return fHsvImagePath.Buffer(); }
	const char* ScriptPath() const { return fLayerScriptPath.Buffer(); }
	bool ClipToGroup() const { return fShadowClipToGroup; }
	void SetAnimatedEffectsField(bool on) { fAnimatedLayerEffects = on; }
	int32_t RandomNumber() const { return fRandomNumber; }
	void SetRandomNumberField(int32_t value) { fRandomNumber = value; }
};

std::string WriteToMemory(KovoLayer& layer, int32_t version = kCurrentVersion)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(version);
	layer.WriteLegacyProperties(stream);
	// The closing brace a layer kind writes after its own sections.
	stream.WriteText("}\n");
	return std::string(stream.Data(), size_t(stream.Size()));
}

// The words that begin the lines, indentation and values dropped.
std::vector<std::string> LineKeywords(const std::string& text)
{
	std::vector<std::string> words;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream parts(line);
		std::string word;
		if (parts >> word)
			words.push_back(word);
	}
	return words;
}

bool HasLine(const std::string& text, const std::string& keyword)
{
	for (const std::string& word : LineKeywords(text)) {
		if (word == keyword)
			return true;
	}
	return false;
}

// The value written after a keyword on its line.
std::string ValueOf(const std::string& text, const std::string& keyword)
{
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream parts(line);
		std::string word;
		if (parts >> word && word == keyword) {
			std::string rest;
			std::getline(parts, rest);
			const size_t start = rest.find_first_not_of(" \t");
			return start == std::string::npos ? std::string() : rest.substr(start);
		}
	}
	return "<missing>";
}

class LegacyTempFolder {
public:
	LegacyTempFolder()
	{
		char pattern[] = "/tmp/kovo_legacy_XXXXXX";
		const char* made = mkdtemp(pattern);
		EXPECT_NE(made, nullptr);
		fPath = made != nullptr ? made : "/tmp";
	}
	~LegacyTempFolder()
	{
		const std::string command = "rm -rf '" + fPath + "'";
		EXPECT_EQ(std::system(command.c_str()), 0);
	}
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

std::string WriteToFile(
    KovoLayer& layer, const std::string& path, int32_t version, const char* ending = "")
{
	VD_FileStream stream;
	EXPECT_EQ(stream.Open(path.c_str(), "w+"), 0);
	stream.SetVersion(version);
	layer.WriteLegacyProperties(stream);
	stream.WriteText(ending);
	EXPECT_TRUE(stream.Close());
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

} // namespace

TEST(KovoLayerLegacyTest, CurrentVersionFileLeavesOutUnsetLines)
{
	LegacyTempFolder folder;
	LegacyLayer layer;
	const std::string text = WriteToFile(layer, folder.Path() + "/layer.zlto", kCurrentVersion);
	for (const char* absent :
	    {"secondary_selection", "locked", "hsv_image", "layer_script", "follow_layer"}) {
		EXPECT_FALSE(HasLine(text, absent)) << absent;
	}
	EXPECT_EQ(text.find("### actions"), std::string::npos);
	EXPECT_TRUE(HasLine(text, "follow_layer_uuid"));
	EXPECT_TRUE(HasLine(text, "scale_normalization"));
	EXPECT_TRUE(HasLine(text, "layer_ref_path"));
	// The last line is the force vector's keyword, with its blank, then its channel block.
	VD_MemStream channelStream;
	(void)channelStream.OpenForWriting(0);
	channelStream.SetVersion(kCurrentVersion);
	layer.PhysicsOptions().fForceVector.WriteLegacy(channelStream, true, false);
	const std::string tail = "physics_force_field_vector \n"
	    + std::string(channelStream.Data(), size_t(channelStream.Size()));
	ASSERT_GE(text.size(), tail.size());
	EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(KovoLayerLegacyTest, SectionHeadersAreSeparatedByEmptyLines)
{
	LegacyLayer layer;
	const std::string text = WriteToMemory(layer);
	EXPECT_EQ(text.rfind("### generic layer values\n", 0), 0u) << text.substr(0, 40);
	EXPECT_NE(text.find("\n\n### transforms\n"), std::string::npos);
	EXPECT_NE(text.find("\n\n### physics\n"), std::string::npos);
	EXPECT_NE(text.find("physics_motor_speed \n"), std::string::npos);
}

TEST(KovoLayerLegacyTest, VersionsLeaveOutWhatOlderReadersDidNotKnow)
{
	const char* newerThan46[] = {"scale_normalization", "layer_ref_uuid", "layer_ref_same_doc",
	    "layer_ref_path", "layer_ref_mod_date", "noise", "pixelation", "layer_shadow_clip_to_group",
	    "follow_layer_uuid"};
	const char* newerThan37[] = {"threshold", "layer_shadow_threshold", "layer_shading_threshold",
	    "perspective_shadow_threshold", "layer_color_on", "layer_color", "timeline_markers"};
	struct Case {
		int32_t version;
		bool has46;
		bool has37;
	} cases[] = {{56, true, true}, {47, true, true}, {46, false, true}, {38, false, true},
	    {37, false, false}};
	for (const Case& c : cases) {
		LegacyLayer layer;
		const std::string text = WriteToMemory(layer, c.version);
		for (const char* keyword : newerThan46)
			EXPECT_EQ(HasLine(text, keyword), c.has46) << c.version << " " << keyword;
		for (const char* keyword : newerThan37)
			EXPECT_EQ(HasLine(text, keyword), c.has37) << c.version << " " << keyword;
		EXPECT_EQ(HasLine(text, "follow_layer"), !c.has46) << c.version;
		EXPECT_EQ(text.find("### layer color") != std::string::npos, c.has37) << c.version;
	}
}

TEST(KovoLayerLegacyTest, SameDocumentReferenceWritesNoPath)
{
	LegacyLayer layer;
	layer.SetLayerRefFields("source-uuid", "", true, 5);
	const std::string text = WriteToMemory(layer);
	EXPECT_EQ(ValueOf(text, "layer_ref_uuid"), "\"source-uuid\"");
	EXPECT_EQ(ValueOf(text, "layer_ref_same_doc"), "true");
	EXPECT_FALSE(HasLine(text, "layer_ref_path"));
	EXPECT_FALSE(HasLine(text, "layer_ref_mod_date"));
}

TEST(KovoLayerLegacyTest, SameDocumentReferenceWritesTheSourcesCurrentUuid)
{
	KovoDoc document;
	auto first = std::make_unique<LegacyLayer>();
	LegacyLayer* source = first.get();
	ASSERT_TRUE(document.AddLayer(std::move(first)));
	auto second = std::make_unique<LegacyLayer>();
	LegacyLayer* reference = second.get();
	ASSERT_TRUE(document.AddLayer(std::move(second)));
	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set("stale-uuid");
	ref.layer = source;
	reference->SetLayerRefInfo(ref);
	source->SetUUID("fresh-uuid");
	EXPECT_EQ(ValueOf(WriteToMemory(*reference), "layer_ref_uuid"), "\"fresh-uuid\"");
	EXPECT_STREQ(reference->LayerRef().fLayerUUID.Buffer(), "fresh-uuid");
}

TEST(KovoLayerLegacyTest, FollowLinesTakeTheFollowedLayer)
{
	KovoDoc document;
	auto first = std::make_unique<LegacyLayer>();
	auto second = std::make_unique<LegacyLayer>();
	first->SetUUID("first-uuid");
	second->SetUUID("second-uuid");
	LegacyLayer* followed = first.get();
	LegacyLayer* follower = second.get();
	ASSERT_TRUE(document.AddLayer(std::move(first)));
	ASSERT_TRUE(document.AddLayer(std::move(second)));
	follower->SetFollowingLayerField(followed);
	const int32_t id = document.LayerAbsoluteID(followed);
	ASSERT_GE(id, 0);

	const std::string old = WriteToMemory(*follower, 46);
	EXPECT_EQ(ValueOf(old, "follow_layer"), std::to_string(id));
	EXPECT_EQ(follower->FollowingLayerID(), id);

	const std::string current = WriteToMemory(*follower, kCurrentVersion);
	EXPECT_EQ(ValueOf(current, "follow_layer_uuid"), "\"first-uuid\"");

	LegacyLayer alone;
	EXPECT_EQ(ValueOf(WriteToMemory(alone, 46), "follow_layer"), "-1");
}

TEST(KovoLayerLegacyTest, Version37WritesBlurInLegacyUnitAndKeepsTheLayer)
{
	LegacyLayer layer;
	// 2 pixels of a 486-pixel document are 8 pixels in the legacy unit.
	const float radius = 2.0f / 486.0f;
	AnimVal* blurs[] = {&layer.fBlur, &layer.fAmbientOcclusionRadius, &layer.fShadowBlur,
	    &layer.fShadingBlur, &layer.fPerspectiveBlur};
	for (AnimVal* blur : blurs)
		blur->SetValue(0, radius);
	const std::string text = WriteToMemory(layer, 37);
	for (AnimVal* blur : blurs)
		EXPECT_FLOAT_EQ(blur->GetValue(0), radius);

	LegacyLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, text, error, 37)) << error;
	AnimVal* readBlurs[] = {&read.fBlur, &read.fAmbientOcclusionRadius, &read.fShadowBlur,
	    &read.fShadingBlur, &read.fPerspectiveBlur};
	for (AnimVal* blur : readBlurs)
		EXPECT_NEAR(blur->GetValue(0), radius, 1e-6f);

	// The same text as a version-38 file keeps the legacy number as it stands.
	LegacyLayer newer;
	ASSERT_TRUE(ReadLegacyText(newer, text, error, 38)) << error;
	EXPECT_NEAR(newer.fBlur.GetValue(0), 8.0f / 486.0f, 1e-6f);
	// And a version-46 write is not converted.
	LegacyLayer unconverted;
	ASSERT_TRUE(ReadLegacyText(unconverted, WriteToMemory(layer, 46), error, 46)) << error;
	EXPECT_NEAR(unconverted.fBlur.GetValue(0), radius, 1e-6f);
}

TEST(KovoLayerLegacyTest, LegacyBlurReadingFollowsTheConversionTable)
{
	// Legacy radii of 4, 8 and 100 pixels read as 0.8, 2 and 25 pixels.
	const struct {
		float legacy;
		float current;
	} cases[] = {{4.0f, 0.8f}, {8.0f, 2.0f}, {100.0f, 25.0f}};
	for (const auto& c : cases) {
		LegacyLayer layer;
		layer.fShadowBlur.SetValue(0, c.legacy / 486.0f);
		const std::string text = WriteToMemory(layer, 46);
		LegacyLayer read;
		std::string error;
		ASSERT_TRUE(ReadLegacyText(read, text, error, 30)) << error;
		EXPECT_NEAR(read.fShadowBlur.GetValue(0) * 486.0f, c.current, 1e-3f) << c.legacy;
	}
}

TEST(KovoLayerLegacyTest, MemoryStreamWritesSecondarySelectionFirst)
{
	LegacyLayer layer;
	layer.SetSecondarySelection(true);
	const std::vector<std::string> words = LineKeywords(WriteToMemory(layer));
	ASSERT_GE(words.size(), 3u);
	EXPECT_EQ(words[0], "###");
	EXPECT_EQ(words[1], "secondary_selection");
	EXPECT_EQ(words[2], "name");

	LegacyLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, WriteToMemory(layer), error)) << error;
	EXPECT_TRUE(read.SecondarySelection());
}

TEST(KovoLayerLegacyTest, LockedLineOnlyForLockedLayers)
{
	LegacyLayer layer;
	EXPECT_FALSE(HasLine(WriteToMemory(layer), "locked"));
	layer.SetLocked(true);
	const std::string text = WriteToMemory(layer);
	EXPECT_EQ(ValueOf(text, "locked"), "true");

	LegacyLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, text, error)) << error;
	EXPECT_TRUE(read.IsLocked());
	ASSERT_TRUE(ReadLegacyText(read, "locked false }", error)) << error;
	EXPECT_FALSE(read.IsLocked());
}

TEST(KovoLayerLegacyTest, MetadataKeepsItsParametersAcrossAWrite)
{
	LegacyLayer layer;
	layer.Metadata().Set("mine", "value");
	layer.SetLabelColor(4);
	layer.SetFaceCamera(true, FC_PLANE_Z);
	layer.AddToFlexiBoneSubset(3);
	const std::string text = WriteToMemory(layer);
	EXPECT_EQ(layer.Metadata().CountKeys(), 1);
	EXPECT_EQ(layer.Metadata().GetString("mine"), VD_String("value"));
	for (const char* name : {"label_col", "VD_FaceCameraMode", "FlexiBoneSubset", "FlexiBoneElbow"})
		EXPECT_NE(text.find(name), std::string::npos) << name;

	LegacyLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, text, error)) << error;
	EXPECT_EQ(read.Metadata().CountKeys(), 1);
	EXPECT_EQ(read.Metadata().GetString("mine"), VD_String("value"));
	EXPECT_EQ(read.LabelColor(), 4);
	EXPECT_EQ(read.FaceCameraMode(), FC_PLANE_Z);
}

TEST(KovoLayerLegacyTest, FlexiBoneSubsetRoundTrips)
{
	LegacyLayer layer;
	for (int32_t bone : {3, 5, 7})
		layer.AddToFlexiBoneSubset(bone);
	layer.MarkFlexiBoneSubsetAsElbow();
	const std::string text = WriteToMemory(layer);
	EXPECT_NE(text.find("\"3|5|7\""), std::string::npos);
	EXPECT_NE(text.find("\"TRUE\""), std::string::npos);

	LegacyLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, text, error)) << error;
	ASSERT_EQ(read.CountFlexiBoneSubset(), 3);
	for (int32_t bone : {3, 5, 7})
		EXPECT_TRUE(read.IsIncludedInFlexiBoneSubset(bone)) << bone;
	EXPECT_TRUE(read.IsFlexiBoneSubsetElbow());

	// An empty subset reads back empty, over a layer that had one.
	LegacyLayer empty;
	ASSERT_TRUE(ReadLegacyText(read, WriteToMemory(empty), error)) << error;
	EXPECT_EQ(read.CountFlexiBoneSubset(), 0);
	EXPECT_FALSE(read.IsFlexiBoneSubsetElbow());
}

TEST(KovoLayerLegacyTest, MetadataWithoutParametersResetsLabelAndFaceCameraMode)
{
	LegacyLayer read;
	read.SetLabelColor(6);
	read.SetFaceCamera(true, FC_PLANE_X);
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, "visible true\n}", error)) << error;
	EXPECT_EQ(read.LabelColor(), 6);
	EXPECT_EQ(read.FaceCameraMode(), FC_PLANE_X);

	ASSERT_TRUE(
	    ReadLegacyText(read, "metadata\n\"other\"\t\"1\"\n\"VD_Message_end\"\t\"TRUE\"\n}", error))
	    << error;
	EXPECT_EQ(read.LabelColor(), 0);
	EXPECT_EQ(read.FaceCameraMode(), FC_CAMERA_Y);
	EXPECT_EQ(read.Metadata().GetString("other"), VD_String("1"));
}

TEST(KovoLayerLegacyTest, ReadErrorsKeepTheFirstText)
{
	LegacyLayer layer;
	std::string error;
	EXPECT_FALSE(ReadLegacyText(layer, "name \"a\"\nvisible maybe\n}", error));
	EXPECT_EQ(error.rfind(
	              "Read error at line 2. In code file Shared/LibKovo/lib_kovo/kovolayer, line ", 0),
	    0u)
	    << error;
	EXPECT_EQ(error.back(), '.');

	EXPECT_FALSE(ReadLegacyText(layer, "name \"a\"\n\nbogus_word 1\n}", error));
	EXPECT_EQ(error, "Unknown keyword: bogus_word at line 3");
	EXPECT_STREQ(layer.Name(), "a");

	// A later error on the same stream does not replace the first.
	VD_MemStream stream;
	const std::string text = "bogus_word\nvisible maybe\n";
	ASSERT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	stream.SetVersion(kCurrentVersion);
	EXPECT_FALSE(layer.ReadLegacy(stream));
	EXPECT_FALSE(layer.ReadLegacyProperty(stream, VD_String("visible")));
	EXPECT_STREQ(stream.ErrorText(), "Unknown keyword: bogus_word at line 1");
}

TEST(KovoLayerLegacyTest, BooleansAcceptOnlyTheFourWords)
{
	const struct {
		const char* word;
		bool read;
		bool value;
	} cases[] = {{"true", true, true}, {"1", true, true}, {"false", true, false},
	    {"0", true, false}, {"yes", false, false}, {"truex", false, false}, {"10", false, false}};
	for (const auto& c : cases) {
		LegacyLayer layer;
		layer.SetVisible(!c.value);
		std::string error;
		const bool read = ReadLegacyText(layer, std::string("visible ") + c.word + " }", error);
		EXPECT_EQ(read, c.read) << c.word;
		if (c.read) {
			EXPECT_EQ(layer.IsVisible(), c.value) << c.word;
		}
	}
}

TEST(KovoLayerLegacyTest, CommentsAndBracesAreSkipped)
{
	LegacyLayer layer;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(
	    layer, "{\n### transforms\n# name \"commented\"\nname \"kept\" # name \"no\"\n}", error))
	    << error;
	EXPECT_STREQ(layer.Name(), "kept");

	// The data ending before "}" is a read error.
	EXPECT_FALSE(ReadLegacyText(layer, "{\nname \"cut\"\n", error));
	EXPECT_EQ(error.rfind("Read error at line ", 0), 0u) << error;
}

TEST(KovoLayerLegacyTest, OldVersionsTurnOnShapeEffectsBeforeEveryKeyword)
{
	LegacyLayer layer;
	std::string error;
	ASSERT_TRUE(
	    ReadLegacyText(layer, "quality_flags 2\nanimated_layer_effects false\n}", error, 15))
	    << error;
	// The second keyword set the bit and the flag again before it was read.
	EXPECT_EQ(layer.QualityFlags(), 2u | LDQ_SHAPE_EFFECTS);
	EXPECT_FALSE(layer.HasAnimatedLayerEffects());

	ASSERT_TRUE(ReadLegacyText(layer, "visible true\nquality_flags 2\n}", error, 16)) << error;
	EXPECT_EQ(layer.QualityFlags(), 2u);
}

TEST(KovoLayerLegacyTest, ActionKeysBeforeVersion20FollowThePosition)
{
	std::string text;
	for (int32_t i = 0; i < 11; i++)
		text += "action \"a" + std::to_string(i) + "\"\n";
	text += "}";
	LegacyLayer layer;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(layer, text, error, 19)) << error;
	ASSERT_EQ(layer.CountActions(), 11);
	EXPECT_EQ(layer.ActionPoseValue(0), 49);
	EXPECT_EQ(layer.ActionPoseValue(8), 57);
	EXPECT_EQ(layer.ActionPoseValue(9), 48);
	EXPECT_EQ(layer.ActionPoseValue(10), 0);
	EXPECT_STREQ(layer.ActionName(10), "a10");

	EXPECT_FALSE(ReadLegacyText(layer, "action \"a\"\n}", error, 20));
	EXPECT_EQ(error.rfind("Read error at line ", 0), 0u) << error;
}

TEST(KovoLayerLegacyTest, ActionsRoundTripAndThe129thHasNoKey)
{
	LegacyLayer layer;
	for (int32_t i = 0; i < 129; i++)
		layer.AddActionNamed(("act " + std::to_string(i)).c_str(), 100 + i);
	const std::string text = WriteToMemory(layer);
	EXPECT_NE(text.find("\n### actions\n"), std::string::npos);
	EXPECT_NE(text.find("action \"act 0\" 100\n"), std::string::npos);
	EXPECT_NE(text.find("action \"act 127\" 227\n"), std::string::npos);
	EXPECT_NE(text.find("action \"act 128\" 0\n"), std::string::npos);

	LegacyLayer read;
	read.AddActionNamed("stale", 5);
	std::string error;
	// A 129th key in the file is ignored.
	const std::string withKey = text.substr(0, text.size() - 2) + "action \"extra\" 77\n}";
	ASSERT_TRUE(ReadLegacyText(read, withKey, error)) << error;
	ASSERT_EQ(read.CountActions(), 130);
	EXPECT_STREQ(read.ActionName(0), "act 0");
	EXPECT_EQ(read.ActionPoseValue(0), 100);
	EXPECT_EQ(read.ActionPoseValue(127), 227);
	EXPECT_EQ(read.ActionPoseValue(128), 0);
	EXPECT_EQ(read.ActionPoseValue(129), 0);
}

TEST(KovoLayerLegacyTest, Version24ReadsPlainMotorSpeedAndForceVector)
{
	LegacyLayer layer;
	layer.PhysicsOptions().fMotorSpeed.SetValue(10, 7.0f);
	std::string error;
	ASSERT_TRUE(ReadLegacyText(
	    layer, "physics_motor_speed 2.5\nphysics_force_field_vector 1 0\n}", error, 24))
	    << error;
	EXPECT_FLOAT_EQ(layer.PhysicsOptions().fMotorSpeed.GetValue(0), 2.5f);
	EXPECT_EQ(layer.PhysicsOptions().fMotorSpeed.CountKeys(), 1);
	const VD_Vector2 vector = layer.PhysicsOptions().fForceVector.GetValue(0);
	EXPECT_FLOAT_EQ(vector.x, 1.0f);
	EXPECT_FLOAT_EQ(vector.y, 0.0f);
}

TEST(KovoLayerLegacyTest, TimelineMarkersGetTheirSentinel)
{
	LegacyLayer source;
	source.fTimelineMarkers.SetValue(12, "intro");
	const std::string text = WriteToMemory(source);
	LegacyLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, text, error)) << error;
	EXPECT_TRUE(read.fTimelineMarkers.HasKey(KovoLayer::kMarkerSentinelFrame));
	EXPECT_FALSE(read.fTimelineMarkers.HasKey(0));
	EXPECT_TRUE(read.fTimelineMarkers.HasKey(12));
	EXPECT_STREQ(read.fTimelineMarkers.GetValue(12), "intro");
}

TEST(KovoLayerLegacyTest, MotionBlurOnTurnsSubframesOff)
{
	LegacyLayer source;
	source.fMotionBlur.SetValue(0, true);
	const std::string text = WriteToMemory(source);
	EXPECT_FALSE(HasLine(text, "motion_blur_subframes"));
	LegacyLayer read;
	read.fMotionBlurSubframes.SetValue(0, true);
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, text, error)) << error;
	EXPECT_TRUE(read.fMotionBlur.GetValue(0));
	EXPECT_FALSE(read.fMotionBlurSubframes.GetValue(0));
}

TEST(KovoLayerLegacyTest, CommonPropertiesRoundTrip)
{
	LegacyTempFolder folder;
	LegacyLayer source;
	source.SetName("Arm \\ \"left\"");
	source.SetUUID("uuid-1");
	source.SetQualityFlags(0x806);
	source.SetAnimatedEffectsField(true);
	source.SetOrigin(VD_Vector2(0.25f, -1.5f));
	source.SetLayerParentBone(4);
	source.SetVisible(false);
	source.SetRenderOnly(true);
	source.SetEditOnly(true);
	source.SetScaleCompensation(false);
	source.SetScaleNormalization(1.75f);
	source.SetRotateToFollow(true);
	source.SetMaskingMode(MM_ADD_MASK);
	source.SetMaskExpansion(true);
	source.SetBlendingMode(3);
	source.SetImmuneToCamera(true);
	source.SetImmuneToDof(true);
	source.SetLayerRefFields("ref-uuid", (folder.Path() + "/other.zlto").c_str(), false, 1234);
	source.SetHsvImagePath((folder.Path() + "/hsv.png").c_str());
	source.SetLayerScriptPath((folder.Path() + "/script.lua").c_str());
	source.SetTimingOffset(-3);
	source.SetRandomNumberField(99);
	source.fTranslation.SetValue(5, VD_Vector3(1.0f, 2.0f, 3.0f));
	source.fRotationZ.SetValue(8, 0.5f);
	source.fShadowColor.SetValue(0, VD_ColorVector(0.25f, 0.5f, 0.75f, 1.0f));
	source.fNoise.SetValue(0, 0.125f);
	source.fShadowClipToGroup = true;
	source.PhysicsOptions().fDensity = 2.5f;
	source.PhysicsOptions().fInitialVelocity = VD_Vector2(1.0f, -2.0f);
	source.PhysicsOptions().fRespawnInterval = 30;
	source.PhysicsOptions().fStaticBody = true;
	source.PhysicsOptions().fMotorSpeed.SetValue(6, 1.25f);

	const std::string path = folder.Path() + "/layer.zlto";
	const std::string text = WriteToFile(source, path, kCurrentVersion, "}\n");
	// Paths below the file's folder are stored relative to it.
	EXPECT_EQ(ValueOf(text, "hsv_image"), "\"hsv.png\"");

	LegacyLayer read;
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(path.c_str(), "rb"), 0);
	stream.SetVersion(kCurrentVersion);
	ASSERT_TRUE(read.ReadLegacy(stream)) << stream.ErrorText();
	EXPECT_STREQ(read.Name(), source.Name());
	EXPECT_STREQ(read.UUID(), "uuid-1");
	EXPECT_EQ(read.QualityFlags(), 0x806u);
	EXPECT_TRUE(read.HasAnimatedLayerEffects());
	EXPECT_FLOAT_EQ(read.Origin().x, 0.25f);
	EXPECT_FLOAT_EQ(read.Origin().y, -1.5f);
	EXPECT_EQ(read.LayerParentBone(), 4);
	EXPECT_FALSE(read.IsVisible());
	EXPECT_TRUE(read.IsRenderOnly());
	EXPECT_TRUE(read.IsEditOnly());
	EXPECT_FALSE(read.HasScaleCompensation());
	EXPECT_FLOAT_EQ(read.ScaleNormalization(), 1.75f);
	EXPECT_TRUE(read.DoesRotateToFollow());
	EXPECT_EQ(read.MaskingMode(), MM_ADD_MASK);
	EXPECT_TRUE(read.MaskExpansion());
	EXPECT_EQ(read.BlendingMode(), 3);
	EXPECT_TRUE(read.IsImmuneToCamera());
	EXPECT_TRUE(read.IsImmuneToDof());
	EXPECT_STREQ(read.LayerRef().fLayerUUID.Buffer(), "ref-uuid");
	EXPECT_STREQ(read.LayerRef().fDocPath.Buffer(), (folder.Path() + "/other.zlto").c_str());
	EXPECT_FALSE(read.LayerRef().fSameDoc);
	EXPECT_EQ(read.LayerRef().modificationDate, 1234);
	EXPECT_STREQ(read.HsvPath(), (folder.Path() + "/hsv.png").c_str());
	EXPECT_STREQ(read.ScriptPath(), (folder.Path() + "/script.lua").c_str());
	EXPECT_EQ(read.TimingOffset(), -3);
	EXPECT_EQ(read.RandomNumber(), 99);
	EXPECT_FLOAT_EQ(read.fTranslation.GetValue(5).z, 3.0f);
	EXPECT_FLOAT_EQ(read.fRotationZ.GetValue(8), 0.5f);
	EXPECT_FLOAT_EQ(read.fShadowColor.GetValue(0).b, 0.75f);
	EXPECT_FLOAT_EQ(read.fNoise.GetValue(0), 0.125f);
	EXPECT_TRUE(read.fShadowClipToGroup);
	EXPECT_FLOAT_EQ(read.PhysicsOptions().fDensity, 2.5f);
	EXPECT_FLOAT_EQ(read.PhysicsOptions().fInitialVelocity.y, -2.0f);
	EXPECT_EQ(read.PhysicsOptions().fRespawnInterval, 30);
	EXPECT_TRUE(read.PhysicsOptions().fStaticBody);
	EXPECT_FLOAT_EQ(read.PhysicsOptions().fMotorSpeed.GetValue(6), 1.25f);
}

namespace {

// A document whose second layer rides half way along a straight path of the first, at frame 12.
std::unique_ptr<KovoDoc> FollowingDocument()
{
	auto document = std::make_unique<KovoDoc>();
	auto path = std::make_unique<MeshLayer>();
	path->SetName("path");
	path->SetUUID("u-path");
	const int32_t curve = AddMeshPolygon(
	    *path->Mesh(), {VD_Vector2(0.0f, 0.0f), VD_Vector2(4.0f, 0.0f), VD_Vector2(8.0f, 0.0f)},
	    false);
	MeshLayer* followed = path.get();
	document->AddLayer(std::move(path));
	auto rider = std::make_unique<MeshLayer>();
	rider->SetName("rider");
	rider->SetUUID("u-rider");
	AddMeshPolygon(*rider->Mesh(), {VD_Vector2(0.0f, 0.0f), VD_Vector2(0.1f, 0.0f)}, false);
	MeshLayer* follower = rider.get();
	document->AddLayer(std::move(rider));
	follower->SetFollowingCurve(followed, followed->Mesh()->Curve(curve), 0.0f, false);
	follower->fFollowing.SetValue(12, 0.5f);
	return document;
}

std::unique_ptr<KovoDoc> ThroughText(KovoDoc& document, int32_t version)
{
	VD_MemStream out;
	(void)out.OpenForWriting(0);
	document.WriteText(out, nullptr, false, nullptr, version);
	const std::string text(out.Data(), size_t(out.Size()));
	VD_MemStream in;
	EXPECT_EQ(in.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	return std::make_unique<KovoDoc>(in);
}

std::unique_ptr<KovoDoc> ThroughJson(KovoDoc& document)
{
	KovoDocWriter writer;
	document.WriteJson(writer, nullptr, false, nullptr, 0);
	std::string text;
	writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });
	return KovoDoc::ReadJsonText(text.data(), text.size(), false, nullptr, nullptr);
}

KovoLayer* LayerNamed(KovoDoc& document, const char* name)
{
	for (int32_t i = 0; i < document.CountLayers(); i++) {
		if (std::strcmp(document.Layer(i)->Name(), name) == 0)
			return document.Layer(i);
	}
	return nullptr;
}

} // namespace

TEST(KovoLayerFollowingTest, FollowingSurvivesEveryFormatAndVersion)
{
	std::unique_ptr<KovoDoc> original = FollowingDocument();
	VD_Matrix expected;
	LayerNamed(*original, "rider")->GetLayerTransform(12, expected, nullptr);
	ASSERT_NEAR(expected.fM[12], 4.0f, 1e-4f);

	const struct {
		const char* name;
		int32_t version;
	} cases[] = {{"text 37", 37}, {"text 46", 46}, {"text 56", 56}, {"json", -1}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<KovoDoc> copy
		    = c.version < 0 ? ThroughJson(*original) : ThroughText(*original, c.version);
		ASSERT_NE(copy, nullptr);
		ASSERT_FALSE(copy->LoadFailed());
		KovoLayer* rider = LayerNamed(*copy, "rider");
		ASSERT_NE(rider, nullptr);
		EXPECT_EQ(rider->GetFollowingLayer(), LayerNamed(*copy, "path"));
		VD_Matrix read;
		rider->GetLayerTransform(12, read, nullptr);
		for (int32_t i = 0; i < 16; i++)
			EXPECT_NEAR(read.fM[i], expected.fM[i], 1e-4f) << i;
	}
}
