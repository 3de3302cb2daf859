#include "archive/fs/filesystem.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/basic/path.h"
#include "archive/fs/file.h"
#include "archive/fs/file_status.h"
#include "archive/fs/filesystem_exception.h"
#include "archive/fs/system_path_p.h"
#include "archive/nio/input.h"

namespace fs {

namespace {

constexpr char kSeparator = '/';

// AppleDouble: magic, version, and the Finder information entry id.
constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kAppleDoubleVersion = 0x00020000;
constexpr uint32_t kFinderInfoEntry = 9;
constexpr size_t kAppleDoubleHeader = 26;
constexpr size_t kAppleDoubleEntry = 12;

bool IsRefused(char c)
{
	const unsigned char u = static_cast<unsigned char>(c);
	return u < 0x20 || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>'
	    || c == '?' || c == '\\' || c == '|';
}

uint32_t Be32(const uint8_t* p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int64_t Ticks(const struct timespec& t)
{
	return int64_t(t.tv_sec) * basic::kTicksPerSecond + t.tv_nsec / 100 + basic::kUnixEpochTicks;
}

struct timespec Timespec(int64_t ticks)
{
	const int64_t sinceEpoch = ticks - basic::kUnixEpochTicks;
	int64_t seconds = sinceEpoch / basic::kTicksPerSecond;
	int64_t rest = sinceEpoch % basic::kTicksPerSecond;
	if (rest < 0) {
		rest += basic::kTicksPerSecond;
		--seconds;
	}
	struct timespec t;
	t.tv_sec = static_cast<time_t>(seconds);
	t.tv_nsec = static_cast<long>(rest * 100);
	return t;
}

// Extracted folders are never writable by others, whatever the umask.
constexpr mode_t kFolderMode = 0755;

// Creates one folder; on refusal under a repaired name. True when repaired.
bool MakeFolder(std::string& path)
{
	const char* name = system_path(path);
	if (name && (mkdir(name, kFolderMode) == 0 || errno == EEXIST))
		return false;
	const std::string repaired = sanitize_path(path);
	if (repaired == path)
		return false;
	const char* repairedName = system_path(repaired);
	if (!repairedName || (mkdir(repairedName, kFolderMode) != 0 && errno != EEXIST))
		throw filesystem_exception("cannot create", path);
	path = repaired;
	return true;
}

size_t ReadFully(nio::input& source, void* destination, size_t n)
{
	size_t done = 0;
	while (done < n) {
		const size_t got = source.read(static_cast<char*>(destination) + done, n - done);
		if (got == 0)
			break;
		done += got;
	}
	return done;
}

} // namespace

bool exists(std::string_view path)
{
	struct stat info;
	const std::string p(path);
	const char* name = system_path(p);
	return name && stat(name, &info) == 0;
}

bool is_directory(std::string_view path)
{
	struct stat info;
	const std::string p(path);
	const char* name = system_path(p);
	return name && stat(name, &info) == 0 && S_ISDIR(info.st_mode);
}

void create_parent_directories(std::string_view path)
{
	std::string parent = basic::folder_name(path, kSeparator);
	if (parent.empty() || exists(parent))
		return;
	create_parent_directories(parent);
	MakeFolder(parent);
}

bool create_directory(std::string& path)
{
	if (path.empty() || exists(path))
		return false;
	create_parent_directories(path);
	return MakeFolder(path);
}

std::string full_path(std::string_view path)
{
	try {
		return std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
	} catch (...) {
		return std::string(path);
	}
}

std::string sanitize_path(std::string_view path)
{
	while (!path.empty() && path.back() == ' ')
		path.remove_suffix(1);
	std::vector<std::string_view> parts;
	size_t start = 0;
	for (;;) {
		const size_t slash = path.find(kSeparator, start);
		parts.push_back(path.substr(start, slash - start));
		if (slash == std::string_view::npos)
			break;
		start = slash + 1;
	}
	static const char kHex[] = "0123456789abcdef";
	std::string result;
	for (size_t i = 0; i < parts.size(); ++i) {
		if (i)
			result.push_back(kSeparator);
		const std::string_view part = parts[i];
		if (i == 0 && part.size() == 2 && part[1] == ':') {
			result.append(part);
			continue;
		}
		bool inRun = false;
		for (const char c : part) {
			if (IsRefused(c)) {
				if (!inRun)
					result.push_back('[');
				inRun = true;
				const unsigned char u = static_cast<unsigned char>(c);
				result.push_back(kHex[u >> 4]);
				result.push_back(kHex[u & 15]);
			} else {
				if (inRun)
					result.push_back(']');
				inRun = false;
				result.push_back(c);
			}
		}
		if (inRun)
			result.push_back(']');
	}
	return result;
}

std::pair<int64_t, int64_t> get_times(std::string_view path)
{
	const std::string p(path);
	struct statx info;
	const char* name = system_path(p);
	if (!name || statx(AT_FDCWD, name, 0, STATX_MTIME | STATX_BTIME, &info) != 0)
		throw filesystem_exception("cannot access timestamps", p);
	const auto ticks = [](const struct statx_timestamp& t) {
		struct timespec s;
		s.tv_sec = static_cast<time_t>(t.tv_sec);
		s.tv_nsec = static_cast<long>(t.tv_nsec);
		return Ticks(s);
	};
	const int64_t creation = (info.stx_mask & STATX_BTIME) ? ticks(info.stx_btime) : 0;
	const int64_t modification = (info.stx_mask & STATX_MTIME) ? ticks(info.stx_mtime) : 0;
	return {creation, modification};
}

bool set_times(std::string_view path, int64_t creation, int64_t modification)
{
	const std::string p(path);
	if (!exists(p))
		return false;
	if (modification == 0)
		return true;
	struct timespec times[2];
	times[0].tv_sec = 0;
	times[0].tv_nsec = UTIME_OMIT;
	times[1] = Timespec(modification);
	return utimensat(AT_FDCWD, system_path(p), times, 0) == 0;
}

file_status read_status(std::string_view path)
{
	file_status status;
	const auto [creation, modification] = get_times(path);
	status.creation = basic::time_record(creation);
	status.modification = basic::time_record(modification);

	struct stat info;
	const std::string p(path);
	const char* name = system_path(p);
	if (!name || stat(name, &info) != 0)
		throw filesystem_exception("cannot access timestamps", std::string(path));
	uint32_t attributes = 0;
	if (!(info.st_mode & S_IWUSR))
		attributes |= kAttributeReadOnly;
	if (S_ISDIR(info.st_mode))
		attributes |= kAttributeDirectory;
	else
		attributes |= kAttributeArchive;
	status.attributes = attributes & kAttributeMask;
	status.read_only = (attributes & kAttributeReadOnly) != 0;
	status.permissions = status.read_only ? 0440 : 0640;
	if (S_ISDIR(info.st_mode))
		status.permissions |= 0110;

	const std::string companion = metadata_path(path, true);
	if (exists(companion)) {
		try {
			file metadata(companion, open_mode::read);
			if (find_finder_info(metadata))
				ReadFully(metadata, status.finder_info, sizeof(status.finder_info));
		} catch (const filesystem_exception&) {
			// An unreadable companion carries no Finder information.
		}
	}
	return status;
}

void apply_status(std::string_view path, const file_status& status)
{
	set_times(path, status.creation.time, status.modification.time);
	const std::string p(path);
	struct stat info;
	const char* name = system_path(p);
	if (!name || stat(name, &info) != 0)
		return;
	const bool readOnly = status.read_only || (status.attributes & kAttributeReadOnly);
	mode_t mode = info.st_mode & 07777;
	mode = readOnly ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
	chmod(name, mode);
}

bool supports_streams(std::string_view path)
{
	return false;
}

std::string metadata_path(std::string_view path, bool forkRequired)
{
	const std::string folder = basic::folder_name(path, kSeparator);
	std::string result = folder;
	if (!folder.empty() && folder.back() != kSeparator)
		result.push_back(kSeparator);
	result += "._";
	result += basic::base_name(path, kSeparator);
	return result;
}

bool find_finder_info(nio::input& source)
{
	uint8_t header[kAppleDoubleHeader];
	if (ReadFully(source, header, sizeof(header)) != sizeof(header))
		return false;
	if (Be32(header) != kAppleDoubleMagic || Be32(header + 4) != kAppleDoubleVersion)
		return false;
	const uint32_t entries = uint32_t(header[24]) << 8 | header[25];
	for (uint32_t i = 0; i < entries; ++i) {
		uint8_t entry[kAppleDoubleEntry];
		if (ReadFully(source, entry, sizeof(entry)) != sizeof(entry))
			return false;
		if (Be32(entry) == kFinderInfoEntry)
			return source.seek(Be32(entry + 4));
	}
	return false;
}

bool next_volume(
    file& current, std::string_view baseName, std::string_view marker, int digitWidth, int& counter)
{
	const std::string currentPath = current.path();
	current.close();
	const auto number = [digitWidth](int value) {
		char digits[32];
		std::snprintf(digits, sizeof(digits), "%0*d", digitWidth, value);
		return std::string(digits);
	};
	std::string name = basic::stem(baseName);
	const std::string first = std::string(marker) + number(1);
	const size_t at = name.find(first);
	if (at == std::string::npos)
		return false;
	name.replace(at + marker.size(), first.size() - marker.size(), number(counter));
	name += basic::extension(currentPath);
	const std::string next
	    = basic::join_path(basic::folder_name(currentPath, kSeparator), name, kSeparator);
	if (next == currentPath || !exists(next))
		return false;
	current.set_path(next);
	current.open(open_mode::read);
	++counter;
	return true;
}

} // namespace fs
