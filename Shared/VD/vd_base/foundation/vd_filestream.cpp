#include "vd_base/foundation/vd_filestream.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_iostream_p.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/fs/vdp_files.h"

namespace {

class FileSource {
public:
	explicit FileSource(std::FILE* file)
	    : fFile(file)
	{
	}

	bool Next(char& c)
	{
		const int read = std::fgetc(fFile);
		if (read == EOF)
			return false;
		c = static_cast<char>(read);
		return true;
	}

private:
	std::FILE* fFile;
};

bool _IsReadMode(const char* mode)
{
	return std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "r") == 0;
}

} // namespace

VD_FileStream::VD_FileStream() = default;

VD_FileStream::~VD_FileStream()
{
	(void)Close();
}

const char* VD_FileStream::ClassName() const
{
	return "VD_FileStream";
}

bool VD_FileStream::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (std::strcmp(name, "VD_FileStream") == 0)
		return true;
	return VD_IoStream::IsKindOf(name);
}

int32_t VD_FileStream::Open(const char* path, const char* mode)
{
	(void)Close();
	ClearErrorText();
	fAlertShown = false;
	fWriteFailed = false;
	fPath.Set("");
	_SetOpenMode(true);
	if (IsMainThread())
		std::setlocale(LC_NUMERIC, "C");
	if (path == nullptr || mode == nullptr)
		return -3;

	const bool readMode = _IsReadMode(mode);
	_SetOpenMode(readMode);
	fPath.Set(path);
	fFile = mode[0] == 'w' ? _OpenForSaving(path, mode) : OpenFileUtf8(path, mode);
	if (fFile == nullptr)
		return -6;
	std::fgetpos(fFile, &fSavedPosition);
	return 0;
}

int32_t VD_FileStream::Open(const char* path, bool forReading)
{
	return Open(path, forReading ? "rb" : "w+");
}

std::FILE* VD_FileStream::_OpenForSaving(const char* path, const char* mode)
{
	const vdp::SaveTarget target = vdp::ResolveSaveTarget(path);
	if (!target.replace)
		return OpenFileUtf8(path, mode);

	// A name of its own, made new: two saves of the same file (two instances) never share a
	// temporary, and nothing planted at a guessable name is written through.
	std::string temporary;
	const int descriptor = vdp::CreateSaveTemporary(target.path.c_str(), temporary);
	if (descriptor == -1)
		return nullptr;
	std::FILE* file = fdopen(descriptor, mode);
	if (file == nullptr) {
		close(descriptor);
		unlink(temporary.c_str());
		return nullptr;
	}
	const VD_String temp(temporary.c_str());
	if (target.exists)
		(void)fchmod(fileno(file), mode_t(target.mode));
	fTempPath.Set(temp);
	fTargetPath.Set(target.path.c_str());
	return file;
}

bool VD_FileStream::IsFileStream() const
{
	return true;
}

bool VD_FileStream::IsOpen() const
{
	return fFile != nullptr;
}

bool VD_FileStream::Close()
{
	fPath.Set("");
	if (fFile == nullptr)
		return true;

	bool stored = true;
	if (!IsReadMode()) {
		stored = !fWriteFailed && std::fflush(fFile) == 0 && !std::ferror(fFile);
		if (stored && !fTempPath.IsEmpty())
			stored = fsync(fileno(fFile)) == 0;
	}
	if (std::fclose(fFile) != 0 && !IsReadMode())
		stored = false;
	fFile = nullptr;

	if (!fTempPath.IsEmpty()) {
		if (stored)
			stored = std::rename(fTempPath.Buffer(), fTargetPath.Buffer()) == 0;
		if (!stored)
			unlink(fTempPath.Buffer());
		fTempPath.Set("");
		fTargetPath.Set("");
	}
	if (!stored && !fAlertShown && !fAlertSuppressed)
		_ShowSaveAlert();
	return stored;
}

void VD_FileStream::SavePosition()
{
	if (fFile != nullptr)
		std::fgetpos(fFile, &fSavedPosition);
}

void VD_FileStream::RestorePosition()
{
	if (fFile != nullptr)
		std::fsetpos(fFile, &fSavedPosition);
}

void VD_FileStream::Rewind()
{
	if (fFile != nullptr)
		std::fseek(fFile, 0, SEEK_SET);
}

int32_t VD_FileStream::Size()
{
	if (fFile == nullptr)
		return 0;
	const long position = std::ftell(fFile);
	std::fseek(fFile, 0, SEEK_END);
	const long size = std::ftell(fFile);
	std::fseek(fFile, position, SEEK_SET);
	return static_cast<int32_t>(size);
}

int32_t VD_FileStream::Tell()
{
	if (fFile == nullptr)
		return 0;
	return static_cast<int32_t>(std::ftell(fFile));
}

void VD_FileStream::Seek(int32_t position)
{
	if (fFile != nullptr)
		std::fseek(fFile, position, SEEK_SET);
}

bool VD_FileStream::AtEnd()
{
	return fFile != nullptr && std::feof(fFile) != 0;
}

int32_t VD_FileStream::ReadBytes(void* destination, int32_t count)
{
	if (fFile == nullptr || destination == nullptr || count <= 0)
		return 0;
	return static_cast<int32_t>(std::fread(destination, 1, static_cast<size_t>(count), fFile));
}

bool VD_FileStream::SkipLine()
{
	if (fFile == nullptr)
		return false;
	for (int c = std::fgetc(fFile); c != EOF; c = std::fgetc(fFile)) {
		if (c == '\r' || c == '\n')
			return true;
	}
	return false;
}

bool VD_FileStream::SkipPast(char wanted)
{
	if (fFile == nullptr)
		return false;
	for (int c = std::fgetc(fFile); c != EOF; c = std::fgetc(fFile)) {
		if (static_cast<char>(c) == wanted)
			return true;
	}
	return false;
}

bool VD_FileStream::ReadChar(char& c)
{
	if (fFile == nullptr)
		return false;
	return FileSource(fFile).Next(c);
}

bool VD_FileStream::ReadLong(int32_t& value)
{
	long read;
	if (fFile == nullptr || std::fscanf(fFile, "%ld", &read) != 1)
		return false;
	value = static_cast<int32_t>(read);
	return true;
}

bool VD_FileStream::ReadULong(uint32_t& value)
{
	unsigned long read;
	if (fFile == nullptr || std::fscanf(fFile, "%lu", &read) != 1)
		return false;
	value = static_cast<uint32_t>(read);
	return true;
}

bool VD_FileStream::ReadFloat(float& value)
{
	float read;
	if (fFile == nullptr || std::fscanf(fFile, "%f", &read) != 1)
		return false;
	value = read;
	return true;
}

bool VD_FileStream::ReadBool(bool& value)
{
	char* word = _TokenBuffer();
	if (fFile == nullptr || std::fscanf(fFile, _ScanWidthFormat(), word) != 1)
		return false;
	if (std::strcmp(word, "true") == 0 || std::strcmp(word, "1") == 0) {
		value = true;
		return true;
	}
	if (std::strcmp(word, "false") == 0 || std::strcmp(word, "0") == 0) {
		value = false;
		return true;
	}
	return false;
}

bool VD_FileStream::ReadWord(int32_t size, char* buffer)
{
	char* word = _TokenBuffer();
	if (fFile == nullptr || size < 1 || buffer == nullptr
	    || std::fscanf(fFile, _ScanWidthFormat(), word) != 1) {
		return false;
	}
	if (size < TokenBufferSize())
		word[size - 1] = '\0';
	if (buffer != word)
		std::strcpy(buffer, word);
	return true;
}

bool VD_FileStream::ReadQuotedString(int32_t size, char* buffer)
{
	if (fFile == nullptr || buffer == nullptr)
		return false;
	FileSource source(fFile);
	return vd_iostream_p::ReadQuoted(source, IsEscaping(), size, buffer);
}

bool VD_FileStream::ReadLine(int32_t size, char* buffer)
{
	if (fFile == nullptr || buffer == nullptr)
		return false;
	FileSource source(fFile);
	int32_t count;
	switch (vd_iostream_p::ReadLine(source, size, buffer, count)) {
	case vd_iostream_p::LineEnd::kTerminated:
		return true;
	case vd_iostream_p::LineEnd::kEndOfData:
		return count > 0;
	case vd_iostream_p::LineEnd::kTooLong:
		break;
	}
	return false;
}

int32_t VD_FileStream::WriteBytes(const void* data, int32_t count)
{
	if (IsReadMode() || fFile == nullptr || data == nullptr || count <= 0)
		return 0;
	const size_t written = std::fwrite(data, 1, static_cast<size_t>(count), fFile);
	if (written < static_cast<size_t>(count)) {
		fWriteFailed = true;
		if (!fAlertShown && !fAlertSuppressed)
			_ShowSaveAlert();
	}
	return static_cast<int32_t>(written);
}

void VD_FileStream::_ShowSaveAlert()
{
	fAlertShown = true;
	// The texts are copied before the next one is asked for: a localiser may reuse its storage.
	VD_String message(LocalizeText("/Strings/SaveFileError1=Error saving file!"));
	VD_String informative(LocalizeText(
	    "/Strings/SaveFileError2=Make sure the disk is not full or try saving somewhere else."));
	VD_String ok(LocalizeText("/Strings/OK=OK"));
	(void)ShowAlert(nullptr, 1, message.Buffer(), informative.Buffer(), nullptr, ok.Buffer());
}
