#include "lib_kovo/document/actiondocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <utime.h>

#include "archive/vd_documentwrapper.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_vector3.h"

namespace fs = std::filesystem;

namespace {

struct LoadResult {
	bool ok = false;
	int32_t code = 0;
	std::string domain;
	std::string message;
};

// Adds a layer of the kind to the document, which owns it, and makes it the current layer.
template <typename T> T* AddCurrent(KovoDoc& document, const char* name, const char* uuid)
{
	auto owned = std::make_unique<T>();
	T* layer = owned.get();
	layer->SetName(name);
	layer->SetUUID(uuid);
	document.AddLayer(std::move(owned));
	document.SetCurrentLayer(layer);
	return layer;
}

VD_Vector3 X(float x)
{
	return VD_Vector3(x, 0.0f, 0.0f);
}

class ActionDocumentTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp")
		    + "/kovo-actions-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
	}

	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all(fFolder, ignored);
	}

	std::string Path(const char* name) const { return fFolder + "/" + name; }

	std::string WriteText(const char* name, const std::string& text) const
	{
		const std::string path = Path(name);
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}

	static std::string ReadText(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	static LoadResult Load(ActionDocument& action, const std::string& path)
	{
		LoadResult result;
		VD_Error* error = nullptr;
		result.ok = action.Load(path.c_str(), &error);
		if (error != nullptr) {
			result.code = error->fCode;
			result.domain = error->fDomain->Buffer();
			result.message = error->fMessage->Buffer();
			DeleteOwnedError(error);
		}
		return result;
	}

	// Writes the document's current layer with the action to a file and loads it back.
	void Export(KovoDoc& document, const char* action, ActionDocument& into)
	{
		ActionDocument writer;
		const std::string path = Path("export.kovoaction");
		VD_Error* error = nullptr;
		ASSERT_TRUE(writer.Write(action, document, path.c_str(), &error));
		ASSERT_EQ(error, nullptr);
		const LoadResult loaded = Load(into, path);
		ASSERT_TRUE(loaded.ok) << loaded.message;
	}

	// The import as the actions palette does it: the named action on, the keys applied, the
	// former action back on.
	static void Import(ActionDocument& action, KovoLayer& target, bool relative)
	{
		const std::string remembered = target.CurrentAction();
		target.ActivateAction(action.Name(), true);
		action.ApplyToLayer(&target, relative);
		target.ActivateAction(remembered.empty() ? nullptr : remembered.c_str(), true);
	}

	std::string fFolder;
};

TEST_F(ActionDocumentTest, NewDocumentIsEmpty)
{
	ActionDocument action;
	EXPECT_STREQ(action.Name(), "");
	EXPECT_STREQ(action.Comment(), "");
	EXPECT_EQ(action.Modified(), 0u);
	EXPECT_EQ(action.Layer(), nullptr);
	EXPECT_EQ(action.fCameraZoom.CountKeys(), 1);
	action.ApplyToLayer(nullptr, true);
}

TEST_F(ActionDocumentTest, WritesCompactMembersInOrderAndReadsThemBack)
{
	KovoDoc document;
	MeshLayer* layer = AddCurrent<MeshLayer>(document, "arm", "u-arm");
	layer->ActivateAction("Wave", true);
	layer->fTranslation.SetValue(10, X(3.0f));
	layer->ActivateAction(nullptr, true);
	document.fCameraZoom.SetValue(12, 2.5f);
	document.fTimelineMarkers.SetValue(4, "beat");

	ActionDocument writer;
	writer.SetComment("from the tests");
	const std::string path = Path("wave.kovoaction");
	VD_Error* error = nullptr;
	ASSERT_TRUE(writer.Write("Wave", document, path.c_str(), &error));
	EXPECT_EQ(error, nullptr);

	const std::string text = ReadText(path);
	EXPECT_EQ(text.find('\n'), std::string::npos) << "compact output";
	EXPECT_EQ(text.rfind("{\"version\":1,\"created\":\"", 0), 0u);
	size_t last = 0;
	// The channel keys come after the layer object, which may hold keys of the same names.
	for (const char* key : {"\"created\":\"", "\"comment\":\"from the tests\"",
	         "\"action\":\"Wave\"", "\"type\":1", "\"layer\":{"}) {
		const size_t at = text.find(key);
		ASSERT_NE(at, std::string::npos) << key;
		EXPECT_GT(at, last) << key;
		last = at;
	}
	for (const char* key : {"\"camera_track\":", "\"camera_zoom\":", "\"camera_roll\":",
	         "\"camera_pan_tilt\":", "\"timeline_markers\":"}) {
		const size_t at = text.rfind(key);
		ASSERT_NE(at, std::string::npos) << key;
		EXPECT_GT(at, last) << key;
		last = at;
	}
	// The ctime text without its line break or other outer white space.
	const size_t created = text.find("\"created\":\"") + 11;
	const std::string stamp = text.substr(created, text.find('"', created) - created);
	EXPECT_GE(stamp.size(), 20u) << stamp;
	EXPECT_NE(stamp.front(), ' ');
	EXPECT_NE(stamp.back(), ' ');

	ActionDocument action;
	const LoadResult loaded = Load(action, path);
	ASSERT_TRUE(loaded.ok) << loaded.message;
	EXPECT_STREQ(action.Name(), "Wave");
	EXPECT_EQ(action.Modified(), VD_Path(path.c_str()).ModificationTime());
	EXPECT_NE(action.Modified(), 0u);
	ASSERT_NE(action.Layer(), nullptr);
	EXPECT_EQ(action.Layer()->LayerType(), LT_VECTOR);
	EXPECT_STREQ(action.Layer()->Name(), "arm");
	EXPECT_STREQ(action.Layer()->CurrentAction(), "Wave");
	EXPECT_TRUE(action.Layer()->fTranslation.HasKey(10));
	EXPECT_FLOAT_EQ(action.Layer()->fTranslation.GetValue(10).x, 3.0f);
	EXPECT_TRUE(action.fCameraZoom.HasKey(12));
	EXPECT_FLOAT_EQ(action.fCameraZoom.GetValue(12), 2.5f);
	EXPECT_STREQ(action.fTimelineMarkers.GetValue(4), "beat");
}

TEST_F(ActionDocumentTest, StoredFilesBesideTheActionAreWrittenRelative)
{
	KovoDoc document;
	MeshLayer* layer = AddCurrent<MeshLayer>(document, "arm", "u-arm");
	layer->SetFillTexture(Path("textures/skin.png").c_str());
	ActionDocument writer;
	ASSERT_TRUE(writer.Write("Wave", document, Path("wave.kovoaction").c_str(), nullptr));
	std::string text = ReadText(Path("wave.kovoaction"));
	EXPECT_NE(text.find("\"fill_texture_fileref\":{\"relativeTo\":\"Project\",\"path\":"
	                    "\"textures/skin.png\"}"),
	    std::string::npos)
	    << text.substr(0, 600);

	layer->SetFillTexture("/elsewhere/skin.png");
	ASSERT_TRUE(writer.Write("Wave", document, Path("wave.kovoaction").c_str(), nullptr));
	text = ReadText(Path("wave.kovoaction"));
	EXPECT_NE(text.find("\"path\":\"/elsewhere/skin.png\""), std::string::npos)
	    << text.substr(0, 600);
}

TEST_F(ActionDocumentTest, WriteWithoutCurrentLayerOrIntoMissingFolderFails)
{
	KovoDoc document;
	ActionDocument writer;
	VD_Error* error = nullptr;
	EXPECT_FALSE(writer.Write("Wave", document, Path("none.kovoaction").c_str(), &error));
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->fCode, kActionDocumentInvalid);
	DeleteOwnedError(error);
	error = nullptr;
	EXPECT_FALSE(fs::exists(Path("none.kovoaction")));

	AddCurrent<MeshLayer>(document, "arm", "u-arm");
	const std::string path = Path("missing/folder/wave.kovoaction");
	EXPECT_FALSE(writer.Write("Wave", document, path.c_str(), &error));
	EXPECT_NE(error, nullptr);
	DeleteOwnedError(error);
	EXPECT_FALSE(fs::exists(path));
}

TEST_F(ActionDocumentTest, RewriteReplacesTheFileWhole)
{
	KovoDoc document;
	AddCurrent<MeshLayer>(document, "arm", "u-arm");
	ActionDocument writer;
	const std::string path = Path("wave.kovoaction");
	ASSERT_TRUE(writer.Write("First", document, path.c_str(), nullptr));
	ASSERT_TRUE(writer.Write("Second", document, path.c_str(), nullptr));
	ActionDocument action;
	ASSERT_TRUE(Load(action, path).ok);
	EXPECT_STREQ(action.Name(), "Second");
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator(fFolder))
		names.push_back(entry.path().filename().string());
	EXPECT_EQ(names, std::vector<std::string> {"wave.kovoaction"}) << "no temporary file left";
}

TEST_F(ActionDocumentTest, VersionsAboveOneAreRefused)
{
	const struct {
		const char* version;
		bool accepted;
	} cases[] = {{"0", true}, {"1", true}, {"2", false}, {"4000000000", false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.version);
		const std::string path = WriteText("v.kovoaction",
		    std::string("{\"version\":") + c.version + ",\"action\":\"Walk\",\"type\":1}");
		ActionDocument action;
		const LoadResult loaded = Load(action, path);
		EXPECT_EQ(loaded.ok, c.accepted);
		if (c.accepted) {
			EXPECT_STREQ(action.Name(), "Walk");
			continue;
		}
		EXPECT_EQ(loaded.code, kActionDocumentTooNew);
		EXPECT_EQ(loaded.domain, "ActionDocumentErrorDomain");
		EXPECT_EQ(loaded.message, "This action is newer than Kovo can work with.");
		EXPECT_EQ(action.Modified(), 0u);
	}
}

TEST_F(ActionDocumentTest, TypesThatNameNoLayerKindAreRefused)
{
	for (const char* type : {"99", "0", "-1"}) {
		SCOPED_TRACE(type);
		const std::string path = WriteText("t.kovoaction",
		    std::string("{\"version\":1,\"action\":\"Walk\",\"type\":") + type + "}");
		ActionDocument action;
		const LoadResult loaded = Load(action, path);
		EXPECT_FALSE(loaded.ok);
		EXPECT_EQ(loaded.code, kActionDocumentInvalid);
		EXPECT_EQ(loaded.domain, "ActionDocumentErrorDomain");
		EXPECT_EQ(loaded.message, "The Action document is missing required information.");
		EXPECT_EQ(action.Layer(), nullptr);
	}
}

TEST_F(ActionDocumentTest, FileWithoutLayerYieldsDefaultLayerOfTheType)
{
	const std::string path
	    = WriteText("bare.kovoaction", "{\"version\":1,\"action\":\"Walk\",\"type\":4}");
	ActionDocument action;
	const LoadResult loaded = Load(action, path);
	ASSERT_TRUE(loaded.ok) << loaded.message;
	ASSERT_NE(action.Layer(), nullptr);
	EXPECT_EQ(action.Layer()->LayerType(), LT_BONE);
	EXPECT_STREQ(action.Layer()->CurrentAction(), "Walk");
	// Absent channels keep their defaults.
	EXPECT_EQ(action.fCameraZoom.CountKeys(), 1);
}

TEST_F(ActionDocumentTest, MissingActionLeavesTheNameEmptyAndTheMainTimelineActive)
{
	const std::string path = WriteText("anon.kovoaction", "{\"version\":1,\"type\":1}");
	ActionDocument action;
	ASSERT_TRUE(Load(action, path).ok);
	EXPECT_STREQ(action.Name(), "");
	EXPECT_STREQ(action.Layer()->CurrentAction(), "");
}

TEST_F(ActionDocumentTest, LayerMembersThatCannotBeReadAreRefusedAsInvalid)
{
	// A vector layer whose mesh claims to be something else.
	const std::string path = WriteText("mixed.kovoaction",
	    "{\"version\":1,\"action\":\"Walk\",\"type\":1,\"layer\":{\"type\":\"MeshLayer\","
	    "\"mesh\":{\"type\":\"Sphere\"}}}");
	ActionDocument action;
	const LoadResult loaded = Load(action, path);
	EXPECT_FALSE(loaded.ok);
	EXPECT_EQ(loaded.code, kActionDocumentInvalid);
	EXPECT_EQ(loaded.domain, "ActionDocumentErrorDomain");
	EXPECT_EQ(loaded.message, "The Action document is invalid.");
	EXPECT_EQ(action.Layer(), nullptr);
}

TEST_F(ActionDocumentTest, MalformedFilesAreRefusedWithoutCrashing)
{
	const struct {
		const char* name;
		const char* text;
	} cases[] = {
	    {"not json", "this is no action"},
	    {"truncated", "{\"version\":1,\"type\":1,\"layer\":{"},
	    {"version of the wrong kind", "{\"version\":\"one\",\"type\":1}"},
	    {"type of the wrong kind", "{\"version\":1,\"type\":[1]}"},
	    {"layer of the wrong kind", "{\"version\":1,\"type\":1,\"layer\":7}"},
	    {"channel of the wrong kind", "{\"version\":1,\"type\":1,\"camera_zoom\":\"x\"}"},
	    {"empty file", ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ActionDocument action;
		const LoadResult loaded = Load(action, WriteText("bad.kovoaction", c.text));
		EXPECT_FALSE(loaded.ok);
		EXPECT_NE(loaded.code, 0);
		EXPECT_FALSE(loaded.message.empty());
		EXPECT_EQ(action.Modified(), 0u);
	}

	ActionDocument action;
	const LoadResult missing = Load(action, Path("nowhere.kovoaction"));
	EXPECT_FALSE(missing.ok);
	EXPECT_FALSE(missing.message.empty());
}

TEST_F(ActionDocumentTest, ApplyCopiesKeysOffFrameZeroAndReplacesTargetKeys)
{
	KovoDoc source;
	MeshLayer* layer = AddCurrent<MeshLayer>(source, "arm", "u-arm");
	layer->ActivateAction("Walk", true);
	layer->fTranslation.SetValue(0, X(1.0f));
	layer->fTranslation.SetValue(10, X(3.0f));
	layer->fTranslation.SetKeyInterp(10, INTERP_STEP, 0.0f, 0.0f);
	layer->fTranslation.SetKeySelected(10, true);
	layer->fLayerColor.SetValue(10, VD_ColorVector(0.2f, 0.4f, 0.6f, 1.0f));
	layer->fRotationZ.SetValue(20, 1.5f);
	layer->ActivateAction(nullptr, true);
	ActionDocument action;
	Export(source, "Walk", action);

	KovoDoc document;
	MeshLayer* target = AddCurrent<MeshLayer>(document, "leg", "u-leg");
	target->ActivateAction("Walk", true);
	target->fTranslation.SetValue(0, X(9.0f));
	target->fTranslation.SetValue(10, X(-4.0f));
	target->fTranslation.SetValue(15, X(8.0f));
	target->ActivateAction(nullptr, true);
	Import(action, *target, false);

	EXPECT_STREQ(target->CurrentAction(), "");
	target->ActivateAction("Walk", true);
	EXPECT_FLOAT_EQ(target->fTranslation.GetValue(0).x, 9.0f) << "frame 0 is never copied";
	EXPECT_FLOAT_EQ(target->fTranslation.GetValue(10).x, 3.0f);
	EXPECT_EQ(target->fTranslation.GetKeyInterpMode(10), INTERP_STEP);
	EXPECT_FALSE(target->fTranslation.IsKeySelected(10));
	EXPECT_TRUE(target->fTranslation.HasKey(15)) << "keys at other frames stay";
	EXPECT_FLOAT_EQ(target->fRotationZ.GetValue(20), 1.5f);
	const VD_ColorVector color = target->fLayerColor.GetValue(10);
	EXPECT_FLOAT_EQ(color.g, 0.4f);
	target->ActivateAction(nullptr, true);
	EXPECT_FALSE(target->fTranslation.HasKey(10)) << "the main timeline is left alone";
}

TEST_F(ActionDocumentTest, RelativeModeMovesNumbersAndVectorsByTheTargetsOffset)
{
	KovoDoc source;
	MeshLayer* layer = AddCurrent<MeshLayer>(source, "arm", "u-arm");
	layer->ActivateAction("Walk", true);
	layer->fTranslation.SetValue(0, X(1.0f));
	layer->fTranslation.SetValue(10, X(3.0f));
	layer->fRotationZ.SetValue(0, 0.5f);
	layer->fRotationZ.SetValue(10, 1.0f);
	layer->fVisibility.SetValue(10, false);
	layer->fLayerColor.SetValue(10, VD_ColorVector(0.2f, 0.4f, 0.6f, 1.0f));
	layer->ActivateAction(nullptr, true);
	ActionDocument action;
	Export(source, "Walk", action);

	KovoDoc document;
	MeshLayer* target = AddCurrent<MeshLayer>(document, "leg", "u-leg");
	target->fTranslation.SetValue(0, X(5.0f));
	target->fRotationZ.SetValue(0, 2.0f);
	target->fLayerColor.SetValue(0, VD_ColorVector(1.0f, 1.0f, 1.0f, 1.0f));
	Import(action, *target, true);

	target->ActivateAction("Walk", true);
	EXPECT_FLOAT_EQ(target->fTranslation.GetValue(10).x, 7.0f);
	EXPECT_FLOAT_EQ(target->fRotationZ.GetValue(10), 2.5f);
	EXPECT_FALSE(target->fVisibility.GetValue(10));
	const VD_ColorVector color = target->fLayerColor.GetValue(10);
	EXPECT_FLOAT_EQ(color.r, 0.2f) << "colours are copied unchanged";
	EXPECT_FLOAT_EQ(color.b, 0.6f);
}

TEST_F(ActionDocumentTest, AcrossLayerKindsOnlyEntriesWithEqualIdsAreCopied)
{
	// A group's list has two entries of its own after the markers, so the walk from the end
	// pairs every transform entry with its namesake but reaches neither list's layer markers.
	KovoDoc source;
	GroupLayer* group = AddCurrent<GroupLayer>(source, "group", "u-group");
	group->ActivateAction("Walk", true);
	group->fTranslation.SetValue(10, X(3.0f));
	group->fTimelineMarkers.SetValue(10, "step");
	group->ActivateAction(nullptr, true);
	ActionDocument action;
	Export(source, "Walk", action);

	KovoDoc document;
	MeshLayer* vector = AddCurrent<MeshLayer>(document, "vector", "u-vector");
	Import(action, *vector, false);
	vector->ActivateAction("Walk", true);
	EXPECT_FLOAT_EQ(vector->fTranslation.GetValue(10).x, 3.0f);
	EXPECT_FALSE(vector->fTimelineMarkers.HasKey(10));

	auto sameKind = std::make_unique<GroupLayer>();
	GroupLayer* other = sameKind.get();
	document.AddLayer(std::move(sameKind));
	Import(action, *other, false);
	other->ActivateAction("Walk", true);
	EXPECT_FLOAT_EQ(other->fTranslation.GetValue(10).x, 3.0f);
	EXPECT_TRUE(other->fTimelineMarkers.HasKey(10)) << "same kinds pair the whole list";
}

TEST_F(ActionDocumentTest, CameraChannelsTakeNoPart)
{
	KovoDoc source;
	AddCurrent<MeshLayer>(source, "arm", "u-arm");
	source.fCameraZoom.SetValue(10, 4.0f);
	ActionDocument action;
	Export(source, "Walk", action);

	KovoDoc document;
	MeshLayer* target = AddCurrent<MeshLayer>(document, "leg", "u-leg");
	Import(action, *target, false);
	EXPECT_FALSE(document.fCameraZoom.HasKey(10));
}

// Bone layers whose skeletons hold chains of named bones. The bones' channels are switched to
// the action directly, as a bone layer's action does.
class ActionDocumentBonesTest : public ActionDocumentTest {
protected:
	static std::vector<K_Bone*> AddChain(
	    K_Skeleton& skeleton, const std::vector<const char*>& names, int32_t parent = -1)
	{
		std::vector<K_Bone*> bones;
		for (const char* name : names) {
			K_Bone* bone = skeleton.AddBone(0);
			bone->fParent = parent;
			bone->fAnimParent.SetValue(0, static_cast<float>(parent));
			bone->SetName(name);
			parent = skeleton.CountBones() - 1;
			bones.push_back(bone);
		}
		return bones;
	}

	static void SwitchBones(K_Skeleton& skeleton, const char* action)
	{
		for (int32_t id = 0; id < skeleton.CountBones(); id++) {
			K_Bone& bone = *skeleton.Bone(id);
			for (AnimChannel* channel : {static_cast<AnimChannel*>(&bone.fPhysicsMotorSpeed),
			         static_cast<AnimChannel*>(&bone.fAnimPos),
			         static_cast<AnimChannel*>(&bone.fAnimAngle),
			         static_cast<AnimChannel*>(&bone.fAnimScale),
			         static_cast<AnimChannel*>(&bone.fFlipH),
			         static_cast<AnimChannel*>(&bone.fFlipV),
			         static_cast<AnimChannel*>(&bone.fTargetBone),
			         static_cast<AnimChannel*>(&bone.fAnimParent),
			         static_cast<AnimChannel*>(&bone.fIKLock),
			         static_cast<AnimChannel*>(&bone.fIKParentTarget),
			         static_cast<AnimChannel*>(&bone.fIKGlobalAngle),
			         static_cast<AnimChannel*>(&bone.fBoneDynamics)})
				channel->ActivateAction(action);
		}
	}

	static K_Skeleton& SkeletonOf(KovoLayer* layer)
	{
		return *static_cast<BoneLayer*>(layer)->Skeleton();
	}

	// The action turns bone i of the source chain from frame0[i] to frame10[i] at frame 10; the
	// loaded bones get their frame-10 keys selected so that they are candidates.
	void ExportChain(const std::vector<const char*>& names, const std::vector<float>& frame0,
	    const std::vector<float>& frame10, ActionDocument& action)
	{
		KovoDoc source;
		BoneLayer* layer = AddCurrent<BoneLayer>(source, "bones", "u-bones");
		K_Skeleton& skeleton = *layer->Skeleton();
		const std::vector<K_Bone*> bones = AddChain(skeleton, names);
		layer->ActivateAction("Walk", true);
		SwitchBones(skeleton, "Walk");
		for (size_t i = 0; i < bones.size(); i++) {
			bones[i]->fAnimAngle.SetValue(0, frame0[i]);
			bones[i]->fAnimAngle.SetValue(10, frame10[i]);
		}
		SwitchBones(skeleton, nullptr);
		layer->ActivateAction(nullptr, true);
		Export(source, "Walk", action);
		K_Skeleton& loaded = SkeletonOf(action.Layer());
		SwitchBones(loaded, "Walk");
		// Key selection is editing state and does not travel in the file.
		for (size_t i = 0; i < bones.size(); i++)
			loaded.Bone(static_cast<int32_t>(i))->fAnimAngle.SetKeySelected(10, true);
	}

	void ExportChain(const std::vector<const char*>& names, ActionDocument& action)
	{
		std::vector<float> frame0(names.size(), 0.0f);
		std::vector<float> frame10;
		for (size_t i = 0; i < names.size(); i++)
			frame10.push_back(0.1f * static_cast<float>(i + 1));
		ExportChain(names, frame0, frame10, action);
	}

	static void ImportBones(ActionDocument& action, KovoLayer& target, bool relative)
	{
		SwitchBones(SkeletonOf(&target), "Walk");
		Import(action, target, relative);
		// The bone channels follow the layer back to its main timeline; the keys are read in
		// the action.
		SwitchBones(SkeletonOf(&target), "Walk");
	}
};

TEST_F(ActionDocumentBonesTest, SelectedChainsPairBoneForBoneFromTheRoot)
{
	ActionDocument action;
	ExportChain({"hip", "knee", "foot"}, action);

	KovoDoc document;
	BoneLayer* target = AddCurrent<BoneLayer>(document, "bones", "u-bones");
	K_Skeleton& skeleton = *target->Skeleton();
	// Listed child first: the chain order, not the bone order, pairs them.
	K_Bone* c = skeleton.AddBone(0);
	c->SetName("c");
	const std::vector<K_Bone*> chain = AddChain(skeleton, {"a", "b"});
	c->fParent = 2;
	c->fAnimParent.SetValue(0, 2.0f);
	skeleton.Bone(0)->fSelected = true;
	chain[0]->fSelected = true;
	chain[1]->fSelected = true;
	ImportBones(action, *target, false);

	const std::vector<K_Bone*> ordered {chain[0], chain[1], c};
	for (size_t i = 0; i < ordered.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_NEAR(ordered[i]->fAnimAngle.GetValue(10), 0.1f * static_cast<float>(i + 1), 1e-6f);
		EXPECT_FALSE(ordered[i]->fAnimAngle.IsKeySelected(10));
	}
}

TEST_F(ActionDocumentBonesTest, SelectedSetThatBranchesFallsBackToNames)
{
	ActionDocument action;
	ExportChain({"hip", "knee", "foot"}, action);

	KovoDoc document;
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* target = owned.get();
	document.AddLayer(std::move(owned));
	K_Skeleton& skeleton = *target->Skeleton();
	// "foot" with two children: a selection of three that branches.
	AddChain(skeleton, {"foot", "knee"});
	AddChain(skeleton, {"other"}, 0);
	for (int32_t id = 0; id < skeleton.CountBones(); id++)
		skeleton.Bone(id)->fSelected = true;
	ImportBones(action, *target, false);

	EXPECT_NEAR(skeleton.BoneByName("foot")->fAnimAngle.GetValue(10), 0.3f, 1e-6f);
	EXPECT_NEAR(skeleton.BoneByName("knee")->fAnimAngle.GetValue(10), 0.2f, 1e-6f);
	EXPECT_FALSE(skeleton.BoneByName("other")->fAnimAngle.HasKey(10));
}

TEST_F(ActionDocumentBonesTest, UnequalSelectionsMatchByName)
{
	ActionDocument action;
	ExportChain({"hip", "knee", "foot"}, action);

	KovoDoc document;
	BoneLayer* target = AddCurrent<BoneLayer>(document, "bones", "u-bones");
	const std::vector<K_Bone*> bones = AddChain(*target->Skeleton(), {"knee", "x"});
	bones[1]->fSelected = true;
	ImportBones(action, *target, false);

	EXPECT_NEAR(bones[0]->fAnimAngle.GetValue(10), 0.2f, 1e-6f);
	EXPECT_FALSE(bones[1]->fAnimAngle.HasKey(10));
}

TEST_F(ActionDocumentBonesTest, SingleSelectedBonesPairEvenWhenNamesDifferInRelativeMode)
{
	ActionDocument action;
	ExportChain({"hip"}, {1.0f}, {1.5f}, action);

	KovoDoc document;
	BoneLayer* target = AddCurrent<BoneLayer>(document, "bones", "u-bones");
	const std::vector<K_Bone*> bones = AddChain(*target->Skeleton(), {"a", "b"});
	bones[1]->fSelected = true;
	bones[1]->fAnimAngle.SetValue(0, 3.0f);
	ImportBones(action, *target, true);

	EXPECT_NEAR(bones[1]->fAnimAngle.GetValue(10), 3.5f, 1e-5f) << "relative to the target";
	EXPECT_FALSE(bones[0]->fAnimAngle.HasKey(10));
}

TEST_F(ActionDocumentBonesTest, BoneChannelsOutsideTheActionAreLeftAlone)
{
	ActionDocument action;
	ExportChain({"hip"}, action);

	KovoDoc document;
	BoneLayer* target = AddCurrent<BoneLayer>(document, "bones", "u-bones");
	K_Bone* bone = AddChain(*target->Skeleton(), {"hip"})[0];
	bone->fSelected = true;
	// The target's bone channels stay on their main keys.
	Import(action, *target, false);
	EXPECT_FALSE(bone->fAnimAngle.HasKey(10));
}

TEST_F(ActionDocumentTest, ApplyFromBoneOntoVectorLayer)
{
	KovoDoc source;
	BoneLayer* bones = AddCurrent<BoneLayer>(source, "bones", "u-bones");
	bones->ActivateAction("Walk", true);
	bones->fAlpha.SetValue(10, 0.25f);
	bones->ActivateAction(nullptr, true);
	ActionDocument action;
	Export(source, "Walk", action);
	EXPECT_EQ(action.Layer()->LayerType(), LT_BONE);

	KovoDoc document;
	MeshLayer* target = AddCurrent<MeshLayer>(document, "vector", "u-vector");
	Import(action, *target, false);
	target->ActivateAction("Walk", true);
	EXPECT_FLOAT_EQ(target->fAlpha.GetValue(10), 0.25f);
}

TEST_F(ActionDocumentTest, ReadsTheProjectOfAPackage)
{
	VD_DocumentWrapper wrapper;
	wrapper.SetProjectName("Project.kovoproj");
	KovoDocWriter writer;
	const std::string path = Path("walk.kovo");
	ASSERT_TRUE(
	    wrapper.WriteCompressed(path.c_str(), nullptr, writer, nullptr, [&](VD_JSONWriter& json) {
		    json.StartObject();
		    json.Uint("version", 1);
		    json.String("action", "Walk");
		    json.Int("type", LT_GROUP);
		    json.EndObject();
		    return 0;
	    }));
	ActionDocument action;
	const LoadResult loaded = Load(action, path);
	ASSERT_TRUE(loaded.ok) << loaded.message;
	EXPECT_STREQ(action.Name(), "Walk");
	EXPECT_EQ(action.Layer()->LayerType(), LT_GROUP);
}

TEST_F(ActionDocumentTest, ModifiedIsTheFileTime)
{
	KovoDoc document;
	AddCurrent<MeshLayer>(document, "arm", "u-arm");
	ActionDocument writer;
	const std::string path = Path("wave.kovoaction");
	ASSERT_TRUE(writer.Write("Wave", document, path.c_str(), nullptr));
	utimbuf times {1700000000, 1700000000};
	ASSERT_EQ(utime(path.c_str(), &times), 0);
	ActionDocument action;
	ASSERT_TRUE(Load(action, path).ok);
	EXPECT_EQ(action.Modified(), 1700000000u);
}

} // namespace
