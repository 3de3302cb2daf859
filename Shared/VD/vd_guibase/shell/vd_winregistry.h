#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_string.h"

// A reader of the values under one key of the local machine's registry (here the registry's
// substitute store). Values are read as raw bytes whatever their type; text values are UTF-16
// with their terminating zero. A key that cannot be opened leaves the object usable: every read
// answers false.
class VD_WinRegistry {
public:
	// The longest value ReadValue reads, in bytes (130 UTF-16 characters).
	static constexpr uint32_t kMaxValueBytes = 260;

	explicit VD_WinRegistry(const char16_t* subKey);
	virtual ~VD_WinRegistry();
	VD_WinRegistry(const VD_WinRegistry&) = delete;
	VD_WinRegistry& operator=(const VD_WinRegistry&) = delete;

	// Opens another key, closing the open one first; whether the key is open.
	bool Open(const char16_t* subKey);
	bool IsOpen() const { return fOpen; }
	const VD_String& SubKey() const { return fSubKey; }

	// The value's size in bytes; null names the key's default value. False without a key or
	// when the value is missing.
	[[nodiscard]] bool ValueSize(const char16_t* valueName, uint32_t* size) const;
	// Reads the value into a buffer of kMaxValueBytes bytes; the size is the bytes read. False
	// without a key, when the value is missing or longer than kMaxValueBytes.
	[[nodiscard]] bool ReadValue(const char16_t* valueName, void* buffer, uint32_t* size) const;

private:
	bool _Read(const char16_t* valueName, std::vector<uint8_t>& data) const;

	bool fOpen = false;
	VD_String fSubKey;
};
