#include "vd_base/foundation/vd_memstream.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "vd_base/foundation/vd_iostream_p.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

constexpr int32_t kDefaultCapacity = 2048;

class MemSource {
public:
	MemSource(const char* data, int32_t& position, int32_t length)
	    : fData(data)
	    , fPosition(position)
	    , fLength(length)
	{
	}

	bool Next(char& c)
	{
		if (fPosition >= fLength)
			return false;
		c = fData[fPosition++];
		return true;
	}

private:
	const char* fData;
	int32_t& fPosition;
	int32_t fLength;
};

bool _IsDigitOrMinus(char c)
{
	return (c >= '0' && c <= '9') || c == '-';
}

bool _StartsWith(const char* text, const char* prefix)
{
	return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void _UseCNumbersOnInterfaceThread()
{
	if (IsMainThread())
		std::setlocale(LC_NUMERIC, "C");
}

} // namespace

VD_MemStream::VD_MemStream() = default;

VD_MemStream::~VD_MemStream() = default;

const char* VD_MemStream::ClassName() const
{
	return "VD_MemStream";
}

bool VD_MemStream::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (std::strcmp(name, "VD_MemStream") == 0)
		return true;
	return VD_IoStream::IsKindOf(name);
}

int32_t VD_MemStream::OpenForWriting(int32_t capacity)
{
	(void)Close();
	_SetOpenMode(false);
	fLength = 0;
	fCapacity = capacity < 1 ? kDefaultCapacity : capacity;
	fOwned = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(fCapacity));
	fData = fOwned.get();
	fPosition = 0;
	fMark = 0;
	_UseCNumbersOnInterfaceThread();
	return 0;
}

int32_t VD_MemStream::OpenForReading(const void* data, int32_t length)
{
	(void)Close();
	ClearErrorText();
	_SetOpenMode(true);
	if (data == nullptr || length <= 0)
		return -3;
	fData = static_cast<const char*>(data);
	fCapacity = length;
	fLength = length;
	fPosition = 0;
	fMark = 0;
	_UseCNumbersOnInterfaceThread();
	return 0;
}

VD_MemStream* VD_MemStream::Duplicate()
{
	auto copy = new VD_MemStream;
	const int32_t size = Size();
	if (size > 0) {
		(void)copy->OpenForWriting(size);
		copy->WriteBytes(fData, size);
	}
	return copy;
}

bool VD_MemStream::IsFileStream() const
{
	return false;
}

bool VD_MemStream::IsOpen() const
{
	return fData != nullptr;
}

bool VD_MemStream::Close()
{
	fOwned.reset();
	fData = nullptr;
	fPosition = 0;
	fLength = 0;
	fCapacity = 0;
	fMark = 0;
	return true;
}

void VD_MemStream::SavePosition()
{
	fMark = fPosition;
}

void VD_MemStream::RestorePosition()
{
	fPosition = fMark;
}

void VD_MemStream::Rewind()
{
	fPosition = 0;
}

int32_t VD_MemStream::Size()
{
	return fData != nullptr ? fLength : 0;
}

int32_t VD_MemStream::Tell()
{
	return fData != nullptr ? fPosition : 0;
}

void VD_MemStream::Seek(int32_t position)
{
	if (position >= fLength)
		position = fLength - 1;
	fPosition = position < 0 ? 0 : position;
}

bool VD_MemStream::AtEnd()
{
	return fPosition >= fLength;
}

int32_t VD_MemStream::ReadBytes(void* destination, int32_t count)
{
	if (fData == nullptr || destination == nullptr || count <= 0 || fPosition >= fLength)
		return 0;
	const int32_t copied = count < fLength - fPosition ? count : fLength - fPosition;
	std::memcpy(destination, fData + fPosition, static_cast<size_t>(copied));
	fPosition += copied;
	return copied;
}

bool VD_MemStream::SkipLine()
{
	if (fData == nullptr)
		return false;
	while (fPosition < fLength) {
		const char c = fData[fPosition++];
		if (c == '\r' || c == '\n')
			return true;
	}
	return false;
}

bool VD_MemStream::SkipPast(char wanted)
{
	if (fData == nullptr)
		return false;
	while (fPosition < fLength) {
		if (fData[fPosition++] == wanted)
			return true;
	}
	return false;
}

bool VD_MemStream::ReadChar(char& c)
{
	if (fData == nullptr)
		return false;
	return MemSource(fData, fPosition, fLength).Next(c);
}

bool VD_MemStream::_SkipWhiteSpace()
{
	if (fData == nullptr)
		return false;
	while (fPosition < fLength && vd_iostream_p::IsSpace(fData[fPosition]))
		fPosition++;
	return fPosition < fLength;
}

template <typename Accept> bool VD_MemStream::_Scan(Accept accept)
{
	char* token = _TokenBuffer();
	const int32_t limit = TokenBufferSize() - 1;
	int32_t count = 0;
	while (fPosition < fLength && accept(fData[fPosition])) {
		token[count++] = fData[fPosition++];
		if (count >= limit) {
			token[limit] = '\0';
			return false;
		}
	}
	token[count] = '\0';
	return true;
}

bool VD_MemStream::ReadLong(int32_t& value)
{
	int read;
	if (!_SkipWhiteSpace() || !_Scan(_IsDigitOrMinus)
	    || std::sscanf(_TokenBuffer(), "%d", &read) != 1)
		return false;
	value = read;
	return true;
}

bool VD_MemStream::ReadULong(uint32_t& value)
{
	unsigned read;
	if (!_SkipWhiteSpace() || !_Scan(_IsDigitOrMinus)
	    || std::sscanf(_TokenBuffer(), "%u", &read) != 1)
		return false;
	value = read;
	return true;
}

bool VD_MemStream::ReadFloat(float& value)
{
	float read;
	auto accept = [](char c) { return _IsDigitOrMinus(c) || c == '.'; };
	if (!_SkipWhiteSpace() || !_Scan(accept) || std::sscanf(_TokenBuffer(), "%f", &read) != 1)
		return false;
	value = read;
	return true;
}

bool VD_MemStream::ReadBool(bool& value)
{
	auto accept = [](char c) { return !vd_iostream_p::IsSpace(c); };
	if (!_SkipWhiteSpace() || !_Scan(accept))
		return false;
	const char* word = _TokenBuffer();
	if (_StartsWith(word, "true") || _StartsWith(word, "1")) {
		value = true;
		return true;
	}
	if (_StartsWith(word, "false") || _StartsWith(word, "0")) {
		value = false;
		return true;
	}
	return false;
}

bool VD_MemStream::ReadWord(int32_t size, char* buffer)
{
	auto accept = [](char c) { return !vd_iostream_p::IsSpace(c); };
	if (size < 1 || buffer == nullptr || !_SkipWhiteSpace() || !_Scan(accept))
		return false;
	char* word = _TokenBuffer();
	if (size < TokenBufferSize())
		word[size - 1] = '\0';
	if (buffer != word)
		std::strcpy(buffer, word);
	return true;
}

bool VD_MemStream::ReadQuotedString(int32_t size, char* buffer)
{
	if (fData == nullptr || buffer == nullptr)
		return false;
	MemSource source(fData, fPosition, fLength);
	return vd_iostream_p::ReadQuoted(source, IsEscaping(), size, buffer);
}

bool VD_MemStream::ReadLine(int32_t size, char* buffer)
{
	if (fData == nullptr || buffer == nullptr)
		return false;
	// Nothing left is no line: a loop reading lines until one fails ends at the end.
	if (fPosition >= fLength) {
		if (size >= 1)
			buffer[0] = '\0';
		return false;
	}
	MemSource source(fData, fPosition, fLength);
	int32_t count;
	return vd_iostream_p::ReadLine(source, size, buffer, count) != vd_iostream_p::LineEnd::kTooLong;
}

int32_t VD_MemStream::WriteBytes(const void* data, int32_t count)
{
	if (IsReadMode() || fOwned == nullptr || data == nullptr || count <= 0)
		return 0;
	int64_t capacity = fCapacity;
	while (capacity - fPosition - 2 < count)
		capacity *= 2;
	if (capacity > INT32_MAX)
		return 0;
	if (capacity != fCapacity) {
		// The new bytes go in before the old buffer is freed: they may come from it.
		auto grown = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(capacity));
		std::memcpy(grown.get(), fOwned.get(), static_cast<size_t>(fLength));
		std::memcpy(grown.get() + fPosition, data, static_cast<size_t>(count));
		fOwned = std::move(grown);
		fData = fOwned.get();
		fCapacity = static_cast<int32_t>(capacity);
	} else {
		std::memmove(fOwned.get() + fPosition, data, static_cast<size_t>(count));
	}
	fPosition += count;
	if (fPosition > fLength)
		fLength = fPosition;
	return count;
}
