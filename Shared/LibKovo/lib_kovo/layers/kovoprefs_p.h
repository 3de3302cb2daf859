#pragma once

// Preference values as the preferences message keeps them: colours "r g b a", integers "%d",
// numbers "%f", booleans TRUE or FALSE. A loader changes its value only when the key is present
// and reads; colour channels are clamped to 0..255.

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"

namespace kovoprefs {

inline void SaveInt(VD_Message& prefs, const char* key, int32_t value)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%d", value);
	prefs.Set(key, text);
}

inline void SaveFloat(VD_Message& prefs, const char* key, float value)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
	prefs.Set(key, text);
}

inline void SaveBool(VD_Message& prefs, const char* key, bool value)
{
	prefs.Set(key, value ? "TRUE" : "FALSE");
}

inline void SaveColor(VD_Message& prefs, const char* key, const rgb_color& color)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%d %d %d %d", color.r, color.g, color.b, color.a);
	prefs.Set(key, text);
}

inline void SaveText(VD_Message& prefs, const char* key, const VD_String& text)
{
	prefs.Set(key, text.Buffer());
}

template <class Target> void LoadInt(const VD_Message& prefs, const char* key, Target& target)
{
	const char* text = nullptr;
	int value = 0;
	if (prefs.FindString(key, text) && text != nullptr && std::sscanf(text, "%d", &value) == 1)
		target = static_cast<int32_t>(value);
}

template <class Target> void LoadFloat(const VD_Message& prefs, const char* key, Target& target)
{
	const char* text = nullptr;
	float value = 0.0f;
	if (prefs.FindString(key, text) && text != nullptr && std::sscanf(text, "%f", &value) == 1)
		target = value;
}

template <class Target> void LoadBool(const VD_Message& prefs, const char* key, Target& target)
{
	bool value = false;
	if (prefs.FindBool(key, value))
		target = value;
}

inline uint8_t ColorChannel(int value)
{
	return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

inline void LoadColor(const VD_Message& prefs, const char* key, rgb_color& color)
{
	const char* text = nullptr;
	int r = 0;
	int g = 0;
	int b = 0;
	int a = 0;
	if (!prefs.FindString(key, text) || text == nullptr
	    || std::sscanf(text, "%d %d %d %d", &r, &g, &b, &a) != 4)
		return;
	color = {ColorChannel(r), ColorChannel(g), ColorChannel(b), ColorChannel(a)};
}

inline void LoadText(const VD_Message& prefs, const char* key, VD_String& target)
{
	const char* text = nullptr;
	if (prefs.FindString(key, text))
		target.Set(text != nullptr ? text : "");
}

} // namespace kovoprefs
