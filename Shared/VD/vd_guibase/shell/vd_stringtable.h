#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class VD_Path;
class VD_String;

// The texts of the interface in the chosen language, read from "Strings.<code>.txt": one text a
// line, a key path ("/Section/Sub/Name"), "=" and the text, with no comments and no escapes.
// Every element of a path but the last names a level, the last an entry; the text before the
// first "/" is not part of the path. Elements compare byte for byte.
//
// Lookups hand out texts from a ring of kRingSize slots, so a text stays valid through the
// next kRingSize - 1 lookups; callers that keep a text longer copy it. The slot is chosen
// atomically, so lookups from several threads never share a slot; the table itself changes
// only while it loads, on the interface thread during start-up.
class VD_StringTable {
public:
	static constexpr int32_t kRingSize = 128;
	// A line of more bytes ends the reading of the file.
	static constexpr int32_t kMaxLineBytes = 4094;

	VD_StringTable();
	~VD_StringTable();
	VD_StringTable(const VD_StringTable&) = delete;
	VD_StringTable& operator=(const VD_StringTable&) = delete;

	// Empties the table and reads "Strings/Strings.<locale>.txt" of the custom resources folder
	// (skipped when empty), else of the resources folder; an empty locale reads "EN". Only the
	// first file that opens is read. True when one did; the byte-size unit texts are then
	// refreshed from it.
	bool Load(const VD_Path& customResources, const VD_Path& resources, const char* locale);
	// Empties the table and reads the file at the path; false, the table empty, when it does not
	// open.
	bool LoadFile(const char* path);
	// Back to no table; the ring index starts again.
	void Clear();
	bool IsLoaded() const { return fLoaded; }

	// The text for "<path>=<default>": the table's entry for the path, else the default (the
	// text after the first "="; empty without one). Null counts as the empty text.
	const char* Localize(const char* key);
	// The table's text for a bare path (no "=" part), pointing into the table; the given
	// pointer itself when the table is not loaded or lacks a level or the entry.
	const char* LookupString(const char* path) const;
	// Sets the text of a bare key path, making its levels; the table keeps it until cleared.
	void SetEntry(const char* path, const char* text);

private:
	struct Level;

	void _ReadLine(const char* line, int32_t length);
	// The entry's text, or null.
	const char* _Find(const char* path, int32_t length) const;

	bool fLoaded = false;
	std::unique_ptr<Level> fRoot;
	std::atomic<uint32_t> fRingIndex {0};
	std::unique_ptr<VD_String[]> fRing;
};
