#include "vd_guibase/shell/vd_colortheme.h"

#include <algorithm>
#include <cstdlib>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"

namespace {

constexpr int32_t kChannelCount = 4;

// Reads up to kChannelCount decimal integers separated by blanks; stops at the first text that
// is not one. The count read.
int32_t _ReadChannels(const char* text, long long (&values)[kChannelCount])
{
	int32_t count = 0;
	while (count < kChannelCount) {
		char* end = nullptr;
		const long long value = std::strtoll(text, &end, 10);
		if (end == text)
			break;
		// strtoll saturates out-of-range numbers, which the clamp below handles.
		values[count++] = value;
		text = end;
	}
	return count;
}

uint8_t _Clamp(long long value)
{
	return uint8_t(std::clamp<long long>(value, 0, 255));
}

} // namespace

void ApplyColorTheme(const VD_Message& prefs)
{
	const VD_ThemeColors::Key* keys = VD_ThemeColors::Keys();
	for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++) {
		const char* text = nullptr;
		if (!prefs.FindString(keys[i].name, text))
			continue;
		long long values[kChannelCount] = {};
		const int32_t count = _ReadChannels(text, values);
		rgb_color& color = *keys[i].color;
		if (count > 0)
			color.r = _Clamp(values[0]);
		if (count > 1)
			color.g = _Clamp(values[1]);
		if (count > 2)
			color.b = _Clamp(values[2]);
		// The stored alpha is read and ignored: interface colours are opaque.
		color.a = 255;
	}

	float lightness = VD_ThemeColors::kDefaultLightness;
	const char* text = nullptr;
	if (prefs.FindString(VD_ThemeColors::kLightnessKey, text)) {
		char* end = nullptr;
		const float value = std::strtof(text, &end);
		if (end != text)
			lightness = value;
	}
	VD_ThemeColors::SetThemeBrightness(lightness);
}

void StoreColorTheme(VD_Message& prefs)
{
	if (prefs.CountKeys() == 0)
		return;
	const VD_ThemeColors::Key* keys = VD_ThemeColors::Keys();
	for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++)
		prefs.Set(keys[i].name, *keys[i].color);
}
