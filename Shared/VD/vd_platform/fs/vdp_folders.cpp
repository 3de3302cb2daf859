#include "vd_platform/fs/vdp_folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_platform/process/vdp_process.h"

namespace {

// The name inside base; empty without a base.
std::string Inside(const std::string& base, const std::string& name)
{
	if (base.empty())
		return std::string();
	return base.back() == '/' ? base + name : base + "/" + name;
}

// The folder of that name in base, made 0700 when missing; empty unless it is a folder (not a
// link) of the user's that nobody else may enter.
std::string PrivateRuntimeFolderIn(const std::string& base, const std::string& name)
{
	const std::string folder = Inside(base, name);
	if (folder.empty())
		return std::string();
	if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
		return std::string();
	struct stat info;
	if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()
	    || (info.st_mode & 0077) != 0)
		return std::string();
	return folder;
}

} // namespace

namespace vdp {

namespace {

void _DropTrailingSlashes(std::string& path)
{
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
}

// The variable's value when it is an absolute path (the XDG rule: relative values are ignored).
std::string _AbsoluteFromEnvironment(const char* name)
{
	const char* value = std::getenv(name);
	if (value == nullptr || value[0] != '/')
		return std::string();
	std::string path = value;
	_DropTrailingSlashes(path);
	return path;
}

std::string _UnderHome(const char* relative)
{
	std::string home = HomeFolder();
	if (home.empty())
		return home;
	if (home != "/")
		home += '/';
	return home.append(relative);
}

} // namespace

std::string HomeFolder()
{
	std::string home = _AbsoluteFromEnvironment("HOME");
	if (!home.empty())
		return home;
	long size = sysconf(_SC_GETPW_R_SIZE_MAX);
	std::vector<char> buffer(size_t(size > 0 ? size : 16384));
	struct passwd record;
	struct passwd* found = nullptr;
	if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
	    || found->pw_dir == nullptr || found->pw_dir[0] != '/')
		return std::string();
	home = found->pw_dir;
	_DropTrailingSlashes(home);
	return home;
}

std::string ConfigHome()
{
	std::string path = _AbsoluteFromEnvironment("XDG_CONFIG_HOME");
	return path.empty() ? _UnderHome(".config") : path;
}

std::string DataHome()
{
	std::string path = _AbsoluteFromEnvironment("XDG_DATA_HOME");
	return path.empty() ? _UnderHome(".local/share") : path;
}

namespace {

// The user folder `xdg-user-dir` answers for the name, when it exists; else the home folder.
std::string _UserFolder(const char* name)
{
	std::string answer;
	if (RunProgramWithOutput({"xdg-user-dir", name}, answer, 4096) == 0) {
		while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
			answer.pop_back();
		_DropTrailingSlashes(answer);
		struct stat info;
		if (!answer.empty() && answer[0] == '/' && stat(answer.c_str(), &info) == 0
		    && S_ISDIR(info.st_mode))
			return answer;
	}
	return HomeFolder();
}

} // namespace

std::string DesktopFolder()
{
	return _UserFolder("DESKTOP");
}

std::string DocumentsFolder()
{
	return _UserFolder("DOCUMENTS");
}

std::string SystemTempFolder()
{
	std::string path = _AbsoluteFromEnvironment("TMPDIR");
	struct stat info;
	if (!path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
		return path;
	return "/tmp";
}

std::string ExecutablePath()
{
	std::vector<char> buffer(4096);
	for (;;) {
		ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
		if (length < 0)
			return std::string();
		if (size_t(length) < buffer.size())
			return std::string(buffer.data(), size_t(length));
		buffer.resize(buffer.size() * 2);
	}
}

std::string MakePrivateFolder(const std::string& base, const std::string& prefix)
{
	const std::string pattern = Inside(base, prefix + "XXXXXX");
	if (pattern.empty())
		return std::string();
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back(0);
	if (mkdtemp(buffer.data()) == nullptr)
		return std::string();
	return std::string(buffer.data());
}

std::string UserRuntimeFolder()
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != nullptr && runtime[0] == '/')
		return runtime;
	return PrivateRuntimeFolderIn(SystemTempFolder(), "kovo-runtime-" + std::to_string(getuid()));
}

std::string PrivateRuntimeFolder(const char* name)
{
	const std::string runtime = UserRuntimeFolder();
	if (runtime.empty() || name == nullptr || name[0] == '\0')
		return std::string();
	return PrivateRuntimeFolderIn(runtime, name);
}

std::string EscapedFileName(const std::string& name, size_t maxEscaped)
{
	std::string escaped;
	for (unsigned char c : name) {
		if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
		    || c == '_' || c == '-') {
			escaped += static_cast<char>(c);
		} else {
			char code[4];
			snprintf(code, sizeof(code), "%%%02X", c);
			escaped += code;
		}
	}
	if (escaped.size() > maxEscaped) {
		uint64_t hash = 14695981039346656037ull;
		for (unsigned char c : name)
			hash = (hash ^ c) * 1099511628211ull;
		char hex[17];
		snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
		escaped = escaped.substr(0, maxEscaped) + "-" + hex;
	}
	return escaped;
}

} // namespace vdp
