#include "vd_base/foundation/vd_documentkinds.h"

#include <cstring>
#include <initializer_list>

#include "vd_base/foundation/vd_string.h"

namespace {

struct DocumentKind {
	int32_t id;
	const char* extension;
};

// The export profiles, current and former product name.
constexpr DocumentKind kDocumentKinds[] = {
    {5, "kovoexport"},
    {14, "zeltoexport"},
};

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

VD_String DocumentKindExtension(int32_t kind, bool withDot)
{
	for (const DocumentKind& row : kDocumentKinds) {
		if (row.id != kind)
			continue;
		VD_String extension(withDot ? "." : "");
		extension.Append(row.extension);
		return extension;
	}
	return VD_String();
}

bool IsDocumentExtension(const char* extension)
{
	return _IsOneOf(
	    extension, {"kovo", "kovox", "kovoproj", "zelto", "zeltox", "zeltoproj", "zlto"});
}

bool IsFleckoExtension(const char* extension)
{
	return _IsOneOf(extension, {"flecko", "fleckox", "fleckoproj"});
}

bool IsStridanExtension(const char* extension)
{
	return _IsOneOf(extension, {"stridan", "stridanx", "stridanproj", "brvx"});
}
