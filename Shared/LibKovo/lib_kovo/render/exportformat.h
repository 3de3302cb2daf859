#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class VD_ArrayList;

// What a render produces. Settings, profiles, queues and the command line exchange the choice as
// its key text: "Image|PNG", "Preset|MP4 (MPEG4-AAC)", "Movie|Animated GIF".
class ExportFormat : public VD_Object {
public:
	enum Kind : int32_t {
		kNone = 0,
		// One image file per frame.
		kImage = 1,
		// One of the older movie types, one file.
		kMovie = 2,
		// A row of the movie preset table, one file.
		kPreset = 3,
		kAnimatedGIF = 4,
		// One SVG file per frame.
		kSVG = 5,
	};

	ExportFormat();
	ExportFormat(int32_t kind, const char* name, int32_t id);
	ExportFormat(const ExportFormat& other);
	ExportFormat& operator=(const ExportFormat& other);
	~ExportFormat() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	void Assign(const ExportFormat& other);

	// A key text, or an older bare name ("quicktime", "mp4", "SVG"); anything unknown, and null,
	// gives kind kNone.
	static ExportFormat ParseKey(const char* text);

	// Empty for kind kNone, whatever the name.
	VD_String Key() const;
	// Lower case, without the dot; empty when the format names none.
	VD_String FileExtension() const;
	// Whether the key denotes this format; the bare key "Image" matches every image format.
	bool Matches(const char* key) const;
	VD_String DisplayName() const;
	// The path with the text after its last dot replaced by the extension (a dot in a folder
	// name counts too).
	VD_String ApplyExtension(const char* path) const;
	// The same applied to the last path component only.
	VD_Path ApplyExtensionToFileName(const VD_Path& path) const;
	// A file name cut before its last dot, then a dot and the extension (no dot without one);
	// empty for an empty name.
	VD_String FileNameWithExtension(const char* fileName) const { return ApplyExtension(fileName); }

	int32_t kind = kNone;
	VD_String name;
	VD_String displayName;
	// The command number of the menu item offering the format; never part of the key.
	int32_t id = 0;
};

// The first format of a list of ExportFormat pointers with that id (null entries skipped); null
// when none.
ExportFormat* FindFormatById(const VD_ArrayList& list, int32_t id);
// The first format whose name equals the text exactly; null for a null text or when none.
ExportFormat* FindFormatByName(const VD_ArrayList& list, const char* name);
// Kinds whose output is one file per frame.
bool IsPerFrameKind(int32_t kind);

// The translated display text of an older preset or movie name; other names unchanged.
VD_String LocalizedPresetName(const char* name);
// The following compare ignoring ASCII letter case; null gives false.
bool IsQuickTimeName(const char* text);
bool IsLegacyQuickTimeFormat(const char* text);
bool IsAnimatedGIFName(const char* text);
bool IsAVIName(const char* text);
// "AVI Movie" or "avi", ignoring letter case.
inline bool IsAviFormatName(const char* text)
{
	return IsAVIName(text);
}
// The colour depth in bits of a legacy QuickTime name: 32 for the types with alpha, else 24.
int32_t LegacyQuickTimeDepth(const char* name);
// The decimal text of the codec's four-character code for a legacy QuickTime name; empty for
// plain "QuickTime Movie" and for other names.
VD_String LegacyQuickTimeCodec(const char* name);
// The four-character code of a codec name, first character in the highest byte; for an unknown
// name the decimal number the text starts with (0 when none).
int32_t CodecFourCC(const char* codecName);

// The path's folder, its name up to the last dot and the format's extension.
VD_Path PathWithFormatExtension(const VD_Path& path, const ExportFormat& format);
// The document's folder, its name without extension and, when the format has one, a dot and the
// format's extension; empty for an empty document path.
VD_Path DefaultExportPath(const VD_Path& documentPath, const ExportFormat& format);
