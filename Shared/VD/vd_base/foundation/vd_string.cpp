#include "vd_base/foundation/vd_string.h"

#include <cassert>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

constexpr int32_t kEmptyCapacity = 32;
// The text of every empty string that has not written into its buffer yet: most never do (a
// layer holds dozens of empty strings), so the buffer of their capacity is allocated only by the
// first write. Never written through.
const char kUnallocatedText[1] = {'\0'};
// First attempt of every printf-style format; longer results are formatted again on the heap.
constexpr int kFormatBufferSize = 1024;
// SetFloat formats into a fixed buffer and cuts what does not fit.
constexpr int kFloatBufferSize = 64;
constexpr char kEllipsis[] = "\xE2\x80\xA6";
constexpr char kBase64Alphabet[]
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kBase64Invalid = 0xFF;

// White space of the "C" locale; bytes of 128 and above never are.
bool IsSpace(unsigned char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

char AsciiLower(char c)
{
	return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
	return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool EqualsIgnoringAsciiCase(const char* text, int32_t length, const char* word)
{
	int32_t wordLength = int32_t(strlen(word));
	if (length != wordLength)
		return false;
	for (int32_t i = 0; i < length; i++) {
		if (AsciiLower(text[i]) != word[i])
			return false;
	}
	return true;
}

// Byte length of a UTF-8 character by its first byte; malformed bytes count as one character.
int32_t Utf8CharLength(unsigned char c)
{
	if (c >= 0xC2 && c <= 0xDF)
		return 2;
	if (c >= 0xE0 && c <= 0xEF)
		return 3;
	if (c >= 0xF0 && c <= 0xF4)
		return 4;
	return 1;
}

// Unsigned byte order of two byte runs; -1, 0 or 1.
int CompareBytes(const char* a, int32_t aLength, const char* b, int32_t bLength)
{
	int32_t common = aLength < bLength ? aLength : bLength;
	int c = memcmp(a, b, size_t(common));
	if (c != 0)
		return c < 0 ? -1 : 1;
	if (aLength == bLength)
		return 0;
	return aLength < bLength ? -1 : 1;
}

int32_t CStringLength(const char* text)
{
	if (text == nullptr)
		return 0;
	size_t length = strlen(text);
	assert(length < size_t(INT32_MAX));
	return int32_t(length);
}

struct Base64Table {
	uint8_t values[256];
};

constexpr Base64Table MakeBase64Table()
{
	Base64Table table {};
	for (uint8_t& value : table.values)
		value = kBase64Invalid;
	for (int i = 0; i < 64; i++)
		table.values[static_cast<unsigned char>(kBase64Alphabet[i])] = uint8_t(i);
	return table;
}

constexpr Base64Table kBase64Table = MakeBase64Table();

// Owns a malloc'd buffer until released.
struct FreeDeleter {
	void operator()(void* p) const { free(p); }
};

} // namespace

// #pragma mark - Construction

VD_String::VD_String()
    : fLength(0)
    , fCapacity(kEmptyCapacity)
    , fBuffer(const_cast<char*>(kUnallocatedText))
{
}

VD_String::VD_String(const char* text)
{
	if (text == nullptr) {
		fLength = 0;
		fCapacity = kEmptyCapacity;
		fBuffer = const_cast<char*>(kUnallocatedText);
		return;
	}
	fLength = CStringLength(text);
	fCapacity = fLength + 1;
	fBuffer = new char[fCapacity];
	memcpy(fBuffer, text, size_t(fLength) + 1);
}

VD_String::VD_String(const VD_String& other)
    : VD_Object(other)
    , fLength(other.fLength)
    , fCapacity(other.fLength + 1)
    , fBuffer(other.fLength == 0 ? const_cast<char*>(kUnallocatedText) : new char[other.fLength + 1])
{
	if (fLength > 0)
		memcpy(fBuffer, other.fBuffer, size_t(fLength) + 1);
}

VD_String::VD_String(int64_t value, bool hex)
    : fLength(0)
    , fCapacity(0)
    , fBuffer(nullptr)
{
	if (hex)
		_InitFormat("%0*llx", 16, (unsigned long long)value);
	else
		_InitFormat("%lld", (long long)value);
}

VD_String::VD_String(_Exact, const char* bytes, int32_t count)
    : fLength(count)
    , fCapacity(count + 1)
    , fBuffer(new char[count + 1])
{
	assert(count >= 0);
	if (count > 0)
		memcpy(fBuffer, bytes, size_t(count));
	fBuffer[count] = '\0';
}

VD_String& VD_String::operator=(const VD_String& other)
{
	if (this != &other) {
		VD_Object::operator=(other);
		Set(other);
	}
	return *this;
}

VD_String::~VD_String()
{
	FreeBuffer();
}

void VD_String::_InitFormat(const char* format, ...)
{
	char stackBuffer[kFormatBufferSize];
	va_list args;
	va_start(args, format);
	int needed = vsnprintf(stackBuffer, sizeof(stackBuffer), format, args);
	va_end(args);
	if (needed < 0)
		needed = 0;

	fLength = needed;
	fCapacity = needed + 1;
	fBuffer = new char[fCapacity];
	if (needed < kFormatBufferSize) {
		memcpy(fBuffer, stackBuffer, size_t(needed) + 1);
		return;
	}
	va_start(args, format);
	vsnprintf(fBuffer, size_t(fCapacity), format, args);
	va_end(args);
}

void VD_String::_InitConcat(
    const char* first, int32_t firstLength, const char* second, int32_t secondLength)
{
	if (firstLength < 0)
		firstLength = CStringLength(first);
	if (secondLength < 0)
		secondLength = CStringLength(second);
	fLength = firstLength + secondLength;
	fCapacity = fLength + 1;
	fBuffer = new char[fCapacity];
	if (firstLength > 0)
		memcpy(fBuffer, first, size_t(firstLength));
	if (secondLength > 0)
		memcpy(fBuffer + firstLength, second, size_t(secondLength));
	fBuffer[fLength] = '\0';
}

// #pragma mark - Object

const char* VD_String::ClassName() const
{
	return "VD_String";
}

bool VD_String::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "VD_String") == 0)
		return true;
	return VD_Object::IsKindOf(name);
}

const char* VD_String::Describe() const
{
	VD_String& description = _DescriptionCache();
	description.Set(VD_String("%s (%p) \"%s\"", ClassName(), (const void*)this, fBuffer));
	return description.Buffer();
}

// #pragma mark - Buffer

bool VD_String::_IsAllocated() const
{
	return fBuffer != kUnallocatedText;
}

void VD_String::_Allocate()
{
	if (_IsAllocated())
		return;
	fBuffer = new char[size_t(fCapacity)];
	fBuffer[0] = '\0';
}

void VD_String::_Terminate()
{
	if (_IsAllocated())
		fBuffer[fLength] = '\0';
}

void VD_String::FreeBuffer()
{
	if (_IsAllocated())
		delete[] fBuffer;
	fBuffer = nullptr;
	fLength = 0;
	fCapacity = 0;
}

void VD_String::Reserve(int32_t n)
{
	if (n < fCapacity) {
		_Allocate();
		return;
	}
	char* buffer = new char[size_t(n) + 1];
	memcpy(buffer, fBuffer, size_t(fLength) + 1);
	if (_IsAllocated())
		delete[] fBuffer;
	fBuffer = buffer;
	fCapacity = n + 1;
}

void VD_String::AllocateEmpty(int32_t n)
{
	if (n < fCapacity) {
		_Allocate();
		return;
	}
	if (_IsAllocated())
		delete[] fBuffer;
	fBuffer = new char[size_t(n) + 1];
	fBuffer[0] = '\0';
	fCapacity = n + 1;
	fLength = 0;
}

void VD_String::_Assign(const char* bytes, int32_t count)
{
	assert(count >= 0);
	if (count < fCapacity) {
		// The source may lie inside our own buffer.
		if (count > 0) {
			_Allocate();
			memmove(fBuffer, bytes, size_t(count));
		}
	} else {
		char* buffer = new char[size_t(count) + 1];
		memcpy(buffer, bytes, size_t(count));
		if (_IsAllocated())
			delete[] fBuffer;
		fBuffer = buffer;
		fCapacity = count + 1;
	}
	fLength = count;
	_Terminate();
}

void VD_String::_Insert(int32_t position, const char* bytes, int32_t count)
{
	assert(position >= 0 && position <= fLength && count >= 0);
	if (count == 0)
		return;
	// Bytes taken from our own text would move under us.
	std::string copy;
	auto address = reinterpret_cast<uintptr_t>(bytes);
	auto start = reinterpret_cast<uintptr_t>(fBuffer);
	if (address >= start && address < start + uintptr_t(fCapacity)) {
		copy.assign(bytes, size_t(count));
		bytes = copy.data();
	}
	Reserve(fLength + count);
	memmove(fBuffer + position + count, fBuffer + position, size_t(fLength - position) + 1);
	memcpy(fBuffer + position, bytes, size_t(count));
	fLength += count;
}

// #pragma mark - Access and assignment

char VD_String::CharAt(int32_t index) const
{
	if (index < 0 || index >= fLength)
		return '\0';
	return fBuffer[index];
}

void VD_String::SetCharAt(int32_t index, char c)
{
	if (index >= 0 && index < fLength)
		fBuffer[index] = c;
}

void VD_String::Set(const char* text)
{
	_Assign(text == nullptr ? "" : text, CStringLength(text));
}

void VD_String::Set(const VD_String& other)
{
	if (this != &other)
		_Assign(other.fBuffer, other.fLength);
}

void VD_String::SetBytes(const void* bytes, int32_t count)
{
	assert(count >= 0);
	if (bytes == nullptr)
		count = 0;
	_Assign(static_cast<const char*>(bytes), count);
}

void VD_String::SetChar(char c)
{
	_Assign(&c, 1);
}

void VD_String::SetNarrowed(const char16_t* text)
{
	int32_t count = 0;
	if (text != nullptr) {
		while (text[count] != 0)
			count++;
	}
	if (count >= fCapacity)
		AllocateEmpty(count);
	else
		_Allocate();
	for (int32_t i = 0; i < count; i++)
		fBuffer[i] = char(text[i] & 0xFF);
	fLength = count;
	_Terminate();
}

// #pragma mark - Numbers

void VD_String::SetInt(int32_t value)
{
	char text[16];
	int n = snprintf(text, sizeof(text), "%i", value);
	_Assign(text, n);
}

void VD_String::AppendInt(int32_t value)
{
	char text[16];
	int n = snprintf(text, sizeof(text), "%i", value);
	AppendBytes(text, n);
}

void VD_String::SetUInt(uint32_t value)
{
	char text[16];
	int n = snprintf(text, sizeof(text), "%u", value);
	_Assign(text, n);
}

void VD_String::SetInt64(int64_t value)
{
	char text[32];
	int n = snprintf(text, sizeof(text), "%lld", (long long)value);
	_Assign(text, n);
}

void VD_String::SetUInt64(uint64_t value)
{
	char text[32];
	int n = snprintf(text, sizeof(text), "%llu", (unsigned long long)value);
	_Assign(text, n);
}

void VD_String::SetFloat(double value)
{
	char text[kFloatBufferSize];
	snprintf(text, sizeof(text), "%f", value);
	_Assign(text, CStringLength(text));
}

int32_t VD_String::ToInt() const
{
	char* end = nullptr;
	long long value = strtoll(fBuffer, &end, 10);
	if (end == fBuffer)
		return 0;
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return int32_t(value);
}

float VD_String::ToFloat() const
{
	char* end = nullptr;
	float value = strtof(fBuffer, &end);
	return end == fBuffer ? 0.0f : value;
}

bool VD_String::ToBool() const
{
	return EqualsIgnoringAsciiCase(fBuffer, fLength, "true");
}

bool VD_String::IsBool() const
{
	return EqualsIgnoringAsciiCase(fBuffer, fLength, "true")
	    || EqualsIgnoringAsciiCase(fBuffer, fLength, "false");
}

bool VD_String::IsNumber() const
{
	if (fLength == 0)
		return false;
	char* end = nullptr;
	strtod(fBuffer, &end);
	return end != fBuffer && end == fBuffer + fLength;
}

bool VD_String::IsDigits() const
{
	if (fLength == 0)
		return false;
	for (int32_t i = 0; i < fLength; i++) {
		if (fBuffer[i] < '0' || fBuffer[i] > '9')
			return false;
	}
	return true;
}

// #pragma mark - Comparison

bool VD_String::Equals(const VD_String& other) const
{
	return fLength == other.fLength && memcmp(fBuffer, other.fBuffer, size_t(fLength)) == 0;
}

bool VD_String::Equals(const char* text) const
{
	if (text == nullptr)
		return fLength == 0;
	return CompareBytes(fBuffer, fLength, text, CStringLength(text)) == 0;
}

int VD_String::Compare(const char* text) const
{
	if (text == nullptr)
		return fLength == 0 ? 0 : 1;
	return CompareBytes(fBuffer, fLength, text, CStringLength(text));
}

bool VD_String::operator<(const VD_String& other) const
{
	return CompareBytes(fBuffer, fLength, other.fBuffer, other.fLength) < 0;
}

bool VD_String::operator>(const VD_String& other) const
{
	return CompareBytes(fBuffer, fLength, other.fBuffer, other.fLength) > 0;
}

int VD_String::CompareStringPointers(const void* first, const void* second)
{
	const VD_String* a = *static_cast<const VD_String* const*>(first);
	const VD_String* b = *static_cast<const VD_String* const*>(second);
	if (a == nullptr)
		return b == nullptr ? 0 : -1;
	if (b == nullptr)
		return 1;
	return CompareBytes(a->fBuffer, a->fLength, b->fBuffer, b->fLength);
}

// #pragma mark - Search

int32_t VD_String::Find(const char* needle) const
{
	if (needle == nullptr)
		return -1;
	size_t index = std::string_view(fBuffer, size_t(fLength)).find(needle);
	return index == std::string_view::npos ? -1 : int32_t(index);
}

int32_t VD_String::FindLast(const char* needle) const
{
	if (needle == nullptr)
		return -1;
	size_t index = std::string_view(fBuffer, size_t(fLength)).rfind(needle);
	return index == std::string_view::npos ? -1 : int32_t(index);
}

int32_t VD_String::FindChar(char c) const
{
	size_t index = std::string_view(fBuffer, size_t(fLength)).find(c);
	return index == std::string_view::npos ? -1 : int32_t(index);
}

int32_t VD_String::FindLastChar(char c) const
{
	size_t index = std::string_view(fBuffer, size_t(fLength)).rfind(c);
	return index == std::string_view::npos ? -1 : int32_t(index);
}

int32_t VD_String::CountChar(char c) const
{
	int32_t count = 0;
	for (int32_t i = 0; i < fLength; i++) {
		if (fBuffer[i] == c)
			count++;
	}
	return count;
}

bool VD_String::Contains(const char* needle) const
{
	return Find(needle) != -1;
}

bool VD_String::StartsWith(const char* prefix) const
{
	if (prefix == nullptr)
		return false;
	return std::string_view(fBuffer, size_t(fLength)).starts_with(prefix);
}

bool VD_String::EndsWith(const char* suffix) const
{
	if (suffix == nullptr)
		return false;
	return std::string_view(fBuffer, size_t(fLength)).ends_with(suffix);
}

bool VD_String::ContainsIgnoringCase(const char* needle) const
{
	if (needle == nullptr || needle[0] == '\0' || fLength == 0)
		return false;

	VD_String text(*this);
	VD_String lowerNeedle(needle);
	text.ToLower();
	lowerNeedle.ToLower();

	std::unique_ptr<char16_t[]> wideText(Utf8ToWideCopy(text.Buffer()));
	std::unique_ptr<char16_t[]> wideNeedle(Utf8ToWideCopy(lowerNeedle.Buffer()));
	// Malformed UTF-8 converts to nothing; it is then searched as bytes like a text whose
	// normalisation failed, rather than never matching.
	std::unique_ptr<char16_t, FreeDeleter> normalText;
	std::unique_ptr<char16_t, FreeDeleter> normalNeedle;
	if (wideText[0] != 0 && wideNeedle[0] != 0) {
		normalText.reset(NormalizeDecomposed(wideText.get()));
		normalNeedle.reset(NormalizeDecomposed(wideNeedle.get()));
	}
	if (normalText == nullptr || normalNeedle == nullptr)
		return text.Contains(lowerNeedle.Buffer());

	std::u16string_view haystack(normalText.get());
	std::u16string_view wanted(normalNeedle.get());
	// A needle that normalises to nothing matches nothing, as an empty needle does.
	if (wanted.empty())
		return false;
	return haystack.find(wanted) != std::u16string_view::npos;
}

// #pragma mark - Substrings

VD_String VD_String::Left(int32_t count) const
{
	if (count <= 0)
		return VD_String(_Exact(), fBuffer, 0);
	if (count > fLength)
		count = fLength;
	return VD_String(_Exact(), fBuffer, count);
}

VD_String VD_String::Right(int32_t count) const
{
	if (count <= 0)
		return VD_String(_Exact(), fBuffer, 0);
	if (count > fLength)
		count = fLength;
	return VD_String(_Exact(), fBuffer + fLength - count, count);
}

VD_String VD_String::Substring(int32_t start, int32_t end) const
{
	if (start < 0)
		start = 0;
	if (end == -1 || end > fLength)
		end = fLength;
	// A start past the end (or past the text) and any other negative end give nothing.
	if (start >= end)
		return VD_String(_Exact(), fBuffer, 0);
	return VD_String(_Exact(), fBuffer + start, end - start);
}

VD_String VD_String::BeforeFirst(char c) const
{
	int32_t index = FindChar(c);
	return VD_String(_Exact(), fBuffer, index < 0 ? 0 : index);
}

VD_String VD_String::BeforeLast(char c) const
{
	int32_t index = FindLastChar(c);
	return VD_String(_Exact(), fBuffer, index < 0 ? fLength : index);
}

VD_String VD_String::AfterFirst(char c) const
{
	int32_t index = FindChar(c);
	if (index < 0)
		return VD_String(_Exact(), fBuffer, 0);
	return VD_String(_Exact(), fBuffer + index + 1, fLength - index - 1);
}

VD_String VD_String::AfterLast(char c) const
{
	int32_t index = FindLastChar(c);
	if (index < 0)
		return VD_String(_Exact(), fBuffer, 0);
	return VD_String(_Exact(), fBuffer + index + 1, fLength - index - 1);
}

VD_String VD_String::NthField(int32_t n, char separator) const
{
	if (n < 0)
		return VD_String(_Exact(), fBuffer, 0);
	int32_t start = 0;
	for (int32_t field = 0; field < n; field++) {
		const void* found = memchr(fBuffer + start, separator, size_t(fLength - start));
		if (found == nullptr)
			return VD_String(_Exact(), fBuffer, 0);
		start = int32_t(static_cast<const char*>(found) - fBuffer) + 1;
	}
	const void* next = memchr(fBuffer + start, separator, size_t(fLength - start));
	int32_t end = next == nullptr ? fLength : int32_t(static_cast<const char*>(next) - fBuffer);
	return VD_String(_Exact(), fBuffer + start, end - start);
}

VD_StringList* VD_String::Split(const char* separator) const
{
	auto* list = new VD_StringList();
	int32_t separatorLength = CStringLength(separator);
	if (separatorLength == 0 || separatorLength > fLength) {
		list->Append(fBuffer);
		return list;
	}

	std::string_view text(fBuffer, size_t(fLength));
	std::string piece;
	size_t start = 0;
	for (;;) {
		size_t found = text.find(separator, start, size_t(separatorLength));
		if (found == std::string_view::npos)
			break;
		piece.assign(text.substr(start, found - start));
		list->Append(piece.c_str());
		start = found + size_t(separatorLength);
	}
	piece.assign(text.substr(start));
	list->Append(piece.c_str());
	return list;
}

// #pragma mark - Editing

void VD_String::Append(const VD_String& other)
{
	_Insert(fLength, other.fBuffer, other.fLength);
}

void VD_String::Append(const char* text)
{
	if (text != nullptr)
		_Insert(fLength, text, CStringLength(text));
}

void VD_String::AppendChar(char c)
{
	if (fLength + 1 < fCapacity) {
		_Allocate();
		fBuffer[fLength++] = c;
		fBuffer[fLength] = '\0';
		return;
	}
	_Insert(fLength, &c, 1);
}

void VD_String::AppendBytes(const void* bytes, int32_t count)
{
	if (bytes == nullptr || count <= 0)
		return;
	_Insert(fLength, static_cast<const char*>(bytes), count);
}

void VD_String::AppendSeparator()
{
	_Insert(fLength, " - ", 3);
}

void VD_String::InsertChar(int32_t position, char c)
{
	position = position < 0 ? 0 : (position > fLength ? fLength : position);
	_Insert(position, &c, 1);
}

void VD_String::InsertEllipsis(int32_t position)
{
	position = position < 0 ? 0 : (position > fLength ? fLength : position);
	_Insert(position, kEllipsis, 3);
}

void VD_String::Remove(int32_t position, int32_t count)
{
	assert(count >= 0);
	if (fLength == 0 || count <= 0)
		return;
	position = position < 0 ? 0 : (position > fLength ? fLength : position);
	if (count > fLength - position)
		count = fLength - position;
	memmove(fBuffer + position, fBuffer + position + count, size_t(fLength - position - count) + 1);
	fLength -= count;
}

void VD_String::RemoveLast(int32_t count)
{
	assert(count >= 0);
	if (count <= 0)
		return;
	fLength = count >= fLength ? 0 : fLength - count;
	_Terminate();
}

void VD_String::RemoveChar(char c)
{
	int32_t out = 0;
	for (int32_t i = 0; i < fLength; i++) {
		if (fBuffer[i] != c)
			fBuffer[out++] = fBuffer[i];
	}
	fLength = out;
	_Terminate();
}

void VD_String::RemoveWhiteSpace()
{
	int32_t out = 0;
	for (int32_t i = 0; i < fLength; i++) {
		if (!IsSpace(static_cast<unsigned char>(fBuffer[i])))
			fBuffer[out++] = fBuffer[i];
	}
	fLength = out;
	_Terminate();
}

int32_t VD_String::ReplaceChar(char find, char replacement)
{
	for (int32_t i = 0; i < fLength; i++) {
		if (fBuffer[i] == find)
			fBuffer[i] = replacement;
	}
	return fLength;
}

void VD_String::Replace(const char* find, const char* replacement)
{
	if (find == nullptr || replacement == nullptr || find[0] == '\0')
		return;
	std::string_view text(fBuffer, size_t(fLength));
	std::string_view wanted(find);
	size_t found = text.find(wanted);
	if (found == std::string_view::npos)
		return;

	std::string result;
	size_t start = 0;
	while (found != std::string_view::npos) {
		result.append(text.substr(start, found - start));
		result.append(replacement);
		start = found + wanted.size();
		found = text.find(wanted, start);
	}
	result.append(text.substr(start));
	assert(result.size() < size_t(INT32_MAX));
	_Assign(result.data(), int32_t(result.size()));
}

void VD_String::TrimLeft()
{
	int32_t start = 0;
	while (start < fLength && IsSpace(static_cast<unsigned char>(fBuffer[start])))
		start++;
	if (start > 0)
		Remove(0, start);
}

void VD_String::TrimRight()
{
	int32_t end = fLength;
	while (end > 0 && IsSpace(static_cast<unsigned char>(fBuffer[end - 1])))
		end--;
	fLength = end;
	_Terminate();
}

void VD_String::ToLower()
{
	for (int32_t i = 0; i < fLength; i++)
		fBuffer[i] = AsciiLower(fBuffer[i]);
}

void VD_String::ToUpper()
{
	for (int32_t i = 0; i < fLength; i++)
		fBuffer[i] = AsciiUpper(fBuffer[i]);
}

void VD_String::ConvertLineEndings(bool toLF)
{
	std::string result;
	result.reserve(size_t(fLength));
	for (int32_t i = 0; i < fLength; i++) {
		char c = fBuffer[i];
		if (toLF) {
			if (c == '\r') {
				result.push_back('\n');
				if (i + 1 < fLength && fBuffer[i + 1] == '\n')
					i++;
			} else {
				result.push_back(c);
			}
		} else {
			if (c == '\n' && (i == 0 || fBuffer[i - 1] != '\r'))
				result.push_back('\r');
			result.push_back(c);
		}
	}
	if (result.size() == size_t(fLength))
		memcpy(fBuffer, result.data(), result.size());
	else
		_Assign(result.data(), int32_t(result.size()));
}

int32_t VD_String::ReplaceNonAscii()
{
	for (int32_t i = 0; i < fLength; i++) {
		if (static_cast<unsigned char>(fBuffer[i]) >= 128)
			fBuffer[i] = '?';
	}
	return fLength;
}

void VD_String::SafeFileName()
{
	for (int32_t i = 0; i < fLength; i++) {
		if (strchr("<>:\"/\\|?*^", fBuffer[i]) != nullptr && fBuffer[i] != '\0')
			fBuffer[i] = '_';
	}
}

// #pragma mark - Characters

int32_t VD_String::CharCount() const
{
	int32_t count = 0;
	for (int32_t i = 0; i < fLength; count++)
		i += Utf8CharLength(static_cast<unsigned char>(fBuffer[i]));
	return count;
}

void VD_String::Truncate(int32_t n, bool ellipsis, int32_t kind)
{
	if (fLength == 0 || kind == 0)
		return;
	bool useEllipsis = ellipsis && n >= 2;
	int32_t kept = useEllipsis ? n - 1 : n;
	if (kept < 0)
		kept = 0;
	int32_t count = CharCount();
	if (kept >= count)
		return;
	int32_t removed = count - kept;

	int32_t before;
	if (kind == 1) {
		before = 1;
	} else if (kind == 2) {
		int32_t half = count / 2 - removed / 2;
		if (half < 0)
			before = 1;
		else if (half + removed < count)
			before = half + 1;
		else
			before = half;
	} else {
		before = kept;
	}

	auto advance = [this](int32_t position, int32_t characters) {
		for (int32_t i = 0; i < characters && position < fLength; i++)
			position += Utf8CharLength(static_cast<unsigned char>(fBuffer[position]));
		return position < fLength ? position : fLength;
	};
	int32_t cut = advance(0, before);
	int32_t cutEnd = advance(cut, removed);
	Remove(cut, cutEnd - cut);
	if (useEllipsis)
		InsertEllipsis(cut);
}

void VD_String::TruncateMiddle(int32_t n)
{
	Truncate(n, true, 2);
}

void VD_String::Unscramble()
{
	constexpr int range = kScrambleLast - kScrambleFirst + 1;
	for (int32_t i = 0; i < fLength; i++) {
		int c = static_cast<unsigned char>(fBuffer[i]);
		if (c >= kScrambleFirst && c <= kScrambleLast) {
			int offset = (c - kScrambleFirst - kScrambleShift) % range;
			if (offset < 0)
				offset += range;
			fBuffer[i] = char(kScrambleFirst + offset);
		}
	}
}

// #pragma mark - Encodings

VD_String VD_String::EncodeUrl() const
{
	std::string result;
	result.reserve(size_t(fLength));
	for (int32_t i = 0; i < fLength; i++) {
		char c = fBuffer[i];
		switch (c) {
		case ' ':
			result += "%20";
			break;
		case '"':
			result += "%22";
			break;
		case '#':
			result += "%23";
			break;
		case '%':
			result += "%25";
			break;
		case '<':
			result += "%3C";
			break;
		case '>':
			result += "%3E";
			break;
		case '\\':
			result += '/';
			break;
		default:
			result += c;
			break;
		}
	}
	return VD_String(_Exact(), result.data(), int32_t(result.size()));
}

VD_String VD_String::DecodeUrl() const
{
	VD_String result(_Exact(), fBuffer, fLength);
	static const char* const kCodes[][2] = {
	    {"%20", " "},
	    {"%22", "\""},
	    {"%23", "#"},
	    {"%25", "%"},
	    {"%3C", "<"},
	    {"%3E", ">"},
	};
	for (const auto& code : kCodes)
		result.Replace(code[0], code[1]);
	return result;
}

VD_String VD_String::Escaped() const
{
	VD_String result(_Exact(), fBuffer, fLength);
	// Backslashes first, so the escapes added later are not escaped again.
	static const char* const kEscapes[][2] = {
	    {"\\", "\\\\"},
	    {"\"", "\\\""},
	    {"/", "\\/"},
	    {"\b", "\\b"},
	    {"\f", "\\f"},
	    {"\n", "\\n"},
	    {"\r", "\\r"},
	    {"\t", "\\t"},
	};
	for (const auto& escape : kEscapes)
		result.Replace(escape[0], escape[1]);
	return result;
}

VD_String VD_String::EncodeBase64(const void* bytes, int32_t count)
{
	if (bytes == nullptr || count <= 0)
		return VD_String(_Exact(), "", 0);
	const auto* in = static_cast<const uint8_t*>(bytes);
	int64_t outLength = (int64_t(count) + 2) / 3 * 4;
	assert(outLength < INT32_MAX);
	std::string out;
	out.reserve(size_t(outLength));
	int32_t i = 0;
	for (; i + 2 < count; i += 3) {
		uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
		out += kBase64Alphabet[group >> 18];
		out += kBase64Alphabet[(group >> 12) & 0x3F];
		out += kBase64Alphabet[(group >> 6) & 0x3F];
		out += kBase64Alphabet[group & 0x3F];
	}
	int32_t rest = count - i;
	if (rest > 0) {
		uint32_t group = uint32_t(in[i]) << 16;
		if (rest == 2)
			group |= uint32_t(in[i + 1]) << 8;
		out += kBase64Alphabet[group >> 18];
		out += kBase64Alphabet[(group >> 12) & 0x3F];
		out += rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
		out += '=';
	}
	return VD_String(_Exact(), out.data(), int32_t(out.size()));
}

bool VD_String::DecodeBase64(uint8_t** outBuffer, int32_t* outSize) const
{
	if (outBuffer != nullptr)
		*outBuffer = nullptr;
	if (outSize != nullptr)
		*outSize = 0;
	if (outBuffer == nullptr || outSize == nullptr || fLength == 0)
		return false;

	size_t capacity = (size_t(fLength) + 3) / 4 * 3;
	std::unique_ptr<uint8_t, FreeDeleter> buffer(static_cast<uint8_t*>(malloc(capacity)));
	if (buffer == nullptr)
		return false;
	uint8_t* out = buffer.get();
	size_t produced = 0;
	uint32_t group = 0;
	int values = 0;
	for (int32_t i = 0; i < fLength; i++) {
		auto c = static_cast<unsigned char>(fBuffer[i]);
		if (IsSpace(c) || c == '=')
			continue;
		uint8_t value = kBase64Table.values[c];
		if (value == kBase64Invalid)
			return false;
		group = group << 6 | value;
		if (++values == 4) {
			out[produced++] = uint8_t(group >> 16);
			out[produced++] = uint8_t(group >> 8);
			out[produced++] = uint8_t(group);
			group = 0;
			values = 0;
		}
	}
	if (values == 1)
		return false;
	if (values == 2) {
		out[produced++] = uint8_t(group >> 4);
	} else if (values == 3) {
		out[produced++] = uint8_t(group >> 10);
		out[produced++] = uint8_t(group >> 2);
	}
	*outBuffer = buffer.release();
	*outSize = int32_t(produced);
	return true;
}

// #pragma mark - Files

bool VD_String::LoadFromFile(const char* path)
{
	if (path == nullptr)
		return false;
	FILE* file = OpenFileUtf8(path, "rb");
	if (file == nullptr)
		return false;

	bool ok = false;
	long size = -1;
	if (fseek(file, 0, SEEK_END) == 0) {
		size = ftell(file);
		if (fseek(file, 0, SEEK_SET) != 0)
			size = -1;
	}
	fLength = 0;
	_Terminate();
	// Files of 2 GB and more are not supported.
	if (size > 0 && size < INT32_MAX) {
		AllocateEmpty(int32_t(size));
		size_t read = fread(fBuffer, 1, size_t(size), file);
		if (read == size_t(size)) {
			fLength = int32_t(size);
			ok = true;
		}
		fBuffer[fLength] = '\0';
	}
	fclose(file);
	return ok;
}

bool VD_String::SaveToFile(const char* path) const
{
	if (path == nullptr)
		return false;
	FILE* file = OpenFileUtf8(path, "w+");
	if (file == nullptr)
		return false;
	bool ok = fLength > 0 && fwrite(fBuffer, 1, size_t(fLength), file) == size_t(fLength);
	if (fclose(file) != 0)
		ok = false;
	return ok;
}

// #pragma mark - UTF-8 helpers

int32_t Utf8NextCharStart(const char* text, int32_t position)
{
	if (text == nullptr || text[position] == '\0')
		return position;
	int32_t length = Utf8CharLength(static_cast<unsigned char>(text[position]));
	int32_t next = position + 1;
	// A sequence cut short by the end of the text stops at the terminator.
	while (next < position + length && text[next] != '\0')
		next++;
	return next;
}

int32_t Utf8PreviousCharStart(const char* text, int32_t position)
{
	if (text == nullptr)
		return 0;
	for (int32_t i = position - 1; i >= 0; i--) {
		auto c = static_cast<unsigned char>(text[i]);
		if (c <= 0x7F || (c >= 0xC2 && c <= 0xF4))
			return i;
	}
	return 0;
}

const char* LineEndText()
{
	return "\r\n";
}
