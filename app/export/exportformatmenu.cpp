#include "export/exportformatmenu.h"

#include <cstring>

#include "application/kovo.h"
#include "export/exportpresetmenu.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_movieformats.h"

namespace {

bool ExportFormatMenuNamesEqual(const char* a, const char* b)
{
	return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

bool ExportFormatMenuIsMovieTableName(const char* name)
{
	if (name == nullptr || std::strcmp(name, "-") == 0)
		return false;
	return MovieFormatIndex(name) >= 0;
}

} // namespace

bool IsImageFormatName(const char* name)
{
	for (int32_t row = 0; row < SaveFormatCount(); row++) {
		if (ExportFormatMenuNamesEqual(name, SaveFormatName(row)))
			return true;
	}
	return false;
}

bool StartsWithQuickTimeMovie(const char* name)
{
	return name != nullptr && std::strncmp(name, "QuickTime Movie", 15) == 0;
}

bool IsSVGName(const char* name)
{
	return ExportFormatMenuNamesEqual(name, "SVG");
}

ExportFormatMenu::ExportFormatMenu(const char* title, int32_t firstCode, bool legacyAllowed)
    : VD_Menu(title)
    , fFirstCode(firstCode)
    , fLegacyAllowed(legacyAllowed)
{
	AddItem(Localize("/Export/ExportFormatMenu/ImageSequence=Image Sequence"), 0,
	    fFirstCode + kImageSequenceOffset);
	AddSeparator();
	AddItem(Localize("/Export/ExportFormatMenu/Video=Video"), 0, fFirstCode + kVideoOffset);
	AddSeparator();
	if (LegacyQuickTimeAvailable()) {
		AddItem(Localize("/Export/ExportFormatMenu/LegacyQuickTime=Legacy QuickTime"), 0,
		    fFirstCode + kLegacyQuickTimeOffset);
	}
	AddItem(Localize("/Media/Format/AnimatedGIF=Animated GIF"), 0, fFirstCode + kAnimatedGIFOffset);
	AddItem(Localize("/Media/Format/SVG=SVG"), 0, fFirstCode + kSVGOffset);
}

ExportFormatMenu::~ExportFormatMenu() = default;

int32_t ExportFormatMenu::GroupCodeForFormat(const char* formatName) const
{
	if (IsImageFormatName(formatName))
		return fFirstCode + kImageSequenceOffset;
	if (ExportFormatMenuNamesEqual(formatName, "AVI Movie"))
		return fFirstCode + kAVIOffset;
	if (StartsWithQuickTimeMovie(formatName)) {
		// Without the legacy group the name stands for the MP4 preset.
		return fFirstCode
		    + (LegacyQuickTimeAvailable() ? kLegacyQuickTimeOffset : kVideoOffset);
	}
	if (ExportFormatMenuNamesEqual(formatName, "Animated GIF"))
		return fFirstCode + kAnimatedGIFOffset;
	if (IsSVGName(formatName))
		return fFirstCode + kSVGOffset;
	if (ExportFormatMenuIsMovieTableName(formatName))
		return fFirstCode + kVideoOffset;
	return fFirstCode + kImageSequenceOffset;
}

void ExportFormatMenu::FillPresetMenu(ExportPresetMenu* presets) const
{
	if (presets == nullptr)
		return;
	presets->RemoveAllItems();
	const int32_t code = FirstCheckedMsg();
	presets->Clear();
	const char* marked = nullptr;
	if (code == fFirstCode + kImageSequenceOffset) {
		presets->AddImageFormats();
		marked = "PNG";
	} else if (code == fFirstCode + kAVIOffset || code == fFirstCode + kAVIOffset + 2) {
		// AVI and the reserved code have no presets.
	} else if (code == fFirstCode + kLegacyQuickTimeOffset) {
		presets->AddLegacyQuickTime();
		marked = "QuickTime Movie";
	} else if (code == fFirstCode + kAnimatedGIFOffset) {
		presets->AddAnimatedGIF();
	} else if (code == fFirstCode + kSVGOffset) {
		presets->AddSVG();
	} else {
		presets->AddMoviePresets();
	}
	presets->UncheckAll();
	if (marked != nullptr) {
		presets->SetCheckedLabel(marked, true);
		return;
	}
	for (int32_t i = 0; i < presets->CountItems(); i++) {
		if (!presets->ItemAtIndex(i).IsSeparator()) {
			presets->CheckItemAt(i);
			return;
		}
	}
}

bool ExportFormatMenu::IsGroupCode(int32_t code) const
{
	return code >= fFirstCode && code <= fFirstCode + kSVGOffset;
}

bool ExportFormatMenu::LegacyQuickTimeAvailable() const
{
	return fLegacyAllowed && IsQuickTimeInstalled() && Has32BitInstall();
}
