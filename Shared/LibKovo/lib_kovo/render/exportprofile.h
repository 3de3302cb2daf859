#pragma once

#include <cstdint>

#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"

class VD_JSONReader;
class VD_JSONWriter;

// One queued document of an export profile: the path text is the document's path ("docPath").
class ExportProfileEntry : public VD_Path {
public:
	// Empty path, factory-default settings, empty lists.
	ExportProfileEntry();
	~ExportProfileEntry() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// The path, a copy of the settings and copies of the lists (empty for null).
	void Set(const char* documentPath, const ExportSettings& exportSettings,
	    const VD_StringList* names, const VD_StringList* ids);

	// One object: "docPath", then the settings members.
	void Write(VD_JSONWriter& writer) const;
	// The settings members, into the object being written.
	void WriteSettings(VD_JSONWriter& writer) const;
	// "docPath" and the settings of the reader's current object. Raises the reader's errors.
	void Read(VD_JSONReader& reader);
	// Raises MissingParameter without "renderMutedChannels" and TypeMismatch for a member of
	// another type.
	void ReadSettings(VD_JSONReader& reader);

	ExportSettings settings;
	// The names and uuid texts of the document's layer compositions, in document order.
	VD_StringList layerCompNames;
	VD_StringList layerCompIDs;
};

// An exporter queue saved as JSON: the path text is the profile file.
class ExportProfile : public VD_Path {
public:
	ExportProfile();
	ExportProfile(const ExportProfile&) = delete;
	ExportProfile& operator=(const ExportProfile&) = delete;
	~ExportProfile() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	int32_t CountEntries() const { return entries.Count(); }
	ExportProfileEntry* EntryAt(int32_t index) const;

	void AddEntry(const char* documentPath, const ExportSettings& settings,
	    const VD_StringList* names, const VD_StringList* ids);
	// The whole file or nothing; false without a path or when it cannot be written.
	[[nodiscard]] bool Write() const;
	// Appends one entry per element of "Items"; true when "Items" was read completely. Entries
	// read before a fault stay.
	[[nodiscard]] bool Read();
	// When exportDir is an existing folder, every entry's save path goes into it.
	void ApplyExportDir();

	// Owned ExportProfileEntry items.
	VD_ArrayList entries;
	VD_Path exportDir;
};
