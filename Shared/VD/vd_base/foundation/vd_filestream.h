#pragma once

#include <cstdint>
#include <cstdio>

#include "vd_base/foundation/vd_iostream.h"

// A stream on a file opened from a UTF-8 path, through the C runtime's buffered file functions.
//
// A file opened with a "w" mode is saved whole or not at all: the bytes go to the path plus
// ".temp", which replaces the file only when every byte was written and the file closed
// cleanly; otherwise the temporary file is removed, the old file stays as it was, Close
// answers false and the save alert is shown (once per opening).
class VD_FileStream : public VD_IoStream {
public:
	VD_FileStream();
	~VD_FileStream() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// 0 on success, -3 for a null path or mode, -6 when the file cannot be opened. The modes
	// "rb" and "r" read; every other mode writes.
	[[nodiscard]] int32_t Open(const char* path, const char* mode);
	// "rb" when for reading, else "w+".
	[[nodiscard]] int32_t Open(const char* path, bool forReading);
	// The path given to the last Open; empty once closed.
	const char* Path() const { return fPath.Buffer(); }
	// For callers that report a failed write themselves (a render stops with its own error):
	// no save alert from this stream, for every file it opens.
	void SuppressSaveAlert() { fAlertSuppressed = true; }

	bool IsFileStream() const override;
	bool IsOpen() const override;
	bool Close() override;
	void SavePosition() override;
	void RestorePosition() override;
	void Rewind() override;
	int32_t Size() override;
	int32_t Tell() override;
	void Seek(int32_t position) override;
	bool AtEnd() override;
	int32_t ReadBytes(void* destination, int32_t count) override;
	bool SkipLine() override;
	bool SkipPast(char c) override;
	bool ReadChar(char& c) override;
	bool ReadLong(int32_t& value) override;
	bool ReadULong(uint32_t& value) override;
	bool ReadFloat(float& value) override;
	bool ReadBool(bool& value) override;
	bool ReadWord(int32_t size, char* buffer) override;
	bool ReadQuotedString(int32_t size, char* buffer) override;
	bool ReadLine(int32_t size, char* buffer) override;
	int32_t WriteBytes(const void* data, int32_t count) override;

private:
	std::FILE* _OpenForSaving(const char* path, const char* mode);
	void _ShowSaveAlert();

	VD_String fPath;
	std::FILE* fFile = nullptr;
	std::fpos_t fSavedPosition {};
	bool fAlertShown = false;
	bool fAlertSuppressed = false;
	// Set while saving through a temporary file: the file written and the one it replaces.
	VD_String fTempPath;
	VD_String fTargetPath;
	bool fWriteFailed = false;
};
