#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/render/renderoptions.h"
#include "vd_base/foundation/vd_path.h"

class ExportSettings;
class VD_StringList;

// One document of a batch export profile.
struct BatchProfileItem {
	// The factory-default render options: all compositions when the defaults ask for them.
	BatchProfileItem();

	VD_Path documentPath;
	// Its own file path holds the document path and is never written.
	RenderOptions renderOptions;
};

// A batch export saved to run again: the destination folder and, per document, its path and
// render options, kept in a ".kovoexport" file.
class BatchProfile {
public:
	BatchProfile();
	BatchProfile(const BatchProfile&) = delete;
	BatchProfile& operator=(const BatchProfile&) = delete;
	~BatchProfile();

	// The lists, when both are given, turn the settings' composition index into its name and
	// identifier.
	void AddItem(const char* documentPath, const ExportSettings& settings,
	    const VD_StringList* layerCompNames, const VD_StringList* layerCompIds);
	// The whole file or nothing (the old file stays on failure); false without a path.
	[[nodiscard]] bool Write() const;
	// Appends the file's items and sets the export folder; false without a path, for a missing
	// or malformed file, or when "Items" or one of its elements has the wrong kind (items read
	// before that stay).
	[[nodiscard]] bool Read();
	// The top-level member callback of Read: only "exportDir" has an effect.
	void ReadMember(const char* key, const char* value);
	// The file text as Write stores it.
	VD_String FileText() const;

	int32_t CountItems() const { return int32_t(fItems.size()); }
	BatchProfileItem* ItemAt(int32_t index) const;

	VD_Path path;
	VD_Path exportFolder;

private:
	std::vector<std::unique_ptr<BatchProfileItem>> fItems;
};

// The ten most recently used batch profiles, kept in "renderoptions.settings" under
// "RecentExportProfiles"; slot 0 is the newest and empty slots come last.
class BatchRecentProfiles {
public:
	static constexpr int32_t kSlotCount = 10;
	// The menu items of slots 0 to 9 and the one that clears the list.
	static constexpr int32_t kFirstRecentCommand = 5410;
	static constexpr int32_t kClearRecentCommand = 5450;

	// The settings file is in the user preferences folder given.
	explicit BatchRecentProfiles(const char* prefsFolder);

	// Fills the slots from the settings file, skipping paths that no longer name a file.
	void Load();
	// Stores the slots that name existing files; every other key of the file stays. False when
	// the file could not be written (or exists but could not be read).
	bool Save();
	// Moves or inserts the path at slot 0 (dropping slot 9 when all are used), then saves.
	void Add(const char* path);
	// Empties the slots without saving.
	void ClearList();
	// Empties the slots and saves.
	void Clear();
	// The path of slot 0 to 9; empty for any other index.
	VD_Path RecentProfile(int32_t index) const;

	// What the recent menu shows for a slot: the file name, enabled, when the slot names an
	// existing file; "-", disabled, otherwise.
	struct MenuEntry {
		VD_String label;
		bool enabled = false;
	};
	MenuEntry MenuEntryAt(int32_t index) const;
	// Whether the clear item is enabled: some slot is shown as a file.
	bool CanClear() const;

private:
	VD_Path fPrefsFolder;
	std::array<VD_Path, kSlotCount> fSlots;
};
