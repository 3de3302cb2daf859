#include "archive/vd_documentwrapper.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/vdziparchive.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_bigblock.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_platform/fs/vdp_files.h"

namespace {

constexpr const char* kDocumentwrapperDomain = "VD_DocumentWrapperError";
constexpr const char* kOpenFailed = "/Document/Wrapper/OpenFailed=Failed to open project.";
constexpr const char* kProjectReadFailed
    = "/Document/Wrapper/ProjectReadFailed=Failed to read project.";
constexpr const char* kProjectNotFound
    = "/Document/Wrapper/ProjectNotFound=Project file not found.";
constexpr const char* kReadFailed = "/Document/Wrapper/ReadFailed=Failed to extract Project file.";
constexpr const char* kWriteFailed
    = "/Document/Wrapper/WriteFailed=Failed to write stand-alone project.";
constexpr const char* kCompressedWriteFailed
    = "/Document/Wrapper/CompressedWriteFailed=Failed to write compressed project.";
// The foundation's code for a file that could not be written whole.
constexpr int32_t kWriteIncomplete = -5;
// The largest project text either form saves: what Open reads back (a 32-bit
// count, in a stand-alone file as in a package).
constexpr size_t kLargestProject = INT32_MAX;

void DocumentwrapperReport(VD_Error** outError, const char* key, int32_t code)
{
	if (outError == nullptr)
		return;
	DeleteOwnedError(*outError);
	*outError = NewError(code, VD_String(LocalizeText(key)), kDocumentwrapperDomain);
}

// The whole preview file, or false when it opened but could not be read.
bool ReadWholeFile(std::FILE* file, std::string& bytes)
{
	if (std::fseek(file, 0, SEEK_END) != 0)
		return false;
	const long size = std::ftell(file);
	if (size < 0 || size > INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0)
		return false;
	bytes.resize(size_t(size));
	return std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

} // namespace

VD_DocumentWrapper::VD_DocumentWrapper() = default;

VD_DocumentWrapper::~VD_DocumentWrapper() = default;

void VD_DocumentWrapper::AddProjectName(const char* name)
{
	fProjectNames.emplace_back(name);
	if (fProjectName.IsEmpty())
		fProjectName.Set(name);
}

void VD_DocumentWrapper::SetProjectName(const char* name)
{
	fProjectName.Set(name);
}

void VD_DocumentWrapper::SetPreviewName(const char* name)
{
	fPreviewName.Set(name);
}

bool VD_DocumentWrapper::Open(const char* path, VD_Error** outError)
{
	errno = 0;
	std::FILE* file = OpenFileUtf8(path, "rb");
	if (file == nullptr) {
		const int cause = errno;
		if (outError != nullptr) {
			DeleteOwnedError(*outError);
			*outError = NewError(cause,
			    VD_String("%s %s", LocalizeText(kOpenFailed),
			        FileOpenFailureReason(path, cause).Buffer()),
			    kDocumentwrapperDomain);
		}
		return false;
	}
	const bool read = IsZipFile(file) ? _ExtractProject(path, outError)
	                                  : _ReadStandaloneProject(file, outError);
	std::fclose(file);
	return read;
}

bool VD_DocumentWrapper::_ReadStandaloneProject(std::FILE* file, VD_Error** outError)
{
	struct stat info;
	if (fstat(fileno(file), &info) != 0) {
		DocumentwrapperReport(outError, kProjectReadFailed, errno);
		return false;
	}
	// The text is handed on with a 32-bit length.
	if (info.st_size > INT32_MAX) {
		DocumentwrapperReport(outError, kProjectReadFailed, EFBIG);
		return false;
	}
	const size_t size = size_t(info.st_size);
	// Read once from start to end into new memory: in large pages the read takes a few page
	// faults rather than one per 4 KiB.
	Text data(static_cast<char*>(AllocateBigBlock(size)), [](char* text) { FreeBigBlock(text); });
	if (!data || std::fread(data.get(), 1, size, file) != size)
		return false;
	fData = std::move(data);
	fSize = int64_t(size);
	return true;
}

bool VD_DocumentWrapper::_ExtractProject(const char* path, VD_Error** outError)
{
	VDZipArchive archive;
	if (!archive.Open(path, outError))
		return false;
	for (const VD_String& name : fProjectNames) {
		if (name.IsEmpty())
			continue;
		const archive_item* item = archive.FindItem(name.Buffer());
		if (item == nullptr)
			continue;
		VD_Error* cause = nullptr;
		const VDZipItemData data = archive.ExtractItem(item, &cause);
		if (data.fData == nullptr) {
			// The archive's account of why says more than the general text alone.
			const VD_String why = cause != nullptr && cause->fMessage != nullptr
			    ? VD_String("%s (%s)", LocalizeText(kReadFailed), cause->fMessage->Buffer())
			    : VD_String(LocalizeText(kReadFailed));
			DeleteOwnedError(cause);
			if (outError != nullptr) {
				DeleteOwnedError(*outError);
				*outError = NewError(-1, why, kDocumentwrapperDomain);
			}
			return false;
		}
		fData = Text(data.fData, [](char* text) { delete[] text; });
		fSize = data.fSize;
		return true;
	}
	DocumentwrapperReport(outError, kProjectNotFound, -1);
	return false;
}

bool WriteStandaloneProject(
    const char* /*path*/, VD_JSONWriter& writer, VD_Error** outError, VD_DocumentFill fill)
{
	// The file is the writer's own target: the text it wrote (rooted paths included) was made
	// relative to that place, so saving it anywhere else would break its references.
	const char* path = writer.TargetPath();
	const int32_t filled = fill ? fill(writer) : -1;
	fill = nullptr;
	if (filled != 0) {
		DocumentwrapperReport(outError, kWriteFailed, filled);
		return false;
	}
	if (*path == '\0') {
		DocumentwrapperReport(outError, kWriteFailed, -6);
		return false;
	}
	if (writer.OutputLength() > kLargestProject) {
		DocumentwrapperReport(outError, kWriteFailed, EFBIG);
		return false;
	}
	const int32_t saved = SaveJsonBufferToFile(writer, path);
	if (saved != 0) {
		DocumentwrapperReport(outError, kWriteFailed, saved);
		return false;
	}
	return true;
}

bool VD_DocumentWrapper::WriteCompressed(const char* packagePath, const char* previewPath,
    VD_JSONWriter& writer, VD_Error** outError, VD_DocumentFill fill)
{
	const VD_DocumentFill ownedFill = std::move(fill);
	if (packagePath == nullptr || *packagePath == '\0') {
		DocumentwrapperReport(outError, kCompressedWriteFailed, -6);
		return false;
	}
	// Built beside the target under a fresh name made exclusively (no link followed, no other
	// save sharing it): a package that fails part-way must not replace a good file.
	std::string temporary;
	const int reserved = vdp::CreateSaveTemporary(packagePath, temporary);
	if (reserved == -1) {
		DocumentwrapperReport(outError, kCompressedWriteFailed, errno != 0 ? errno : -6);
		return false;
	}
	::close(reserved);
	VDZipArchive archive;
	bool written = CreateZipArchive(archive, temporary.c_str(), outError);
	if (written && !fProjectName.IsEmpty()) {
		const int32_t filled = ownedFill ? ownedFill(writer) : -1;
		if (filled != 0) {
			DocumentwrapperReport(outError, kCompressedWriteFailed, filled);
			written = false;
		} else if (writer.OutputLength() > kLargestProject) {
			// Refused before a byte of it is stored: it could never be opened again.
			DocumentwrapperReport(outError, kCompressedWriteFailed, EFBIG);
			written = false;
		} else {
			written = AddFileToZipArchive(archive, fProjectName.Buffer(), writer.OutputText(),
			    uint32_t(writer.OutputLength()), outError);
		}
	}
	if (written && previewPath != nullptr && !fPreviewName.IsEmpty()) {
		// A preview that does not exist is left out; one that cannot be stored fails the package.
		if (std::FILE* file = OpenFileUtf8(previewPath, "rb")) {
			std::string bytes;
			written = ReadWholeFile(file, bytes);
			std::fclose(file);
			if (!written)
				DocumentwrapperReport(outError, kCompressedWriteFailed, kWriteIncomplete);
			else
				written = AddFileToZipArchive(
				    archive, fPreviewName.Buffer(), bytes.data(), uint32_t(bytes.size()), outError);
		}
	}
	// The close writes the central directory.
	const bool closed = archive.Close();
	if (written && !closed) {
		DocumentwrapperReport(outError, kCompressedWriteFailed, kWriteIncomplete);
		written = false;
	}
	if (written && std::rename(temporary.c_str(), packagePath) != 0) {
		DocumentwrapperReport(outError, kCompressedWriteFailed, errno);
		written = false;
	}
	if (!written)
		::unlink(temporary.c_str());
	return written;
}

bool VD_DocumentWrapper::Write(const char* path, bool packaged, const char* previewPath,
    VD_JSONWriter& writer, VD_Error** outError, VD_DocumentFill fill)
{
	if (packaged)
		return WriteCompressed(path, previewPath, writer, outError, std::move(fill));
	return WriteStandaloneProject(path, writer, outError, std::move(fill));
}
