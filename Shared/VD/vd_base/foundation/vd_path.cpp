#include "vd_base/foundation/vd_path.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_userprefs.h"
#include "vd_platform/fs/vdp_files.h"
#include "vd_platform/fs/vdp_folders.h"
#include "vd_platform/fs/vdp_trash.h"
#include "vd_platform/text/vdp_text.h"

namespace {

constexpr char kSeparatorText[] = "/";
// MakeUnique tries this many numbered variants.
constexpr int32_t kMaxUniqueVariants = 10000;
// WaitUntilUnchanged: passes of one second, and how old the last change must be.
constexpr int kSettlePasses = 10;
constexpr uint32_t kSettledSeconds = 4;
// SecondsSinceModified of a file whose modification time reads 0.
constexpr int64_t kNeverModifiedSeconds = 100000000;
// Sequence numbers are read into 64 bits; further leading digits stay in the prefix.
constexpr int32_t kMaxSequenceDigits = 18;
// The text shown for a folder's kind, as a string-table key and its default.
constexpr char kFolderKindKey[] = "/Strings/Folder=Folder";

bool _StatFollowing(const char* path, struct stat& info)
{
	return path != nullptr && path[0] != 0 && stat(path, &info) == 0;
}

// Only regular files are opened to answer questions: opening a FIFO or a device could block or
// have effects.
bool _IsRegularFile(const char* path)
{
	struct stat info;
	return _StatFollowing(path, info) && S_ISREG(info.st_mode);
}

// Seconds of the modification time, and of the birth time when the file system records one.
bool _FileTimes(const char* path, uint32_t& created, uint32_t& modified)
{
	if (path == nullptr || path[0] == 0)
		return false;
	struct statx info;
	if (statx(AT_FDCWD, path, 0, STATX_MTIME | STATX_BTIME, &info) != 0)
		return false;
	modified = uint32_t(info.stx_mtime.tv_sec);
	created = (info.stx_mask & STATX_BTIME) != 0 ? uint32_t(info.stx_btime.tv_sec) : modified;
	return true;
}

// The extension as written in the name (the rule of VD_Path::Extension without the case
// change).
VD_String _ExtensionAsWritten(const VD_String& path)
{
	int32_t dot = path.FindLastChar('.');
	int32_t slash = path.FindLastChar(VD_Path::kSeparator);
	int32_t backslash = path.FindLastChar(VD_Path::kForeignSeparator);
	if (dot < 0 || dot < slash || dot < backslash)
		return VD_String();
	return path.Substring(dot + 1, -1);
}

// "/a/./b/../c" gives "/a/c"; a trailing separator is kept.
std::string _ResolveDots(const std::string& absolute)
{
	std::vector<std::string_view> parts;
	std::string_view rest(absolute);
	while (!rest.empty()) {
		size_t slash = rest.find('/');
		std::string_view part = rest.substr(0, slash);
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		if (slash == std::string_view::npos)
			break;
		rest.remove_prefix(slash + 1);
	}
	std::string result;
	for (std::string_view part : parts) {
		result += '/';
		result += part;
	}
	if (result.empty() || (absolute.back() == '/' && result.back() != '/'))
		result += '/';
	return result;
}

int _HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

bool _EqualsIgnoringCase(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); i++) {
		char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
		char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
		if (x != y)
			return false;
	}
	return true;
}

} // namespace

// -- Construction ------------------------------------------------------------------------------

VD_Path::VD_Path() = default;

VD_Path::VD_Path(const char* text)
    : VD_String(text)
{
}

VD_Path::VD_Path(const VD_String& other)
    : VD_String(other)
{
}

VD_Path::VD_Path(const VD_Path& other) = default;

VD_Path& VD_Path::operator=(const char* text)
{
	if (text != fBuffer)
		Set(text);
	return *this;
}

VD_Path& VD_Path::operator=(const VD_String& other)
{
	Set(other);
	return *this;
}

VD_Path& VD_Path::operator=(const VD_Path& other)
{
	VD_String::operator=(other);
	return *this;
}

VD_Path::~VD_Path() = default;

const char* VD_Path::ClassName() const
{
	return "VD_Path";
}

bool VD_Path::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return std::strcmp(name, "VD_Path") == 0 || VD_String::IsKindOf(name);
}

// -- Taking a path apart -----------------------------------------------------------------------

VD_Path VD_Path::ParentFolder() const
{
	int32_t slash = FindLastChar(kSeparator);
	if (slash < 0)
		return VD_Path();
	// The root is an item's folder like any other, but has none of its own.
	if (slash == 0)
		return fLength > 1 ? VD_Path(kSeparatorText) : VD_Path();
	return VD_Path(Left(slash));
}

VD_String VD_Path::FileName() const
{
	VD_String name;
	int32_t slash = FindLastChar(kSeparator);
	if (slash >= 0) {
		name = Substring(slash + 1, -1);
	} else {
		int32_t backslash = FindLastChar(kForeignSeparator);
		if (backslash < 0)
			return VD_String();
		name = Substring(backslash + 1, -1);
	}
	if (name.FindChar(kForeignSeparator) >= 0)
		name = Substring(FindLastChar(kForeignSeparator) + 1, -1);
	return name;
}

VD_String VD_Path::NameWithoutExtension() const
{
	int32_t slash = FindLastChar(kSeparator);
	VD_String component = slash >= 0 ? Substring(slash + 1, -1) : VD_String();
	if (component.IsEmpty())
		component = *this;
	if (component.FindChar(kForeignSeparator) >= 0)
		component = Substring(FindLastChar(kForeignSeparator) + 1, -1);
	int32_t dot = component.FindLastChar('.');
	return dot >= 0 ? component.Left(dot) : component;
}

VD_String VD_Path::Extension() const
{
	VD_String extension = _ExtensionAsWritten(*this);
	extension.ToLower();
	return extension;
}

VD_StringList* VD_Path::Components() const
{
	return Split(kSeparatorText);
}

bool VD_Path::BeginsWith(const VD_String& other) const
{
	return other.Length() <= fLength
	    && std::memcmp(fBuffer, other.Buffer(), size_t(other.Length())) == 0;
}

bool VD_Path::IsRelative() const
{
	return fLength == 0 || fBuffer[0] != kSeparator;
}

// -- Changing a path in place ------------------------------------------------------------------

void VD_Path::Append(const char* component)
{
	if (component == nullptr)
		return;
	if (fLength > 0 && fBuffer[fLength - 1] != kSeparator && component[0] != kSeparator)
		AppendChar(kSeparator);
	VD_String::Append(component);
}

void VD_Path::AppendExtension(const char* extension)
{
	if (fLength > 0 && fBuffer[fLength - 1] == kSeparator)
		RemoveLast(1);
	bool pathEndsWithDot = fLength > 0 && fBuffer[fLength - 1] == '.';
	bool extensionHasDot = extension != nullptr && extension[0] == '.';
	if (!pathEndsWithDot && !extensionHasDot)
		AppendChar('.');
	VD_String::Append(extension);
}

void VD_Path::ToBackslashes()
{
	ReplaceChar(kForeignSeparator, kSeparator);
}

void VD_Path::ToSlashes()
{
	ReplaceChar(kForeignSeparator, kSeparator);
}

void VD_Path::SetToSeparator()
{
	Set(kSeparatorText);
}

void VD_Path::MakeAbsolute()
{
	if (!IsRelative())
		return;
	std::vector<char> folder(4096);
	while (getcwd(folder.data(), folder.size()) == nullptr) {
		if (errno != ERANGE)
			return;
		folder.resize(folder.size() * 2);
	}
	std::string joined = folder.data();
	if (fLength > 0) {
		joined += kSeparator;
		joined.append(fBuffer, size_t(fLength));
	}
	Set(_ResolveDots(joined).c_str());
}

// -- Building names ----------------------------------------------------------------------------

VD_Path VD_Path::NumberedVariant(int32_t number, const char* separator) const
{
	VD_String name = NameWithoutExtension();
	name.Append(separator);
	name.AppendInt(number);
	VD_String extension = Extension();
	if (!extension.IsEmpty()) {
		name.AppendChar('.');
		name.Append(extension);
	}
	VD_Path variant = ParentFolder();
	variant.Append(name);
	return variant;
}

VD_Path VD_Path::FromUrl(const char* url)
{
	if (url == nullptr || url[0] == 0)
		return VD_Path();
	std::string_view rest(url);
	if (rest.size() < 5 || !_EqualsIgnoringCase(rest.substr(0, 5), "file:"))
		return VD_Path();
	rest.remove_prefix(5);
	if (rest.substr(0, 2) == "//") {
		rest.remove_prefix(2);
		size_t slash = rest.find('/');
		if (slash == std::string_view::npos)
			return VD_Path();
		std::string_view host = rest.substr(0, slash);
		if (!host.empty() && !_EqualsIgnoringCase(host, "localhost"))
			return VD_Path();
		rest.remove_prefix(slash);
	}
	if (rest.empty() || rest[0] != '/')
		return VD_Path();

	std::string decoded;
	for (size_t i = 0; i < rest.size(); i++) {
		int high = rest[i] == '%' && i + 2 < rest.size() ? _HexValue(rest[i + 1]) : -1;
		int low = high >= 0 ? _HexValue(rest[i + 2]) : -1;
		if (low < 0) {
			decoded += rest[i];
			continue;
		}
		char c = char(high * 16 + low);
		if (c == 0)
			return VD_Path();
		decoded += c;
		i += 2;
	}

	VD_Path path(decoded.c_str());
	// A second pass over these six, in this order, as the content library has always done:
	// text that was escaped twice comes out plain.
	path.Replace("%20", " ");
	path.Replace("%22", "\"");
	path.Replace("%23", "#");
	path.Replace("%25", "%");
	path.Replace("%3C", "<");
	path.Replace("%3E", ">");
	return path;
}

// -- Queries on the disk -----------------------------------------------------------------------

bool VD_Path::Exists(bool* isFolder) const
{
	struct stat info;
	if (_StatFollowing(fBuffer, info)) {
		if (isFolder != nullptr)
			*isFolder = S_ISDIR(info.st_mode);
		return true;
	}
	if (fLength > 0 && lstat(fBuffer, &info) == 0) {
		if (isFolder != nullptr)
			*isFolder = false;
		return true;
	}
	return false;
}

bool VD_Path::IsFile() const
{
	bool isFolder = false;
	return Exists(&isFolder) && !isFolder;
}

bool VD_Path::IsFolder() const
{
	struct stat info;
	return _StatFollowing(fBuffer, info) && S_ISDIR(info.st_mode);
}

int64_t VD_Path::FileSize() const
{
	if (!_IsRegularFile(fBuffer))
		return 0;
	FILE* file = OpenFileUtf8(fBuffer, "rb");
	if (file == nullptr)
		return 0;
	int64_t size = 0;
	if (fseeko(file, 0, SEEK_END) == 0)
		size = int64_t(ftello(file));
	fclose(file);
	return size > 0 ? size : 0;
}

uint32_t VD_Path::CreationTime() const
{
	uint32_t created = 0;
	uint32_t modified = 0;
	return _FileTimes(fBuffer, created, modified) ? created : 0;
}

uint32_t VD_Path::ModificationTime() const
{
	uint32_t created = 0;
	uint32_t modified = 0;
	return _FileTimes(fBuffer, created, modified) ? modified : 0;
}

int64_t VD_Path::SecondsSinceModified() const
{
	if (!IsFile())
		return 0;
	uint32_t modified = ModificationTime();
	if (modified == 0)
		return kNeverModifiedSeconds;
	return int64_t(time(nullptr)) - int64_t(modified);
}

uint32_t VD_Path::WaitUntilUnchanged() const
{
	static constexpr SettleClock kSystemClock = {[] { return uint32_t(time(nullptr)); },
	    [] { std::this_thread::sleep_for(std::chrono::seconds(1)); }};
	return WaitUntilUnchanged(kSystemClock);
}

uint32_t VD_Path::WaitUntilUnchanged(const SettleClock& clock) const
{
	if (!IsFile())
		return 0;
	for (int pass = 0; pass < kSettlePasses; pass++) {
		if (IsFile()) {
			uint32_t modified = ModificationTime();
			if (modified == 0)
				break;
			// Unsigned, so a time in the future ends the wait too.
			if (clock.now() - modified > kSettledSeconds)
				break;
		}
		clock.pause();
	}
	return ModificationTime();
}

uint32_t VD_Path::WaitUntilUnchangedSince(uint32_t known) const
{
	const uint32_t modified = ModificationTime();
	return modified == known ? modified : WaitUntilUnchanged();
}

uint32_t VD_Path::WaitUntilUnchangedSince(uint32_t known, const SettleClock& clock) const
{
	const uint32_t modified = ModificationTime();
	return modified == known ? modified : WaitUntilUnchanged(clock);
}

bool VD_Path::IsReadable() const
{
	if (fLength < 3 || IsRelative() || !IsFile() || !_IsRegularFile(fBuffer))
		return false;
	FILE* file = OpenFileUtf8(fBuffer, "r");
	if (file == nullptr)
		return false;
	fclose(file);
	return true;
}

bool VD_Path::IsWritable() const
{
	if (fLength < 3 || IsRelative())
		return false;
	VD_Path application = GetApplicationFolder();
	if (!application.IsEmpty() && BeginsWith(application))
		return false;

	bool isFolder = false;
	if (!Exists(&isFolder)) {
		// "x": a file that appears meanwhile is neither emptied nor deleted.
		FILE* file = OpenFileUtf8(fBuffer, "wx");
		if (file == nullptr)
			return false;
		fclose(file);
		unlink(fBuffer);
		return true;
	}
	if (!isFolder) {
		if (!_IsRegularFile(fBuffer))
			return false;
		FILE* file = OpenFileUtf8(fBuffer, "r+");
		if (file == nullptr)
			return false;
		fclose(file);
		return true;
	}
	VD_Path probe(*this);
	probe.Append(NewUuidString());
	FILE* file = OpenFileUtf8(probe.Buffer(), "wx");
	if (file == nullptr)
		return false;
	fclose(file);
	unlink(probe.Buffer());
	return true;
}

bool VD_Path::CanCreate() const
{
	bool isFolder = false;
	if (Exists(&isFolder) && (isFolder || !_IsRegularFile(fBuffer)))
		return false;
	// Append mode creates a missing file and leaves an existing one as it was.
	FILE* file = OpenFileUtf8(fBuffer, "a");
	if (file == nullptr)
		return false;
	fclose(file);
	return true;
}

uint32_t VD_Path::FileIndex() const
{
	if (fLength == 0)
		return 0;
	int fd = open(fBuffer, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd == -1)
		return 0;
	struct stat info;
	bool ok = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
	close(fd);
	return ok ? uint32_t(info.st_ino) : 0;
}

// -- Changes on the disk -----------------------------------------------------------------------

bool VD_Path::CreateFolder(bool openToEveryUser, bool withParents) const
{
	if (IsFolder())
		return true;
	if (fLength == 0)
		return false;
	return withParents ? vdp::MakeFolderWithParents(fBuffer) : vdp::MakeFolder(fBuffer);
}

bool VD_Path::CopyTo(const VD_Path& destination) const
{
	if (Equals(destination))
		return true;
	if (!IsFile())
		return false;
	return vdp::CopyFileReplacing(fBuffer, destination.Buffer());
}

bool VD_Path::MoveTo(const VD_Path& destination) const
{
	if (Equals(destination))
		return true;
	return vdp::MoveNoReplace(fBuffer, destination.Buffer()) == vdp::kMoveDone;
}

bool VD_Path::Rename(const char* newName)
{
	if (newName == nullptr)
		return false;
	VD_Path target = ParentFolder();
	target.Append(newName);
	if (Equals(target))
		return true;
	if (vdp::MoveNoReplace(fBuffer, target.Buffer()) != vdp::kMoveDone)
		return false;
	Set(target);
	return true;
}

bool VD_Path::Delete() const
{
	if (fLength == 0)
		return false;
	if (unlink(fBuffer) == 0)
		return true;
	if (errno != ENOENT)
		return false;
	// Nothing to delete counts as done, but not when the folder on the way is missing.
	VD_Path folder = ParentFolder();
	return folder.IsEmpty() || folder.IsFolder();
}

bool VD_Path::DeleteFolder(bool onlyWhenEmpty) const
{
	if (fLength == 0)
		return false;
	if (onlyWhenEmpty)
		return rmdir(fBuffer) == 0;
	return vdp::RemoveTree(fBuffer);
}

bool VD_Path::MoveToRecycleBin() const
{
	return fLength > 0 && vdp::MoveToTrash(fBuffer);
}

// -- Names that depend on the disk -------------------------------------------------------------

VD_Path VD_Path::MakeUnique(const char* separator) const
{
	if (!Exists())
		return *this;
	for (int32_t number = 1;; number++) {
		VD_Path variant = NumberedVariant(number, separator);
		if (number >= kMaxUniqueVariants || !variant.Exists())
			return variant;
	}
}

VD_PathList* VD_Path::FindSequenceFiles() const
{
	auto* list = new VD_PathList();
	VD_Path folder = ParentFolder();
	// The extension keeps the case it has on disk: names differing in case are different files.
	VD_String extension = _ExtensionAsWritten(*this);
	VD_String name = NameWithoutExtension();

	int32_t digits = 0;
	while (digits < name.Length() && digits < kMaxSequenceDigits) {
		char c = name.CharAt(name.Length() - 1 - digits);
		if (c < '0' || c > '9')
			break;
		digits++;
	}
	if (digits == 0)
		return list;
	VD_String prefix = name.Left(name.Length() - digits);
	int64_t number = std::strtoll(name.Buffer() + prefix.Length(), nullptr, 10);

	for (;; number++) {
		VD_String fileName = prefix;
		fileName.Append(VD_String("%0*lld", int(digits), (long long)number));
		if (!extension.IsEmpty()) {
			fileName.AppendChar('.');
			fileName.Append(extension);
		}
		VD_Path candidate = folder;
		candidate.Append(fileName);
		bool isFolder = false;
		if (!candidate.Exists(&isFolder) || isFolder)
			break;
		list->Append(candidate.Buffer());
	}
	return list;
}

// -- Shell services ----------------------------------------------------------------------------

VD_Path VD_Path::ResolveShortcut() const
{
	if (!IsShortcut())
		return *this;
	char target[4096];
	ssize_t length = readlink(fBuffer, target, sizeof(target) - 1);
	if (length <= 0)
		return *this;
	target[length] = 0;
	VD_Path resolved(target);
	if (resolved.IsRelative()) {
		VD_Path folder = ParentFolder();
		folder.Append(target);
		resolved = folder;
	}
	return resolved;
}

bool VD_Path::IsShortcut() const
{
	return Extension().Equals("lnk");
}

int32_t VD_Path::CreateShortcut(const VD_Path& shortcutPath) const
{
	constexpr int32_t kFailed = -5;
	if (fLength == 0 || shortcutPath.IsEmpty())
		return kFailed;
	VD_Path target(*this);
	target.MakeAbsolute();
	// Made under a fresh name and renamed into place, so an older shortcut is replaced at once.
	VD_Path fresh = shortcutPath.ParentFolder();
	VD_String freshName(".vd_shortcut_");
	freshName.Append(NewUuidString());
	fresh.Append(freshName);
	if (symlink(target.Buffer(), fresh.Buffer()) != 0)
		return kFailed;
	if (rename(fresh.Buffer(), shortcutPath.Buffer()) != 0) {
		unlink(fresh.Buffer());
		return kFailed;
	}
	return 0;
}

VD_String VD_Path::TypeDescription() const
{
	if (IsFolder())
		return VD_String(std::strchr(kFolderKindKey, '=') + 1);
	// The desktop names file kinds by their extension, as the shell does for unregistered ones.
	VD_String extension = Extension();
	if (extension.IsEmpty())
		return VD_String("File");
	extension.ToUpper();
	extension.Append(" File");
	return extension;
}

VD_String VD_Path::LocalizedName() const
{
	return FileName();
}

VD_String VD_Path::MimeType() const
{
	VD_String key;
	int32_t dot = FindLastChar('.');
	if (dot >= 0) {
		key = Substring(dot + 1, -1);
		key.ToLower();
	}
	if (IsShortcut())
		key = ResolveShortcut().Extension();

	const char* k = key.Buffer();
	auto is = [&](std::initializer_list<const char*> keys) {
		for (const char* candidate : keys) {
			if (std::strcmp(k, candidate) == 0)
				return true;
		}
		return false;
	};
	const char* type = "application/octet-stream";
	if (is({"txt"}))
		type = "text/plain";
	else if (IsDocumentExtension(k))
		type = "application/x-vnd.vd_kovodoc";
	else if (is({"kovostyle", "zeltostyle"}))
		type = "application/x-vnd.vd_kovostyledoc";
	else if (IsStridanExtension(k) || IsFleckoExtension(k))
		type = "application/x-vnd.vd_brvxdoc";
	else if (!key.IsEmpty()
	    && (key.Equals(DocumentKindExtension(5, false))
	        || key.Equals(DocumentKindExtension(14, false))))
		type = "application/x-vnd.vd_kovoexportdoc";
	else if (is({"json"}))
		type = "application/json";
	else if (is({"gif"}))
		type = "image/gif";
	else if (is({"jpg", "jpeg"}))
		type = "image/jpeg";
	else if (is({"png"}))
		type = "image/png";
	else if (is({"tga"}))
		type = "image/x-targa";
	else if (is({"bmp"}))
		type = "image/x-bmp";
	else if (is({"tif", "tiff"}))
		type = "image/tiff";
	else if (is({"psd"}))
		type = "image/x-photoshop";
	else if (is({"webp"}))
		type = "image/webp";
	else if (is({"exr"}))
		type = "image/x-exr";
	else if (is({"svg"}))
		type = "image/svg+xml";
	else if (is({"mov", "qt"}))
		type = "video/quicktime";
	else if (is({"mpg", "mpeg", "mp4", "m4v"}))
		type = "video/mpeg";
	else if (is({"avi", "wmv", "asf"}))
		type = "video/x-msvideo";
	else if (is({"wav"}))
		type = "audio/x-wav";
	else if (is({"au", "snd"}))
		type = "audio/basic";
	else if (is({"aif", "aiff", "aifc"}))
		type = "audio/x-aiff";
	else if (is({"mp3", "mp2", "m4a", "m4p", "m4b", "aac"}))
		type = "audio/mpeg";
	else if (is({"mid", "midi"}))
		type = "audio/mid";
	else if (is({"ogg"}))
		type = "audio/ogg";
	else if (is({"flac"}))
		type = "audio/flac";
	else if (is({"ape"}))
		type = "audio/ape";
	else if (is({"wma"}))
		type = "audio/x-ms-wma";
	return VD_String(type);
}

VD_String VD_Path::MimeMajorType() const
{
	return MimeType().BeforeFirst('/');
}

// -- Folders of the run ------------------------------------------------------------------------

namespace {

// The run's private temporary folder, made on first use and removed at exit by the process that
// made it (a forked child exiting must not take it away). Never destroyed, so the exit handler
// can still read it.
const std::string* sRunTempFolder = nullptr;
pid_t sRunTempOwner = 0;
std::atomic<uint32_t> sTempCounter {0};

void _RemoveRunTempFolder()
{
	if (sRunTempFolder != nullptr && !sRunTempFolder->empty() && getpid() == sRunTempOwner)
		(void)vdp::RemoveTree(sRunTempFolder->c_str());
}

const std::string& _RunTempFolder()
{
	static const std::string* folder = [] {
		std::string made = vdp::MakePrivateFolder(vdp::SystemTempFolder(), "kovo-");
		if (made.empty()) {
			VD_Path preferences = Kovo::UserPrefsDir();
			if (!preferences.IsEmpty())
				made = vdp::MakePrivateFolder(preferences.Buffer(), "temp-");
		}
		if (made.empty())
			made = vdp::MakePrivateFolder(GetApplicationFolder().Buffer(), "temp-");
		sRunTempFolder = new std::string(made);
		if (!made.empty()) {
			sRunTempOwner = getpid();
			std::atexit(_RemoveRunTempFolder);
		}
		return sRunTempFolder;
	}();
	return *folder;
}

} // namespace

VD_Path MakeTempFilePath()
{
	const std::string& folder = _RunTempFolder();
	if (folder.empty())
		return VD_Path();
	// Nobody else can add names to the private folder; the exclusive creation still keeps a
	// name from ever being handed out twice.
	for (int attempt = 0; attempt < kMaxUniqueVariants; attempt++) {
		VD_Path path(folder.c_str());
		path.Append(VD_String("vd_temp_%u", unsigned(sTempCounter.fetch_add(1))));
		if (vdp::CreateFileExclusive(path.Buffer()))
			return path;
		if (!path.Exists())
			return VD_Path();
	}
	return VD_Path();
}

VD_Path GetTempFolder()
{
	sTempCounter.fetch_add(1);
	return VD_Path(_RunTempFolder().c_str());
}

VD_Path GetApplicationPath()
{
	return VD_Path(vdp::ExecutablePath().c_str());
}

VD_Path GetApplicationFolder()
{
	return GetApplicationPath().ParentFolder();
}

VD_Path GetDesktopFolder()
{
	return VD_Path(vdp::DesktopFolder().c_str());
}

VD_String NewUuidString()
{
	char text[vdp::kUuidTextSize];
	vdp::NewUuid(text);
	return VD_String(text);
}
