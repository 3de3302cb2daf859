#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/copy_test_documents.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "referencescene.h"

namespace fs = std::filesystem;

namespace {

// The version render snapshots are written in.
constexpr int32_t kSnapshotVersion = 1040;

void ForEachLayer(const GroupLayer& group, const std::function<void(KovoLayer&)>& visit)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		KovoLayer* layer = group.Layer(i);
		visit(*layer);
		if (layer->IsGroupType())
			ForEachLayer(*static_cast<const GroupLayer*>(layer), visit);
	}
}

struct Source {
	const char* name;
	// Fills the document; false where the test machine lacks what it needs.
	std::function<bool(KovoDoc& document, const fs::path& folder)> build;
};

const std::vector<Source>& Sources()
{
	static const std::vector<Source> sources = {
	    {"layered", [](KovoDoc& d, const fs::path& folder) {
		     copytest::BuildLayered(d, 320, 180, folder);
		     return true;
	     }},
	    {"text", [](KovoDoc& d, const fs::path&) { return copytest::BuildText(d, 320, 180); }},
	    {"reference scene", [](KovoDoc& d, const fs::path&) {
		     referencescene::Build(d);
		     return true;
	     }},
	};
	return sources;
}

const char* const kFiles[] = {
    "samples/sample.kovoproj",
    "tests/lib_kovo/fuzz/corpus/json/sample.kovoproj",
    "tests/lib_kovo/fuzz/corpus/json/small.kovoproj",
    "tests/lib_kovo/fuzz/corpus/json/image_layers.kovoproj",
    "tests/lib_kovo/document/data/json/channels.kovoproj",
};

class KovoDocCopyTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/kovo_copy_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fDir = pattern;
	}
	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all(fDir, ignored);
	}

	// Every copy writes the source's JSON, leaves the source's JSON and frame as they were, and
	// holds layers of its own, each in the copy, whose references and styles are the copy's.
	void ExpectWholeCopies(KovoDoc& source)
	{
		source.Refresh(3, false, false);
		const std::string expected = copytest::ExactJson(source, kSnapshotVersion);
		std::vector<std::unique_ptr<KovoDoc>> copies = source.CopiesInMemory(2, kSnapshotVersion);
		ASSERT_EQ(copies.size(), 2u);
		EXPECT_EQ(source.CurFrame(), 3);
		EXPECT_EQ(copytest::Difference(copytest::ExactJson(source, kSnapshotVersion), expected), "");
		for (const std::unique_ptr<KovoDoc>& copy : copies) {
			EXPECT_EQ(copytest::Difference(copytest::ExactJson(*copy, kSnapshotVersion), expected), "");
			ForEachLayer(*copy->Root(), [&](KovoLayer& layer) {
				EXPECT_EQ(layer.Document(), copy.get()) << layer.Name();
				KovoLayer* original = source.LayerByUUIDDeep(layer.UUID());
				ASSERT_NE(original, nullptr) << layer.Name();
				EXPECT_NE(original, &layer) << layer.Name();
				KovoLayerRef ref;
				layer.GetLayerRefInfo(ref);
				if (ref.fSameDoc && !ref.fLayerUUID.IsEmpty()) {
					EXPECT_EQ(copy->LayerByUUIDDeep(ref.fLayerUUID.Buffer()) != nullptr,
					    source.LayerByUUIDDeep(ref.fLayerUUID.Buffer()) != nullptr);
					EXPECT_TRUE(ref.layer == nullptr || copy->IsLayerValid(ref.layer)) << layer.Name();
				}
				if (layer.LayerType() != LT_VECTOR)
					return;
				K_Mesh& mesh = *static_cast<MeshLayer&>(layer).Mesh();
				for (int32_t i = 0; i < mesh.CountShapes(); i++) {
					for (const K_Style* style :
					    {mesh.Shape(i)->fInheritedStyle, mesh.Shape(i)->fInheritedStyle2}) {
						if (style != nullptr) {
							EXPECT_EQ(copy->Style(style->fUUID.Buffer()), style) << layer.Name();
						}
					}
				}
			});
		}
	}

	fs::path fDir;
};

TEST_F(KovoDocCopyTest, CopiesWriteTheJsonOfTheirSource)
{
	for (const Source& source : Sources()) {
		SCOPED_TRACE(source.name);
		KovoDoc document;
		if (!source.build(document, fDir)) {
			ADD_FAILURE() << "could not be built";
			continue;
		}
		ExpectWholeCopies(document);
	}
	for (const char* file : kFiles) {
		SCOPED_TRACE(file);
		const std::string path = std::string(KOVO_SOURCE_ROOT) + "/" + file;
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(path.c_str());
		ASSERT_NE(document, nullptr);
		ASSERT_FALSE(document->LoadFailed());
		ExpectWholeCopies(*document);
	}
}

// A copy shares nothing that changes: editing one, its layers, styles and frame, leaves the
// source and the other copy as they were.
TEST_F(KovoDocCopyTest, EditingACopyLeavesTheSourceAndTheOtherCopiesAlone)
{
	KovoDoc document;
	copytest::BuildLayered(document, 320, 180, fDir);
	const std::string expected = copytest::ExactJson(document, kSnapshotVersion);
	std::vector<std::unique_ptr<KovoDoc>> copies = document.CopiesInMemory(2, kSnapshotVersion);
	ASSERT_EQ(copies.size(), 2u);
	KovoDoc& edited = *copies[0];
	edited.Refresh(7, false, true);
	ForEachLayer(*edited.Root(), [&](KovoLayer& layer) {
		layer.SetName("renamed");
		layer.fTranslation.SetValue(5, VD_Vector3(0.5f, 0.5f, 0.0f));
		if (layer.LayerType() != LT_VECTOR)
			return;
		K_Mesh& mesh = *static_cast<MeshLayer&>(layer).Mesh();
		for (int32_t i = 0; i < mesh.CountShapes(); i++) {
			mesh.Shape(i)->fMyStyle.fFillCol.SetValue(3, rgb_color {1, 2, 3, 255});
			mesh.Shape(i)->fMyStyle.fLineWidth = 0.5f;
		}
		for (int32_t i = 0; i < mesh.CountPoints(); i++)
			mesh.Point(i)->fAnimPos.SetValue(4, VD_Vector2(0.1f, 0.2f));
	});
	for (int32_t i = 0; i < edited.CountStyles(); i++)
		edited.StyleByID(i)->fFillCol.SetValue(2, rgb_color {9, 9, 9, 255});
	edited.fCameraZoom.SetValue(6, 3.0f);
	edited.Refresh(9, false, true);
	EXPECT_NE(copytest::ExactJson(edited, kSnapshotVersion), expected);
	EXPECT_EQ(copytest::Difference(copytest::ExactJson(document, kSnapshotVersion), expected), "");
	EXPECT_EQ(copytest::Difference(copytest::ExactJson(*copies[1], kSnapshotVersion), expected), "");
	// Nor does letting a copy go.
	copies[0].reset();
	EXPECT_EQ(copytest::Difference(copytest::ExactJson(document, kSnapshotVersion), expected), "");
	EXPECT_EQ(copytest::Difference(copytest::ExactJson(*copies[1], kSnapshotVersion), expected), "");
}

} // namespace
