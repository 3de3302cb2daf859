#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class ExportSettings;
class VD_ArrayList;
class VD_StringList;

// A named render-option configuration: the render switches, animated-GIF options, overwrite
// policy, output format, frame range and layer-composition choice of an export, kept in one
// small JSON file whose name without extension is the configuration's name. The path text is
// that file; empty for a configuration held only in memory.
class RenderOptions : public VD_Path {
public:
	// The layer-composition index that stands for every composition at once.
	static constexpr int32_t kAllLayerComps = 20000;

	// Result codes.
	static constexpr int32_t kNoPath = -6;
	static constexpr int32_t kFileError = -7;
	static constexpr int32_t kBadJson = -8;
	static constexpr int32_t kNameExists = -12;

	// An empty path and the factory defaults.
	RenderOptions();
	RenderOptions(const RenderOptions& other);
	RenderOptions& operator=(const RenderOptions& other);
	~RenderOptions() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// Takes the settings' values (the factory defaults without settings) and, when given, the
	// path. The composition is kept by index, name and uuid when both lists are given and the
	// index names one of them; otherwise the index becomes 20000 or -1.
	void CopyFromSettings(const ExportSettings* settings, const char* path,
	    const VD_StringList* layerCompNames, const VD_StringList* layerCompIds);
	// Everything but the frame range; the format only when one is stored. With matchLayerComp
	// and both lists the stored composition is found again by uuid, else by index and name.
	void ApplyToSettings(ExportSettings* settings, bool matchLayerComp,
	    const VD_StringList* layerCompNames, const VD_StringList* layerCompIds) const;

	// Appends one line per member, each indented by the tabs and ended by "\n", the last without
	// a comma. With details the composition is written as uuid, index and name, else as
	// "exportAllLayerComps".
	void WriteJsonText(VD_String& out, int32_t tabs, bool withLayerCompDetails) const;
	// 0, kNoPath, or kFileError when the file cannot be written whole (the old file then stays).
	[[nodiscard]] int32_t Save() const;
	// 0, kNoPath when no file is there, kFileError for an unreadable or empty file, kBadJson.
	[[nodiscard]] int32_t Load();
	// Sets the field of a member name from its text; unknown names are ignored.
	void SetMember(const char* name, const char* value);
	// The file name without its extension; empty without a path.
	VD_String Name() const;
	// Renames the file within its folder: 0, kNoPath, kNameExists or kFileError; on failure
	// nothing changes.
	[[nodiscard]] int32_t Rename(const char* newFileName);

	// Appends a loaded configuration for every readable ".json" file of the folder; the list's
	// owner deletes them.
	static void LoadAll(const char* folder, VD_ArrayList& list);
	// Byte-wise comparison of the names, for VD_ArrayList::Sort.
	static int CompareByName(const void* first, const void* second);

	bool antialiasing = true;
	bool shapeEffects = true;
	bool layerEffects = true;
	bool halfSize = false;
	bool halfFps = false;
	bool reducedParticles = false;
	bool renderMutedChannels = true;
	bool extraImageQuality = true;
	bool useNTSCColors = false;
	bool dontPremultiply = false;
	bool variableWidths = false;
	int32_t animGIF_numColors = 256;
	bool animGIF_dithering = true;
	bool animGIF_transparency = false;
	bool animGIF_frameDifferencing = true;
	bool overwriteExistingFiles = false;
	bool enableMultiThreading = true;
	// An ExportFormat key; empty when no format is stored.
	VD_String outputFormatName;
	VD_String mediaPluginOptions;
	bool exportEntireAnimation = false;
	int32_t startFrame = 0;
	int32_t endFrame = 0;
	VD_String exportLayerCompID;
	// -1 none, kAllLayerComps every composition, else its index in the document.
	int32_t exportLayerCompIndex = -1;
	VD_String exportLayerCompName;
};
