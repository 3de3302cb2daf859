#include "lib_kovo/render/renderoptions.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

struct RenderOptionsBoolMember {
	const char* key;
	bool RenderOptions::*field;
};

struct RenderOptionsIntMember {
	const char* key;
	int32_t RenderOptions::*field;
};

struct RenderOptionsTextMember {
	const char* key;
	VD_String RenderOptions::*field;
};

constexpr RenderOptionsBoolMember kRenderOptionsBools[] = {
    {"antialiasing", &RenderOptions::antialiasing},
    {"shapeEffects", &RenderOptions::shapeEffects},
    {"layerEffects", &RenderOptions::layerEffects},
    {"halfSize", &RenderOptions::halfSize},
    {"halfFps", &RenderOptions::halfFps},
    {"reducedParticles", &RenderOptions::reducedParticles},
    {"renderMutedChannels", &RenderOptions::renderMutedChannels},
    {"extraImageQuality", &RenderOptions::extraImageQuality},
    {"useNTSCColors", &RenderOptions::useNTSCColors},
    {"dontPremultiply", &RenderOptions::dontPremultiply},
    {"variableWidths", &RenderOptions::variableWidths},
    {"animGIF_dithering", &RenderOptions::animGIF_dithering},
    {"animGIF_transparency", &RenderOptions::animGIF_transparency},
    {"animGIF_frameDifferencing", &RenderOptions::animGIF_frameDifferencing},
    {"overwriteExistingFiles", &RenderOptions::overwriteExistingFiles},
    {"enableMultiThreading", &RenderOptions::enableMultiThreading},
    {"exportEntireAnimation", &RenderOptions::exportEntireAnimation},
};

constexpr RenderOptionsIntMember kRenderOptionsInts[] = {
    {"animGIF_numColors", &RenderOptions::animGIF_numColors},
    {"startFrame", &RenderOptions::startFrame},
    {"endFrame", &RenderOptions::endFrame},
    {"exportLayerCompIndex", &RenderOptions::exportLayerCompIndex},
};

constexpr RenderOptionsTextMember kRenderOptionsTexts[] = {
    {"outputFormatName", &RenderOptions::outputFormatName},
    {"mediaPluginOptions", &RenderOptions::mediaPluginOptions},
    {"exportLayerCompName", &RenderOptions::exportLayerCompName},
};

// The order in which Load hands the members to SetMember; "exportLayerCompIndex" comes after
// "exportAllLayerComps", so an explicit index wins.
constexpr const char* kRenderOptionsLoadOrder[] = {
    "extraImageQuality",
    "layerEffects",
    "halfSize",
    "halfFps",
    "outputFormatName",
    "mediaPluginOptions",
    "exportEntireAnimation",
    "startFrame",
    "endFrame",
    "antialiasing",
    "shapeEffects",
    "reducedParticles",
    "renderMutedChannels",
    "useNTSCColors",
    "dontPremultiply",
    "variableWidths",
    "animGIF_numColors",
    "animGIF_dithering",
    "animGIF_transparency",
    "animGIF_frameDifferencing",
    "overwriteExistingFiles",
    "exportAllLayerComps",
    "exportLayerCompIndex",
    "exportLayerCompName",
    "exportLayerCompID",
    "enableMultiThreading",
};

bool RenderOptionsTextIsFalse(const char* value)
{
	return std::strcmp(value, "0") == 0 || strcasecmp(value, "false") == 0;
}

int32_t RenderOptionsLeadingInt(const char* value)
{
	// strtol's range is wider than the field's; out-of-range numbers are clamped, not wrapped.
	char* end = nullptr;
	const long number = std::strtol(value, &end, 10);
	if (end == value)
		return 0;
	if (number > INT32_MAX)
		return INT32_MAX;
	if (number < INT32_MIN)
		return INT32_MIN;
	return int32_t(number);
}

void RenderOptionsAppendLine(VD_String& out, int32_t tabs, const char* name, const char* value,
    bool quoted, bool last)
{
	for (int32_t i = 0; i < tabs; i++)
		out.AppendChar('\t');
	out.AppendChar('"');
	out.Append(name);
	out.Append("\": ");
	if (quoted) {
		out.AppendChar('"');
		out.Append(VD_String(value).JsonEscaped());
		out.AppendChar('"');
	} else {
		out.Append(value);
	}
	out.Append(last ? "\n" : ",\n");
}

const char* RenderOptionsBoolText(bool value)
{
	return value ? "true" : "false";
}

VD_String RenderOptionsIntText(int32_t value)
{
	return VD_String("%i", value);
}

} // namespace

RenderOptions::RenderOptions()
{
	CopyFromSettings(nullptr, nullptr, nullptr, nullptr);
}

RenderOptions::RenderOptions(const RenderOptions& other) = default;

RenderOptions& RenderOptions::operator=(const RenderOptions& other) = default;

RenderOptions::~RenderOptions() = default;

const char* RenderOptions::ClassName() const
{
	return "RenderOptions";
}

bool RenderOptions::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "RenderOptions") == 0) || VD_Path::IsKindOf(name);
}

void RenderOptions::CopyFromSettings(const ExportSettings* settings, const char* path,
    const VD_StringList* layerCompNames, const VD_StringList* layerCompIds)
{
	if (path != nullptr)
		Set(path);
	ExportSettings defaults;
	if (settings == nullptr) {
		defaults.Reset();
		settings = &defaults;
	}
	antialiasing = settings->antialiasing;
	shapeEffects = settings->shapeEffects;
	layerEffects = settings->layerEffects;
	halfSize = settings->halfSize;
	halfFps = settings->halfFps;
	reducedParticles = settings->reducedParticles;
	renderMutedChannels = settings->renderMutedChannels;
	extraImageQuality = settings->extraImageQuality;
	useNTSCColors = settings->useNTSCColors;
	dontPremultiply = settings->dontPremultiply;
	variableWidths = settings->variableWidths;
	animGIF_numColors = settings->animGIF_numColors;
	animGIF_dithering = settings->animGIF_dithering;
	animGIF_transparency = settings->animGIF_transparency;
	animGIF_frameDifferencing = settings->animGIF_frameDifferencing;
	overwriteExistingFiles = settings->overwriteExistingFiles;
	enableMultiThreading = settings->enableMultithreading;
	outputFormatName = settings->outputFormat.Key();
	mediaPluginOptions = settings->mediaPluginOptions;
	exportEntireAnimation = settings->exportEntireAnimation;
	startFrame = settings->startFrame;
	endFrame = settings->endFrame;

	exportLayerCompID.Set("");
	exportLayerCompName.Set("");
	const int32_t index = settings->exportLayerCompIndex;
	if (layerCompNames != nullptr && layerCompIds != nullptr && index >= 0
	    && index < layerCompNames->Count()) {
		exportLayerCompIndex = index;
		exportLayerCompName.Set(layerCompNames->StringAt(index));
		if (index < layerCompIds->Count())
			exportLayerCompID.Set(layerCompIds->StringAt(index));
	} else {
		exportLayerCompIndex = index == kAllLayerComps ? kAllLayerComps : -1;
	}
}

void RenderOptions::ApplyToSettings(ExportSettings* settings, bool matchLayerComp,
    const VD_StringList* layerCompNames, const VD_StringList* layerCompIds) const
{
	if (settings == nullptr)
		return;
	settings->antialiasing = antialiasing;
	settings->shapeEffects = shapeEffects;
	settings->layerEffects = layerEffects;
	settings->halfSize = halfSize;
	settings->halfFps = halfFps;
	settings->reducedParticles = reducedParticles;
	settings->renderMutedChannels = renderMutedChannels;
	settings->extraImageQuality = extraImageQuality;
	settings->useNTSCColors = useNTSCColors;
	settings->dontPremultiply = dontPremultiply;
	settings->variableWidths = variableWidths;
	settings->animGIF_numColors = animGIF_numColors;
	settings->animGIF_dithering = animGIF_dithering;
	settings->animGIF_transparency = animGIF_transparency;
	settings->animGIF_frameDifferencing = animGIF_frameDifferencing;
	settings->overwriteExistingFiles = overwriteExistingFiles;
	settings->enableMultithreading = enableMultiThreading;
	if (!outputFormatName.IsEmpty())
		settings->outputFormat = ExportFormat::ParseKey(outputFormatName.Buffer());
	settings->mediaPluginOptions = mediaPluginOptions;
	settings->exportEntireAnimation = exportEntireAnimation;

	if (!matchLayerComp || layerCompNames == nullptr || layerCompIds == nullptr) {
		if (exportLayerCompIndex == kAllLayerComps)
			settings->exportLayerCompIndex = kAllLayerComps;
		return;
	}
	if (exportLayerCompIndex == kAllLayerComps || exportLayerCompIndex == -1) {
		settings->exportLayerCompIndex = exportLayerCompIndex;
		return;
	}
	const int32_t byId = layerCompIds->IndexOf(exportLayerCompID.Buffer());
	if (byId >= 0) {
		settings->exportLayerCompIndex = byId;
		return;
	}
	if (exportLayerCompIndex >= 0 && exportLayerCompIndex < layerCompIds->Count()
	    && exportLayerCompIndex < layerCompNames->Count()
	    && exportLayerCompName.Equals(layerCompNames->StringAt(exportLayerCompIndex))) {
		settings->exportLayerCompIndex = exportLayerCompIndex;
		return;
	}
	settings->exportLayerCompIndex = -1;
}

void RenderOptions::WriteJsonText(VD_String& out, int32_t tabs, bool withLayerCompDetails) const
{
	auto boolLine = [&](const char* name, bool value) {
		RenderOptionsAppendLine(out, tabs, name, RenderOptionsBoolText(value), false, false);
	};
	auto intLine = [&](const char* name, int32_t value, bool last) {
		RenderOptionsAppendLine(out, tabs, name, RenderOptionsIntText(value).Buffer(), false, last);
	};
	auto textLine = [&](const char* name, const VD_String& value, bool last) {
		RenderOptionsAppendLine(out, tabs, name, value.Buffer(), true, last);
	};
	boolLine("antialiasing", antialiasing);
	boolLine("shapeEffects", shapeEffects);
	boolLine("layerEffects", layerEffects);
	boolLine("halfSize", halfSize);
	boolLine("halfFps", halfFps);
	boolLine("reducedParticles", reducedParticles);
	boolLine("renderMutedChannels", renderMutedChannels);
	boolLine("extraImageQuality", extraImageQuality);
	boolLine("useNTSCColors", useNTSCColors);
	boolLine("dontPremultiply", dontPremultiply);
	boolLine("variableWidths", variableWidths);
	intLine("animGIF_numColors", animGIF_numColors, false);
	boolLine("animGIF_dithering", animGIF_dithering);
	boolLine("animGIF_transparency", animGIF_transparency);
	boolLine("animGIF_frameDifferencing", animGIF_frameDifferencing);
	boolLine("overwriteExistingFiles", overwriteExistingFiles);
	boolLine("enableMultiThreading", enableMultiThreading);
	textLine("outputFormatName", outputFormatName, false);
	textLine("mediaPluginOptions", mediaPluginOptions, false);
	boolLine("exportEntireAnimation", exportEntireAnimation);
	intLine("startFrame", startFrame, false);
	intLine("endFrame", endFrame, false);
	if (withLayerCompDetails) {
		// Escaped like every other text: a quote in a composition name must not end the string.
		textLine("exportLayerCompID", exportLayerCompID, false);
		intLine("exportLayerCompIndex", exportLayerCompIndex, false);
		textLine("exportLayerCompName", exportLayerCompName, true);
	} else {
		RenderOptionsAppendLine(out, tabs, "exportAllLayerComps",
		    RenderOptionsBoolText(exportLayerCompIndex == kAllLayerComps), false, true);
	}
}

int32_t RenderOptions::Save() const
{
	if (IsEmpty())
		return kNoPath;
	VD_String text("{\n");
	WriteJsonText(text, 1, false);
	text.Append("}\n");
	// The stream writes a temporary file and renames it into place only when all of it was
	// stored, so a failed save never leaves a cut configuration behind.
	VD_FileStream stream;
	stream.SuppressSaveAlert();
	if (stream.Open(Buffer(), "w+") != 0)
		return kFileError;
	const bool written = stream.WriteBytes(text.Buffer(), text.Length()) == text.Length();
	const bool closed = stream.Close();
	return written && closed ? 0 : kFileError;
}

int32_t RenderOptions::Load()
{
	bool isFolder = false;
	if (IsEmpty() || !Exists(&isFolder) || isFolder)
		return kNoPath;
	VD_String text;
	if (!text.LoadFromFile(Buffer()) || text.IsEmpty())
		return kFileError;
	VD_JSONReader reader;
	if (!reader.Parse(text.Buffer(), size_t(text.Length())))
		return kBadJson;
	if (std::strcmp(VD_JSONReader::TypeName(reader.CurrentValue()), "OBJECT") != 0)
		return kBadJson;
	for (const char* name : kRenderOptionsLoadOrder) {
		const VD_JSONValue& value = reader.MemberValue(name, false);
		const char* type = VD_JSONReader::TypeName(value);
		// Null, objects and arrays carry no value for a field.
		if (std::strcmp(type, "UNKNOWN") == 0 || std::strcmp(type, "OBJECT") == 0
		    || std::strcmp(type, "ARRAY") == 0)
			continue;
		SetMember(name, JsonValueText(value).Buffer());
	}
	return 0;
}

void RenderOptions::SetMember(const char* name, const char* value)
{
	if (name == nullptr)
		return;
	if (value == nullptr)
		value = "";
	for (const RenderOptionsBoolMember& member : kRenderOptionsBools) {
		if (std::strcmp(name, member.key) == 0) {
			this->*member.field = !RenderOptionsTextIsFalse(value);
			return;
		}
	}
	for (const RenderOptionsIntMember& member : kRenderOptionsInts) {
		if (std::strcmp(name, member.key) == 0) {
			this->*member.field = RenderOptionsLeadingInt(value);
			return;
		}
	}
	for (const RenderOptionsTextMember& member : kRenderOptionsTexts) {
		if (std::strcmp(name, member.key) == 0) {
			(this->*member.field).Set(value);
			return;
		}
	}
	if (std::strcmp(name, "exportAllLayerComps") == 0) {
		if (!RenderOptionsTextIsFalse(value)) {
			exportLayerCompID.Set("20000");
			exportLayerCompIndex = kAllLayerComps;
		}
		return;
	}
	if (std::strcmp(name, "exportLayerCompID") == 0) {
		exportLayerCompID.Set(value);
		if (exportLayerCompID.Equals("20000"))
			exportLayerCompIndex = kAllLayerComps;
	}
}

VD_String RenderOptions::Name() const
{
	if (IsEmpty())
		return VD_String();
	return NameWithoutExtension();
}

int32_t RenderOptions::Rename(const char* newFileName)
{
	bool isFolder = false;
	if (IsEmpty() || !Exists(&isFolder) || isFolder)
		return kNoPath;
	if (newFileName == nullptr || newFileName[0] == '\0')
		return kFileError;
	VD_Path target(ParentFolder());
	target.Append(newFileName);
	if (target.Exists())
		return kNameExists;
	VD_Path renamed(*this);
	if (!renamed.Rename(newFileName))
		return kFileError;
	Set(renamed.Buffer());
	return 0;
}

void RenderOptions::LoadAll(const char* folder, VD_ArrayList& list)
{
	if (folder == nullptr || !VD_Path(folder).IsFolder())
		return;
	VD_DirIterator entries(folder, false);
	while (const char* entryName = entries.Next()) {
		VD_Path path(folder);
		path.Append(entryName);
		bool isFolder = false;
		if (!path.Extension().Equals("json") || !path.Exists(&isFolder) || isFolder)
			continue;
		auto* options = new RenderOptions();
		options->Set(path.Buffer());
		if (options->Load() == 0)
			list.Append(options);
		else
			delete options;
	}
}

int RenderOptions::CompareByName(const void* first, const void* second)
{
	const auto* a = *static_cast<RenderOptions* const*>(first);
	const auto* b = *static_cast<RenderOptions* const*>(second);
	return std::strcmp(a->Name().Buffer(), b->Name().Buffer());
}
