#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/render/exportsettings.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"

namespace {

constexpr const char* kResetJson
    = "{\"outputFormat\":\"Preset|MP4 (MPEG4-AAC)\",\"savePath\":\"\",\"useDrawMode\":false,"
      "\"antialiasing\":true,\"shapeEffects\":true,\"layerEffects\":true,"
      "\"variableWidths\":false,\"halfSize\":false,\"halfFps\":false,"
      "\"reducedParticles\":false,\"renderMutedChannels\":true,\"extraImageQuality\":true,"
      "\"useNTSCColors\":false,\"dontPremultiply\":false,\"enableMultithreading\":true,"
      "\"excludeFills\":false,\"excludeLines\":false,\"excludePatchLayers\":false,"
      "\"exportLayersIndividually\":false,\"overwriteExistingFiles\":false,"
      "\"exportEntireAnimation\":false,\"animGIF_numColors\":256,\"animGIF_dithering\":true,"
      "\"animGIF_transparency\":false,\"animGIF_frameDifferencing\":true,"
      "\"exportLayerCompIndex\":-1,\"startFrame\":0,\"endFrame\":0,\"frameInc\":1,"
      "\"masterStartFrame\":0,\"imgFormat\":0,\"bufferPadding\":0,\"videoCodec\":\"\","
      "\"audioCodec\":\"\",\"quality\":3,\"depth\":24,\"mediaPluginOptions\":\"\","
      "\"renderingForParentMovie\":false}";

std::string WriteJson(const ExportSettings& settings)
{
	VD_JSONWriter writer;
	writer.StartObject();
	settings.Write(writer);
	writer.EndObject();
	return writer.OutputText();
}

// Reads the object text into the settings; the reader's exceptions pass through.
void ReadJson(ExportSettings& settings, const std::string& json)
{
	VD_JSONReader reader;
	ASSERT_TRUE(reader.Parse(json.c_str(), json.size()));
	settings.Read(reader);
}

// Every persisted field away from its factory default.
ExportSettings Unusual()
{
	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("Image|TIFF");
	settings.savePath.Set("/render/out \"quoted\".tif");
	settings.useDrawMode = true;
	settings.antialiasing = false;
	settings.shapeEffects = false;
	settings.layerEffects = false;
	settings.variableWidths = true;
	settings.halfSize = true;
	settings.halfFps = true;
	settings.reducedParticles = true;
	settings.renderMutedChannels = false;
	settings.extraImageQuality = false;
	settings.useNTSCColors = true;
	settings.dontPremultiply = true;
	settings.enableMultithreading = false;
	settings.excludeFills = true;
	settings.excludeLines = true;
	settings.excludePatchLayers = true;
	settings.exportLayersIndividually = true;
	settings.overwriteExistingFiles = true;
	settings.exportEntireAnimation = true;
	settings.animGIF_numColors = 16;
	settings.animGIF_dithering = false;
	settings.animGIF_transparency = true;
	settings.animGIF_frameDifferencing = false;
	settings.exportLayerCompIndex = 2;
	settings.startFrame = 5;
	settings.endFrame = 90;
	settings.frameInc = 3;
	settings.masterStartFrame = 4;
	settings.imgFormat = -1;
	settings.bufferPadding = 64;
	settings.videoCodec.Set("1635148593");
	settings.audioCodec.Set("aac");
	settings.quality = 5;
	settings.depth = 32;
	settings.mediaPluginOptions.Set("crf=18");
	settings.renderingForParentMovie = true;
	return settings;
}

TEST(ExportSettingsTest, ResetThenWriteGivesTheFactoryDefaults)
{
	ExportSettings settings;
	settings.Reset();
	EXPECT_EQ(WriteJson(settings), kResetJson);
}

TEST(ExportSettingsTest, ConstructionIsNotTheFactoryDefaults)
{
	const ExportSettings settings;
	EXPECT_EQ(settings.outputFormat.kind, ExportFormat::kNone);
	EXPECT_EQ(settings.exportLayerCompIndex, -1);
	EXPECT_EQ(settings.quality, 3);
	EXPECT_EQ(settings.depth, 24);
	EXPECT_TRUE(settings.enableMultithreading);
	EXPECT_FALSE(settings.exportLayersIndividually);
	EXPECT_FALSE(settings.excludePatchLayers);
	EXPECT_FALSE(settings.exportEntireAnimation);
	EXPECT_TRUE(settings.savePath.IsEmpty());
	EXPECT_EQ(settings.document, nullptr);
	EXPECT_EQ(settings.raster, nullptr);
	EXPECT_EQ(settings.gifWriter, nullptr);
}

TEST(ExportSettingsTest, ResetKeepsEntireAnimationAndPluginOptions)
{
	ExportSettings settings = Unusual();
	int dummy = 0;
	settings.document = reinterpret_cast<KovoDoc*>(&dummy);
	settings.renderStyle = reinterpret_cast<KovoRenderStyle*>(&dummy);
	settings.Reset();
	EXPECT_TRUE(settings.exportEntireAnimation);
	EXPECT_EQ(std::string(settings.mediaPluginOptions.Buffer()), "crf=18");
	EXPECT_EQ(settings.document, nullptr);
	EXPECT_EQ(settings.renderStyle, nullptr);
	settings.exportEntireAnimation = false;
	settings.mediaPluginOptions.Set("");
	EXPECT_EQ(WriteJson(settings), kResetJson);
}

TEST(ExportSettingsTest, EveryPersistedFieldRoundTrips)
{
	const ExportSettings original = Unusual();
	const std::string json = WriteJson(original);
	ExportSettings read;
	read.Reset();
	ReadJson(read, json);
	EXPECT_EQ(WriteJson(read), json);
	EXPECT_EQ(read.outputFormat.kind, ExportFormat::kImage);
	EXPECT_EQ(std::string(read.savePath.Buffer()), "/render/out \"quoted\".tif");
	EXPECT_EQ(read.frameInc, 3);
	EXPECT_EQ(read.imgFormat, -1);
	EXPECT_TRUE(read.renderingForParentMovie);
}

TEST(ExportSettingsTest, AbsentOutputFormatLeavesNoFormat)
{
	ExportSettings settings;
	settings.Reset();
	ReadJson(settings, "{\"renderMutedChannels\":false}");
	EXPECT_EQ(settings.outputFormat.kind, ExportFormat::kNone);
	EXPECT_TRUE(settings.outputFormat.Key().IsEmpty());
	// Everything else absent keeps its value.
	EXPECT_FALSE(settings.renderMutedChannels);
	EXPECT_EQ(settings.animGIF_numColors, 256);
	EXPECT_EQ(settings.frameInc, 1);
	EXPECT_TRUE(settings.antialiasing);
}

TEST(ExportSettingsTest, OutputFormatAcceptsOlderNamesAndAnyScalar)
{
	struct Case {
		const char* json;
		int32_t kind;
		const char* key;
	};
	const Case cases[] = {
	    {"{\"outputFormat\":\"QuickTime\",\"renderMutedChannels\":true}", 2,
	        "Movie|QuickTime Movie"},
	    {"{\"outputFormat\":\"mp4\",\"renderMutedChannels\":true}", 3, "Preset|MP4 (MPEG4-AAC)"},
	    {"{\"outputFormat\":5,\"renderMutedChannels\":true}", 0, ""},
	    {"{\"outputFormat\":{},\"renderMutedChannels\":true}", 0, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.json);
		ExportSettings settings;
		settings.Reset();
		ReadJson(settings, c.json);
		EXPECT_EQ(settings.outputFormat.kind, c.kind);
		EXPECT_EQ(std::string(settings.outputFormat.Key().Buffer()), c.key);
	}
}

TEST(ExportSettingsTest, MissingRenderMutedChannelsFailsAfterTheEarlierMembers)
{
	ExportSettings settings;
	settings.Reset();
	const std::string json = "{\"outputFormat\":\"Image|PNG\",\"savePath\":\"/a/b.png\","
	                         "\"useDrawMode\":true,\"antialiasing\":false,\"halfFps\":true,"
	                         "\"reducedParticles\":true,\"extraImageQuality\":false,"
	                         "\"quality\":9}";
	EXPECT_THROW(ReadJson(settings, json), VD_JSONReader::MissingParameter);
	EXPECT_EQ(std::string(settings.outputFormat.Key().Buffer()), "Image|PNG");
	EXPECT_EQ(std::string(settings.savePath.Buffer()), "/a/b.png");
	EXPECT_TRUE(settings.useDrawMode);
	EXPECT_FALSE(settings.antialiasing);
	EXPECT_TRUE(settings.halfFps);
	EXPECT_TRUE(settings.reducedParticles);
	// Nothing after it was read.
	EXPECT_TRUE(settings.extraImageQuality);
	EXPECT_EQ(settings.quality, 3);
}

TEST(ExportSettingsTest, WrongMemberTypesRaiseTypeMismatch)
{
	struct Case {
		const char* json;
		const char* expected;
	};
	const Case cases[] = {
	    {"{\"savePath\":3,\"renderMutedChannels\":true}", "STRING"},
	    {"{\"useDrawMode\":1,\"renderMutedChannels\":true}", "BOOL"},
	    {"{\"renderMutedChannels\":\"true\"}", "BOOL"},
	    {"{\"renderMutedChannels\":true,\"startFrame\":1.0}", "INT"},
	    {"{\"renderMutedChannels\":true,\"quality\":\"high\"}", "INT"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.json);
		ExportSettings settings;
		settings.Reset();
		try {
			ReadJson(settings, c.json);
			ADD_FAILURE() << "no exception";
		} catch (const VD_JSONReader::TypeMismatch& error) {
			EXPECT_STREQ(error.Expected(), c.expected);
		}
	}

	// The members before the faulty one are applied.
	ExportSettings settings;
	settings.Reset();
	EXPECT_THROW(ReadJson(settings,
	                 "{\"renderMutedChannels\":false,\"startFrame\":7,\"endFrame\":\"x\","
	                 "\"frameInc\":2}"),
	    VD_JSONReader::TypeMismatch);
	EXPECT_FALSE(settings.renderMutedChannels);
	EXPECT_EQ(settings.startFrame, 7);
	EXPECT_EQ(settings.frameInc, 1);
}

TEST(ExportSettingsTest, CodecTextsAcceptScalars)
{
	ExportSettings settings;
	settings.Reset();
	ReadJson(settings,
	    "{\"renderMutedChannels\":true,\"videoCodec\":1635148593,\"audioCodec\":\"pcm\","
	    "\"mediaPluginOptions\":true}");
	EXPECT_EQ(std::string(settings.videoCodec.Buffer()), "1635148593");
	EXPECT_EQ(std::string(settings.audioCodec.Buffer()), "pcm");
	EXPECT_EQ(std::string(settings.mediaPluginOptions.Buffer()), "1");
}

TEST(ExportSettingsTest, SavePathWithBackslashesIsNormalised)
{
	ExportSettings settings;
	settings.Reset();
	ReadJson(
	    settings, "{\"savePath\":\"out\\\\renders\\\\shot.png\",\"renderMutedChannels\":true}");
	EXPECT_EQ(std::string(settings.savePath.Buffer()), "out/renders/shot.png");
}

TEST(ExportSettingsTest, AssignCopiesFieldsAndPointers)
{
	ExportSettings original = Unusual();
	int dummy = 0;
	original.document = reinterpret_cast<KovoDoc*>(&dummy);
	original.targetImage = reinterpret_cast<VD_BaseImage*>(&dummy);
	original.movieWriter = reinterpret_cast<VD_MovieWriter*>(&dummy);
	ExportSettings copy;
	copy.Assign(original);
	EXPECT_EQ(WriteJson(copy), WriteJson(original));
	EXPECT_EQ(copy.document, original.document);
	EXPECT_EQ(copy.targetImage, original.targetImage);
	EXPECT_EQ(copy.movieWriter, original.movieWriter);
	EXPECT_EQ(std::string(copy.outputFormat.displayName.Buffer()), "TIFF");

	const ExportSettings constructed(original);
	EXPECT_EQ(WriteJson(constructed), WriteJson(original));

	copy.Assign(copy);
	EXPECT_EQ(WriteJson(copy), WriteJson(original));
}

// A raster that reports its destruction.
class CountedRaster : public VD_Raster3D {
public:
	explicit CountedRaster(int& destroyed)
	    : fDestroyed(destroyed)
	{
	}
	~CountedRaster() override { fDestroyed++; }

private:
	int& fDestroyed;
};

TEST(ExportSettingsTest, OnlyTheOwnerDestroysItsRaster)
{
	int destroyed = 0;
	{
		ExportSettings owner;
		owner.AdoptRaster(std::make_unique<CountedRaster>(destroyed));
		ASSERT_NE(owner.raster, nullptr);
		{
			const ExportSettings copy(owner);
			EXPECT_EQ(copy.raster, owner.raster);
		}
		EXPECT_EQ(destroyed, 0);
		// Assigning a copy of itself back keeps the raster.
		ExportSettings copy;
		copy.Assign(owner);
		owner.Assign(copy);
		EXPECT_EQ(destroyed, 0);
		EXPECT_NE(owner.raster, nullptr);
	}
	EXPECT_EQ(destroyed, 1);

	ExportSettings owner;
	owner.AdoptRaster(std::make_unique<CountedRaster>(destroyed));
	// Taking other settings drops the raster it no longer uses.
	owner.Assign(ExportSettings());
	EXPECT_EQ(destroyed, 2);
	EXPECT_EQ(owner.raster, nullptr);
	owner.AdoptRaster(std::make_unique<CountedRaster>(destroyed));
	owner.Reset();
	EXPECT_EQ(destroyed, 3);
	EXPECT_EQ(owner.raster, nullptr);
}

} // namespace
