#include "export/exportpresetmenu.h"

#include "application/kovo.h"
#include "lib_kovo/render/exportformat.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_movieformats.h"

namespace {

constexpr const char* kExportPresetLegacyNames[] = {
    "QuickTime Movie (Animation)",
    "QuickTime Movie (H.264)",
    "QuickTime Movie (JPEG)",
    "QuickTime Movie (MPEG-4)",
    "QuickTime Movie (PNG)",
};

} // namespace

ExportFormat* KovoExportFormatList::FormatAt(int32_t index) const
{
	return static_cast<ExportFormat*>(ItemAt(index));
}

ExportPresetMenu::ExportPresetMenu(const char* title, int32_t firstCode, bool legacyAllowed)
    : VD_Menu(title)
    , fFirstCode(firstCode)
    , fLegacyAllowed(legacyAllowed)
{
}

ExportPresetMenu::~ExportPresetMenu()
{
	Clear();
}

ExportFormat* ExportPresetMenu::FormatForCode(int32_t code) const
{
	return FindFormatById(fFormats, code);
}

void ExportPresetMenu::Clear()
{
	fFormats.DeleteAll();
	fOtherCount = 0;
}

void ExportPresetMenu::_Add(int32_t kind, const char* name, int32_t code)
{
	auto* format = new ExportFormat(kind, name, code);
	format->displayName
	    = kind == ExportFormat::kImage ? VD_String(name) : LocalizedPresetName(name);
	fFormats.Append(format);
	AddItem(format->DisplayName().Buffer(), 0, code);
}

void ExportPresetMenu::_AddOther(int32_t kind, const char* name)
{
	_Add(kind, name, fFirstCode + kOtherOffset + fOtherCount);
	fOtherCount++;
}

void ExportPresetMenu::AddImageFormats()
{
	const int32_t rows = SaveFormatCount();
	for (int32_t row = 0; row < rows && row < kPresetOffset; row++)
		_Add(ExportFormat::kImage, SaveFormatName(row), fFirstCode + row);
	if (rows < kPresetOffset)
		_Add(ExportFormat::kImage, "PSD", fFirstCode + rows);
}

void ExportPresetMenu::AddMoviePresets()
{
	const int32_t rows = MovieFormatCount();
	for (int32_t row = 0; row < rows && row < kOtherOffset - kPresetOffset; row++) {
		const VD_String name = MovieFormatName(row);
		if (name.Equals("-"))
			AddSeparator();
		else
			_Add(ExportFormat::kPreset, name.Buffer(), fFirstCode + kPresetOffset + row);
	}
}

void ExportPresetMenu::AddLegacyQuickTime()
{
	if (!LegacyQuickTimeAvailable())
		return;
	_AddOther(ExportFormat::kMovie, "QuickTime Movie");
	AddSeparator();
	for (const char* name : kExportPresetLegacyNames)
		_AddOther(ExportFormat::kMovie, name);
}

void ExportPresetMenu::AddAnimatedGIF()
{
	_AddOther(ExportFormat::kAnimatedGIF, "Animated GIF");
}

void ExportPresetMenu::AddSVG()
{
	_AddOther(ExportFormat::kSVG, "SVG");
}

void ExportPresetMenu::Fill(int32_t groupKind)
{
	RemoveAllItems();
	Clear();
	switch (groupKind) {
	case kFillEverything:
		AddImageFormats();
		AddSeparator();
		AddMoviePresets();
		AddSeparator();
		AddLegacyQuickTime();
		AddAnimatedGIF();
		AddSVG();
		break;
	case kFillImages:
		AddImageFormats();
		break;
	case kFillPresets:
		AddMoviePresets();
		break;
	case kFillLegacyQuickTime:
		AddLegacyQuickTime();
		break;
	case kFillAnimatedGIF:
		AddAnimatedGIF();
		break;
	case kFillSVG:
		AddSVG();
		break;
	default:
		break;
	}
}

void ExportPresetMenu::ShowMoviePresets()
{
	RemoveAllItems();
	Clear();
	AddMoviePresets();
}

bool ExportPresetMenu::IsCode(int32_t code) const
{
	return code >= fFirstCode && code < fFirstCode + kCodeCount;
}

bool ExportPresetMenu::LegacyQuickTimeAvailable() const
{
	return fLegacyAllowed && IsQuickTimeInstalled() && Has32BitInstall();
}
