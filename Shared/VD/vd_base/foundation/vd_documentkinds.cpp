#include "vd_base/foundation/vd_documentkinds.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

const DocumentKindRow DocumentKindTable[kDocumentKindCount] = {
    {1, "kovo", 1, 1, 0},
    {2, "kovox", 1, 1, 0},
    {3, "kovoproj", 0, 1, 0},
    {4, "kovostyle", 1, 1, 0},
    {5, "kovoexport", 0, 1, 0},
    {6, "kovoaction", 0, 1, 0},
    {7, "kovobrush", 1, 1, 0},
    {10, "zelto", 1, 1, 0},
    {11, "zeltox", 1, 1, 0},
    {12, "zeltoproj", 0, 1, 0},
    {20, "zlto", 0, 0, 1},
    {21, "zlto", 0, 0, 1},
    {22, "zlto", 0, 0, 1},
    {23, "zlto", 0, 0, 1},
    {13, "zeltostyle", 1, 1, 0},
    {14, "zeltoexport", 0, 1, 0},
    {30, "stridan", 1, 1, 0},
    {31, "stridanx", 1, 1, 0},
    {32, "stridanproj", 0, 1, 0},
    {33, "brvx", 0, 0, 1},
    {40, "flecko", 1, 1, 0},
    {41, "fleckox", 1, 1, 0},
    {42, "fleckoproj", 0, 1, 0},
    {43, "flecko", 0, 0, 1},
    {1000, "json", 0, 1, 0},
    {1001, "json", 0, 1, 0},
    {1002, "json", 0, 1, 0},
};

const DocumentPatternRow DocumentPatternTable[kDocumentKindCount] = {
    {1, "*.kovo"},
    {2, "*.kovox"},
    {3, "*.kovoproj"},
    {4, "*.kovostyle"},
    {5, "*.kovoexport"},
    {6, "*.kovoaction"},
    {7, "*.kovobrush"},
    {10, "*.zelto"},
    {11, "*.zeltox"},
    {12, "*.zeltoproj"},
    {20, "*.zlto"},
    {21, "*.zlto"},
    {22, "*.zlto"},
    {23, "*.zlto"},
    {13, "*.zeltostyle"},
    {14, "*.zeltoexport"},
    {30, "*.stridan"},
    {31, "*.stridanx"},
    {32, "*.stridanproj"},
    {33, "*.brvx"},
    {40, "*.flecko"},
    {41, "*.fleckox"},
    {42, "*.fleckoproj"},
    {43, "*.flecko"},
    {1000, "*.json"},
    {1001, "*.json"},
    {1002, "*.json"},
};

namespace {

const DocumentKindRow* _RowForKind(int32_t kind)
{
	for (const DocumentKindRow& row : DocumentKindTable) {
		if (row.kind == kind)
			return &row;
	}
	return nullptr;
}

const DocumentKindRow* _RowForExtension(const char* extension)
{
	if (extension == nullptr)
		return nullptr;
	for (const DocumentKindRow& row : DocumentKindTable) {
		if (std::strcmp(row.extension, extension) == 0)
			return &row;
	}
	return nullptr;
}

bool _IsOneOf(const char* extension, std::initializer_list<const char*> candidates)
{
	if (extension == nullptr)
		return false;
	for (const char* candidate : candidates) {
		if (std::strcmp(extension, candidate) == 0)
			return true;
	}
	return false;
}

} // namespace

VD_String DocumentKindName(int32_t kind)
{
	switch (kind) {
	case 1:
	case 2:
	case 3:
		return VD_String("Kovo");
	case 4:
		return VD_String("Kovo Style");
	case 5:
		return VD_String("Kovo Export");
	case 6:
		return VD_String("Kovo Action");
	case 7:
		return VD_String("Kovo Brush");
	case 10:
	case 11:
	case 12:
	case 21:
		return VD_String("Zelto Studio 11");
	case 13:
		return VD_String("Zelto Studio 11 Style");
	case 14:
		return VD_String("Zelto Studio 11 Export");
	case 20:
		return VD_String("Zelto Studio Legacy");
	case 22:
		return VD_String("Zelto Studio 10");
	case 23:
		return VD_String("Zelto Studio 9");
	case 30:
	case 31:
	case 32:
	case 33:
		return VD_String("Stridan");
	case 40:
	case 41:
	case 42:
	case 43:
		return VD_String("Flecko");
	case 1000:
	case 1001:
	case 1002:
		return VD_String("JSON");
	default:
		return VD_String("Unknown");
	}
}

bool DocumentKindIsPackage(int32_t kind)
{
	const DocumentKindRow* row = _RowForKind(kind);
	return row != nullptr && row->package != 0;
}

bool DocumentKindIsJsonFormat(int32_t kind)
{
	const DocumentKindRow* row = _RowForKind(kind);
	return row != nullptr && row->json != 0;
}

bool DocumentKindIsLegacy(int32_t kind)
{
	const DocumentKindRow* row = _RowForKind(kind);
	return row != nullptr && row->legacy != 0;
}

VD_String DocumentKindExtension(int32_t kind, bool withDot)
{
	const DocumentKindRow* row = _RowForKind(kind);
	if (row == nullptr)
		return VD_String();
	VD_String extension(withDot ? "." : "");
	extension.Append(row->extension);
	return extension;
}

VD_String DocumentKindPattern(int32_t kind)
{
	for (const DocumentPatternRow& row : DocumentPatternTable) {
		if (row.kind == kind)
			return VD_String(row.pattern);
	}
	return VD_String();
}

bool IsMainDocumentKind(int32_t kind)
{
	return kind == 1 || kind == 3;
}

VD_String LowercaseExtension(const char* path)
{
	return VD_Path(path).Extension();
}

int32_t DocumentKindForExtension(const char* extension)
{
	std::string text = extension != nullptr ? extension : "";
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	}
	if (!text.empty() && text.front() == '.')
		text.erase(0, 1);
	const DocumentKindRow* row = _RowForExtension(text.c_str());
	return row != nullptr ? row->kind : kUnknownDocumentKind;
}

int32_t DocumentKindForPath(const char* path)
{
	return DocumentKindForExtension(LowercaseExtension(path).Buffer());
}

bool ExtensionIsJsonFormat(const char* path)
{
	return IsJsonFormatExtension(LowercaseExtension(path).Buffer());
}

bool ExtensionIsLegacyFormat(const char* path)
{
	return IsLegacyFormatExtension(LowercaseExtension(path).Buffer());
}

bool IsStyleExtension(const char* path)
{
	return IsStyleKindExtension(LowercaseExtension(path).Buffer());
}

bool IsExportPath(const char* path)
{
	return IsExportExtension(LowercaseExtension(path).Buffer());
}

VD_Path PathWithDocumentExtension(const char* path, int32_t kind)
{
	const DocumentKindRow* row = _RowForKind(kind);
	if (row == nullptr || LowercaseExtension(path).Equals(row->extension))
		return VD_Path(path);
	return ReplaceExtension(path, row->extension);
}

VD_Path ReplaceExtension(const char* path, const char* extension)
{
	if (path == nullptr)
		return VD_Path(path);
	// Only the file name's own dot counts: one in a folder name would put the file elsewhere.
	const char* slash = std::strrchr(path, '/');
	const char* name = slash != nullptr ? slash + 1 : path;
	const char* dot = std::strrchr(name, '.');
	if (dot == nullptr || dot == name)
		return VD_Path(path);
	std::string result(path, size_t(dot - path));
	result += '.';
	result += extension != nullptr ? extension : "";
	return VD_Path(result.c_str());
}

bool IsDocumentExtension(const char* extension)
{
	return _IsOneOf(
	    extension, {"kovo", "kovox", "kovoproj", "zelto", "zeltox", "zeltoproj", "zlto"});
}

bool IsZeltoExtension(const char* extension)
{
	return _IsOneOf(extension, {"zelto", "zeltox", "zeltoproj"});
}

bool IsStridanExtension(const char* extension)
{
	return _IsOneOf(extension, {"stridan", "stridanx", "stridanproj", "brvx"});
}

bool IsFleckoExtension(const char* extension)
{
	return _IsOneOf(extension, {"flecko", "fleckox", "fleckoproj"});
}

bool IsStyleKindExtension(const char* extension)
{
	return _IsOneOf(extension, {"kovostyle", "zeltostyle"});
}

bool IsExportExtension(const char* extension)
{
	return _IsOneOf(extension, {"kovoexport", "zeltoexport"});
}

bool IsActionExtension(const char* extension)
{
	return _IsOneOf(extension, {"kovoaction"});
}

bool IsJsonFormatExtension(const char* extension)
{
	const DocumentKindRow* row = _RowForExtension(extension);
	return row != nullptr && row->json != 0;
}

bool IsLegacyFormatExtension(const char* extension)
{
	const DocumentKindRow* row = _RowForExtension(extension);
	return row != nullptr && row->legacy != 0;
}
