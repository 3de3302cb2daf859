#pragma once

#include <cstdint>

class VD_Message;
class VD_String;

// A script's view of the user-preferences message: named values kept as texts (integers "%d",
// numbers "%f", booleans "TRUE" or "FALSE", strings without double quotes). It owns nothing.
class ScriptPrefs {
public:
	explicit ScriptPrefs(VD_Message* prefs)
	    : fPrefs(prefs)
	{
	}

	void SetBool(const char* key, bool value);
	bool GetBool(const char* key, bool fallback) const;
	void SetInt(const char* key, int32_t value);
	// A stored text that does not begin with a number gives the default.
	int32_t GetInt(const char* key, int32_t fallback) const;
	void SetFloat(const char* key, float value);
	float GetFloat(const char* key, float fallback) const;
	// Null stores the empty text.
	void SetString(const char* key, const char* value);
	// Null when the key is absent and there is no default.
	const char* GetString(const char* key, const char* fallback) const;

	VD_Message* Message() const { return fPrefs; }

private:
	VD_Message* fPrefs;
};
