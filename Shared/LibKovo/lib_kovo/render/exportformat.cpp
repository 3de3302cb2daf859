#include "lib_kovo/render/exportformat.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_movieformats.h"

namespace {

constexpr const char* kQuickTimeMovie = "QuickTime Movie";
constexpr const char* kAnimatedGIFName = "Animated GIF";
constexpr const char* kSVGName = "SVG";
constexpr const char* kDefaultPresetName = "MP4 (MPEG4-AAC)";
constexpr const char* kDefaultPresetKey = "Preset|MP4 (MPEG4-AAC)";

// The legacy QuickTime types other than the plain one.
constexpr const char* kLegacyQuickTimeNames[] = {
    "QuickTime Movie (Animation)",
    "QuickTime Movie (H.264)",
    "QuickTime Movie (JPEG)",
    "QuickTime Movie (MPEG-4)",
    "QuickTime Movie (PNG)",
};

struct LocalizedName {
	const char* name;
	const char* keyPath;
};

// Names of earlier versions' presets and movie types; translation tables are keyed by the key
// paths exactly as written ("AVIMovieDV729x480" included).
constexpr LocalizedName kLocalizedNames[] = {
    {"Apple M4V (H.264-AAC)", "/Media/Preset/AppleM4VH264AAC=Apple M4V (H.264-AAC)"},
    {"Apple M4V (JPEG-AAC)", "/Media/Preset/AppleM4VJPEGAAC=Apple M4V (JPEG-AAC)"},
    {"MP4 (H.264-AAC)", "/Media/Preset/MP4H264AAC=MP4 (H.264-AAC)"},
    {"MP4 (JPEG-AAC)", "/Media/Preset/MP4JPGAAC=MP4 (JPEG-AAC)"},
    {"MP4 (H.264-MP3)", "/Media/Preset/MP4H264MP3=MP4 (H.264-MP3)"},
    {"QuickTime (H.264-AAC)", "/Media/Preset/QuickTimeH264AAC=QuickTime (H.264-AAC)"},
    {"QuickTime (H.264-PCM)", "/Media/Preset/QuickTimeH264PCM=QuickTime (H.264-PCM)"},
    {"QuickTime (JPEG-AAC)", "/Media/Preset/QuickTimeJPEGAAC=QuickTime (JPEG-AAC)"},
    {"QuickTime (ProRes 422-AAC)",
        "/Media/Preset/QuickTimeProRes422AAC=QuickTime (ProRes 422-AAC)"},
    {"QuickTime (ProRes 4444-AAC)",
        "/Media/Preset/QuickTimeProRes4444AAC=QuickTime (ProRes 4444-AAC)"},
    {"QuickTime (ProRes 4444-ALAC)",
        "/Media/Preset/QuickTimeProRes4444ALAC=QuickTime (ProRes 4444-ALAC)"},
    {"QuickTime (PNG-AAC)", "/Media/Preset/QuickTimePNGAAC=QuickTime (PNG-AAC)"},
    {"iPhone Movie (480x320)", "/Media/Preset/iPhoneMovie480x320=iPhone Movie (480x320)"},
    {"iPhone 4 Movie (960x640)", "/Media/Preset/iPhone4Movie960x640=iPhone 4 Movie (960x640)"},
    {"iPhone 5 Movie (1136x640)", "/Media/Preset/iPhone5Movie1136x640=iPhone 5 Movie (1136x640)"},
    {"iPad Movie (1024x768)", "/Media/Preset/iPadMovie1024x768=iPad Movie (1024x768)"},
    {"iPad HD Movie (1280x1024)", "/Media/Preset/iPadHDMovie1280x1024=iPad HD Movie (1280x1024)"},
    {"AVI Movie (DV) (720x480)", "/Media/Preset/AVIMovieDV729x480=AVI Movie (DV) (720x480)"},
    {"AVI Movie (Uncompressed)", "/Media/Preset/AVIMovieUncompressed=AVI Movie (Uncompressed)"},
    {"WMV Movie (Medium Quality)",
        "/Media/Preset/WMVMovieMediumQuality=WMV Movie (Medium Quality)"},
    {"WMV Movie (High Quality)", "/Media/Preset/WMVMovieHighQuality=WMV Movie (High Quality)"},
    {"mov", "/Media/Format/QuickTimeMovie=QuickTime Movie"},
    {"QuickTime Movie", "/Media/Format/QuickTimeMovie=QuickTime Movie"},
    {"QuickTime Movie (Animation)",
        "/Media/Format/QuickTimeMovieAnimation=QuickTime Movie (Animation)"},
    {"QuickTime Movie (H.264)", "/Media/Format/QuickTimeMovieH264=QuickTime Movie (H.264)"},
    {"QuickTime Movie (JPEG)", "/Media/Format/QuickTimeMovieJPEG=QuickTime Movie (JPEG)"},
    {"QuickTime Movie (MPEG-4)", "/Media/Format/QuickTimeMovieMPEG4=QuickTime Movie (MPEG-4)"},
    {"QuickTime Movie (PNG)", "/Media/Format/QuickTimeMoviePNG=QuickTime Movie (PNG)"},
    {"avi", "/Media/Format/AVIMovie=AVI Movie"},
    {"AVI Movie", "/Media/Format/AVIMovie=AVI Movie"},
    {"Animated GIF", "/Media/Format/AnimatedGIF=Animated GIF"},
    {"SVG", "/Media/Format/SVG=SVG"},
};

constexpr int32_t FourCC(const char (&code)[5])
{
	return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
	    | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

struct CodecName {
	const char* name;
	int32_t code;
};

constexpr CodecName kCodecNames[] = {
    {"h.264", FourCC("avc1")},
    {"h264", FourCC("avc1")},
    {"avc1", FourCC("avc1")},
    {"animation", FourCC("rle ")},
    {"anim", FourCC("rle ")},
    {"rle", FourCC("rle ")},
    {"apple intermediate", FourCC("icod")},
    {"intermediate", FourCC("icod")},
    {"icod", FourCC("icod")},
    {"apple pixlet", FourCC("pxlt")},
    {"pixlet", FourCC("pxlt")},
    {"pxlt", FourCC("pxlt")},
    {"jpeg", FourCC("jpeg")},
    {"jpg", FourCC("jpeg")},
    {"mpeg-4", FourCC("mp4v")},
    {"mpeg4", FourCC("mp4v")},
    {"mpg4", FourCC("mp4v")},
    {"mp4v", FourCC("mp4v")},
    {"png", FourCC("png ")},
    {"dib", FourCC("dib ")},
    {"full frames", FourCC("dib ")},
    {"uncompressed", FourCC("dib ")},
    {"x264", FourCC("x264")},
    {"xvid", FourCC("xvid")},
    {"cvid", FourCC("cvid")},
    {"cinepack", FourCC("cvid")},
    {"i420", FourCC("i420")},
    {"iyuv", FourCC("iyuv")},
    {"intel iyuv", FourCC("iyuv")},
};
static_assert(FourCC("avc1") == 1635148593);
static_assert(FourCC("rle ") == 1919706400);

// ASCII letters folded; the names compared here are all ASCII.
char FoldCase(char c)
{
	return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsNoCase(const char* a, const char* b)
{
	if (a == nullptr || b == nullptr)
		return false;
	for (; *a != '\0' && *b != '\0'; a++, b++) {
		if (FoldCase(*a) != FoldCase(*b))
			return false;
	}
	return *a == *b;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
	if (text == nullptr)
		return false;
	for (; *prefix != '\0'; text++, prefix++) {
		if (*text == '\0' || FoldCase(*text) != FoldCase(*prefix))
			return false;
	}
	return true;
}

const char* KindPrefix(int32_t kind)
{
	switch (kind) {
	case ExportFormat::kImage:
		return "Image";
	case ExportFormat::kMovie:
	case ExportFormat::kAnimatedGIF:
	case ExportFormat::kSVG:
		return "Movie";
	case ExportFormat::kPreset:
		return "Preset";
	default:
		return nullptr;
	}
}

// The legacy name ignoring case, spelled as the table spells it; null when it is none of them.
const char* CanonicalLegacyQuickTimeName(const char* text)
{
	for (const char* name : kLegacyQuickTimeNames) {
		if (EqualsNoCase(text, name))
			return name;
	}
	return nullptr;
}

// The decimal number a text starts with, the C library's way (blanks and a sign allowed),
// clamped to 32 bits; 0 when there is none.
int32_t LeadingNumber(const char* text)
{
	const long long value = std::strtoll(text, nullptr, 10);
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return int32_t(value);
}

} // namespace

ExportFormat::ExportFormat() = default;

ExportFormat::ExportFormat(int32_t formatKind, const char* formatName, int32_t formatId)
    : kind(formatKind)
    , name(formatName)
    , displayName(formatKind == kImage ? VD_String(formatName) : LocalizedPresetName(formatName))
    , id(formatId)
{
}

ExportFormat::ExportFormat(const ExportFormat& other)
    : VD_Object(other)
    , kind(other.kind)
    , name(other.name)
    , displayName(other.displayName)
    , id(other.id)
{
}

ExportFormat& ExportFormat::operator=(const ExportFormat& other)
{
	Assign(other);
	return *this;
}

ExportFormat::~ExportFormat() = default;

const char* ExportFormat::ClassName() const
{
	return "ExportFormat";
}

bool ExportFormat::IsKindOf(const char* className) const
{
	return (className != nullptr && std::strcmp(className, "ExportFormat") == 0)
	    || VD_Object::IsKindOf(className);
}

void ExportFormat::Assign(const ExportFormat& other)
{
	if (&other == this)
		return;
	kind = other.kind;
	name = other.name;
	displayName = other.displayName;
	id = other.id;
}

ExportFormat ExportFormat::ParseKey(const char* text)
{
	ExportFormat format;
	if (text == nullptr)
		return format;
	const VD_String key(text);
	if (key.StartsWith("Image"))
		format.kind = kImage;
	else if (key.StartsWith("Movie"))
		format.kind = kMovie;
	else if (key.StartsWith("Preset"))
		format.kind = kPreset;

	if (format.kind != kNone) {
		if (key.FindChar('|') >= 0)
			format.name = key.AfterFirst('|');
		if (format.name.Equals(kAnimatedGIFName))
			format.kind = kAnimatedGIF;
		else if (format.name.Equals(kSVGName))
			format.kind = kSVG;
	} else if (IsQuickTimeName(text)) {
		format.kind = kMovie;
		format.name.Set(kQuickTimeMovie);
	} else if (const char* legacy = CanonicalLegacyQuickTimeName(text)) {
		format.kind = kMovie;
		format.name.Set(legacy);
	} else if (EqualsNoCase(text, "mp4") || EqualsNoCase(text, kDefaultPresetKey)) {
		format.kind = kPreset;
		format.name.Set(kDefaultPresetName);
	} else if (EqualsNoCase(text, kAnimatedGIFName)) {
		format.kind = kAnimatedGIF;
		format.name.Set(kAnimatedGIFName);
	} else if (EqualsNoCase(text, kSVGName)) {
		format.kind = kSVG;
		format.name.Set(kSVGName);
	}
	format.displayName = LocalizedPresetName(format.name.Buffer());
	return format;
}

VD_String ExportFormat::Key() const
{
	const char* prefix = KindPrefix(kind);
	if (prefix == nullptr)
		return VD_String();
	VD_String key(prefix);
	if (!name.IsEmpty()) {
		key.AppendChar('|');
		key.Append(name);
	}
	return key;
}

VD_String ExportFormat::FileExtension() const
{
	switch (kind) {
	case kImage: {
		for (int32_t row = 0; row < SaveFormatCount(); row++) {
			if (name.Equals(SaveFormatName(row)))
				return VD_String(SaveFormatExtension(row));
		}
		VD_String extension(name);
		extension.ToLower();
		return extension;
	}
	case kMovie:
		if (name.Equals("mov") || name.StartsWith(kQuickTimeMovie))
			return VD_String("mov");
		if (name.Equals("avi") || name.Equals("AVI Movie"))
			return VD_String("avi");
		return VD_String();
	case kPreset: {
		const int32_t row = MovieFormatIndex(name.Buffer());
		if (row < 0 || name.Equals("-"))
			return VD_String();
		MovieFormatDescription info;
		MovieFormatInfo(row, info);
		info.extension.ToLower();
		return info.extension;
	}
	case kAnimatedGIF:
		return VD_String("gif");
	case kSVG:
		return VD_String("svg");
	default:
		return VD_String();
	}
}

bool ExportFormat::Matches(const char* key) const
{
	if (key == nullptr)
		return false;
	const ExportFormat parsed = ParseKey(key);
	if (parsed.kind == kNone)
		return false;
	if (parsed.kind == kind && parsed.name.Equals(name))
		return true;
	return kind == kImage && std::strcmp(key, "Image") == 0;
}

VD_String ExportFormat::DisplayName() const
{
	return displayName.IsEmpty() ? name : displayName;
}

VD_String ExportFormat::ApplyExtension(const char* path) const
{
	if (path == nullptr || path[0] == '\0')
		return VD_String();
	VD_String result(path);
	const int32_t dot = result.FindLastChar('.');
	if (dot >= 0)
		result = result.Left(dot);
	const VD_String extension = FileExtension();
	if (!extension.IsEmpty()) {
		result.AppendChar('.');
		result.Append(extension);
	}
	return result;
}

VD_Path ExportFormat::ApplyExtensionToFileName(const VD_Path& path) const
{
	if (path.IsEmpty())
		return path;
	// Everything up to the last separator of either kind stays as it is, so a root or a folder
	// written with the other separator is never lost.
	const int32_t separator = std::max(
	    path.FindLastChar(VD_Path::kSeparator), path.FindLastChar(VD_Path::kForeignSeparator));
	// Built as plain text: VD_Path::Append would put a separator before each piece.
	VD_String result(path.Left(separator + 1));
	VD_String fileName(path.Substring(separator + 1, -1));
	const int32_t dot = fileName.FindLastChar('.');
	if (dot >= 0)
		fileName = fileName.Left(dot);
	result.Append(fileName);
	const VD_String extension = FileExtension();
	if (!extension.IsEmpty()) {
		result.AppendChar('.');
		result.Append(extension);
	}
	return VD_Path(result);
}

VD_Path PathWithFormatExtension(const VD_Path& path, const ExportFormat& format)
{
	return format.ApplyExtensionToFileName(path);
}

VD_Path DefaultExportPath(const VD_Path& documentPath, const ExportFormat& format)
{
	if (documentPath.IsEmpty())
		return VD_Path();
	VD_Path normalized(documentPath);
	normalized.ToSlashes();
	VD_Path result(normalized.ParentFolder());
	VD_String name(normalized.NameWithoutExtension());
	const VD_String extension = format.FileExtension();
	if (!extension.IsEmpty()) {
		name.AppendChar('.');
		name.Append(extension);
	}
	result.Append(name);
	return result;
}

ExportFormat* FindFormatById(const VD_ArrayList& list, int32_t id)
{
	for (int32_t i = 0; i < list.Count(); i++) {
		auto* format = static_cast<ExportFormat*>(list.ItemAt(i));
		if (format != nullptr && format->id == id)
			return format;
	}
	return nullptr;
}

ExportFormat* FindFormatByName(const VD_ArrayList& list, const char* name)
{
	if (name == nullptr)
		return nullptr;
	for (int32_t i = 0; i < list.Count(); i++) {
		auto* format = static_cast<ExportFormat*>(list.ItemAt(i));
		if (format != nullptr && format->name.Equals(name))
			return format;
	}
	return nullptr;
}

bool IsPerFrameKind(int32_t kind)
{
	return kind == ExportFormat::kImage || kind == ExportFormat::kSVG;
}

VD_String LocalizedPresetName(const char* name)
{
	if (name == nullptr)
		return VD_String();
	for (const LocalizedName& entry : kLocalizedNames) {
		if (std::strcmp(name, entry.name) == 0)
			return VD_String(Localize(entry.keyPath));
	}
	return VD_String(name);
}

bool IsQuickTimeName(const char* text)
{
	return EqualsNoCase(text, kQuickTimeMovie) || EqualsNoCase(text, "quicktime")
	    || EqualsNoCase(text, "qt") || EqualsNoCase(text, "mov");
}

bool IsLegacyQuickTimeFormat(const char* text)
{
	return IsQuickTimeName(text) || CanonicalLegacyQuickTimeName(text) != nullptr;
}

bool IsAnimatedGIFName(const char* text)
{
	return EqualsNoCase(text, kAnimatedGIFName) || EqualsNoCase(text, "gif");
}

bool IsAVIName(const char* text)
{
	return EqualsNoCase(text, "AVI Movie") || EqualsNoCase(text, "avi");
}

int32_t LegacyQuickTimeDepth(const char* name)
{
	if (!StartsWithNoCase(name, kQuickTimeMovie))
		return 24;
	if (EqualsNoCase(name, "QuickTime Movie (Animation)")
	    || EqualsNoCase(name, "QuickTime Movie (PNG)"))
		return 32;
	return 24;
}

VD_String LegacyQuickTimeCodec(const char* name)
{
	if (!StartsWithNoCase(name, kQuickTimeMovie))
		return VD_String();
	static constexpr struct {
		const char* name;
		const char* codec;
	} kCodecs[] = {
	    {"QuickTime Movie (Animation)", "animation"},
	    {"QuickTime Movie (H.264)", "h264"},
	    {"QuickTime Movie (JPEG)", "jpeg"},
	    {"QuickTime Movie (MPEG-4)", "mpg4"},
	    {"QuickTime Movie (PNG)", "png"},
	};
	for (const auto& entry : kCodecs) {
		if (EqualsNoCase(name, entry.name)) {
			VD_String text;
			text.SetInt(CodecFourCC(entry.codec));
			return text;
		}
	}
	return VD_String();
}

int32_t CodecFourCC(const char* codecName)
{
	if (codecName == nullptr)
		return 0;
	for (const CodecName& entry : kCodecNames) {
		if (EqualsNoCase(codecName, entry.name))
			return entry.code;
	}
	return LeadingNumber(codecName);
}
