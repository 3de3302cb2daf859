#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_string.h"

class ExportSettingsEntry;

// Broadcast through the notification centre when the exporter's default options change.
inline constexpr int32_t kExporterDefaultOptionsChanged = -100957;

// The exporter's persistent settings, one JSON file per user: recent export folders and
// profiles, the default options, and the last export settings of each document by path. Used
// on the interface thread only.
class ExportSettingsStore {
public:
	static constexpr int32_t kMaxExportFolders = 20;
	static constexpr int32_t kMaxExportProfiles = 10;

	// Nothing read yet; the default options are the factory defaults.
	explicit ExportSettingsStore(const char* path);
	ExportSettingsStore(const ExportSettingsStore&) = delete;
	ExportSettingsStore& operator=(const ExportSettingsStore&) = delete;
	~ExportSettingsStore();

	const VD_Path& Path() const { return fPath; }
	const ExportSettings& DefaultOptions() const { return fDefaultOptions; }
	// Newest first.
	const VD_PathList& ExportFolders() const { return fExportFolders; }
	const VD_PathList& ExportProfiles() const { return fExportProfiles; }
	bool IsModified() const { return fModified; }

	// Both put the path first, without a duplicate, and drop the oldest beyond the limit.
	void AddExportFolder(const char* path);
	void RemoveExportFolder(const char* path);
	void AddExportProfile(const char* path);
	void ClearExportProfiles();

	// The entry stays the store's; null when none is stored for the document.
	ExportSettingsEntry* FindEntry(const char* documentPath) const;
	// Stores a copy, replacing any entry of the document and moving it to the end of the order.
	void SetEntry(const char* documentPath, const ExportSettingsEntry& entry);
	void RemoveEntry(const char* documentPath);
	// Drops every entry and the folders; profiles and default options stay. Not modified after.
	void Clear();

	// Takes the settings without their output path, frame range and run-time pointers, and tells
	// the notification centre.
	void SetDefaultOptions(const ExportSettings& settings);

	// Saves the store when it has changes; entries of documents that no longer exist are left
	// out of the file (they stay in memory). A failure keeps the changes marked.
	void Write();
	// Clears the store and loads the file; false when there is no file to load. A file that
	// breaks off keeps what was read before the fault.
	bool Read();

private:
	using Entry = std::pair<VD_String, std::unique_ptr<ExportSettingsEntry>>;

	std::vector<Entry>::iterator _FindEntry(const char* documentPath);
	void _ReadFile(const VD_String& text);

	VD_Path fPath;
	ExportSettings fDefaultOptions;
	VD_PathList fExportProfiles;
	// In the order the paths were last stored.
	std::vector<Entry> fEntries;
	VD_PathList fExportFolders;
	bool fModified = false;
};
