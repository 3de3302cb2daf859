#include "lib_kovo/render/batchprofile.h"

#include <cstring>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/renderoptionsprefs.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_message.h"

namespace {

// The item keys whose text is a boolean: false only for exactly "0".
constexpr const char* kBatchProfileBoolKeys[] = {
    "antialiasing",
    "shapeEffects",
    "layerEffects",
    "halfSize",
    "halfFps",
    "reducedParticles",
    "renderMutedChannels",
    "extraImageQuality",
    "useNTSCColors",
    "dontPremultiply",
    "variableWidths",
    "animGIF_dithering",
    "animGIF_transparency",
    "animGIF_frameDifferencing",
    "overwriteExistingFiles",
    "enableMultiThreading",
    "exportEntireAnimation",
    "exportAllLayerComps",
};

bool BatchProfileIsBoolKey(const char* key)
{
	for (const char* boolKey : kBatchProfileBoolKeys) {
		if (std::strcmp(key, boolKey) == 0)
			return true;
	}
	return false;
}

void BatchProfileReadItemKey(BatchProfileItem& item, const char* key, const char* value)
{
	if (std::strcmp(key, "docPath") == 0) {
		item.documentPath.Set(value);
		return;
	}
	// The render options also take "false" as false; a profile takes only "0".
	if (BatchProfileIsBoolKey(key)) {
		item.renderOptions.SetMember(key, std::strcmp(value, "0") == 0 ? "0" : "1");
		return;
	}
	item.renderOptions.SetMember(key, value);
}

bool BatchRecentIsFile(const VD_Path& path)
{
	return !path.IsEmpty() && path.IsFile();
}

} // namespace

BatchProfileItem::BatchProfileItem()
{
	ExportSettings defaults;
	defaults.Reset();
	renderOptions.CopyFromSettings(&defaults, nullptr, nullptr, nullptr);
}

BatchProfile::BatchProfile() = default;

BatchProfile::~BatchProfile() = default;

void BatchProfile::AddItem(const char* documentPath, const ExportSettings& settings,
    const VD_StringList* layerCompNames, const VD_StringList* layerCompIds)
{
	auto item = std::make_unique<BatchProfileItem>();
	item->documentPath.Set(documentPath != nullptr ? documentPath : "");
	item->renderOptions.CopyFromSettings(
	    &settings, item->documentPath.Buffer(), layerCompNames, layerCompIds);
	fItems.push_back(std::move(item));
}

BatchProfileItem* BatchProfile::ItemAt(int32_t index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[size_t(index)].get();
}

VD_String BatchProfile::FileText() const
{
	VD_String text("{\n\t\"exportDir\": \"");
	text.Append(exportFolder.JsonEscaped());
	text.Append("\",\n\t\"Items\": [\n");
	if (fItems.empty())
		text.Append("\n");
	for (size_t i = 0; i < fItems.size(); i++) {
		text.Append("\t\t{\n\t\t\t\"docPath\": \"");
		text.Append(fItems[i]->documentPath.JsonEscaped());
		text.Append("\",\n");
		fItems[i]->renderOptions.WriteJsonText(text, 3, true);
		text.Append(i + 1 < fItems.size() ? "\t\t},\n" : "\t\t}\n");
	}
	text.Append("\t]\n}");
	return text;
}

bool BatchProfile::Write() const
{
	if (path.IsEmpty())
		return false;
	const VD_String text = FileText();
	// The stream writes a temporary file and renames it over the profile only when every byte
	// was stored, so a failed save keeps the old profile; it shows the save alert itself.
	VD_FileStream stream;
	if (stream.Open(path.Buffer(), "w+") != 0)
		return false;
	const bool written = stream.WriteBytes(text.Buffer(), text.Length()) == text.Length();
	const bool closed = stream.Close();
	return written && closed;
}

bool BatchProfile::Read()
{
	if (path.IsEmpty() || !path.IsFile())
		return false;
	VD_String text;
	if (!text.LoadFromFile(path.Buffer()))
		return false;
	VD_JSONReader reader;
	if (!reader.Parse(text.Buffer(), size_t(text.Length())))
		return false;
	if (std::strcmp(VD_JSONReader::TypeName(reader.CurrentValue()), "OBJECT") != 0)
		return false;
	try {
		for (const char* key : {"exportDir", "exportDir_Sec"}) {
			if (!reader.HasMember(key))
				continue;
			VD_String value;
			(void)reader.GetValueText(key, value, false);
			ReadMember(key, value.Buffer());
		}
		(void)reader.ForEachInArray("Items", [&](int32_t) {
			auto item = std::make_unique<BatchProfileItem>();
			reader.WithObject([&] {
				reader.ForEachMember(
				    [&](const char* name, const char*, const VD_String& valueText) {
					    BatchProfileReadItemKey(*item, name, valueText.Buffer());
				    });
				return true;
			});
			fItems.push_back(std::move(item));
			return true;
		});
	} catch (const VD_JSONReader::TypeMismatch&) {
		return false;
	} catch (const VD_JSONReader::MissingParameter&) {
		return false;
	}
	return true;
}

void BatchProfile::ReadMember(const char* key, const char* value)
{
	if (key != nullptr && std::strcmp(key, "exportDir") == 0)
		exportFolder.Set(value != nullptr ? value : "");
}

BatchRecentProfiles::BatchRecentProfiles(const char* prefsFolder)
    : fPrefsFolder(prefsFolder != nullptr ? prefsFolder : "")
{
}

void BatchRecentProfiles::Load()
{
	ClearList();
	RenderOptionsPrefs prefs(fPrefsFolder.Buffer());
	VD_Message settings;
	if (!prefs.Load(settings))
		return;
	VD_Message* recent = nullptr;
	if (!settings.FindMessage(RenderOptionsPrefs::kRecentProfilesKey, recent) || recent == nullptr)
		return;
	size_t next = 0;
	for (int32_t j = 0; j < kSlotCount; j++) {
		const VD_String key("path_%d", int(j));
		const VD_Path candidate(recent->GetString(key.Buffer()).Buffer());
		if (BatchRecentIsFile(candidate))
			fSlots[next++].Set(candidate.Buffer());
	}
}

bool BatchRecentProfiles::Save()
{
	RenderOptionsPrefs prefs(fPrefsFolder.Buffer());
	VD_Message settings;
	(void)prefs.Load(settings);
	auto recent = std::make_unique<VD_Message>();
	int32_t stored = 0;
	for (const VD_Path& slot : fSlots) {
		if (!BatchRecentIsFile(slot))
			continue;
		const VD_String key("path_%d", int(stored++));
		recent->Set(key.Buffer(), slot.Buffer());
	}
	settings.Set(RenderOptionsPrefs::kRecentProfilesKey, std::move(recent));
	// Load marked a file it could not read, so Save refuses to write over what it holds.
	return prefs.Save(settings) == 0;
}

void BatchRecentProfiles::Add(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	int32_t found = -1;
	for (int32_t i = 0; i < kSlotCount; i++) {
		if (std::strcmp(fSlots[size_t(i)].Buffer(), path) == 0) {
			found = i;
			break;
		}
	}
	if (found < 0) {
		found = kSlotCount - 1;
		for (int32_t i = 0; i < kSlotCount; i++) {
			if (fSlots[size_t(i)].IsEmpty()) {
				found = i;
				break;
			}
		}
	}
	for (int32_t i = found; i > 0; i--)
		fSlots[size_t(i)].Set(fSlots[size_t(i - 1)].Buffer());
	fSlots[0].Set(path);
	(void)Save();
}

void BatchRecentProfiles::ClearList()
{
	for (VD_Path& slot : fSlots)
		slot.Set("");
}

void BatchRecentProfiles::Clear()
{
	ClearList();
	(void)Save();
}

VD_Path BatchRecentProfiles::RecentProfile(int32_t index) const
{
	if (index < 0 || index >= kSlotCount)
		return VD_Path();
	return fSlots[size_t(index)];
}

BatchRecentProfiles::MenuEntry BatchRecentProfiles::MenuEntryAt(int32_t index) const
{
	MenuEntry entry;
	const VD_Path slot = RecentProfile(index);
	if (BatchRecentIsFile(slot)) {
		entry.label = slot.FileName();
		entry.enabled = true;
	} else {
		entry.label.Set("-");
	}
	return entry;
}

bool BatchRecentProfiles::CanClear() const
{
	for (int32_t i = 0; i < kSlotCount; i++) {
		if (MenuEntryAt(i).enabled)
			return true;
	}
	return false;
}
