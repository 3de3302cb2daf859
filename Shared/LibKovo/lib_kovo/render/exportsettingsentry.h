#pragma once

#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_string.h"

class VD_JSONReader;
class VD_JSONWriter;

// The settings of one export with the local time it ran; every document keeps one for its last
// export, and the exporter settings store one per document path.
class ExportSettingsEntry {
public:
	// Empty time, constructed (not reset) settings, not valid.
	ExportSettingsEntry();
	// A copy of the settings stamped with the current local time.
	explicit ExportSettingsEntry(const ExportSettings& exportSettings);
	ExportSettingsEntry(const ExportSettingsEntry& other);
	ExportSettingsEntry& operator=(const ExportSettingsEntry& other);
	~ExportSettingsEntry();

	void Assign(const ExportSettingsEntry& other);
	// The member "export_settings": an object of "export_time" and the settings' members.
	void Write(VD_JSONWriter& writer) const;
	// Reads the object "export_settings" of the reader's current object. Absent: false, or the
	// reader's MissingParameter when required. Raises what ExportSettings::Read raises.
	bool Read(VD_JSONReader& reader, bool required);

	// The C library's ctime form, without its line end.
	VD_String exportTime;
	ExportSettings settings;
	// True once the entry holds real settings.
	bool valid = false;
};
