#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "MediaPlugins/Common/mpmediapreset.h"
#include "MediaPlugins/Common/mpstring.h"

class MPMediaPlugin;

// Reads the presets of one XML file: every valid "MediaPreset" element becomes a preset;
// "Presets" elements are transparent.
class MPMediaPresetFile {
public:
	explicit MPMediaPresetFile(const MPString& path);
	MPMediaPresetFile(const MPMediaPresetFile&) = delete;
	MPMediaPresetFile& operator=(const MPMediaPresetFile&) = delete;
	virtual ~MPMediaPresetFile();

	virtual size_t PresetCount() const;
	// index < PresetCount().
	virtual MPMediaPreset* Preset(size_t index) const;
	virtual MPString Path() const;
	// Expat's element handlers.
	virtual void StartElement(const char* name, const char** attributes);
	virtual void EndElement(const char* name);
	virtual MPString& TextBuffer();

	// Reads the file. A file that cannot be opened or is not well-formed XML leaves no preset;
	// a parse error is written to the standard error stream as "<Expat's text> at line <n>".
	[[nodiscard]] bool Parse();

private:
	std::vector<std::unique_ptr<MPMediaPreset>> fPresets;
	MPMediaPreset fReading;
	MPString fPath;
	MPString fText;
	// Elements open inside the preset being read; deeper files are refused.
	size_t fDepth = 0;
	bool fTooDeep = false;
};

// Reads the file's presets and hands a copy of each, made for the plug-in, to the plug-in. False
// when the file cannot be read (nothing is added) or holds no preset.
[[nodiscard]] bool LoadPresetFile(MPMediaPlugin* plugin, const char* path);
