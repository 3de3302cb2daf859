#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace nio {
class input;
}

namespace fs {

class file;
struct file_status;

// Windows-style attribute bits kept in file_status.
inline constexpr uint32_t kAttributeReadOnly = 0x01;
inline constexpr uint32_t kAttributeHidden = 0x02;
inline constexpr uint32_t kAttributeSystem = 0x04;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeArchive = 0x20;
inline constexpr uint32_t kAttributeMask = 0x1B7;

bool exists(std::string_view path);
bool is_directory(std::string_view path);
// True when the folder was created under a repaired name (then held in path).
bool create_directory(std::string& path);
// Creates every missing folder above the path, outermost first.
void create_parent_directories(std::string_view path);
std::string full_path(std::string_view path);
// Characters a file system may refuse become their hex codes in brackets: a:b -> a[3a]b.
std::string sanitize_path(std::string_view path);

// (creation, modification), 100-ns ticks since 1601; 0 where the system keeps none.
std::pair<int64_t, int64_t> get_times(std::string_view path);
// Times of 0 are left alone; the system keeps no settable creation time here.
bool set_times(std::string_view path, int64_t creation, int64_t modification);
file_status read_status(std::string_view path);
void apply_status(std::string_view path, const file_status& status);

// Alternate data streams do not exist here: Mac metadata lives in AppleDouble
// companions ("._" + name beside the file).
bool supports_streams(std::string_view path);
std::string metadata_path(std::string_view path, bool forkRequired);
// Leaves the input at the Finder information of an AppleDouble file.
bool find_finder_info(nio::input& source);

// Closes `current` and opens the next volume of a numbered multi-volume set,
// when it exists; answers whether it did.
bool next_volume(file& current, std::string_view baseName, std::string_view marker, int digitWidth,
    int& counter);

} // namespace fs
