#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_widgets/menus/vd_menu.h"

class ExportFormat;

// The ExportFormat of every format item of a preset menu, owned by the menu.
class KovoExportFormatList : public VD_ArrayList {
public:
	ExportFormat* FormatAt(int32_t index) const;
};

// The second step of choosing an output format: the concrete formats of one group, each item
// carrying an ExportFormat. From the first code a: image formats a to a + 49, movie presets
// a + 50 to a + 99, the other formats from a + 100.
class ExportPresetMenu : public VD_Menu {
public:
	static constexpr int32_t kPresetOffset = 50;
	static constexpr int32_t kOtherOffset = 100;
	static constexpr int32_t kCodeCount = 150;
	// Group kinds of Fill.
	static constexpr int32_t kFillEverything = 0;
	static constexpr int32_t kFillImages = 1;
	static constexpr int32_t kFillPresets = 2;
	static constexpr int32_t kFillLegacyQuickTime = 3;
	static constexpr int32_t kFillAnimatedGIF = 6;
	static constexpr int32_t kFillSVG = 7;

	ExportPresetMenu(const char* title, int32_t firstCode, bool legacyAllowed);
	~ExportPresetMenu() override;

	int32_t FirstCode() const { return fFirstCode; }
	const KovoExportFormatList& Formats() const { return fFormats; }
	// The format of an item's message; null when none.
	ExportFormat* FormatForCode(int32_t code) const;

	// Deletes the formats; the items stay (callers remove them before refilling).
	void Clear();
	void AddImageFormats();
	void AddMoviePresets();
	void AddLegacyQuickTime();
	void AddAnimatedGIF();
	void AddSVG();
	// Clears the formats and items, then adds the group's formats.
	void Fill(int32_t groupKind);
	void ShowMoviePresets();
	bool IsCode(int32_t code) const;
	bool LegacyQuickTimeAvailable() const;

private:
	void _Add(int32_t kind, const char* name, int32_t code);
	void _AddOther(int32_t kind, const char* name);

	int32_t fFirstCode;
	KovoExportFormatList fFormats;
	int32_t fOtherCount = 0;
	bool fLegacyAllowed;
};
