#include "vd_media/pictures/vd_psdlayerinfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A field of decimal digits only that fits an int; anything else (signs included) is no number.
bool ParseDigits(const char* start, const char* end, int32_t& value)
{
	if (start == end)
		return false;
	for (const char* p = start; p < end; p++) {
		if (*p < '0' || *p > '9')
			return false;
	}
	int64_t result = 0;
	for (const char* p = start; p < end; p++) {
		result = result * 10 + (*p - '0');
		if (result > INT32_MAX)
			return false;
	}
	value = int32_t(result);
	return true;
}

} // namespace

VD_PsdLayerInfo::VD_PsdLayerInfo() = default;

VD_PsdLayerInfo::~VD_PsdLayerInfo() = default;

VD_String VD_PsdLayerInfo::Encode() const
{
	VD_String text;
	text.SetInt(layerIndex);
	text.Append("|");
	text.AppendInt(layerId);
	text.Append("|");
	text.Append(path);
	return text;
}

void VD_PsdLayerInfo::Decode(const char* text)
{
	layerId = -2;
	path.Set("");
	name.Set("");
	layerIndex = -1;
	if (text == nullptr)
		return;

	const char* end = text + std::strlen(text);
	const char* first = std::strchr(text, '|');
	int32_t value = 0;
	if (ParseDigits(text, first != nullptr ? first : end, value))
		layerIndex = value;
	if (first == nullptr)
		return;

	const char* second = std::strchr(first + 1, '|');
	if (ParseDigits(first + 1, second != nullptr ? second : end, value))
		layerId = value;
	path.Set(std::strrchr(text, '|') + 1);
	const int32_t slash = path.FindLastChar('/');
	name.Set(slash >= 0 ? path.Buffer() + slash + 1 : path.Buffer());
}
