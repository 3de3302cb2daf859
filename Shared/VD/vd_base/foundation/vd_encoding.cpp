#include "vd_base/foundation/vd_encoding.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_base/foundation/vd_string.h"
#include "vd_platform/text/vdp_text.h"

namespace {

constexpr int kRingSize = 4;
constexpr int kRingBufferLength = 2048;
// Both limits leave room for the terminating 0 with one unit to spare.
constexpr std::size_t kRingInputLimit = kRingBufferLength - 1;
constexpr std::ptrdiff_t kRingOutputLimit = kRingBufferLength - 2;

// The rings are shared by all threads by design; the atomic index only keeps two simultaneous
// calls from being handed the same buffer.
char16_t sWideRing[kRingSize][kRingBufferLength];
std::atomic<uint32_t> sWideRingIndex {0};
char sUtf8Ring[kRingSize][kRingBufferLength];
std::atomic<uint32_t> sUtf8RingIndex {0};

std::atomic<int32_t> sUniqueIdCounter {0};

constexpr char32_t kSurrogateHighFirst = 0xD800;
constexpr char32_t kSurrogateHighLast = 0xDBFF;
constexpr char32_t kSurrogateLowFirst = 0xDC00;
constexpr char32_t kSurrogateLowLast = 0xDFFF;
constexpr char32_t kMaxBmp = 0xFFFF;
[[maybe_unused]] constexpr char32_t kMaxCodePoint = 0x10FFFF;  // checked by assertions only

// Bytes that follow a lead byte, by the lead byte alone (the 5- and 6-byte forms of the old
// definition are counted so that their input is consumed as one unit before it is rejected).
int TrailingBytes(uint8_t lead)
{
	if (lead < 0xC0)
		return 0;
	if (lead < 0xE0)
		return 1;
	if (lead < 0xF0)
		return 2;
	if (lead < 0xF8)
		return 3;
	if (lead < 0xFC)
		return 4;
	return 5;
}

bool IsHighSurrogate(char32_t c)
{
	return c >= kSurrogateHighFirst && c <= kSurrogateHighLast;
}

bool IsLowSurrogate(char32_t c)
{
	return c >= kSurrogateLowFirst && c <= kSurrogateLowLast;
}

// Decodes one sequence already accepted by IsLegalUtf8.
char32_t DecodeUtf8(const uint8_t* source, int length)
{
	static constexpr uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
	char32_t c = source[0] & kLeadMask[length];
	for (int i = 1; i < length; i++)
		c = (c << 6) | (source[i] & 0x3F);
	return c;
}

template <typename Unit>
VD_ConversionResult ConvertFromUtf8(
    const char** sourceStart, const char* sourceEnd, Unit** targetStart, Unit* targetEnd)
{
	const uint8_t* source = reinterpret_cast<const uint8_t*>(*sourceStart);
	const uint8_t* end = reinterpret_cast<const uint8_t*>(sourceEnd);
	Unit* target = *targetStart;
	VD_ConversionResult result = kConversionOK;
	while (source < end) {
		const int length = TrailingBytes(*source) + 1;
		if (length > end - source) {
			result = kSourceExhausted;
			break;
		}
		if (!IsLegalUtf8(reinterpret_cast<const char*>(source), length)) {
			result = kSourceIllegal;
			break;
		}
		if (target >= targetEnd) {
			result = kTargetExhausted;
			break;
		}
		const char32_t c = DecodeUtf8(source, length);
		// The legality test already keeps out encoded surrogates and values above U+10FFFF.
		assert(c <= kMaxCodePoint && !IsHighSurrogate(c) && !IsLowSurrogate(c));
		if constexpr (sizeof(Unit) == 4) {
			*target++ = c;
		} else {
			if (c <= kMaxBmp) {
				*target++ = static_cast<Unit>(c);
			} else {
				if (targetEnd - target < 2) {
					result = kTargetExhausted;
					break;
				}
				*target++ = static_cast<Unit>((c >> 10) + 0xD7C0);
				*target++ = static_cast<Unit>((c & 0x3FF) | 0xDC00);
			}
		}
		source += length;
	}
	*sourceStart = reinterpret_cast<const char*>(source);
	*targetStart = target;
	return result;
}

// Counts the output units of converting a whole text; false when the text is not well-formed.
template <typename From, typename To, typename Converter>
bool CountConverted(const From* text, std::size_t length, Converter convert, std::size_t& count)
{
	constexpr std::size_t kScratchLength = 256;
	To scratch[kScratchLength];
	const From* source = text;
	count = 0;
	for (;;) {
		To* target = scratch;
		const VD_ConversionResult result
		    = convert(&source, text + length, &target, scratch + kScratchLength);
		count += static_cast<std::size_t>(target - scratch);
		if (result == kConversionOK)
			return true;
		if (result != kTargetExhausted)
			return false;
	}
}

bool IsWellFormedUtf8(const char* text)
{
	std::size_t count = 0;
	return CountConverted<char, char16_t>(text, std::strlen(text), ConvertUtf8ToUtf16, count);
}

// Converts a whole text already counted into target, which has room for count units and a 0.
template <typename From, typename To, typename Converter>
void ConvertCounted(
    const From* text, std::size_t length, Converter convert, To* target, std::size_t count)
{
	const From* source = text;
	To* cursor = target;
	const VD_ConversionResult result = convert(&source, text + length, &cursor, target + count);
	assert(result == kConversionOK && cursor == target + count);
	(void)result;
	target[count] = 0;
}

bool WideToUtf8String(const char16_t* text, std::string& out)
{
	const std::size_t length = std::char_traits<char16_t>::length(text);
	std::size_t count = 0;
	if (!CountConverted<char16_t, char>(text, length, ConvertUtf16ToUtf8, count))
		return false;
	out.resize(count);
	ConvertCounted(text, length, ConvertUtf16ToUtf8, out.data(), count);
	return true;
}

template <typename Unit> Unit* NewEmptyArray()
{
	return new Unit[1] {0};
}

} // namespace

bool IsLegalUtf8(const char* source, int length)
{
	if (source == nullptr || length < 1 || length > 4)
		return false;
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
	const uint8_t lead = bytes[0];
	if (TrailingBytes(lead) + 1 != length)
		return false;
	// Lead bytes 0x80 to 0xC1 are continuation bytes or start overlong forms; above 0xF4 they
	// start values above U+10FFFF.
	if ((lead >= 0x80 && lead <= 0xC1) || lead > 0xF4)
		return false;
	for (int i = 1; i < length; i++) {
		if (bytes[i] < 0x80 || bytes[i] > 0xBF)
			return false;
	}
	if (length >= 3) {
		const uint8_t second = bytes[1];
		switch (lead) {
		case 0xE0:
			return second >= 0xA0; // overlong
		case 0xED:
			return second <= 0x9F; // surrogates
		case 0xF0:
			return second >= 0x90; // overlong
		case 0xF4:
			return second <= 0x8F; // above U+10FFFF
		default:
			break;
		}
	}
	return true;
}

VD_ConversionResult ConvertUtf8ToUtf16(
    const char** sourceStart, const char* sourceEnd, char16_t** targetStart, char16_t* targetEnd)
{
	return ConvertFromUtf8(sourceStart, sourceEnd, targetStart, targetEnd);
}

VD_ConversionResult ConvertUtf8ToUtf32(
    const char** sourceStart, const char* sourceEnd, char32_t** targetStart, char32_t* targetEnd)
{
	return ConvertFromUtf8(sourceStart, sourceEnd, targetStart, targetEnd);
}

VD_ConversionResult ConvertUtf16ToUtf8(
    const char16_t** sourceStart, const char16_t* sourceEnd, char** targetStart, char* targetEnd)
{
	const char16_t* source = *sourceStart;
	char* target = *targetStart;
	VD_ConversionResult result = kConversionOK;
	while (source < sourceEnd) {
		const char16_t* start = source;
		char32_t c = *source++;
		if (IsHighSurrogate(c)) {
			if (source >= sourceEnd) {
				source = start;
				result = kSourceExhausted;
				break;
			}
			const char32_t low = *source;
			if (!IsLowSurrogate(low)) {
				source = start;
				result = kSourceIllegal;
				break;
			}
			c = ((c - kSurrogateHighFirst) << 10) + (low - kSurrogateLowFirst) + 0x10000;
			source++;
		} else if (IsLowSurrogate(c)) {
			source = start;
			result = kSourceIllegal;
			break;
		}

		int length = 4;
		uint8_t leadMark = 0xF0;
		if (c < 0x80) {
			length = 1;
			leadMark = 0x00;
		} else if (c < 0x800) {
			length = 2;
			leadMark = 0xC0;
		} else if (c < 0x10000) {
			length = 3;
			leadMark = 0xE0;
		}
		if (targetEnd - target < length) {
			source = start;
			result = kTargetExhausted;
			break;
		}
		for (int i = length - 1; i > 0; i--) {
			target[i] = static_cast<char>(0x80 | (c & 0x3F));
			c >>= 6;
		}
		target[0] = static_cast<char>(leadMark | c);
		target += length;
	}
	*sourceStart = source;
	*targetStart = target;
	return result;
}

const char16_t* Utf8ToWide(const char* text)
{
	char16_t* buffer
	    = sWideRing[sWideRingIndex.fetch_add(1, std::memory_order_relaxed) % kRingSize];
	buffer[0] = 0;
	if (text == nullptr)
		return buffer;
	const char* source = text;
	char16_t* target = buffer;
	if (ConvertUtf8ToUtf16(
	        &source, text + strnlen(text, kRingInputLimit), &target, buffer + kRingOutputLimit)
	    == kSourceIllegal) {
		buffer[0] = 0;
		return buffer;
	}
	*target = 0;
	return buffer;
}

const char* WideToUtf8(const char16_t* text)
{
	char* buffer = sUtf8Ring[sUtf8RingIndex.fetch_add(1, std::memory_order_relaxed) % kRingSize];
	buffer[0] = 0;
	if (text == nullptr)
		return buffer;
	std::size_t length = 0;
	while (length < kRingInputLimit && text[length] != 0)
		length++;
	const char16_t* source = text;
	char* target = buffer;
	if (ConvertUtf16ToUtf8(&source, text + length, &target, buffer + kRingOutputLimit)
	    == kSourceIllegal) {
		buffer[0] = 0;
		return buffer;
	}
	*target = 0;
	return buffer;
}

char16_t* Utf8ToWideCopy(const char* text)
{
	if (text == nullptr || text[0] == 0)
		return NewEmptyArray<char16_t>();
	const std::size_t length = std::strlen(text);
	std::size_t count = 0;
	if (length > INT32_MAX
	    || !CountConverted<char, char16_t>(text, length, ConvertUtf8ToUtf16, count))
		return NewEmptyArray<char16_t>();
	char16_t* result = new char16_t[count + 1];
	ConvertCounted(text, length, ConvertUtf8ToUtf16, result, count);
	return result;
}

char* WideToUtf8Copy(const char16_t* text)
{
	if (text == nullptr || text[0] == 0)
		return NewEmptyArray<char>();
	const std::size_t length = std::char_traits<char16_t>::length(text);
	std::size_t count = 0;
	// The platform's byte count is a 32-bit signed value, so longer results fail there too.
	if (length > INT32_MAX
	    || !CountConverted<char16_t, char>(text, length, ConvertUtf16ToUtf8, count)
	    || count > INT32_MAX)
		return NewEmptyArray<char>();
	char* result = new char[count + 1];
	ConvertCounted(text, length, ConvertUtf16ToUtf8, result, count);
	return result;
}

char16_t* NormalizeDecomposed(const char16_t* text)
{
	if (text == nullptr)
		return nullptr;
	std::string utf8;
	std::string normalized;
	if (!WideToUtf8String(text, utf8) || !vdp::NormalizeNFD(utf8, normalized))
		return nullptr;
	std::size_t count = 0;
	if (!CountConverted<char, char16_t>(
	        normalized.data(), normalized.size(), ConvertUtf8ToUtf16, count))
		return nullptr;
	auto* result = static_cast<char16_t*>(std::malloc((count + 1) * sizeof(char16_t)));
	if (result == nullptr)
		return nullptr;
	ConvertCounted(normalized.data(), normalized.size(), ConvertUtf8ToUtf16, result, count);
	return result;
}

VD_String NewUniqueId()
{
	const auto seconds = static_cast<uint32_t>(std::time(nullptr));
	const int32_t counter = sUniqueIdCounter.fetch_add(1, std::memory_order_relaxed);
	return VD_String("%" PRIu32 "_%" PRId32, seconds, counter);
}

FILE* OpenFileUtf8(const char* path, const char* mode)
{
	if (path == nullptr || mode == nullptr || !IsWellFormedUtf8(path) || !IsWellFormedUtf8(mode)) {
		errno = EINVAL;
		return nullptr;
	}
	// Read-only opens take outside paths: a FIFO or device would block or never end.
	if (mode[0] == 'r' && std::strchr(mode, '+') == nullptr)
		return OpenRegularFileForReading(path);
	FILE* file = std::fopen(path, mode);
	if (file == nullptr)
		return nullptr;
	// A folder opens for reading here but never as a file on the platform the callers expect;
	// they read "opened" as "is a file".
	struct stat info;
	if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
		std::fclose(file);
		errno = EISDIR;
		return nullptr;
	}
	return file;
}

FILE* OpenRegularFileForReading(const char* path)
{
	if (path == nullptr || !IsWellFormedUtf8(path)) {
		errno = EINVAL;
		return nullptr;
	}
	// Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
	const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	if (fd == -1)
		return nullptr;
	struct stat info;
	const bool known = fstat(fd, &info) == 0;
	if (!known || !S_ISREG(info.st_mode)) {
		close(fd);
		errno = known && S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
		return nullptr;
	}
	const int flags = fcntl(fd, F_GETFL);
	if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
		close(fd);
		return nullptr;
	}
	FILE* file = fdopen(fd, "rb");
	if (file == nullptr)
		close(fd);
	return file;
}

VD_String FileOpenFailureReason(const char* path, int error)
{
	struct stat info;
	if (path != nullptr && stat(path, &info) == 0 && !S_ISREG(info.st_mode))
		return VD_String(S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
	return VD_String(error != 0 ? std::strerror(error) : "it could not be read");
}
