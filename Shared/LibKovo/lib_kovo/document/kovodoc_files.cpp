#include "lib_kovo/document/kovodoc.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/vd_documentwrapper.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/document/vd_documentreader.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_platform/fs/vdp_files.h"
#include "vd_platform/fs/vdp_savesinprogress.h"

namespace {

constexpr const char* kErrorDomain = "KovoDocError";
constexpr int32_t kLoadFailed = -1;
constexpr int32_t kNewerVersion = -19;
constexpr int32_t kTextReadFailed = -5;
// The foundation's codes: a file that could not be stored whole, the open's refusals.
constexpr int32_t kSaveFailed = -5;
constexpr int32_t kOpenBadArguments = -3;
constexpr int32_t kOpenFailed = -6;
constexpr int32_t kTextOpenFailed = -7;
// The former product's package kind, whose project member keeps the former extension.
constexpr int32_t kFormerPackageKind = 10;
constexpr int32_t kDefaultThumbnailSize = 512;

// Puts a flag back to what it was when the scope ends.
class FlagRestorer {
public:
	FlagRestorer(bool& flag, bool value)
	    : fFlag(flag)
	    , fSaved(flag)
	{
		fFlag = value;
	}
	~FlagRestorer() { fFlag = fSaved; }
	FlagRestorer(const FlagRestorer&) = delete;
	FlagRestorer& operator=(const FlagRestorer&) = delete;

private:
	bool& fFlag;
	bool fSaved;
};

// A document read from a file and not yet named after it is known by that file while it reads,
// so that the layer scripts run meanwhile reach its folder as they will afterwards. What the
// document is called stays the caller's choice: a template read into an untitled document stays
// untitled.
class PathWhileReading {
public:
	PathWhileReading(std::string& documentPath, const char* path)
	    : fPath(documentPath)
	    , fBorrowed(documentPath.empty())
	{
		if (fBorrowed)
			fPath = path;
	}
	~PathWhileReading()
	{
		if (fBorrowed)
			fPath.clear();
	}
	PathWhileReading(const PathWhileReading&) = delete;
	PathWhileReading& operator=(const PathWhileReading&) = delete;

private:
	std::string& fPath;
	bool fBorrowed;
};

void _StoreError(VD_Error** error, int32_t code, const std::string& message)
{
	if (error == nullptr)
		return;
	DeleteOwnedError(*error);
	*error = NewError(code, VD_String(message.c_str()), kErrorDomain);
}

std::string _Localized(const char* keyPath)
{
	return LocalizeText(keyPath);
}

// A version 4 UUID from the system's random source, so that nobody can guess the name of a
// save's temporary file.
std::string _RandomUuidText()
{
	unsigned char bytes[16];
	size_t got = 0;
	while (got < sizeof(bytes)) {
		const ssize_t read = getrandom(bytes + got, sizeof(bytes) - got, 0);
		if (read < 0) {
			if (errno == EINTR)
				continue;
			return NewUuidString().Buffer();
		}
		got += static_cast<size_t>(read);
	}
	bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
	bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
	static constexpr char kDigits[] = "0123456789abcdef";
	std::string text;
	for (size_t i = 0; i < sizeof(bytes); i++) {
		if (i == 4 || i == 6 || i == 8 || i == 10)
			text += '-';
		text += kDigits[bytes[i] >> 4];
		text += kDigits[bytes[i] & 0x0F];
	}
	return text;
}

constexpr std::string_view kTemporaryPrefix = "saving_";
constexpr std::string_view kTemporaryExtension = ".temp";

// kTemporaryPrefix + a fresh UUID + kTemporaryExtension in the target's folder, so that
// relative file references written against it hold for the target.
std::string _TemporaryPathBeside(const char* target)
{
	const std::string path(target);
	const size_t slash = path.rfind('/');
	std::string temporary = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
	temporary += kTemporaryPrefix;
	temporary += _RandomUuidText();
	temporary += kTemporaryExtension;
	return temporary;
}

// Whether the name is one _TemporaryPathBeside gives: kTemporaryPrefix, a UUID as
// _RandomUuidText writes it (8-4-4-4-12 lower-case hexadecimal digits), kTemporaryExtension.
bool _IsTemporaryBesideName(std::string_view name)
{
	constexpr std::string_view kUuidShape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
	if (name.size() != kTemporaryPrefix.size() + kUuidShape.size() + kTemporaryExtension.size()
	    || !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporaryExtension))
		return false;
	const std::string_view uuid = name.substr(kTemporaryPrefix.size(), kUuidShape.size());
	for (size_t i = 0; i < uuid.size(); i++) {
		const char c = uuid[i];
		const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
		if (kUuidShape[i] == '-' ? c != '-' : !digit)
			return false;
	}
	return true;
}

// The order of the latest autosaved copy put in place at each target, and the next order to
// take. Checked and set with the rename under the lock, so that of two writers of one target the
// copy taken last stays, whichever finishes last.
std::mutex sPlacedLock;
std::map<std::string, uint64_t> sPlacedOrders;
std::atomic<uint64_t> sNextAutosaveOrder {0};

enum class Placed {
	kDone,
	kFailed,
	// A newer copy stands at the target: the temporary file goes.
	kSuperseded,
};

// Makes the file's bytes durable, then renames it over the target (which keeps its permission
// bits), unless a copy of a later order (0 for none) is in place there already. Nothing is
// removed before the rename, so a failure leaves the target as it was.
Placed _PutInPlace(const char* temporary, const char* target, uint64_t order)
{
	int handle;
	do {
		handle = open(temporary, O_RDONLY | O_CLOEXEC);
	} while (handle < 0 && errno == EINTR);
	if (handle < 0)
		return Placed::kFailed;
	const bool synced = fsync(handle) == 0;
	if (close(handle) != 0 || !synced)
		return Placed::kFailed;

	std::unique_lock<std::mutex> placing(sPlacedLock, std::defer_lock);
	if (order != 0) {
		placing.lock();
		const auto placed = sPlacedOrders.find(target);
		if (placed != sPlacedOrders.end() && placed->second > order)
			return Placed::kSuperseded;
	}
	struct stat info;
	if (stat(target, &info) == 0 && S_ISREG(info.st_mode))
		(void)chmod(temporary, info.st_mode & 07777);
	if (std::rename(temporary, target) != 0)
		return Placed::kFailed;
	if (order != 0) {
		sPlacedOrders[target] = order;
		placing.unlock();
	}

	// The rename itself reaches the disk with the folder; the save has happened either way.
	const std::string folder = VD_Path(target).ParentFolder().Buffer();
	const int folderHandle
	    = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folderHandle >= 0) {
		(void)fsync(folderHandle);
		(void)close(folderHandle);
	}
	return Placed::kDone;
}

void _RemoveFile(const std::string& path)
{
	if (!path.empty())
		(void)unlink(path.c_str());
}

// Runs the writer on a fresh temporary path beside the target, then puts the file in place. On
// any failure the temporary file is removed and the target is left as it was.
// The process ending on a lost display waits for it, so that the file is not left half written.
// The save in progress also keeps the files its writers make locked until it ends, renamed or
// not, so that another instance's start sharing the folder never removes them.
// With an order (an autosave's), a copy older than the one in place is not put there, and the
// save has done its part.
int32_t _WriteBeside(
    const char* target, const std::function<int32_t(const char*)>& write, uint64_t order = 0)
{
	const vdp::SaveInProgress inProgress;
	const std::string temporary = _TemporaryPathBeside(target);
	int32_t result = write(temporary.c_str());
	Placed placed = Placed::kFailed;
	if (result == 0) {
		placed = _PutInPlace(temporary.c_str(), target, order);
		if (placed == Placed::kFailed)
			result = kSaveFailed;
	}
	if (result != 0 || placed == Placed::kSuperseded)
		_RemoveFile(temporary);
	return result;
}

} // namespace

const char* KovoDoc::PackageName(int32_t index) const
{
	if (index < 0 || index >= kPackageNameCount)
		return "";
	return fPackageNames[static_cast<size_t>(index)];
}

bool KovoDoc::LoadFromFile(const char* path, bool dropThumbnail, bool acceptNewer, VD_Error** error)
{
	FlagRestorer loading(fLoading, true);
	if (path == nullptr)
		path = "";
	const PathWhileReading named(fFilePath, path);

	if (ExtensionIsLegacyFormat(path)) {
		VD_FileStream stream;
		const int32_t opened = stream.Open(path, "rb");
		if (opened != 0) {
			fLoadFailed = true;
			_StoreError(error, opened, _Localized("/Kovo/Document/OpenFailed=Failed to open file"));
			return false;
		}
		ReadText(stream, dropThumbnail);
		if (fLoadFailed)
			_StoreError(error, kTextReadFailed, stream.ErrorText());
		(void)stream.Close();
		return !fLoadFailed;
	}

	VD_DocumentWrapper wrapper;
	const std::string projectName(fPackageNames[kPackageProjectName]);
	wrapper.AddProjectName((projectName + fPackageNames[kPackageProjectExtension]).c_str());
	wrapper.AddProjectName((projectName + fPackageNames[kPackageFormerProjectExtension]).c_str());
	if (!wrapper.Open(path, error)) {
		fLoadFailed = true;
		// The wrapper leaves some read failures without a record; the caller still gets one.
		if (error != nullptr && *error == nullptr)
			_StoreError(
			    error, kLoadFailed, _Localized("/Kovo/Document/OpenFailed=Failed to open file"));
		return false;
	}

	KovoDocReader reader(*fSearchRoots, path);
	if (!reader.ParseDocument(wrapper.Data(), static_cast<size_t>(wrapper.Size()), error)) {
		fLoadFailed = true;
		return false;
	}
	try {
		ReadJson(reader, acceptNewer);
	} catch (const VD_DocumentReader::BadHeader& e) {
		fLoadFailed = true;
		_StoreError(
		    error, kLoadFailed, _Localized("/Kovo/Document/BadHeader=Bad Header: ") + e.Text());
	} catch (const VD_DocumentReader::MissingParameter& e) {
		fLoadFailed = true;
		_StoreError(error, kLoadFailed,
		    _Localized("/Kovo/Document/MissingParameter=Missing Parameter: ") + e.Name());
	} catch (const VD_DocumentReader::TypeMismatch& e) {
		fLoadFailed = true;
		std::string message = _Localized("/Kovo/Document/TypeMismatch=Type mismatch: got ")
		    + e.Found() + _Localized("/Kovo/Document/TypeMismatchExpected= expected ")
		    + e.Expected();
		// Where in the document, so the member can be found and mended.
		if (e.Path()[0] != '\0')
			message += _Localized("/Kovo/Document/TypeMismatchPath= at ") + e.Path();
		_StoreError(error, kLoadFailed, message);
	} catch (const VD_DocumentReader::InvalidDocument& e) {
		fLoadFailed = true;
		_StoreError(error, kLoadFailed,
		    _Localized("/Kovo/Document/InvalidDocument=The document is not a valid Kovo document.")
		        + " " + e.Text());
	} catch (const VD_DocumentReader::MajorVersionMismatch&) {
		fLoadFailed = true;
		_StoreError(error, kLoadFailed,
		    _Localized("/Kovo/Document/MajorVersionMismatch=The version of the file is newer than "
		               "the application can read."));
	} catch (const VD_DocumentReader::VersionMismatch&) {
		fLoadFailed = true;
		_StoreError(error, kNewerVersion,
		    _Localized("/Kovo/Document/VersionMismatch=The version of the file is newer and may "
		               "load or render properly."));
	} catch (...) {
		fLoadFailed = true;
		_StoreError(error, kLoadFailed, _Localized("/Kovo/Document/UnknownError=Unknown error"));
	}
	// Paths taken over by files next to the document are changes a save would store, as the
	// search for moved files counts them.
	if (!fLoadFailed && reader.RelocatedFiles()) {
		MarkModified();
		if (fFileSearch != nullptr)
			fFileSearch->NotePathUpdated();
	}
	return !fLoadFailed;
}

std::unique_ptr<KovoDoc> KovoDoc::CreateFromFile(const char* path)
{
	auto document = std::make_unique<KovoDoc>();
	(void)document->LoadFromFile(path, true, false, nullptr);
	return document;
}

int32_t KovoDoc::_SaveTextFile(const char* path, const char* comment, bool withThumbnail,
    const VD_BaseImage* thumbnail, int32_t version)
{
	VD_FileStream stream;
	const int32_t opened = stream.Open(path, "w+");
	if (opened != 0)
		return opened;
	(void)WriteText(stream, comment, withThumbnail, thumbnail, version);
	return stream.Finish() ? 0 : kSaveFailed;
}

int32_t KovoDoc::_SaveJsonFile(const char* path, int32_t kind, const char* projectName,
    const char* comment, bool withThumbnail, const VD_BaseImage* thumbnail, int32_t version,
    bool pretty)
{
	KovoDocWriter writer(path, *fSearchRoots, pretty);
	VD_DocumentWrapper wrapper;
	wrapper.SetProjectName(projectName);
	wrapper.SetPreviewName(
	    (std::string(fPackageNames[kPackagePreviewName]) + fPackageNames[kPackagePreviewExtension])
	        .c_str());

	// The temporary name is reserved as an empty file; the preview goes beside it.
	std::string reserved;
	std::string preview;
	if (withThumbnail) {
		reserved = MakeTempFilePath().Buffer();
		if (!reserved.empty()) {
			preview = reserved + fPackageNames[kPackagePreviewExtension];
			int32_t size = KovoModelState::Instance().documentThumbnailSize;
			if (size <= 0)
				size = kDefaultThumbnailSize;
			if (WriteThumbnailImage(preview.c_str(), thumbnail, size, size) != 0) {
				_RemoveFile(preview);
				preview.clear();
			}
		}
	}

	const VD_DocumentFill fill = [&](VD_JSONWriter&) {
		return WriteJson(writer, comment, withThumbnail, thumbnail, version);
	};
	VD_Error* failure = nullptr;
	const bool written = DocumentKindIsPackage(kind)
	    ? wrapper.WriteCompressed(
	        path, preview.empty() ? nullptr : preview.c_str(), writer, &failure, fill)
	    : WriteStandaloneProject(path, writer, &failure, fill);
	_RemoveFile(preview);
	_RemoveFile(reserved);
	if (written)
		return 0;
	const int32_t code = failure != nullptr && failure->fCode != 0 ? failure->fCode : kLoadFailed;
	DeleteOwnedError(failure);
	return code;
}

int32_t KovoDoc::SaveToFile(const char* path, int32_t kind, const char* comment, bool withThumbnail,
    const VD_BaseImage* thumbnail, int32_t version, bool pretty)
{
	return _SaveToFile(path, kind, comment, withThumbnail, thumbnail, version, pretty, 0);
}

int32_t KovoDoc::_SaveToFile(const char* path, int32_t kind, const char* comment,
    bool withThumbnail, const VD_BaseImage* thumbnail, int32_t version, bool pretty, uint64_t order)
{
	if (path == nullptr || *path == '\0')
		return kOpenBadArguments;
	FlagRestorer saving(fSaving, true);
	const bool text = ExtensionIsLegacyFormat(path);
	const int32_t result = _WriteBeside(
	    path,
	    [&](const char* temporary) {
		    if (text)
			    return _SaveTextFile(temporary, comment, withThumbnail, thumbnail, version);
		    const std::string projectName = std::string(fPackageNames[kPackageProjectName])
		        + fPackageNames[kind == kFormerPackageKind ? kPackageFormerProjectExtension
		                                                   : kPackageProjectExtension];
		    return _SaveJsonFile(temporary, kind, projectName.c_str(), comment, withThumbnail,
		        thumbnail, version, pretty);
	    },
	    order);
	if (result != 0)
		return result;

	(void)WriteXmpSidecar(path, KovoModelState::Instance().alwaysCreateXMPFile);
	if (text)
		fTextVersion = kTextFormatVersion;
	else
		fVersion = kFormatVersion;
	ClearDirty();
	return 0;
}

int32_t KovoDoc::SaveAsFormat(const char* comment, bool withThumbnail,
    const VD_BaseImage* thumbnail, int32_t kind, bool createXmpFile)
{
	if (fFilePath.empty())
		return kOpenBadArguments;
	FlagRestorer saving(fSaving, true);
	const bool text = ExtensionIsLegacyFormat(fFilePath.c_str()) && !DocumentKindIsPackage(kind);
	int32_t result = _WriteBeside(fFilePath.c_str(), [&](const char* temporary) {
		if (text)
			return _SaveTextFile(temporary, comment, withThumbnail, thumbnail, 0);
		const std::string projectName = std::string(fPackageNames[kPackageProjectName])
		    + fPackageNames[kPackageProjectExtension];
		return _SaveJsonFile(
		    temporary, kind, projectName.c_str(), comment, withThumbnail, thumbnail, 0, true);
	});
	if (text && (result == kOpenFailed || result == kOpenBadArguments))
		result = kTextOpenFailed;
	if (result != 0)
		return result;

	if (text) {
		fTextVersion = kTextFormatVersion;
	} else {
		(void)WriteXmpSidecar(
		    fFilePath.c_str(), createXmpFile || KovoModelState::Instance().alwaysCreateXMPFile);
		fVersion = kFormatVersion;
	}
	ClearDirty();
	return 0;
}

int32_t KovoDoc::Autosave(const char* path, int32_t kind, uint64_t order)
{
	const bool wasModified = fModified;
	const int32_t result = _SaveToFile(path, kind, "Autosave", false, nullptr, 0, false, order);
	fModified = wasModified;
	return result;
}

uint64_t KovoDoc::TakeAutosaveOrder()
{
	return sNextAutosaveOrder.fetch_add(1) + 1;
}

int32_t KovoDoc::WriteExportCopy(
    const char* path, int32_t kind, const char* comment, int32_t version)
{
	const bool wasModified = fModified;
	const int32_t textVersion = fTextVersion;
	const int32_t readVersion = fVersion;
	const int32_t result = SaveToFile(path, kind, comment, false, nullptr, version, false);
	fModified = wasModified;
	fTextVersion = textVersion;
	fVersion = readVersion;
	return result;
}

int32_t KovoDoc::WriteFileBeside(
    const char* target, int32_t (*write)(const char* temporary, void* context), void* context)
{
	if (target == nullptr || *target == '\0' || write == nullptr)
		return kOpenBadArguments;
	return _WriteBeside(target, [&](const char* temporary) { return write(temporary, context); });
}

bool KovoDoc::IsSaveTemporaryName(const char* name)
{
	const std::string_view text(name != nullptr ? name : "");
	// The format's writer builds the file under a temporary name of its own beside the one it
	// was handed, renamed to that one only at its end.
	const std::string_view handed = vdp::SaveTemporaryTarget(text);
	return _IsTemporaryBesideName(text) || (!handed.empty() && _IsTemporaryBesideName(handed));
}

int32_t KovoDoc::WriteXmpSidecar(const char*, bool)
{
	return 0;
}
