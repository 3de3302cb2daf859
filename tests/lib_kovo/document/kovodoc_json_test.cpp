#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector3.h"
#include "lib_kovo/docfile_test_util.h"
#include "lib_kovo/json_text_util.h"
#include "lib_kovo/group_depth_util.h"
#include "lib_kovo/console_capture.h"

namespace {

std::string Written(KovoDoc& document, const char* comment = nullptr, int32_t version = 0)
{
	KovoDocWriter writer;
	document.WriteJson(writer, comment, true, nullptr, version);
	std::string text;
	writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });
	return text;
}

struct ReadResult {
	std::unique_ptr<KovoDoc> document;
	int32_t code = 0;
	std::string domain;
	std::string message;
};

ReadResult Read(const std::string& text, bool acceptNewer = false)
{
	ReadResult result;
	VD_Error* error = nullptr;
	result.document = KovoDoc::ReadJsonText(text.data(), text.size(), acceptNewer, nullptr, &error);
	if (error != nullptr) {
		result.code = error->fCode;
		result.domain = error->fDomain->Buffer();
		result.message = error->fMessage->Buffer();
		DeleteOwnedError(error);
	}
	return result;
}

// Replaces the first occurrence, failing the test when it is not there.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
	const size_t at = text.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	if (at != std::string::npos)
		text.replace(at, from.size(), to);
	return text;
}

// A document with nested groups, a bone layer, a style, a composition, metadata, camera keys
// and view state; dates are fixed so that writes compare.
class KovoDocJsonTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		KovoModelState::Instance().saveOnionSkins = false;
		AddSampleContent(fDocument);
		fDocument.Metadata().Set("author", "someone");
		fDocument.fCameraZoom.SetValue(12, 2.5f);
		fDocument.SetShape(640, 360);
		fDocument.SetFps(30.0f);
		fDocument.SetColorPalette("Pastel");
		fDocument.fHasViewState = true;
		fDocument.fGridOn = true;
		fDocument.fViewZoom[2] = 1.5f;
		fDocument.fPlayEnd = 99;
		fDocument.SetCreatedDate("Mon Jan  5 10:00:00 2026");
		fDocument.SetModifiedDate("Tue Jan  6 11:00:00 2026");
		fDocument.ClearDirty();
	}

	void TearDown() override { KovoModelState::Instance().saveOnionSkins = false; }

	KovoDoc fDocument;
};

} // namespace

TEST_F(KovoDocJsonTest, WrittenDocumentReadsBackAndWritesAgainByteIdentical)
{
	const std::string first = Written(fDocument, "a comment");
	ReadResult read = Read(first);
	ASSERT_NE(read.document, nullptr) << read.message;
	KovoDoc& copy = *read.document;
	EXPECT_EQ(copy.CountLayers(), 3);
	EXPECT_STREQ(copy.Layer(1)->Name(), "bones");
	EXPECT_NE(dynamic_cast<BoneLayer*>(copy.Layer(1)), nullptr);
	ASSERT_NE(dynamic_cast<GroupLayer*>(copy.Layer(0)), nullptr);
	EXPECT_EQ(static_cast<GroupLayer*>(copy.Layer(0))->CountLayers(), 2);
	EXPECT_EQ(copy.Layer(0)->Parent(), nullptr);
	EXPECT_EQ(copy.CountStyles(), 1);
	EXPECT_EQ(copy.CountLayerComps(), 1);
	EXPECT_EQ(copy.Width(), 640);
	EXPECT_FLOAT_EQ(copy.Fps(), 30.0f);
	EXPECT_FLOAT_EQ(copy.fCameraZoom.GetValue(12), 2.5f);
	EXPECT_TRUE(copy.fHasViewState);
	EXPECT_FLOAT_EQ(copy.fViewZoom[2], 1.5f);
	EXPECT_STREQ(copy.DocUUID(), fDocument.DocUUID());
	EXPECT_EQ(Written(copy, "a comment"), first);
}

// The reader parses a copy of the text in place, or the text itself within its length when it
// holds a NUL byte; both give the same document, escaped texts included.
TEST_F(KovoDocJsonTest, ParsedInPlaceOrWithinItsLengthTheTextReadsTheSame)
{
	fDocument.Metadata().Set("note", "tab\there, \"quoted\", back\\slash, caf\xc3\xa9, \x01");
	const std::string text = Written(fDocument, "a comment");
	ReadResult inPlace = Read(text);
	ReadResult bounded = Read(text + std::string(1, '\0') + "ignored");
	ASSERT_NE(inPlace.document, nullptr) << inPlace.message;
	ASSERT_NE(bounded.document, nullptr) << bounded.message;
	EXPECT_EQ(Written(*inPlace.document, "a comment"), text);
	EXPECT_EQ(Written(*bounded.document, "a comment"), text);
}

TEST_F(KovoDocJsonTest, TopLevelMembersInOrder)
{
	KovoDoc empty;
	empty.AddLayer(Group("only", "u-only"));
	const std::string text = Written(empty);
	const std::vector<std::string> keys
	    = {"\"mime_type\"", "\"version\"", "\"major_version\"", "\"rev_version\"", "\"doc_uuid\"",
	        "\"created_date\"", "\"modified_date\"", "\"project_data\"", "\"styles\"",
	        "\"layercomps\"", "\"action_refs\"", "\"animated_values\"", "\"layers\""};
	size_t last = 0;
	for (const std::string& key : keys) {
		const size_t at = text.find(key);
		ASSERT_NE(at, std::string::npos) << key;
		EXPECT_GE(at, last) << key;
		last = at;
	}
	for (const char* absent : {"\"comment\"", "\"metadata\"", "\"onions_enabled\"",
	         "\"documentviewstate\"", "\"thumbnail\""})
		EXPECT_EQ(text.find(absent), std::string::npos) << absent;
	EXPECT_NE(text.find("\"fps\":24.0"), std::string::npos);
	EXPECT_NE(Written(empty, "").find("\"comment\":\"\""), std::string::npos);
}

TEST_F(KovoDocJsonTest, VersionArgument)
{
	EXPECT_NE(Written(fDocument, nullptr, 0).find("\"version\":1040"), std::string::npos);
	EXPECT_NE(Written(fDocument, nullptr, 2000).find("\"version\":1040"), std::string::npos);
	EXPECT_NE(Written(fDocument, nullptr, 1039).find("\"version\":1039"), std::string::npos);
}

TEST_F(KovoDocJsonTest, RefusedDocumentsGiveTheirErrors)
{
	const std::string good = Written(fDocument);
	struct Case {
		const char* name;
		std::string text;
		bool acceptNewer;
		int32_t code;
		const char* message;
	};
	const Case cases[] = {
	    {"wrong mime type", Replaced(good, "application/x-vnd.vd_kovodoc", "application/x-other"),
	        false, -2, "mime_type"},
	    {"no mime type", Replaced(good, "\"mime_type\"", "\"mime_typo\""), false, -2, "mime_type"},
	    {"no version", Replaced(good, "\"version\":1040", "\"versio\":1040"), false, -2, "version"},
	    {"newer version", Replaced(good, "\"version\":1040", "\"version\":1041"), false, -4,
	        "1041"},
	    {"major version 2", Replaced(good, "\"major_version\":1", "\"major_version\":2"), false, -3,
	        ""},
	    {"major version 2, accepting newer",
	        Replaced(good, "\"major_version\":1", "\"major_version\":2"), true, -3, ""},
	    {"integral fps", Replaced(good, "\"fps\":30.0", "\"fps\":30"), false, -7, ""},
	    {"string width", Replaced(good, "\"width\":640", "\"width\":\"640\""), false, -7, ""},
	    {"empty layer list",
	        Replaced(Written(*std::make_unique<KovoDoc>()), "\"layers\":[]", "\"layers\":[]"),
	        false, -5, "No layers were found."},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ReadResult read = Read(c.text, c.acceptNewer);
		EXPECT_EQ(read.document, nullptr);
		EXPECT_EQ(read.code, c.code);
		EXPECT_EQ(read.domain, "KovoDocError");
		EXPECT_NE(read.message.find(c.message), std::string::npos) << read.message;
	}
}

TEST_F(KovoDocJsonTest, TextThatDoesNotParseIsAReaderError)
{
	ReadResult read = Read("{\"mime_type\":");
	EXPECT_EQ(read.document, nullptr);
	EXPECT_EQ(read.domain, "KovoDocReaderError");
}

TEST_F(KovoDocJsonTest, NewerVersionReadsWhenAccepted)
{
	const std::string text = Replaced(Written(fDocument), "\"version\":1040", "\"version\":1041");
	ReadResult read = Read(text, true);
	ASSERT_NE(read.document, nullptr) << read.message;
	EXPECT_EQ(read.document->Version(), 1041);
}

TEST_F(KovoDocJsonTest, MissingMajorVersionReadsAsOne)
{
	const std::string text = Replaced(Written(fDocument), "\"major_version\":1,", "");
	ReadResult read = Read(text);
	ASSERT_NE(read.document, nullptr) << read.message;
	EXPECT_EQ(read.document->MajorVersion(), 1);
}

TEST_F(KovoDocJsonTest, SelectedLayer)
{
	const std::string text = Written(fDocument);
	// Layer 2 ("top") is hidden: the last visible one is "bones".
	ReadResult plain = Read(text);
	ASSERT_NE(plain.document, nullptr);
	EXPECT_STREQ(plain.document->CurrentLayer()->Name(), "bones");

	const std::string beyond
	    = Replaced(text, "\"mime_type\"", "\"selected_layer\":7,\"mime_type\"");
	ReadResult clamped = Read(beyond);
	ASSERT_NE(clamped.document, nullptr);
	EXPECT_STREQ(clamped.document->CurrentLayer()->Name(), "top");
	EXPECT_TRUE(clamped.document->CurrentLayer()->IsVisible());

	KovoDoc hidden;
	hidden.AddLayer(Group("a", "u-a", false));
	hidden.AddLayer(Group("b", "u-b", false));
	ReadResult first = Read(Written(hidden));
	ASSERT_NE(first.document, nullptr);
	EXPECT_STREQ(first.document->CurrentLayer()->Name(), "a");
	EXPECT_TRUE(first.document->CurrentLayer()->IsVisible());
}

TEST_F(KovoDocJsonTest, OnionSkinsFollowThePreference)
{
	fDocument.fOnionsEnabled = true;
	fDocument.fOnionsFilled = false;
	fDocument.fOnionFrames[3] = 5;
	KovoModelState::Instance().saveOnionSkins = true;
	const std::string withOnions = Written(fDocument);
	EXPECT_NE(withOnions.find("\"onions_frame3\":5"), std::string::npos);
	ReadResult kept = Read(withOnions);
	ASSERT_NE(kept.document, nullptr);
	EXPECT_TRUE(kept.document->fOnionsEnabled);
	EXPECT_FALSE(kept.document->fOnionsFilled);
	EXPECT_EQ(kept.document->fOnionFrames[3], 5);

	KovoModelState::Instance().saveOnionSkins = false;
	ReadResult ignored = Read(withOnions);
	ASSERT_NE(ignored.document, nullptr);
	EXPECT_FALSE(ignored.document->fOnionsEnabled);
	EXPECT_TRUE(ignored.document->fOnionsFilled);
	EXPECT_EQ(ignored.document->fOnionFrames[3], KovoDoc::kEmptyOnionFrame);
}

TEST_F(KovoDocJsonTest, WrittenAtFrameZeroAndBackOnItsFrame)
{
	fDocument.fCameraZoom.SetValue(0, 1.0f);
	fDocument.Refresh(17, false, false);
	const std::string text = Written(fDocument);
	EXPECT_EQ(fDocument.CurFrame(), 17);
	ReadResult read = Read(text);
	ASSERT_NE(read.document, nullptr);
	EXPECT_EQ(read.document->CurFrame(), 0);
}

TEST_F(KovoDocJsonTest, StereoSeparationTurnsStereoOnAndSaveTimeIsTaken)
{
	fDocument.SetStereoSeparation(0.5f);
	fDocument.Metadata().Set("save_time", "7");
	fDocument.Metadata().Set("DocumentThumbnail", "abc");
	const std::string text = Written(fDocument);
	EXPECT_EQ(text.find("DocumentThumbnail"), std::string::npos);
	ReadResult read
	    = Read(Replaced(text, "\"metadata\":{", "\"metadata\":{\"DocumentThumbnail\":\"x\","));
	ASSERT_NE(read.document, nullptr) << read.message;
	EXPECT_EQ(read.document->StereoMode(), 1);
	EXPECT_FALSE(read.document->Metadata().HasKey("DocumentThumbnail"));
	EXPECT_TRUE(read.document->LastSaveWasSlow());
}

TEST_F(KovoDocJsonTest, SnapshotSectionsRestoreSettingsCompositionsAndStyles)
{
	KovoDocWriter writer;
	writer.StartObject();
	fDocument.WriteSnapshotSections(writer);
	writer.EndObject();
	std::string text;
	writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });

	KovoDoc target;
	target.AddStyle(std::make_unique<K_Style>());
	target.AddStyle(std::make_unique<K_Style>());
	target.AddLayerCompWithName("old");
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(text.data(), text.size(), nullptr));
	target.ReadSnapshotSections(reader, true);
	EXPECT_EQ(target.Width(), 640);
	EXPECT_EQ(target.CountStyles(), 2);
	ASSERT_EQ(target.CountLayerComps(), 1);
	EXPECT_STREQ(target.GetLayerComp(0)->Name(), "Comp");
	EXPECT_FLOAT_EQ(target.fCameraZoom.GetValue(12), 2.5f);

	KovoDocReader again;
	ASSERT_TRUE(again.Parse(text.data(), text.size(), nullptr));
	target.ReadSnapshotSections(again, false);
	ASSERT_EQ(target.CountStyles(), 1);
	EXPECT_STREQ(target.StyleByID(0)->fName.Buffer(), "Style 1");
}

// Damaged documents (cut short, bytes changed) are refused or read, never crash or hang.
TEST_F(KovoDocJsonTest, DamagedTextIsRefusedOrRead)
{
	const std::string text = Written(fDocument, "a comment");
	for (size_t length = 0; length < text.size(); length += 19)
		(void)Read(text.substr(0, length));
	const unsigned seed = 24;
	SCOPED_TRACE(seed);
	std::srand(seed);
	const char replacements[] = "{}[]\",:0.-9ae\\";
	for (int round = 0; round < 150; round++) {
		std::string damaged = text;
		for (int i = 0; i < 3; i++)
			damaged[std::rand() % damaged.size()]
			    = replacements[std::rand() % (sizeof(replacements) - 1)];
		ReadResult read = Read(damaged);
		if (read.document != nullptr) {
			EXPECT_GT(read.document->CountLayers(), 0);
		}
	}
}

// Saved through a path and opened from it: the same bytes again, and nothing else left in the
// folder.
TEST_F(KovoDocJsonTest, FileRoundTripThroughAPath)
{
	char pattern[] = "/tmp/kovodoc_json_XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string folder = pattern;
	const std::string path = folder + "/Project.kovoproj";
	fDocument.SetSoundtrackPath((folder + "/audio/music.wav").c_str());
	const auto save = [&](KovoDoc& document) {
		KovoDocWriter writer(path.c_str(), RootedPathSet(), true);
		document.WriteJson(writer, "saved", false, nullptr, 0);
		EXPECT_EQ(writer.SaveToFile(), 0);
	};
	const auto load = [&]() {
		std::string text;
		if (FILE* file = std::fopen(path.c_str(), "rb")) {
			char buffer[4096];
			size_t got = 0;
			while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
				text.append(buffer, got);
			std::fclose(file);
		}
		return text;
	};
	save(fDocument);
	const std::string first = load();
	EXPECT_NE(first.find("\"audio/music.wav\""), std::string::npos) << first;
	VD_Error* error = nullptr;
	std::unique_ptr<KovoDoc> copy
	    = KovoDoc::ReadJsonText(first.data(), first.size(), false, path.c_str(), &error);
	ASSERT_NE(copy, nullptr) << (error != nullptr ? error->fMessage->Buffer() : "");
	EXPECT_STREQ(copy->SoundtrackPath().Buffer(), (folder + "/audio/music.wav").c_str());
	save(*copy);
	EXPECT_EQ(load(), first);

	std::vector<std::string> names;
	if (DIR* dir = opendir(folder.c_str())) {
		while (dirent* entry = readdir(dir)) {
			if (entry->d_name[0] != '.')
				names.push_back(entry->d_name);
		}
		closedir(dir);
	}
	EXPECT_EQ(names, std::vector<std::string> {"Project.kovoproj"});
	std::remove(path.c_str());
	rmdir(folder.c_str());
}

TEST_F(KovoDocJsonTest, LayersWithoutAKnownTypeAreSkipped)
{
	const std::string text = Replaced(Written(fDocument), "\"layers\":[",
	    "\"layers\":[{\"name\":\"untyped\"},{\"type\":\"NoSuchLayer\"},");
	ReadResult read = Read(text);
	ASSERT_NE(read.document, nullptr) << read.message;
	ASSERT_EQ(read.document->CountLayers(), 3);
	EXPECT_STREQ(read.document->Layer(0)->Name(), "outer");

	const std::string onlyUnknown = Replaced(Written(*std::make_unique<KovoDoc>()), "\"layers\":[]",
	    "\"layers\":[{\"type\":\"NoSuchLayer\"}]");
	ReadResult none = Read(onlyUnknown);
	EXPECT_EQ(none.document, nullptr);
	EXPECT_EQ(none.message, "No layers were found.");
}

namespace {

// A document text whose only layer is a chain of `depth` groups, each holding the next; built
// as text so that no writer has to recurse that deep. The groups carry only their kind, which
// keeps a chain of thousands small.
std::string NestedGroupsText(int32_t depth)
{
	KovoDoc document;
	document.AddLayer(std::make_unique<GroupLayer>());
	const std::string text = Written(document);
	const size_t start = text.find("{\"type\":\"GroupLayer\"");
	const size_t end = start != std::string::npos ? ObjectEnd(text, start) : start;
	if (end == std::string::npos)
		return {};
	std::string nested = text.substr(0, start);
	for (int32_t i = 1; i < depth; i++)
		nested += "{\"type\":\"GroupLayer\",\"layers\":[";
	nested += "{\"type\":\"GroupLayer\",\"layers\":[]}";
	for (int32_t i = 1; i < depth; i++)
		nested += "]}";
	return nested + text.substr(end);
}

} // namespace

TEST(KovoDocJsonDepthTest, GroupsNestUpToTheLimitAndNoDeeper)
{
	for (const GroupDepthCase& c : kGroupDepthCases) {
		SCOPED_TRACE(c.depth);
		const std::string text = NestedGroupsText(c.depth);
		ASSERT_FALSE(text.empty());
		ReadResult read = Read(text);
		if (c.loads) {
			ASSERT_NE(read.document, nullptr) << read.message;
			EXPECT_EQ(FirstChildGroupDepth(read.document->Layer(0)), c.depth);
		} else {
			EXPECT_EQ(read.document, nullptr);
			EXPECT_EQ(read.code, -5);
			EXPECT_NE(read.message.find("256 levels"), std::string::npos) << read.message;
		}
	}
}

TEST(KovoDocJsonDepthTest, ManyLayersLoadInOrder)
{
	KovoDoc document;
	constexpr int32_t kCount = 200;
	for (int32_t i = 0; i < kCount; i++) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(("layer " + std::to_string(i)).c_str());
		document.AddLayer(std::move(layer), false);
	}
	document.RebuildSortedLayers();
	ReadResult read = Read(Written(document));
	ASSERT_NE(read.document, nullptr) << read.message;
	ASSERT_EQ(read.document->CountLayers(), kCount);
	EXPECT_EQ(read.document->CountLayersByDepth(), kCount);
	EXPECT_STREQ(read.document->Layer(0)->Name(), "layer 0");
	EXPECT_STREQ(read.document->Layer(kCount - 1)->Name(), "layer 199");
}

// A frame rate that is no number, not positive, or too slow or fast for a frame to make sense
// becomes the new-document rate, with a message; a usable one stays.
TEST_F(KovoDocJsonTest, AnUnusableFrameRateIsReplacedWithAMessage)
{
	const std::string text = Written(fDocument);
	const size_t at = text.find("\"fps\":");
	ASSERT_NE(at, std::string::npos);
	const size_t end = text.find_first_of(",}", at);
	struct Case {
		const char* value;
		float fps;
		bool told;
	};
	const Case cases[] = {{"0.0", 24.0f, true}, {"-1.0", 24.0f, true}, {"1e-9", 24.0f, true},
	    {"1e300", 24.0f, true}, {"1e5", 24.0f, true}, {"0.5", 0.5f, false}, {"12.0", 12.0f, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.value);
		std::string changed = text;
		changed.replace(at, end - at, std::string("\"fps\":") + c.value);
		ConsoleCapture console;
		ReadResult result = Read(changed);
		ASSERT_NE(result.document, nullptr) << result.message;
		EXPECT_FLOAT_EQ(result.document->Fps(), c.fps);
		EXPECT_EQ(console.Lines().size(), c.told ? 1u : 0u);
		if (c.told && !console.Lines().empty()) {
			EXPECT_NE(console.Lines()[0].find("frame rate"), std::string::npos) << console.Lines()[0];
		}
	}
}

// A group of many children, one of them a group of its own, in an animated layer order that
// names them backwards: every child is read in its place with its own content, the drawing
// order follows the order at each key, and the text written back is the text read.
TEST(KovoDocJsonDepthTest, ABigOrderedGroupLoadsInOrder)
{
	constexpr int32_t kCount = 2000;
	auto group = std::make_unique<GroupLayer>();
	group->SetName("big");
	std::string backwards;
	for (int32_t i = 0; i < kCount; i++) {
		std::unique_ptr<KovoLayer> child;
		if (i == 7) {
			auto inner = std::make_unique<GroupLayer>();
			for (const char* name : {"inner a", "inner b"}) {
				auto mesh = std::make_unique<MeshLayer>();
				mesh->SetName(name);
				inner->AddLayer(std::move(mesh), false);
			}
			child = std::move(inner);
		} else {
			child = std::make_unique<MeshLayer>();
		}
		child->SetName(("child " + std::to_string(i)).c_str());
		child->fTranslation.SetValue(0, VD_Vector3(float(i), 0.0f, 0.0f));
		backwards = std::string(child->UUID()) + "|" + backwards;
		group->AddLayer(std::move(child), false);
	}
	group->EnableLayerOrdering(true);
	group->GetLayerOrdering()->SetValue(0, backwards.c_str());
	const std::string firstTwo
	    = std::string(group->Layer(1)->UUID()) + "|" + group->Layer(0)->UUID() + "|";
	group->GetLayerOrdering()->SetValue(10, firstTwo.c_str());
	KovoDoc document;
	document.AddLayer(std::move(group));
	document.SetCreatedDate("Mon Jan  5 10:00:00 2026");
	document.SetModifiedDate("Tue Jan  6 11:00:00 2026");
	document.ClearDirty();
	const std::string text = Written(document);

	ReadResult read = Read(text);
	ASSERT_NE(read.document, nullptr) << read.message;
	ASSERT_EQ(read.document->CountLayers(), 1);
	auto* loaded = static_cast<GroupLayer*>(read.document->Layer(0));
	ASSERT_EQ(loaded->CountLayers(), kCount);
	ASSERT_EQ(loaded->CountLayersByDepth(), kCount);
	for (int32_t i = 0; i < kCount; i++) {
		const KovoLayer* child = loaded->Layer(i);
		ASSERT_EQ(std::string(child->Name()), "child " + std::to_string(i));
		ASSERT_EQ(child->Parent(), loaded);
		ASSERT_EQ(child->fTranslation.GetValue(0).x, float(i));
		ASSERT_EQ(loaded->LayerByDepth(i), loaded->Layer(kCount - 1 - i)) << i;
	}
	auto* inner = static_cast<GroupLayer*>(loaded->Layer(7));
	ASSERT_EQ(inner->CountLayers(), 2);
	EXPECT_STREQ(inner->Layer(1)->Name(), "inner b");
	EXPECT_EQ(inner->Layer(1)->Parent(), inner);
	loaded->SetCurFrame(10, false, false);
	EXPECT_EQ(loaded->LayerByDepth(0), loaded->Layer(1));
	EXPECT_EQ(loaded->LayerByDepth(1), loaded->Layer(0));
	EXPECT_EQ(loaded->LayerByDepth(2), loaded->Layer(2));
	read.document->SetCreatedDate("Mon Jan  5 10:00:00 2026");
	read.document->SetModifiedDate("Tue Jan  6 11:00:00 2026");
	read.document->ClearDirty();
	EXPECT_TRUE(Written(*read.document) == text);
}
