#include "lib_kovo/render/exportsettingsstore.h"

#include <cstring>

#include "lib_kovo/render/exportsettingsentry.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_notificationcenter.h"

namespace {

// Puts the path first without a duplicate and keeps at most limit paths; false when the list
// already began with it.
bool AddRecent(VD_PathList& list, const char* path, int32_t limit)
{
	const int32_t index = list.IndexOf(path);
	if (index == 0)
		return false;
	if (index > 0)
		list.RemoveAt(index);
	list.Prepend(path);
	if (list.Count() > limit)
		list.RemoveRange(limit, list.Count() - limit);
	return true;
}

bool IsStringValue(VD_JSONReader& reader)
{
	return std::strcmp(VD_JSONReader::TypeName(reader.CurrentValue()), "STRING") == 0;
}

// A path from the file with "\" separators accepted, as written on other systems.
VD_Path StoredPath(const VD_String& text)
{
	VD_Path path(text);
	path.ToSlashes();
	return path;
}

} // namespace

ExportSettingsStore::ExportSettingsStore(const char* path)
    : fPath(path)
{
	fDefaultOptions.Reset();
}

ExportSettingsStore::~ExportSettingsStore()
{
	Clear();
}

void ExportSettingsStore::AddExportFolder(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	if (AddRecent(fExportFolders, path, kMaxExportFolders))
		fModified = true;
}

void ExportSettingsStore::RemoveExportFolder(const char* path)
{
	const int32_t index = path != nullptr ? fExportFolders.IndexOf(path) : -1;
	if (index < 0)
		return;
	fExportFolders.RemoveAt(index);
	fModified = true;
}

void ExportSettingsStore::AddExportProfile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	if (AddRecent(fExportProfiles, path, kMaxExportProfiles))
		fModified = true;
}

void ExportSettingsStore::ClearExportProfiles()
{
	if (fExportProfiles.Count() == 0)
		return;
	fExportProfiles.RemoveAll();
	fModified = true;
}

ExportSettingsEntry* ExportSettingsStore::FindEntry(const char* documentPath) const
{
	if (documentPath == nullptr)
		return nullptr;
	for (const Entry& entry : fEntries) {
		if (entry.first.Equals(documentPath))
			return entry.second.get();
	}
	return nullptr;
}

void ExportSettingsStore::SetEntry(const char* documentPath, const ExportSettingsEntry& entry)
{
	if (documentPath == nullptr)
		return;
	// Copied first: the entry given may be the one stored for the path.
	auto copy = std::make_unique<ExportSettingsEntry>(entry);
	const auto found = _FindEntry(documentPath);
	if (found != fEntries.end())
		fEntries.erase(found);
	fEntries.emplace_back(VD_String(documentPath), std::move(copy));
	fModified = true;
}

void ExportSettingsStore::RemoveEntry(const char* documentPath)
{
	const auto found = _FindEntry(documentPath);
	if (found == fEntries.end())
		return;
	fEntries.erase(found);
	fModified = true;
}

void ExportSettingsStore::Clear()
{
	fEntries.clear();
	fExportFolders.RemoveAll();
	fModified = false;
}

void ExportSettingsStore::SetDefaultOptions(const ExportSettings& settings)
{
	fDefaultOptions.Assign(settings);
	fDefaultOptions.savePath.Set("");
	fDefaultOptions.startFrame = 0;
	fDefaultOptions.endFrame = 0;
	fDefaultOptions.masterStartFrame = 0;
	// The store outlives any render: it keeps no pointer into one.
	fDefaultOptions.document = nullptr;
	fDefaultOptions.layer = nullptr;
	fDefaultOptions.targetImage = nullptr;
	fDefaultOptions.auxRenderer = nullptr;
	fDefaultOptions.workImage = nullptr;
	fDefaultOptions.raster = nullptr;
	fDefaultOptions.renderStyle = nullptr;
	fDefaultOptions.scratchImageA = nullptr;
	fDefaultOptions.scratchImageB = nullptr;
	fDefaultOptions.psdWriter = nullptr;
	fDefaultOptions.movieWriter = nullptr;
	fDefaultOptions.gifWriter = nullptr;
	fModified = true;
	VD_NotificationCenter::Get()->NotifyCode(kExporterDefaultOptionsChanged);
}

void ExportSettingsStore::Write()
{
	if (fPath.IsEmpty() || !fModified)
		return;
	VD_JSONWriter writer(true);
	writer.StartObject();
	writer.StartArray("export_folders");
	for (int32_t i = 0; i < fExportFolders.Count(); i++)
		writer.String(fExportFolders.StringAt(i));
	writer.EndArray();
	writer.StartArray("export_profiles");
	for (int32_t i = 0; i < fExportProfiles.Count(); i++)
		writer.String(fExportProfiles.StringAt(i));
	writer.EndArray();
	writer.StartObject("default_options");
	fDefaultOptions.Write(writer);
	writer.EndObject();
	writer.StartArray("export_settings_list");
	for (const Entry& entry : fEntries) {
		if (!VD_Path(entry.first).IsFile())
			continue;
		writer.StartObject();
		writer.String("path", entry.first.Buffer());
		entry.second->Write(writer);
		writer.EndObject();
	}
	writer.EndArray();
	writer.EndObject();
	// Nobody is told of a failed save; the changes stay marked so the next write tries again.
	if (SaveJsonBufferToFile(writer, fPath.Buffer()) == 0)
		fModified = false;
}

bool ExportSettingsStore::Read()
{
	Clear();
	if (fPath.IsEmpty() || !fPath.IsFile())
		return false;
	VD_String text;
	if (!text.LoadFromFile(fPath.Buffer()))
		return false;
	try {
		_ReadFile(text);
	} catch (const VD_JSONReader::MissingParameter&) {
	} catch (const VD_JSONReader::TypeMismatch&) {
	}
	fModified = false;
	return true;
}

std::vector<ExportSettingsStore::Entry>::iterator ExportSettingsStore::_FindEntry(
    const char* documentPath)
{
	if (documentPath == nullptr)
		return fEntries.end();
	for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
		if (it->first.Equals(documentPath))
			return it;
	}
	return fEntries.end();
}

void ExportSettingsStore::_ReadFile(const VD_String& text)
{
	VD_JSONReader reader;
	if (!reader.Parse(text.Buffer(), size_t(text.Length())))
		return;
	reader.WithObject([&] {
		reader.ForEachInArray("export_folders", [&](int32_t) {
			VD_String value;
			reader.GetCurrentString(value);
			const VD_Path folder = StoredPath(value);
			if (folder.IsFolder() && !fExportFolders.Contains(folder.Buffer())
			    && fExportFolders.Count() < kMaxExportFolders)
				fExportFolders.Append(folder.Buffer());
			return true;
		});
		// Profiles added before the read stay; the file's own are added after them once each.
		reader.ForEachInArray("export_profiles", [&](int32_t) {
			if (!IsStringValue(reader))
				return true;
			VD_String value;
			reader.GetCurrentString(value);
			const VD_Path profile = StoredPath(value);
			if (profile.IsFile() && !fExportProfiles.Contains(profile.Buffer())
			    && fExportProfiles.Count() < kMaxExportProfiles)
				fExportProfiles.Append(profile.Buffer());
			return true;
		});
		reader.WithObjectMember("default_options", [&] {
			fDefaultOptions.Read(reader);
			return true;
		});
		reader.ForEachInArray("export_settings_list", [&](int32_t) {
			return reader.WithObject([&] {
				VD_String value;
				reader.GetValueText("path", value, false);
				const VD_Path documentPath = StoredPath(value);
				auto entry = std::make_unique<ExportSettingsEntry>();
				if (!entry->Read(reader, false))
					return true;
				const auto found = _FindEntry(documentPath.Buffer());
				if (found != fEntries.end())
					fEntries.erase(found);
				fEntries.emplace_back(documentPath, std::move(entry));
				return true;
			});
		});
		return true;
	});
}
