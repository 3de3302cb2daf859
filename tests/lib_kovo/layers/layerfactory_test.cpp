#include "lib_kovo/layers/layerfactory.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/anim_test_support.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercreatorregistry.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/text/textlayer.h"

namespace {

struct Kind {
	int32_t type;
	const char* className;
	std::vector<const char*> chain;
	bool groupType;
	bool boneType;
};

const std::vector<Kind>& Kinds()
{
	static const std::vector<Kind> sKinds = {
	    {LT_VECTOR, "MeshLayer", {"MeshLayer", "KovoLayer", "VD_Object"}, false, false},
	    {LT_IMAGE, "ImageLayer", {"ImageLayer", "AudioLayer", "KovoLayer", "VD_Object"}, false,
	        false},
	    {LT_GROUP, "GroupLayer", {"GroupLayer", "KovoLayer", "VD_Object"}, true, false},
	    {LT_BONE, "BoneLayer", {"BoneLayer", "GroupLayer", "KovoLayer", "VD_Object"}, true, true},
	    {LT_SWITCH, "SwitchLayer",
	        {"SwitchLayer", "BoneLayer", "GroupLayer", "KovoLayer", "VD_Object"}, true, true},
	    {LT_PARTICLE, "ParticleLayer", {"ParticleLayer", "GroupLayer", "KovoLayer", "VD_Object"},
	        true, false},
	    {LT_NOTE, "NoteLayer", {"NoteLayer", "KovoLayer", "VD_Object"}, false, false},
	    {LT_3D, "Mesh3DLayer", {"Mesh3DLayer", "KovoLayer", "VD_Object"}, false, false},
	    {LT_AUDIO, "AudioLayer", {"AudioLayer", "KovoLayer", "VD_Object"}, false, false},
	    {LT_PATCH, "PatchLayer", {"PatchLayer", "KovoLayer", "VD_Object"}, false, false},
	    {LT_TEXT, "TextLayer", {"TextLayer", "KovoLayer", "VD_Object"}, false, false},
	};
	return sKinds;
}

const char* const kAllNames[] = {"MeshLayer", "ImageLayer", "GroupLayer", "BoneLayer",
    "SwitchLayer", "ParticleLayer", "NoteLayer", "Mesh3DLayer", "AudioLayer", "PatchLayer",
    "TextLayer", "KovoLayer", "VD_Object", "meshlayer", ""};

bool InChain(const Kind& kind, const char* name)
{
	for (const char* entry : kind.chain) {
		if (strcmp(entry, name) == 0)
			return true;
	}
	return false;
}

void ExpectKind(const KovoLayer& layer, const Kind& kind)
{
	EXPECT_EQ(layer.LayerType(), kind.type) << kind.className;
	EXPECT_STREQ(layer.ClassName(), kind.className);
	for (const char* name : kAllNames)
		EXPECT_EQ(layer.IsKindOf(name), InChain(kind, name)) << kind.className << " " << name;
	EXPECT_FALSE(layer.IsKindOf(nullptr));
	EXPECT_EQ(layer.IsGroupType(), kind.groupType) << kind.className;
	EXPECT_EQ(layer.IsBoneType(), kind.boneType) << kind.className;
	EXPECT_EQ(layer.IsAudioType(), kind.type == LT_AUDIO) << kind.className;
	EXPECT_EQ(layer.IsThreeDimensional(), kind.type == LT_3D) << kind.className;
	EXPECT_FALSE(layer.ShowsMovie()) << kind.className;
	EXPECT_EQ(layer.Document(), nullptr);
	EXPECT_EQ(layer.Parent(), nullptr);
}

} // namespace

TEST(LayerFactoryTest, CreatesEveryKindByType)
{
	for (const Kind& kind : Kinds()) {
		std::unique_ptr<KovoLayer> layer = CreateLayerByType(kind.type);
		ASSERT_NE(layer, nullptr);
		ExpectKind(*layer, kind);
	}
}

TEST(LayerFactoryTest, OtherTypesGiveAVectorLayer)
{
	for (int32_t type : {0, 12, -1, 1000}) {
		std::unique_ptr<KovoLayer> layer = CreateLayerByType(type);
		ASSERT_NE(layer, nullptr) << type;
		EXPECT_EQ(layer->LayerType(), LT_VECTOR) << type;
		EXPECT_STREQ(layer->ClassName(), "MeshLayer");
	}
}

TEST(LayerFactoryTest, CreatesEveryKindByClassName)
{
	ConsoleCapture console;
	for (const Kind& kind : Kinds()) {
		std::unique_ptr<KovoLayer> layer = CreateLayerByClassName(kind.className);
		ASSERT_NE(layer, nullptr) << kind.className;
		ExpectKind(*layer, kind);
	}
	EXPECT_TRUE(console.Lines().empty());
}

TEST(LayerFactoryTest, RegistryListsElevenKindsInLookupOrder)
{
	const LayerCreatorRegistry& registry = LayerCreatorRegistry::Get();
	const char* const expected[]
	    = {"SwitchLayer", "GroupLayer", "ImageLayer", "AudioLayer", "TextLayer", "MeshLayer",
	        "Mesh3DLayer", "ParticleLayer", "PatchLayer", "BoneLayer", "NoteLayer"};
	ASSERT_EQ(registry.CountEntries(), 11);
	for (int32_t i = 0; i < 11; i++) {
		EXPECT_STREQ(registry.EntryAt(i).className, expected[i]);
		std::unique_ptr<KovoLayer> layer = registry.EntryAt(i).creator();
		EXPECT_STREQ(layer->ClassName(), expected[i]);
	}
	EXPECT_EQ(&registry, &LayerCreatorRegistry::Get());
}

TEST(LayerFactoryTest, UnknownClassNamesGiveNullAndAConsoleLine)
{
	const char* const names[] = {"KovoLayer", "meshlayer", "", "MeshLayer ", "VD_Object"};
	for (const char* name : names) {
		ConsoleCapture console;
		EXPECT_EQ(CreateLayerByClassName(name), nullptr) << name;
		ASSERT_EQ(console.Lines().size(), 1u) << name;
		EXPECT_EQ(console.Lines()[0], std::string("Unknown layer type \"") + name + "\"");
	}
	ConsoleCapture console;
	EXPECT_EQ(CreateLayerByClassName(nullptr), nullptr);
	EXPECT_EQ(console.Lines().size(), 1u);
}

TEST(LayerFactoryTest, TypeTestsOfMediaKinds)
{
	ImageLayer image;
	EXPECT_FALSE(image.IsMovieLayer());
	EXPECT_FALSE(image.IsAudioType());
	EXPECT_FALSE(image.ShowsMovie());

	MeshLayer vector;
	EXPECT_FALSE(vector.IsThreeDimensional());
	vector.f3DMode = 1;
	EXPECT_TRUE(vector.IsThreeDimensional());
}

TEST(LayerFactoryTest, CloneKeepsKindAndUuid)
{
	for (const Kind& kind : Kinds()) {
		std::unique_ptr<KovoLayer> layer = CreateLayerByType(kind.type);
		std::unique_ptr<KovoLayer> clone = layer->Clone();
		ExpectKind(*clone, kind);
		EXPECT_NE(clone.get(), layer.get());
		EXPECT_STREQ(clone->UUID(), layer->UUID());
	}
}

TEST(LayerFactoryTest, TextLayerCloneHasItsOwnVectorLayer)
{
	TextLayer source;
	ASSERT_NE(source.TextMeshLayer(), nullptr);
	K_Mesh* sourceMesh = source.TextMeshLayer()->Mesh();
	const VD_String sourceUUID(source.TextMeshLayer()->UUID());

	std::unique_ptr<KovoLayer> clone = source.Clone();
	auto* text = static_cast<TextLayer*>(clone.get());
	ASSERT_NE(text->TextMeshLayer(), nullptr);
	EXPECT_NE(text->TextMeshLayer(), source.TextMeshLayer());
	EXPECT_NE(text->TextMeshLayer()->Mesh(), sourceMesh);
	EXPECT_STREQ(text->TextMeshLayer()->UUID(), sourceUUID.Buffer());

	clone.reset();
	ASSERT_NE(source.TextMeshLayer(), nullptr);
	EXPECT_EQ(source.TextMeshLayer()->Mesh(), sourceMesh);
	EXPECT_EQ(sourceMesh->CountPoints(), 0);
}

// A group holding a vector layer and a bone layer with a child of its own.
class GroupCloneTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto bone = CreateLayerByType(LT_BONE);
		fBone = static_cast<GroupLayer*>(bone.get());
		auto note = CreateLayerByType(LT_NOTE);
		fNote = note.get();
		fBone->AddLayer(std::move(note), false);
		auto vector = CreateLayerByType(LT_VECTOR);
		fVector = vector.get();
		fGroup.AddLayer(std::move(vector), false);
		fGroup.AddLayer(std::move(bone), false);
	}

	GroupLayer fGroup;
	GroupLayer* fBone = nullptr;
	KovoLayer* fNote = nullptr;
	KovoLayer* fVector = nullptr;
};

TEST_F(GroupCloneTest, CloneCopiesTheChildrenDeep)
{
	std::unique_ptr<KovoLayer> clone = fGroup.Clone();
	auto* group = static_cast<GroupLayer*>(clone.get());
	ASSERT_EQ(group->CountLayers(), 2);
	KovoLayer* vector = group->Layer(0);
	auto* bone = static_cast<GroupLayer*>(group->Layer(1));
	EXPECT_NE(vector, fVector);
	EXPECT_STREQ(vector->ClassName(), "MeshLayer");
	EXPECT_STREQ(vector->UUID(), fVector->UUID());
	EXPECT_EQ(vector->Parent(), group);
	ASSERT_EQ(bone->CountLayers(), 1);
	EXPECT_STREQ(bone->ClassName(), "BoneLayer");
	EXPECT_EQ(bone->Parent(), group);
	EXPECT_EQ(bone->Layer(0)->Parent(), bone);
	EXPECT_NE(bone->Layer(0), fNote);
	EXPECT_STREQ(bone->Layer(0)->UUID(), fNote->UUID());
	EXPECT_FALSE(group->IsLayerValid(fNote));
	EXPECT_TRUE(group->IsLayerValid(bone->Layer(0)));

	clone.reset();
	ASSERT_EQ(fGroup.CountLayers(), 2);
	EXPECT_EQ(fGroup.Layer(1), fBone);
	ASSERT_EQ(fBone->CountLayers(), 1);
	EXPECT_EQ(fBone->Layer(0), fNote);
	EXPECT_EQ(fNote->Parent(), fBone);
}

TEST_F(GroupCloneTest, Lookups)
{
	EXPECT_EQ(fGroup.FindLayerByUUID(fNote->UUID(), false), nullptr);
	EXPECT_EQ(fGroup.FindLayerByUUID(fNote->UUID(), true), fNote);
	EXPECT_EQ(fGroup.FindLayerByUUID(fVector->UUID(), false), fVector);
	EXPECT_EQ(fGroup.FindLayerByUUID("", true), nullptr);
	EXPECT_EQ(fGroup.FindLayerByUUID(nullptr, true), nullptr);
	EXPECT_TRUE(fGroup.IsLayerValid(fNote));
	EXPECT_TRUE(fGroup.IsMyChild(fNote));
	EXPECT_FALSE(fBone->IsMyChild(fVector));
	EXPECT_FALSE(fGroup.IsLayerValid(&fGroup));

	ConsoleCapture console;
	EXPECT_EQ(fGroup.Layer(2), nullptr);
	EXPECT_EQ(fGroup.Layer(-1), nullptr);
	ASSERT_EQ(console.Lines().size(), 2u);
	EXPECT_EQ(console.Lines()[0], "GroupLayer:Layer - out of range");
}

TEST_F(GroupCloneTest, SetDocumentReachesEveryNestedLayer)
{
	KovoDoc document;
	fGroup.SetDocument(&document);
	EXPECT_EQ(fVector->Document(), &document);
	EXPECT_EQ(fBone->Document(), &document);
	EXPECT_EQ(fNote->Document(), &document);

	// A child added later takes the group's document.
	auto late = CreateLayerByType(LT_PATCH);
	KovoLayer* latePtr = late.get();
	fBone->AddLayer(std::move(late), false);
	EXPECT_EQ(latePtr->Document(), &document);
	EXPECT_EQ(latePtr->Parent(), fBone);
}
