#include "lib_kovo/render/exportprofile.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "lib_kovo/render/exportformat.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"

namespace {

struct ExportProfileBoolMember {
	const char* key;
	bool ExportSettings::*field;
};

constexpr int32_t kExportProfileAllLayerComps = 20000;

// Members written after "savePath", in file order, up to "enableMultiThreading".
constexpr ExportProfileBoolMember kExportProfileLeadingBools[] = {
    {"antialiasing", &ExportSettings::antialiasing},
    {"shapeEffects", &ExportSettings::shapeEffects},
    {"layerEffects", &ExportSettings::layerEffects},
    {"halfSize", &ExportSettings::halfSize},
    {"halfFps", &ExportSettings::halfFps},
    {"reducedParticles", &ExportSettings::reducedParticles},
    {"renderMutedChannels", &ExportSettings::renderMutedChannels},
    {"extraImageQuality", &ExportSettings::extraImageQuality},
    {"useNTSCColors", &ExportSettings::useNTSCColors},
    {"dontPremultiply", &ExportSettings::dontPremultiply},
    {"variableWidths", &ExportSettings::variableWidths},
};

constexpr ExportProfileBoolMember kExportProfileGifBools[] = {
    {"animGIF_dithering", &ExportSettings::animGIF_dithering},
    {"animGIF_transparency", &ExportSettings::animGIF_transparency},
    {"animGIF_frameDifferencing", &ExportSettings::animGIF_frameDifferencing},
    {"overwriteExistingFiles", &ExportSettings::overwriteExistingFiles},
    {"enableMultiThreading", &ExportSettings::enableMultithreading},
};

const char* ExportProfileListText(const VD_StringList& list, int32_t index)
{
	return index >= 0 && index < list.Count() ? list.StringAt(index) : "";
}

} // namespace

// #pragma mark - ExportProfileEntry

ExportProfileEntry::ExportProfileEntry()
{
	settings.Reset();
}

ExportProfileEntry::~ExportProfileEntry() = default;

const char* ExportProfileEntry::ClassName() const
{
	return "ExportProfileEntry";
}

bool ExportProfileEntry::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "ExportProfileEntry") == 0)
	    || VD_Path::IsKindOf(name);
}

void ExportProfileEntry::Set(const char* documentPath, const ExportSettings& exportSettings,
    const VD_StringList* names, const VD_StringList* ids)
{
	VD_Path::Set(documentPath != nullptr ? documentPath : "");
	settings.Assign(exportSettings);
	layerCompNames = names != nullptr ? *names : VD_StringList();
	layerCompIDs = ids != nullptr ? *ids : VD_StringList();
}

void ExportProfileEntry::Write(VD_JSONWriter& writer) const
{
	writer.StartObject();
	writer.String("docPath", Buffer());
	WriteSettings(writer);
	writer.EndObject();
}

void ExportProfileEntry::WriteSettings(VD_JSONWriter& writer) const
{
	writer.String("savePath", settings.savePath.Buffer());
	for (const ExportProfileBoolMember& member : kExportProfileLeadingBools)
		writer.Bool(member.key, settings.*member.field);
	writer.Int("animGIF_numColors", settings.animGIF_numColors);
	for (const ExportProfileBoolMember& member : kExportProfileGifBools)
		writer.Bool(member.key, settings.*member.field);
	writer.String("outputFormatName", settings.outputFormat.Key().Buffer());
	writer.String("mediaPluginOptions", settings.mediaPluginOptions.Buffer());
	writer.Bool("exportEntireAnimation", settings.exportEntireAnimation);
	writer.Int("startFrame", settings.startFrame);
	writer.Int("endFrame", settings.endFrame);
	const int32_t index = settings.exportLayerCompIndex;
	if (index < 0 || index == kExportProfileAllLayerComps) {
		writer.Bool("exportAllLayerComps", index == kExportProfileAllLayerComps);
		return;
	}
	writer.Int("exportLayerCompIndex", index);
	// Lists shorter than the index give empty texts.
	writer.String("exportLayerCompID", ExportProfileListText(layerCompIDs, index));
	writer.String("exportLayerCompName", ExportProfileListText(layerCompNames, index));
}

void ExportProfileEntry::Read(VD_JSONReader& reader)
{
	VD_String documentPath;
	if (reader.GetString("docPath", documentPath))
		VD_Path::Set(documentPath.Buffer());
	ReadSettings(reader);
}

void ExportProfileEntry::ReadSettings(VD_JSONReader& reader)
{
	for (int32_t i = 0; i < 6; i++) {
		const ExportProfileBoolMember& member = kExportProfileLeadingBools[i];
		reader.GetBool(member.key, settings.*member.field, false);
	}
	reader.GetBool("renderMutedChannels", settings.renderMutedChannels, true);
	for (int32_t i = 7; i < int32_t(std::size(kExportProfileLeadingBools)); i++) {
		const ExportProfileBoolMember& member = kExportProfileLeadingBools[i];
		reader.GetBool(member.key, settings.*member.field, false);
	}
	reader.GetInt("animGIF_numColors", settings.animGIF_numColors, false);
	for (const ExportProfileBoolMember& member : kExportProfileGifBools)
		reader.GetBool(member.key, settings.*member.field, false);
	VD_String formatKey;
	reader.GetValueText("outputFormatName", formatKey, false);
	settings.outputFormat = ExportFormat::ParseKey(formatKey.Buffer());
	reader.GetValueText("mediaPluginOptions", settings.mediaPluginOptions, false);
	reader.GetBool("exportEntireAnimation", settings.exportEntireAnimation, false);
	reader.GetInt("startFrame", settings.startFrame, false);
	reader.GetInt("endFrame", settings.endFrame, false);
	VD_String savePath;
	if (reader.GetString("savePath", savePath))
		settings.savePath.Set(savePath.Buffer());
	else
		settings.savePath = DefaultExportPath(*this, settings.outputFormat);
	bool allLayerComps = false;
	if (reader.GetBool("exportAllLayerComps", allLayerComps, false))
		settings.exportLayerCompIndex = allLayerComps ? kExportProfileAllLayerComps : -1;
	else
		reader.GetInt("exportLayerCompIndex", settings.exportLayerCompIndex, false);
}

// #pragma mark - ExportProfile

ExportProfile::ExportProfile() = default;

ExportProfile::~ExportProfile()
{
	entries.DeleteAll();
}

const char* ExportProfile::ClassName() const
{
	return "ExportProfile";
}

bool ExportProfile::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "ExportProfile") == 0) || VD_Path::IsKindOf(name);
}

ExportProfileEntry* ExportProfile::EntryAt(int32_t index) const
{
	return static_cast<ExportProfileEntry*>(entries.ItemAt(index));
}

void ExportProfile::AddEntry(const char* documentPath, const ExportSettings& settings,
    const VD_StringList* names, const VD_StringList* ids)
{
	auto entry = std::make_unique<ExportProfileEntry>();
	entry->Set(documentPath, settings, names, ids);
	entries.Append(entry.release());
}

bool ExportProfile::Write() const
{
	if (IsEmpty())
		return false;
	VD_JSONWriter writer(true);
	writer.StartObject();
	writer.StartArray("Items");
	for (int32_t i = 0; i < entries.Count(); i++)
		EntryAt(i)->Write(writer);
	writer.EndArray();
	writer.EndObject();
	return SaveJsonBufferToFile(writer, Buffer()) == 0;
}

bool ExportProfile::Read()
{
	bool isFolder = false;
	if (IsEmpty() || !Exists(&isFolder) || isFolder)
		return false;
	VD_String text;
	if (!text.LoadFromFile(Buffer()))
		return false;
	VD_JSONReader reader;
	if (!reader.Parse(text.Buffer(), size_t(text.Length())))
		return false;
	if (std::strcmp(VD_JSONReader::TypeName(reader.CurrentValue()), "OBJECT") != 0)
		return false;

	bool itemsRead = false;
	try {
		itemsRead = reader.ForEachInArray("Items", [&](int32_t) {
			auto entry = std::make_unique<ExportProfileEntry>();
			reader.WithObject([&] {
				entry->Read(reader);
				return true;
			});
			entries.Append(entry.release());
			return true;
		});
	} catch (const VD_JSONReader::MissingParameter&) {
		return false;
	} catch (const VD_JSONReader::TypeMismatch&) {
		return false;
	}

	try {
		VD_String folder;
		if (reader.GetString("exportDir", folder)) {
			exportDir.Set(folder.Buffer());
			ApplyExportDir();
		}
	} catch (const VD_JSONReader::TypeMismatch&) {
	} catch (const VD_JSONReader::MissingParameter&) {
	}
	return itemsRead;
}

void ExportProfile::ApplyExportDir()
{
	if (exportDir.IsEmpty() || !exportDir.IsFolder())
		return;
	for (int32_t i = 0; i < entries.Count(); i++) {
		ExportProfileEntry* entry = EntryAt(i);
		VD_Path joined(exportDir);
		joined.Append(entry->FileName());
		entry->settings.savePath = DefaultExportPath(joined, entry->settings.outputFormat);
	}
}
