#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The registry's substitute: one small key store per root key, kept as a text file in the user's
// configuration folder ("Vardel/Registry" under the XDG configuration folder). Key paths use "\"
// between their parts and compare without regard to ASCII case, as the registry's do; values keep
// their type number and raw bytes (text values are stored as the caller hands them, UTF-16 for
// the wide calls). Every change rewrites the whole file through a temporary file and a rename,
// under a lock file, so another process sees either the old store or the new one. Links nothing
// of Kovo and opens no window: the thumbnail handler's library links it too.
namespace vdp {

enum class RegistryRoot : int32_t {
	ClassesRoot,
	CurrentUser,
	LocalMachine,
};

// Value types, numbered as the registry numbers them.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegString = 1;
constexpr uint32_t kRegExpandString = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDWord = 4;

// Results, numbered as the system's error codes so callers convert them as they would those.
constexpr int32_t kRegOk = 0;
constexpr int32_t kRegNotFound = 2; // ERROR_FILE_NOT_FOUND
constexpr int32_t kRegAccessDenied = 5; // ERROR_ACCESS_DENIED
constexpr int32_t kRegWriteFault = 29; // ERROR_WRITE_FAULT
constexpr int32_t kRegInvalidParameter = 87; // ERROR_INVALID_PARAMETER

struct RegistryValue {
	uint32_t type = kRegNone;
	std::vector<uint8_t> data;
};

// The file that holds the root's keys, or empty when there is no configuration folder.
std::string RegistryStorePath(RegistryRoot root);

// Whether the key exists (every key on the way to a key written exists).
bool RegistryKeyExists(RegistryRoot root, std::string_view subKey);

// Sets a value, creating the key and the keys on the way. An empty value name is the key's
// default value. An empty key path is refused.
[[nodiscard]] int32_t RegistrySetValue(RegistryRoot root, std::string_view subKey,
    std::string_view valueName, uint32_t type, const void* data, uint32_t size);

// Reads a value: kRegNotFound when the key or the value is missing.
[[nodiscard]] int32_t RegistryGetValue(
    RegistryRoot root, std::string_view subKey, std::string_view valueName, RegistryValue* value);

// Removes one value of a key.
[[nodiscard]] int32_t RegistryDeleteValue(
    RegistryRoot root, std::string_view subKey, std::string_view valueName);

// Removes the key with its values and every key below it; kRegNotFound when it is missing. An
// empty key path is refused rather than clearing the whole root.
[[nodiscard]] int32_t RegistryDeleteTree(RegistryRoot root, std::string_view subKey);

} // namespace vdp
