#include "vd_platform/fs/vdp_trash.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_platform/fs/vdp_files.h"
#include "vd_platform/fs/vdp_folders.h"

namespace vdp {

namespace {

// Trash folders hold other people's deleted files: only their owner may look inside.
constexpr mode_t kTrashMode = 0700;
// Names tried for one item before giving up ("name", "name.2", ...).
constexpr int kMaxNameAttempts = 10000;

std::string _ParentOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return std::string();
	return slash == 0 ? "/" : path.substr(0, slash);
}

// Absolute form of the item's path, with "." and ".." resolved by text alone so that a link
// at the end is trashed itself, not what it points to.
std::string _AbsoluteItemPath(const char* path)
{
	std::string joined;
	if (path[0] != '/') {
		std::vector<char> cwd(4096);
		while (getcwd(cwd.data(), cwd.size()) == nullptr) {
			if (errno != ERANGE)
				return std::string();
			cwd.resize(cwd.size() * 2);
		}
		joined = cwd.data();
		joined += '/';
	}
	joined += path;

	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= joined.size()) {
		size_t end = joined.find('/', start);
		if (end == std::string::npos)
			end = joined.size();
		std::string part = joined.substr(start, end - start);
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(std::move(part));
		}
		start = end + 1;
	}
	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	return result;
}

// Percent-encoding of a path for the "Path=" key, as in a URL; "/" stays.
std::string _EncodePath(const std::string& path)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string encoded;
	for (unsigned char c : path) {
		bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
		    || std::string_view("/-_.!~*'()").find(char(c)) != std::string_view::npos;
		if (plain) {
			encoded += char(c);
		} else {
			encoded += '%';
			encoded += kHex[c >> 4];
			encoded += kHex[c & 15];
		}
	}
	return encoded;
}

// A folder of ours at the path: made with the trash rights when missing; never a link.
bool _OwnFolder(const std::string& path)
{
	if (mkdir(path.c_str(), kTrashMode) != 0 && errno != EEXIST)
		return false;
	struct stat info;
	return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

bool _PrepareTrash(const std::string& trash)
{
	return _OwnFolder(trash) && _OwnFolder(trash + "/files") && _OwnFolder(trash + "/info");
}

// Device of the path, or of its nearest existing ancestor.
bool _DeviceOf(std::string path, dev_t& device)
{
	struct stat info;
	while (!path.empty()) {
		if (stat(path.c_str(), &info) == 0) {
			device = info.st_dev;
			return true;
		}
		path = path == "/" ? std::string() : _ParentOf(path);
	}
	return false;
}

std::string _HomeTrash(dev_t itemDevice)
{
	std::string data = DataHome();
	dev_t device;
	if (data.empty() || !_DeviceOf(data, device) || device != itemDevice)
		return std::string();
	std::string trash = data + "/Trash";
	if (!MakeFolderWithParents(data.c_str()) || !_PrepareTrash(trash))
		return std::string();
	return trash;
}

// The trash at the top of the item's file system: the shared ".Trash" (only when it is a real
// folder with the sticky bit) holding one folder per user, else ".Trash-$uid".
std::string _TopTrash(const std::string& item, dev_t itemDevice)
{
	std::string top = _ParentOf(item);
	while (top != "/" && !top.empty()) {
		std::string parent = _ParentOf(top);
		struct stat info;
		if (stat(parent.c_str(), &info) != 0 || info.st_dev != itemDevice)
			break;
		top = parent;
	}
	if (top.empty())
		return std::string();
	std::string base = top == "/" ? std::string() : top;
	std::string uid = std::to_string(getuid());

	struct stat shared;
	std::string sharedTrash = base + "/.Trash";
	if (lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode)
	    && (shared.st_mode & S_ISVTX) != 0) {
		std::string own = sharedTrash + "/" + uid;
		if (_PrepareTrash(own))
			return own;
	}
	std::string own = base + "/.Trash-" + uid;
	return _PrepareTrash(own) ? own : std::string();
}

std::string _DeletionDate()
{
	time_t now = time(nullptr);
	struct tm local;
	char text[32];
	if (localtime_r(&now, &local) == nullptr
	    || strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local) == 0)
		return std::string();
	return text;
}

// The n-th candidate name: "name", then "name.2.ext" style, keeping the extension last.
std::string _TrashName(const std::string& name, int attempt)
{
	if (attempt == 1)
		return name;
	size_t dot = name.rfind('.');
	if (dot == std::string::npos || dot == 0)
		return name + "." + std::to_string(attempt);
	return name.substr(0, dot) + "." + std::to_string(attempt) + name.substr(dot);
}

bool _WriteAll(int fd, const std::string& text)
{
	size_t done = 0;
	while (done < text.size()) {
		ssize_t put = write(fd, text.data() + done, text.size() - done);
		if (put == -1 && errno == EINTR)
			continue;
		if (put <= 0)
			return false;
		done += size_t(put);
	}
	return true;
}

// The info record is created first and exclusively: it reserves the name, so two programs
// trashing at once never take the same one.
bool _MoveInto(const std::string& trash, const std::string& item, const std::string& name)
{
	std::string record
	    = "[Trash Info]\nPath=" + _EncodePath(item) + "\nDeletionDate=" + _DeletionDate() + "\n";
	for (int attempt = 1; attempt <= kMaxNameAttempts; attempt++) {
		std::string trashName = _TrashName(name, attempt);
		std::string info = trash + "/info/" + trashName + ".trashinfo";
		int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd == -1) {
			if (errno == EEXIST)
				continue;
			return false;
		}
		bool written = _WriteAll(fd, record);
		if (close(fd) != 0 || !written) {
			unlink(info.c_str());
			return false;
		}
		int moved = MoveNoReplace(item.c_str(), (trash + "/files/" + trashName).c_str());
		if (moved == kMoveDone)
			return true;
		unlink(info.c_str());
		if (moved != kMoveDestinationExists)
			return false;
	}
	return false;
}

} // namespace

bool MoveToTrash(const char* path)
{
	if (path == nullptr || *path == 0)
		return false;
	std::string item = _AbsoluteItemPath(path);
	size_t slash = item.rfind('/');
	if (item.empty() || slash == std::string::npos || slash + 1 == item.size())
		return false;
	std::string name = item.substr(slash + 1);

	struct stat info;
	if (lstat(item.c_str(), &info) != 0)
		return false;
	std::string trash = _HomeTrash(info.st_dev);
	if (trash.empty())
		trash = _TopTrash(item, info.st_dev);
	return !trash.empty() && _MoveInto(trash, item, name);
}

} // namespace vdp
