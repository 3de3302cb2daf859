#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_memstream.h"
#include "lib_kovo/docfile_test_util.h"
#include "lib_kovo/geometry_test_util.h"
#include "lib_kovo/group_depth_util.h"

namespace {

std::string TextOf(KovoDoc& document, int32_t version = 0, const char* credit = nullptr)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	document.WriteText(stream, credit, false, nullptr, version);
	return std::string(stream.Data(), stream.Size());
}

// A document read from the text in memory; the stream's error text comes back in error.
std::unique_ptr<KovoDoc> FromText(const std::string& text, std::string& error)
{
	VD_MemStream stream;
	// An empty block cannot be opened; the closed stream then reads as empty.
	if (!text.empty()) {
		EXPECT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	}
	auto document = std::make_unique<KovoDoc>(stream);
	error = stream.ErrorText();
	return document;
}

bool LegacyHas(const std::string& text, const char* part)
{
	return text.find(part) != std::string::npos;
}

class KovoDocLegacyTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		AddSampleContent(fDocument);
		fDocument.Metadata().Set("author", "some \"one\"");
		fDocument.fCameraZoom.SetValue(12, 2.5f);
		fDocument.fTimelineMarkers.SetValue(5, "intro");
		fDocument.fTimelineMarkers.SetValue(30, "end");
		fDocument.SetShape(640, 360);
		fDocument.SetFps(29.97f);
		fDocument.SetColorPalette("Pastel");
		fDocument.SetSoundtrackPath("/tmp/music.wav");
	}

	KovoDoc fDocument;
};

} // namespace

TEST_F(KovoDocLegacyTest, WrittenDocumentReadsBackAndWritesAgainByteIdentical)
{
	const std::string first = TextOf(fDocument);
	EXPECT_EQ(first.rfind("application/x-vnd.vd_kovodoc\nversion 56\n#escaped_quotes\n\n", 0), 0u)
	    << first;
	std::string error;
	std::unique_ptr<KovoDoc> copy = FromText(first, error);
	ASSERT_FALSE(copy->LoadFailed()) << error;
	EXPECT_EQ(copy->CountLayers(), 3);
	EXPECT_NE(dynamic_cast<BoneLayer*>(copy->Layer(1)), nullptr);
	EXPECT_EQ(copy->CountStyles(), 1);
	EXPECT_EQ(copy->CountLayerComps(), 1);
	EXPECT_EQ(copy->Width(), 640);
	EXPECT_FLOAT_EQ(copy->Fps(), 29.97f);
	EXPECT_STREQ(copy->fTimelineMarkers.GetValue(30), "end");
	EXPECT_FLOAT_EQ(copy->fCameraZoom.GetValue(12), 2.5f);
	EXPECT_STREQ(copy->SoundtrackPath().Buffer(), "/tmp/music.wav");
	EXPECT_STREQ(copy->CurrentLayer()->Name(), "bones");
	EXPECT_EQ(TextOf(*copy), first);
}

TEST_F(KovoDocLegacyTest, CreditLinesFollowTheVersion)
{
	const std::string text = TextOf(fDocument, 0, "Made with Kovo");
	EXPECT_TRUE(LegacyHas(text, "version 56\n### Made with Kovo\n### Created: ")) << text;
	std::string error;
	EXPECT_FALSE(FromText(text, error)->LoadFailed()) << error;
}

TEST_F(KovoDocLegacyTest, HeaderOnlyIsAnEmptyDocument)
{
	std::string error;
	std::unique_ptr<KovoDoc> document = FromText("application/x-vnd.vd_kovodoc", error);
	EXPECT_FALSE(document->LoadFailed()) << error;
	EXPECT_EQ(document->CountLayers(), 0);
	EXPECT_EQ(document->CurrentLayer(), nullptr);
	EXPECT_TRUE(document->Allow3D());
}

TEST_F(KovoDocLegacyTest, FailuresSetTheFlagAndTheText)
{
	const std::string header = "application/x-vnd.vd_kovodoc\n";
	struct Case {
		const char* name;
		std::string text;
		std::string error;
	};
	const Case cases[] = {
	    {"empty stream", "", "Read error at line "},
	    {"bad header", "application/x-other\n", "Bad file header: application/x-other"},
	    {"too new", header + "version 57\n",
	        "This file is from a newer version of Kovo, and cannot be opened by this version."},
	    {"unknown keyword on line 12", header + "version 56\n" + std::string(9, '\n') + "bogus 1\n",
	        "Unknown keyword: bogus at line 12"},
	    {"keywords keep their case", header + "Dimensions 1 2\n", "Unknown keyword: Dimensions"},
	    {"second version line", header + "version 56\nversion 56\n", "Unknown keyword: version"},
	    {"unreadable value", header + "dimensions 5 x\n", "Read error at line 2"},
	    {"unknown layer type", header + "layer_type 99\n{\n}\n", "Read error at line 2"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::string error;
		std::unique_ptr<KovoDoc> document = FromText(c.text, error);
		EXPECT_TRUE(document->LoadFailed());
		EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
	}
}

TEST_F(KovoDocLegacyTest, VeryOldVersionsAreRefusedOnlyFromFiles)
{
	const std::string text = "application/x-vnd.vd_kovodoc\nversion 10\ndimensions 100 50\n";
	std::string error;
	std::unique_ptr<KovoDoc> fromMemory = FromText(text, error);
	EXPECT_FALSE(fromMemory->LoadFailed()) << error;
	EXPECT_EQ(fromMemory->Width(), 100);

	ScratchDir folder;
	const std::string path = folder.File("old.zlto");
	FILE* file = std::fopen(path.c_str(), "w");
	ASSERT_NE(file, nullptr);
	std::fputs(text.c_str(), file);
	std::fclose(file);
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(path.c_str(), true), 0);
	KovoDoc fromFile(stream);
	EXPECT_TRUE(fromFile.LoadFailed());
	EXPECT_STREQ(stream.ErrorText(),
	    "This file is from a very old version of Kovo, and is not supported by this version.");
}

TEST_F(KovoDocLegacyTest, OlderVersionsLeaveOutNewerLines)
{
	const std::string v46 = TextOf(fDocument, 46);
	EXPECT_TRUE(LegacyHas(v46, "version 46\n"));
	EXPECT_FALSE(LegacyHas(v46, "\npixelation "));
	EXPECT_FALSE(LegacyHas(v46, "\nantialiasing "));
	EXPECT_TRUE(LegacyHas(v46, "### document metadata"));
	const std::string v30 = TextOf(fDocument, 30);
	EXPECT_FALSE(LegacyHas(v30, "### document metadata"));
	EXPECT_TRUE(LegacyHas(TextOf(fDocument, 60), "version 56\n"));
}

TEST_F(KovoDocLegacyTest, OldFilesKeepMarkersInTheFirstLayer)
{
	ScratchDir folder;
	const std::string path = folder.File("markers.zlto");
	{
		VD_FileStream stream;
		ASSERT_EQ(stream.Open(path.c_str(), false), 0);
		fDocument.WriteText(stream, nullptr, false, nullptr, 46);
		ASSERT_TRUE(stream.Close());
	}
	// The temporary action is gone again and the document's own markers are untouched.
	EXPECT_EQ(
	    fDocument.Layer(0)->fTimelineMarkers.CountKeys(), KovoDoc().fTimelineMarkers.CountKeys());
	EXPECT_STREQ(fDocument.fTimelineMarkers.GetValue(5), "intro");

	VD_FileStream stream;
	ASSERT_EQ(stream.Open(path.c_str(), true), 0);
	KovoDoc copy(stream);
	ASSERT_FALSE(copy.LoadFailed()) << stream.ErrorText();
	EXPECT_STREQ(copy.fTimelineMarkers.GetValue(5), "intro");
	EXPECT_STREQ(copy.fTimelineMarkers.GetValue(30), "end");
	EXPECT_TRUE(copy.fTimelineMarkers.HasKey(5));
	EXPECT_TRUE(copy.fTimelineMarkers.HasKey(30));
}

TEST_F(KovoDocLegacyTest, EscapingFollowsTheVersion)
{
	const std::string header = "application/x-vnd.vd_kovodoc\n";
	std::string error;
	std::unique_ptr<KovoDoc> old = FromText(header + "version 37\ncolor_palette \"a\\b\"\n", error);
	ASSERT_FALSE(old->LoadFailed()) << error;
	EXPECT_STREQ(old->ColorPalette(), "a\\b");
	std::unique_ptr<KovoDoc> current
	    = FromText(header + "version 38\n#escaped_quotes\ncolor_palette \"a\\\\b\"\n", error);
	ASSERT_FALSE(current->LoadFailed()) << error;
	EXPECT_STREQ(current->ColorPalette(), "a\\b");
}

TEST_F(KovoDocLegacyTest, BlurUnits)
{
	std::string error;
	std::unique_ptr<KovoDoc> old = FromText(
	    "application/x-vnd.vd_kovodoc\nversion 37\ndepth_of_field true 2 1 0.01\n", error);
	ASSERT_FALSE(old->LoadFailed()) << error;
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	EXPECT_TRUE(old->GetDepthOfField(distance, range, blur));
	EXPECT_NEAR(blur, 0.0021075f, 1e-7f);
	// p = 0.486 lies below 0.2 x 4: y / (1 + 0.486 / 0.8 x (0.2 - 1)).
	EXPECT_NEAR(KovoDoc::BlurToLegacyUnit(0.001f), 0.001f / 0.514f, 1e-7f);
	// p = 48.6 lies in the flat middle rows, where both ways are exact inverses.
	EXPECT_NEAR(KovoDoc::BlurToLegacyUnit(KovoDoc::BlurFromLegacyUnit(0.1f)), 0.1f, 1e-6f);
	EXPECT_FLOAT_EQ(KovoDoc::BlurFromLegacyUnit(1.0f), 0.25f);
	EXPECT_FLOAT_EQ(KovoDoc::BlurToLegacyUnit(1.0f), 4.0f);
}

TEST_F(KovoDocLegacyTest, SelectedLayerAndStereo)
{
	std::string text = TextOf(fDocument);
	text += "selected_layer 9\nstereo_separation 0.5\n";
	std::string error;
	std::unique_ptr<KovoDoc> document = FromText(text, error);
	ASSERT_FALSE(document->LoadFailed()) << error;
	EXPECT_STREQ(document->CurrentLayer()->Name(), "top");
	EXPECT_TRUE(document->CurrentLayer()->IsVisible());
	EXPECT_EQ(document->StereoMode(), 1);
}

TEST_F(KovoDocLegacyTest, OldRenderStyleHasNoRandomnessFlag)
{
	std::string error;
	std::unique_ptr<KovoDoc> document = FromText(
	    "application/x-vnd.vd_kovodoc\nversion 28\nglobal_render_style 1 0 2\nfps 12\n", error);
	ASSERT_FALSE(document->LoadFailed()) << error;
	EXPECT_FLOAT_EQ(document->Fps(), 12.0f);
	EXPECT_EQ(document->GlobalRenderStyle()->fFillStyle, 1);
	EXPECT_EQ(document->GlobalRenderStyle()->fLayerStyle, 2);
	EXPECT_TRUE(document->GlobalRenderStyle()->fMinimizeRandomness);
}

TEST_F(KovoDocLegacyTest, AnUnusableFrameRateIsReplaced)
{
	for (const char* value : {"0", "-1", "0.000000001", "nan", "inf"}) {
		SCOPED_TRACE(value);
		std::string error;
		std::unique_ptr<KovoDoc> document = FromText(
		    std::string("application/x-vnd.vd_kovodoc\nversion 28\nfps ") + value + "\n", error);
		// A number the stream cannot read refuses the document; one it reads is replaced.
		const bool numeric = value[0] != 'n' && value[0] != 'i';
		EXPECT_EQ(document->LoadFailed(), !numeric) << error;
		if (!document->LoadFailed()) {
			EXPECT_FLOAT_EQ(document->Fps(), 24.0f);
		}
	}
}

// Damaged text (cut short, words changed) fails or reads, never crashes or hangs.
TEST_F(KovoDocLegacyTest, DamagedTextFailsOrReads)
{
	const std::string text = TextOf(fDocument);
	std::string error;
	for (size_t length = 0; length < text.size(); length += 23)
		(void)FromText(text.substr(0, length), error);
	const unsigned seed = 110;
	SCOPED_TRACE(seed);
	std::srand(seed);
	const char replacements[] = "{}\"#\\ \n0-9.xtruefalse";
	for (int round = 0; round < 100; round++) {
		std::string damaged = text;
		for (int i = 0; i < 3; i++)
			damaged[std::rand() % damaged.size()]
			    = replacements[std::rand() % (sizeof(replacements) - 1)];
		std::unique_ptr<KovoDoc> document = FromText(damaged, error);
		if (document->LoadFailed()) {
			EXPECT_FALSE(error.empty());
		}
	}
}

namespace {

// A document text whose only layer is a chain of `depth` nested blocks, groups and bone layers
// in turn, each holding the next; written by hand so that no writer has to recurse that deep.
std::string LegacyNestedGroupsText(int32_t depth)
{
	std::string text = "application/x-vnd.vd_kovodoc\nversion 56\n";
	for (int32_t i = 0; i < depth; i++)
		text += std::string("layer_type ") + (i % 2 == 0 ? "3" : "4") + "\n{\n";
	for (int32_t i = 0; i < depth; i++)
		text += "}\n";
	return text;
}

} // namespace

TEST(KovoDocLegacyDepthTest, GroupsNestUpToTheLimitAndNoDeeper)
{
	for (const GroupDepthCase& c : kGroupDepthCases) {
		SCOPED_TRACE(c.depth);
		std::string error;
		std::unique_ptr<KovoDoc> document = FromText(LegacyNestedGroupsText(c.depth), error);
		if (c.loads) {
			ASSERT_FALSE(document->LoadFailed()) << error;
			ASSERT_EQ(document->CountLayers(), 1);
			EXPECT_EQ(FirstChildGroupDepth(document->Layer(0)), c.depth);
		} else {
			EXPECT_TRUE(document->LoadFailed());
			EXPECT_EQ(document->CountLayers(), 0);
			EXPECT_TRUE(LegacyHas(error, "256 levels")) << error;
		}
	}
}

// Saved through a path and opened from it: paths below the file's folder are stored relative
// and the same bytes come back.
TEST_F(KovoDocLegacyTest, FileRoundTripThroughAPath)
{
	ScratchDir folder;
	const std::string path = folder.File("scene.zlto");
	const std::string folderPath = path.substr(0, path.rfind('/'));
	fDocument.SetSoundtrackPath((folderPath + "/music.wav").c_str());
	const auto save = [&](KovoDoc& document) {
		VD_FileStream stream;
		ASSERT_EQ(stream.Open(path.c_str(), false), 0);
		document.WriteText(stream, nullptr, false, nullptr, 0);
		ASSERT_TRUE(stream.Close());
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
	EXPECT_TRUE(LegacyHas(first, "soundtrack \"music.wav\"\n")) << first;
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(path.c_str(), true), 0);
	KovoDoc copy(stream);
	ASSERT_FALSE(copy.LoadFailed()) << stream.ErrorText();
	(void)stream.Close();
	EXPECT_STREQ(copy.SoundtrackPath().Buffer(), (folderPath + "/music.wav").c_str());
	save(copy);
	EXPECT_EQ(load(), first);
}

TEST(KovoDocLegacyFormatTest, NewDocumentHeaderAndStaticValues)
{
	KovoDoc document;
	const std::string text = TextOf(document);
	const std::string expected = "application/x-vnd.vd_kovodoc\n"
	                             "version 56\n"
	                             "#escaped_quotes\n"
	                             "\n"
	                             "### static values\n"
	                             "dimensions 872 486\n"
	                             "frame_range 1 240\n"
	                             "fps 24\n"
	                             "back_color 255 255 255 255\n"
	                             "noise_grain 0\n"
	                             "pixelation 0\n"
	                             "antialiasing true\n"
	                             "allow_3d true\n"
	                             "depth_sort false\n"
	                             "distance_sort false\n"
	                             "depth_of_field false 2 1 0.024691\n"
	                             "global_render_style 0 0 0 true\n"
	                             "stereo_mode 0\n"
	                             "stereo_separation -1\n"
	                             "extra_swf_frame false\n"
	                             "color_palette \"\"\n"
	                             "soundtrack \"\"\n"
	                             "\n"
	                             "### styles\n"
	                             "\n"
	                             "### layer comps\n"
	                             "\n"
	                             "### document metadata\n"
	                             "\n"
	                             "### animated values\n"
	                             "camera_track\n";
	EXPECT_EQ(text.substr(0, expected.size()), expected);
	EXPECT_TRUE(LegacyHas(text, "\ntimeline_markers\n"));
	EXPECT_EQ(text.substr(text.size() - 12), "\n### layers\n");
}
