#include "vd_platform/registry/vdp_registry.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdp {

namespace {

// A store file larger than this is not ours; refusing it keeps a stray file from eating memory.
constexpr size_t kMaxStoreBytes = 64u << 20;

struct NamedValue {
	std::string name;
	RegistryValue value;
};

// Values keep the order they were first written in; the index finds one by its lower-case name,
// so a key of many values reads in linear time.
struct KeyRecord {
	std::string path; // as first written
	std::vector<NamedValue> values;
	std::unordered_map<std::string, size_t> index; // lower-case name to position in values
};

// Keys by their lower-case path, so a key's subtree follows it in order.
using Store = std::map<std::string, KeyRecord>;

std::string _Lower(std::string_view text)
{
	std::string lower(text);
	for (char& c : lower) {
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	}
	return lower;
}

// The path with empty parts dropped ("a\\\\b\\" is "a\\b"); empty when nothing is left.
std::string _NormalKey(std::string_view subKey)
{
	std::string path;
	size_t start = 0;
	while (start <= subKey.size()) {
		size_t end = subKey.find('\\', start);
		if (end == std::string_view::npos)
			end = subKey.size();
		if (end > start) {
			if (!path.empty())
				path += '\\';
			path.append(subKey.substr(start, end - start));
		}
		start = end + 1;
	}
	return path;
}

const char* _RootName(RegistryRoot root)
{
	switch (root) {
	case RegistryRoot::ClassesRoot:
		return "HKEY_CLASSES_ROOT";
	case RegistryRoot::CurrentUser:
		return "HKEY_CURRENT_USER";
	case RegistryRoot::LocalMachine:
		return "HKEY_LOCAL_MACHINE";
	}
	return "HKEY_UNKNOWN";
}

std::string _ConfigHome()
{
	const char* config = std::getenv("XDG_CONFIG_HOME");
	if (config != nullptr && config[0] == '/')
		return config;
	const char* home = std::getenv("HOME");
	if (home != nullptr && home[0] == '/')
		return std::string(home) + "/.config";
	long size = sysconf(_SC_GETPW_R_SIZE_MAX);
	std::vector<char> buffer(size_t(size > 0 ? size : 16384));
	struct passwd record;
	struct passwd* found = nullptr;
	if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
	    || found->pw_dir == nullptr || found->pw_dir[0] != '/')
		return std::string();
	return std::string(found->pw_dir) + "/.config";
}

std::string _StoreFolder()
{
	std::string config = _ConfigHome();
	if (config.empty())
		return config;
	while (config.size() > 1 && config.back() == '/')
		config.pop_back();
	return config + "/Vardel/Registry";
}

bool _MakeFolders(const std::string& folder)
{
	for (size_t slash = 1; slash <= folder.size(); slash++) {
		if (slash != folder.size() && folder[slash] != '/')
			continue;
		std::string level = folder.substr(0, slash);
		if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
			return false;
	}
	struct stat info;
	return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool _MustEscape(unsigned char c)
{
	return c < 0x20 || c >= 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '=';
}

std::string _Escape(std::string_view text)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string out;
	for (char c : text) {
		auto byte = static_cast<unsigned char>(c);
		if (_MustEscape(byte)) {
			out += '%';
			out += kHex[byte >> 4];
			out += kHex[byte & 15];
		} else {
			out += c;
		}
	}
	return out;
}

int _HexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

std::optional<std::string> _Unescape(std::string_view text)
{
	std::string out;
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] != '%') {
			out += text[i];
			continue;
		}
		if (i + 2 >= text.size())
			return std::nullopt;
		int high = _HexDigit(text[i + 1]);
		int low = _HexDigit(text[i + 2]);
		if (high < 0 || low < 0)
			return std::nullopt;
		out += char(high * 16 + low);
		i += 2;
	}
	return out;
}

std::optional<std::vector<uint8_t>> _FromHex(std::string_view text)
{
	if (text.size() % 2 != 0)
		return std::nullopt;
	std::vector<uint8_t> bytes;
	bytes.reserve(text.size() / 2);
	for (size_t i = 0; i < text.size(); i += 2) {
		int high = _HexDigit(text[i]);
		int low = _HexDigit(text[i + 1]);
		if (high < 0 || low < 0)
			return std::nullopt;
		bytes.push_back(uint8_t(high * 16 + low));
	}
	return bytes;
}

NamedValue* _FindValue(KeyRecord& record, std::string_view name)
{
	auto found = record.index.find(_Lower(name));
	return found == record.index.end() ? nullptr : &record.values[found->second];
}

// The value of that name, or a new empty one at the end of the key's values.
NamedValue& _FindOrAddValue(KeyRecord& record, std::string_view name)
{
	auto [found, added] = record.index.try_emplace(_Lower(name), record.values.size());
	if (added)
		record.values.push_back(NamedValue {std::string(name), RegistryValue()});
	return record.values[found->second];
}

// Removes the value of that name; the values after it move up one place.
bool _RemoveValue(KeyRecord& record, std::string_view name)
{
	auto found = record.index.find(_Lower(name));
	if (found == record.index.end())
		return false;
	const size_t position = found->second;
	record.index.erase(found);
	record.values.erase(record.values.begin() + std::ptrdiff_t(position));
	for (auto& [lower, at] : record.index) {
		if (at > position)
			at--;
	}
	return true;
}

// One value line: @=type:hex or "name"=type:hex.
bool _ParseValue(std::string_view line, NamedValue* out)
{
	size_t pos;
	if (line.starts_with("@=")) {
		out->name.clear();
		pos = 2;
	} else if (line.starts_with("\"")) {
		size_t close = line.find('"', 1);
		if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '=')
			return false;
		std::optional<std::string> name = _Unescape(line.substr(1, close - 1));
		if (!name || name->empty())
			return false;
		out->name = *name;
		pos = close + 2;
	} else {
		return false;
	}
	size_t colon = line.find(':', pos);
	if (colon == std::string_view::npos || colon == pos || colon - pos > 10)
		return false;
	uint64_t type = 0;
	for (size_t i = pos; i < colon; i++) {
		if (line[i] < '0' || line[i] > '9')
			return false;
		type = type * 10 + uint64_t(line[i] - '0');
	}
	if (type > UINT32_MAX)
		return false;
	std::optional<std::vector<uint8_t>> data = _FromHex(line.substr(colon + 1));
	if (!data)
		return false;
	out->value.type = uint32_t(type);
	out->value.data = std::move(*data);
	return true;
}

// Lines that do not parse are skipped: the file is outside input.
Store _Parse(std::string_view text)
{
	Store store;
	KeyRecord* current = nullptr;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string_view::npos)
			end = text.size();
		std::string_view line = text.substr(start, end - start);
		start = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.remove_suffix(1);
		if (line.empty())
			continue;
		if (line.front() == '[') {
			current = nullptr;
			if (line.back() != ']')
				continue;
			std::optional<std::string> raw = _Unescape(line.substr(1, line.size() - 2));
			if (!raw)
				continue;
			std::string path = _NormalKey(*raw);
			if (path.empty())
				continue;
			KeyRecord& record = store[_Lower(path)];
			if (record.path.empty())
				record.path = path;
			current = &record;
			continue;
		}
		NamedValue value;
		if (current == nullptr || !_ParseValue(line, &value))
			continue;
		NamedValue& stored = _FindOrAddValue(*current, value.name);
		stored.value = std::move(value.value);
	}
	return store;
}

std::string _Format(const Store& store)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string text;
	for (const auto& [lower, record] : store) {
		text += '[';
		text += _Escape(record.path);
		text += "]\n";
		for (const NamedValue& named : record.values) {
			if (named.name.empty()) {
				text += '@';
			} else {
				text += '"';
				text += _Escape(named.name);
				text += '"';
			}
			text += '=';
			text += std::to_string(named.value.type);
			text += ':';
			for (uint8_t byte : named.value.data) {
				text += kHex[byte >> 4];
				text += kHex[byte & 15];
			}
			text += '\n';
		}
	}
	return text;
}

// Holds the root's lock file for one operation: shared to read, exclusive to change.
class StoreLock {
public:
	StoreLock(const std::string& folder, RegistryRoot root, bool exclusive)
	{
		std::string path = folder + "/" + _RootName(root) + ".lock";
		fFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
		if (fFd < 0)
			return;
		int result;
		do
			result = flock(fFd, exclusive ? LOCK_EX : LOCK_SH);
		while (result != 0 && errno == EINTR);
		if (result != 0) {
			close(fFd);
			fFd = -1;
		}
	}
	~StoreLock()
	{
		if (fFd >= 0)
			close(fFd);
	}
	StoreLock(const StoreLock&) = delete;
	StoreLock& operator=(const StoreLock&) = delete;

	bool Held() const { return fFd >= 0; }

private:
	int fFd = -1;
};

int32_t _ErrorCode(int error)
{
	return error == EACCES || error == EPERM || error == EROFS ? kRegAccessDenied : kRegWriteFault;
}

// A missing file is an empty store.
int32_t _Read(const std::string& path, Store* store)
{
	// Without O_NONBLOCK a FIFO in the store's place would hold the open until a writer came.
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
	if (fd < 0) {
		if (errno == ENOENT)
			return kRegOk;
		return errno == EACCES ? kRegAccessDenied : kRegNotFound;
	}
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		close(fd);
		return kRegInvalidParameter;
	}
	std::string text;
	char buffer[16384];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof buffer);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		text.append(buffer, size_t(got));
		if (text.size() > kMaxStoreBytes) {
			close(fd);
			return kRegInvalidParameter;
		}
	}
	close(fd);
	*store = _Parse(text);
	return kRegOk;
}

int32_t _Write(const std::string& folder, RegistryRoot root, const Store& store)
{
	std::string temp = folder + "/." + _RootName(root) + ".XXXXXX";
	int fd = mkostemp(temp.data(), O_CLOEXEC);
	if (fd < 0)
		return _ErrorCode(errno);
	std::string text = _Format(store);
	size_t written = 0;
	while (written < text.size()) {
		ssize_t put = write(fd, text.data() + written, text.size() - written);
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0) {
			int error = errno;
			close(fd);
			unlink(temp.c_str());
			return _ErrorCode(error);
		}
		written += size_t(put);
	}
	if (fsync(fd) != 0 || close(fd) != 0) {
		int error = errno;
		unlink(temp.c_str());
		return _ErrorCode(error);
	}
	std::string path = folder + "/" + _RootName(root) + ".reg";
	if (rename(temp.c_str(), path.c_str()) != 0) {
		int error = errno;
		unlink(temp.c_str());
		return _ErrorCode(error);
	}
	return kRegOk;
}

// Reads the store under a shared lock.
int32_t _Load(RegistryRoot root, Store* store)
{
	std::string folder = _StoreFolder();
	if (folder.empty())
		return kRegNotFound;
	struct stat info;
	if (stat(folder.c_str(), &info) != 0)
		return kRegOk; // nothing was ever written
	StoreLock lock(folder, root, false);
	return _Read(folder + "/" + _RootName(root) + ".reg", store);
}

// Reads, changes and writes the store back whole under the exclusive lock. change answers the
// operation's result; the store is written only when that is kRegOk and it changed something.
template <typename Change> int32_t _Modify(RegistryRoot root, bool create, Change change)
{
	std::string folder = _StoreFolder();
	if (folder.empty())
		return kRegAccessDenied;
	if (create) {
		if (!_MakeFolders(folder))
			return kRegAccessDenied;
	} else {
		struct stat info;
		if (stat(folder.c_str(), &info) != 0)
			return kRegNotFound;
	}
	StoreLock lock(folder, root, true);
	if (!lock.Held())
		return kRegAccessDenied;
	Store store;
	if (int32_t result = _Read(folder + "/" + _RootName(root) + ".reg", &store); result != kRegOk)
		return result;
	if (int32_t result = change(store); result != kRegOk)
		return result;
	return _Write(folder, root, store);
}

} // namespace

std::string RegistryStorePath(RegistryRoot root)
{
	std::string folder = _StoreFolder();
	if (folder.empty())
		return folder;
	return folder + "/" + _RootName(root) + ".reg";
}

bool RegistryKeyExists(RegistryRoot root, std::string_view subKey)
{
	std::string path = _NormalKey(subKey);
	if (path.empty())
		return false;
	Store store;
	if (_Load(root, &store) != kRegOk)
		return false;
	return store.count(_Lower(path)) != 0;
}

int32_t RegistrySetValue(RegistryRoot root, std::string_view subKey, std::string_view valueName,
    uint32_t type, const void* data, uint32_t size)
{
	std::string path = _NormalKey(subKey);
	if (path.empty() || (data == nullptr && size != 0))
		return kRegInvalidParameter;
	const auto* bytes = static_cast<const uint8_t*>(data);
	return _Modify(root, true, [&](Store& store) {
		// Every key on the way exists, as the registry makes them.
		for (size_t end = 0; end != std::string::npos;) {
			end = path.find('\\', end + 1);
			std::string level = path.substr(0, end);
			KeyRecord& record = store[_Lower(level)];
			if (record.path.empty())
				record.path = level;
		}
		NamedValue& value = _FindOrAddValue(store[_Lower(path)], valueName);
		value.value.type = type;
		value.value.data.assign(bytes, bytes + size);
		return kRegOk;
	});
}

int32_t RegistryGetValue(
    RegistryRoot root, std::string_view subKey, std::string_view valueName, RegistryValue* value)
{
	std::string path = _NormalKey(subKey);
	if (path.empty() || value == nullptr)
		return kRegInvalidParameter;
	Store store;
	if (int32_t result = _Load(root, &store); result != kRegOk)
		return result;
	auto key = store.find(_Lower(path));
	if (key == store.end())
		return kRegNotFound;
	NamedValue* found = _FindValue(key->second, valueName);
	if (found == nullptr)
		return kRegNotFound;
	*value = found->value;
	return kRegOk;
}

int32_t RegistryDeleteValue(RegistryRoot root, std::string_view subKey, std::string_view valueName)
{
	std::string path = _NormalKey(subKey);
	if (path.empty())
		return kRegInvalidParameter;
	return _Modify(root, false, [&](Store& store) {
		auto key = store.find(_Lower(path));
		if (key == store.end())
			return kRegNotFound;
		return _RemoveValue(key->second, valueName) ? kRegOk : kRegNotFound;
	});
}

int32_t RegistryDeleteTree(RegistryRoot root, std::string_view subKey)
{
	std::string path = _NormalKey(subKey);
	if (path.empty())
		return kRegInvalidParameter;
	return _Modify(root, false, [&](Store& store) {
		std::string lower = _Lower(path);
		auto key = store.find(lower);
		if (key == store.end())
			return kRegNotFound;
		store.erase(key);
		// The subtree is contiguous in order, though not always right after its key ("a!" sorts
		// between "a" and "a\\b").
		std::string below = lower + '\\';
		auto first = store.lower_bound(below);
		auto last = first;
		while (last != store.end() && last->first.starts_with(below))
			++last;
		store.erase(first, last);
		return kRegOk;
	});
}

} // namespace vdp
