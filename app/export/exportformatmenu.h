#pragma once

#include <cstdint>

#include "vd_widgets/menus/vd_menu.h"

class ExportPresetMenu;

// The first step of choosing an output format: the groups Image Sequence, Video, Legacy
// QuickTime, Animated GIF and SVG, each a fixed offset from the first message number.
class ExportFormatMenu : public VD_Menu {
public:
	static constexpr int32_t kImageSequenceOffset = 0;
	static constexpr int32_t kVideoOffset = 1;
	static constexpr int32_t kAVIOffset = 101;
	static constexpr int32_t kLegacyQuickTimeOffset = 102;
	static constexpr int32_t kAnimatedGIFOffset = 104;
	static constexpr int32_t kSVGOffset = 105;

	ExportFormatMenu(const char* title, int32_t firstCode, bool legacyAllowed);
	~ExportFormatMenu() override;

	int32_t FirstCode() const { return fFirstCode; }
	// The group code of a format name; names of no group fall to Image Sequence.
	int32_t GroupCodeForFormat(const char* formatName) const;
	// Refills the preset menu for the checked group.
	void FillPresetMenu(ExportPresetMenu* presets) const;
	bool IsGroupCode(int32_t code) const;
	// The owner allows the group, QuickTime is installed and so is the 32-bit program.
	bool LegacyQuickTimeAvailable() const;

private:
	int32_t fFirstCode;
	bool fLegacyAllowed;
};

// Exact, case-sensitive tests of format names.
bool IsImageFormatName(const char* name);
bool StartsWithQuickTimeMovie(const char* name);
bool IsSVGName(const char* name);
