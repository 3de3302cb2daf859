#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_iostream.h"

// A stream on bytes in memory: in read mode on a block the caller lends (and keeps alive), in
// write mode on a buffer of its own that doubles as it fills, always keeping two bytes free
// beyond the data.
class VD_MemStream : public VD_IoStream {
public:
	VD_MemStream();
	~VD_MemStream() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// A capacity below 1 gives 2,048 bytes. Returns 0.
	int32_t OpenForWriting(int32_t capacity);
	// The data is lent, not copied. -3 for null data or a length of 0 or less.
	[[nodiscard]] int32_t OpenForReading(const void* data, int32_t length);
	const char* Data() const { return fData; }
	int32_t Capacity() const { return fCapacity; }
	// A new stream the caller owns, writing a copy of this one's data (closed when empty).
	[[nodiscard]] VD_MemStream* Duplicate();

	bool IsFileStream() const override;
	bool IsOpen() const override;
	bool Close() override;
	void SavePosition() override;
	void RestorePosition() override;
	void Rewind() override;
	int32_t Size() override;
	int32_t Tell() override;
	// A position at or past the end lands on the last data byte (0 without data).
	void Seek(int32_t position) override;
	bool AtEnd() override;
	int32_t ReadBytes(void* destination, int32_t count) override;
	bool SkipLine() override;
	bool SkipPast(char c) override;
	bool ReadChar(char& c) override;
	bool ReadLong(int32_t& value) override;
	bool ReadULong(uint32_t& value) override;
	bool ReadFloat(float& value) override;
	// Judges the word by its first characters: "true" or "1", "false" or "0".
	bool ReadBool(bool& value) override;
	bool ReadWord(int32_t size, char* buffer) override;
	bool ReadQuotedString(int32_t size, char* buffer) override;
	bool ReadLine(int32_t size, char* buffer) override;
	int32_t WriteBytes(const void* data, int32_t count) override;

private:
	bool _SkipWhiteSpace();
	// Stores characters into the token buffer while accept says so; false when nothing could
	// be stored or the text reached the token buffer's size - 1.
	template <typename Accept> bool _Scan(Accept accept);

	// Lent in read mode, fOwned's in write mode; null when closed.
	const char* fData = nullptr;
	std::unique_ptr<char[]> fOwned;
	int32_t fPosition = 0;
	int32_t fLength = 0;
	int32_t fCapacity = 0;
	int32_t fMark = 0;
};
