#include "lib_kovo/render/exportsettings.h"

#include <cstring>
#include <utility>

#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"

namespace {

constexpr const char* kDefaultFormatKey = "Preset|MP4 (MPEG4-AAC)";

// The persisted switches from "useDrawMode" to "exportEntireAnimation", in write order.
struct BoolMember {
	const char* key;
	bool ExportSettings::*field;
};

constexpr BoolMember kLeadingBools[] = {
    {"useDrawMode", &ExportSettings::useDrawMode},
    {"antialiasing", &ExportSettings::antialiasing},
    {"shapeEffects", &ExportSettings::shapeEffects},
    {"layerEffects", &ExportSettings::layerEffects},
    {"variableWidths", &ExportSettings::variableWidths},
    {"halfSize", &ExportSettings::halfSize},
    {"halfFps", &ExportSettings::halfFps},
    {"reducedParticles", &ExportSettings::reducedParticles},
    {"renderMutedChannels", &ExportSettings::renderMutedChannels},
    {"extraImageQuality", &ExportSettings::extraImageQuality},
    {"useNTSCColors", &ExportSettings::useNTSCColors},
    {"dontPremultiply", &ExportSettings::dontPremultiply},
    {"enableMultithreading", &ExportSettings::enableMultithreading},
    {"excludeFills", &ExportSettings::excludeFills},
    {"excludeLines", &ExportSettings::excludeLines},
    {"excludePatchLayers", &ExportSettings::excludePatchLayers},
    {"exportLayersIndividually", &ExportSettings::exportLayersIndividually},
    {"overwriteExistingFiles", &ExportSettings::overwriteExistingFiles},
    {"exportEntireAnimation", &ExportSettings::exportEntireAnimation},
};

// Older files may lack any member but this one.
constexpr const char* kRequiredBool = "renderMutedChannels";

struct IntMember {
	const char* key;
	int32_t ExportSettings::*field;
};

constexpr BoolMember kGifBools[] = {
    {"animGIF_dithering", &ExportSettings::animGIF_dithering},
    {"animGIF_transparency", &ExportSettings::animGIF_transparency},
    {"animGIF_frameDifferencing", &ExportSettings::animGIF_frameDifferencing},
};

constexpr IntMember kFrameInts[] = {
    {"exportLayerCompIndex", &ExportSettings::exportLayerCompIndex},
    {"startFrame", &ExportSettings::startFrame},
    {"endFrame", &ExportSettings::endFrame},
    {"frameInc", &ExportSettings::frameInc},
    {"masterStartFrame", &ExportSettings::masterStartFrame},
    {"imgFormat", &ExportSettings::imgFormat},
    {"bufferPadding", &ExportSettings::bufferPadding},
};

} // namespace

ExportSettings::ExportSettings() = default;

ExportSettings::ExportSettings(const ExportSettings& other)
{
	Assign(other);
}

ExportSettings& ExportSettings::operator=(const ExportSettings& other)
{
	Assign(other);
	return *this;
}

ExportSettings::~ExportSettings() = default;

void ExportSettings::Reset()
{
	document = nullptr;
	layer = nullptr;
	targetImage = nullptr;
	auxRenderer = nullptr;
	workImage = nullptr;
	raster = nullptr;
	fOwnedRaster.reset();

	useDrawMode = false;
	antialiasing = true;
	shapeEffects = true;
	layerEffects = true;
	variableWidths = false;
	halfSize = false;
	halfFps = false;
	reducedParticles = false;
	renderMutedChannels = true;
	extraImageQuality = true;
	useNTSCColors = false;
	dontPremultiply = false;
	enableMultithreading = true;
	excludeFills = false;
	excludeLines = false;
	excludePatchLayers = false;
	exportLayersIndividually = false;
	overwriteExistingFiles = false;
	animGIF_numColors = 256;
	animGIF_dithering = true;
	animGIF_transparency = false;
	animGIF_frameDifferencing = true;
	exportLayerCompIndex = -1;
	startFrame = 0;
	endFrame = 0;
	frameInc = 1;
	masterStartFrame = 0;
	savePath.Set("");
	imgFormat = 0;
	outputFormat = ExportFormat::ParseKey(kDefaultFormatKey);
	bufferPadding = 0;
	renderStyle = nullptr;
	scratchImageA = nullptr;
	scratchImageB = nullptr;
	psdWriter = nullptr;
	movieWriter = nullptr;
	videoCodec.Set("");
	audioCodec.Set("");
	quality = 3;
	depth = 24;
	gifWriter = nullptr;
	renderingForParentMovie = false;
}

void ExportSettings::Assign(const ExportSettings& other)
{
	if (&other == this)
		return;
	document = other.document;
	layer = other.layer;
	targetImage = other.targetImage;
	auxRenderer = other.auxRenderer;
	workImage = other.workImage;
	// A raster owned here stays alive only while it is still the one in use.
	if (fOwnedRaster != nullptr && fOwnedRaster.get() != other.raster)
		fOwnedRaster.reset();
	raster = other.raster;

	for (const BoolMember& member : kLeadingBools)
		this->*member.field = other.*member.field;
	animGIF_numColors = other.animGIF_numColors;
	for (const BoolMember& member : kGifBools)
		this->*member.field = other.*member.field;
	for (const IntMember& member : kFrameInts)
		this->*member.field = other.*member.field;
	savePath = other.savePath;
	outputFormat.Assign(other.outputFormat);
	renderStyle = other.renderStyle;
	scratchImageA = other.scratchImageA;
	scratchImageB = other.scratchImageB;
	psdWriter = other.psdWriter;
	movieWriter = other.movieWriter;
	videoCodec = other.videoCodec;
	audioCodec = other.audioCodec;
	quality = other.quality;
	depth = other.depth;
	mediaPluginOptions = other.mediaPluginOptions;
	gifWriter = other.gifWriter;
	renderingForParentMovie = other.renderingForParentMovie;
}

void ExportSettings::Write(VD_JSONWriter& writer) const
{
	writer.String("outputFormat", outputFormat.Key().Buffer());
	writer.String("savePath", savePath.Buffer());
	for (const BoolMember& member : kLeadingBools)
		writer.Bool(member.key, this->*member.field);
	writer.Int("animGIF_numColors", animGIF_numColors);
	for (const BoolMember& member : kGifBools)
		writer.Bool(member.key, this->*member.field);
	for (const IntMember& member : kFrameInts)
		writer.Int(member.key, this->*member.field);
	writer.String("videoCodec", videoCodec.Buffer());
	writer.String("audioCodec", audioCodec.Buffer());
	writer.Int("quality", quality);
	writer.Int("depth", depth);
	writer.String("mediaPluginOptions", mediaPluginOptions.Buffer());
	writer.Bool("renderingForParentMovie", renderingForParentMovie);
}

void ExportSettings::Read(VD_JSONReader& reader)
{
	VD_String formatKey;
	reader.GetValueText("outputFormat", formatKey, false);
	outputFormat = ExportFormat::ParseKey(formatKey.Buffer());
	if (reader.GetString("savePath", savePath))
		savePath.ToSlashes();
	for (const BoolMember& member : kLeadingBools) {
		const bool required = std::strcmp(member.key, kRequiredBool) == 0;
		reader.GetBool(member.key, this->*member.field, required);
	}
	reader.GetInt("animGIF_numColors", animGIF_numColors, false);
	for (const BoolMember& member : kGifBools)
		reader.GetBool(member.key, this->*member.field, false);
	for (const IntMember& member : kFrameInts)
		reader.GetInt(member.key, this->*member.field, false);
	reader.GetValueText("videoCodec", videoCodec, false);
	reader.GetValueText("audioCodec", audioCodec, false);
	reader.GetInt("quality", quality, false);
	reader.GetInt("depth", depth, false);
	reader.GetValueText("mediaPluginOptions", mediaPluginOptions, false);
	reader.GetBool("renderingForParentMovie", renderingForParentMovie, false);
}

void ExportSettings::AdoptRaster(std::unique_ptr<VD_Raster3D> ownedRaster)
{
	fOwnedRaster = std::move(ownedRaster);
	raster = fOwnedRaster.get();
}
