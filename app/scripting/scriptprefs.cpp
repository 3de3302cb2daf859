#include "scripting/scriptprefs.h"

#include <cstdio>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"

void ScriptPrefs::SetBool(const char* key, bool value)
{
	if (fPrefs != nullptr && key != nullptr)
		fPrefs->Set(key, value);
}

bool ScriptPrefs::GetBool(const char* key, bool fallback) const
{
	bool value = fallback;
	if (fPrefs != nullptr && key != nullptr)
		(void)fPrefs->FindBool(key, value);
	return value;
}

void ScriptPrefs::SetInt(const char* key, int32_t value)
{
	if (fPrefs != nullptr && key != nullptr)
		fPrefs->Set(key, value);
}

int32_t ScriptPrefs::GetInt(const char* key, int32_t fallback) const
{
	const char* text = nullptr;
	if (fPrefs == nullptr || key == nullptr || !fPrefs->FindString(key, text) || text == nullptr)
		return fallback;
	int value = 0;
	return std::sscanf(text, "%d", &value) == 1 ? value : fallback;
}

void ScriptPrefs::SetFloat(const char* key, float value)
{
	if (fPrefs != nullptr && key != nullptr)
		fPrefs->Set(key, value);
}

float ScriptPrefs::GetFloat(const char* key, float fallback) const
{
	const char* text = nullptr;
	if (fPrefs == nullptr || key == nullptr || !fPrefs->FindString(key, text) || text == nullptr)
		return fallback;
	float value = 0.0f;
	return std::sscanf(text, "%f", &value) == 1 ? value : fallback;
}

void ScriptPrefs::SetString(const char* key, const char* value)
{
	if (fPrefs == nullptr || key == nullptr)
		return;
	VD_String text(value != nullptr ? value : "");
	text.RemoveChar('"');
	fPrefs->Set(key, text.Buffer());
}

const char* ScriptPrefs::GetString(const char* key, const char* fallback) const
{
	const char* text = nullptr;
	if (fPrefs != nullptr && key != nullptr && fPrefs->FindString(key, text))
		return text;
	return fallback;
}
