#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "vd_base/foundation/vd_object.h"

class VD_String;
class VD_StringList;

// What may be passed to a printf-style format: numbers, pointers (C strings) and null.
template <typename T>
concept VD_PrintfArgument
    = std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_null_pointer_v<T>;

// VD_String and the classes derived from it.
template <typename T>
concept VD_StringType = std::derived_from<T, VD_String>;

// Character rotation that hides stored user names from casual reading: printable ASCII
// kScrambleFirst..kScrambleLast is rotated forward by kScrambleShift to scramble and back to
// unscramble; every other byte is left alone.
inline constexpr int kScrambleFirst = 32;
inline constexpr int kScrambleLast = 126;
inline constexpr int kScrambleShift = 47;

// Growable, NUL-terminated UTF-8 text. Lengths and indices count bytes. Growth is exact: a
// buffer is only ever replaced by one of exactly the size needed, so Reserve before long runs of
// appends.
class VD_String : public VD_Object {
public:
	VD_String();
	VD_String(const char* text);
	VD_String(const VD_String& other);
	// Concatenations. Templates, so that a C string never converts into a VD_String argument
	// here and VD_String("%s", text) still formats.
	template <VD_StringType S> VD_String(const S& first, const char* second);
	template <VD_StringType S, VD_StringType T> VD_String(const S& first, const T& second);
	template <VD_StringType T> VD_String(const char* first, const T& second);
	// printf-style, with at least one argument after the format; results are never cut.
	template <VD_PrintfArgument First, VD_PrintfArgument... Rest>
	VD_String(const char* format, First first, Rest... rest);
	// Decimal, or with hex set 16 zero-padded lower-case hexadecimal digits.
	VD_String(int64_t value, bool hex);
	VD_String& operator=(const VD_String& other);
	~VD_String() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	const char* Describe() const override;

	// Access and assignment
	const char* Buffer() const { return fBuffer; }
	int32_t Length() const { return fLength; }
	int32_t Capacity() const { return fCapacity; }
	bool IsEmpty() const { return fLength == 0; }
	char CharAt(int32_t index) const;
	void SetCharAt(int32_t index, char c);
	void Set(const char* text);
	void Set(const VD_String& other);
	void SetBytes(const void* bytes, int32_t count);
	void SetChar(char c);
	void SetNarrowed(const char16_t* text);

	// Buffer management: both keep the buffer when n is below the capacity, else allocate
	// exactly n + 1 bytes. Reserve keeps the text; AllocateEmpty drops it (length 0).
	void Reserve(int32_t n);
	void AllocateEmpty(int32_t n);

	// Numbers to text
	void SetInt(int32_t value);
	void AppendInt(int32_t value);
	void SetUInt(uint32_t value);
	void SetInt64(int64_t value);
	void SetUInt64(uint64_t value);
	void SetFloat(double value);

	// Text to numbers
	int32_t ToInt() const;
	float ToFloat() const;
	bool ToBool() const;
	bool IsBool() const;
	bool IsNumber() const;
	bool IsDigits() const;

	// Comparison (case-sensitive, unsigned bytes; a null C string compares as empty text)
	bool Equals(const VD_String& other) const;
	bool Equals(const char* text) const;
	bool NotEquals(const VD_String& other) const { return !Equals(other); }
	bool NotEquals(const char* text) const { return !Equals(text); }
	int Compare(const char* text) const;
	bool operator==(const VD_String& other) const { return Equals(other); }
	bool operator==(const char* text) const { return Equals(text); }
	bool operator<(const VD_String& other) const;
	bool operator>(const VD_String& other) const;
	// Sort comparison in the C library's convention: first and second point at VD_String*
	// elements of an array (as VD_ArrayList passes them); a null string sorts first.
	static int CompareStringPointers(const void* first, const void* second);

	// Search
	int32_t Find(const char* needle) const;
	int32_t FindLast(const char* needle) const;
	int32_t FindChar(char c) const;
	int32_t FindLastChar(char c) const;
	int32_t CountChar(char c) const;
	bool Contains(const char* needle) const;
	bool StartsWith(const char* prefix) const;
	bool EndsWith(const char* suffix) const;
	// ASCII letters folded and both texts in normalisation form D, so precomposed and
	// decomposed accents match.
	bool ContainsIgnoringCase(const char* needle) const;

	// Substrings
	VD_String Left(int32_t count) const;
	VD_String Right(int32_t count) const;
	// From start up to, not including, end; end -1 means the length.
	VD_String Substring(int32_t start, int32_t end) const;
	VD_String BeforeFirst(char c) const;
	VD_String BeforeLast(char c) const;
	VD_String AfterFirst(char c) const;
	VD_String AfterLast(char c) const;
	VD_String NthField(int32_t n, char separator) const;
	// A new list the caller deletes; k separators give k + 1 items.
	[[nodiscard]] VD_StringList* Split(const char* separator) const;

	// Editing in place
	void Append(const VD_String& other);
	void Append(const char* text);
	void AppendChar(char c);
	void AppendBytes(const void* bytes, int32_t count);
	void AppendSeparator();
	void InsertChar(int32_t position, char c);
	void InsertEllipsis(int32_t position);
	void Remove(int32_t position, int32_t count);
	void RemoveLast(int32_t count);
	void RemoveChar(char c);
	void RemoveWhiteSpace();
	int32_t ReplaceChar(char find, char replacement);
	void Replace(const char* find, const char* replacement);
	void TrimLeft();
	void TrimRight();
	void ToLower();
	void ToUpper();
	void ConvertLineEndings(bool toLF);
	int32_t ReplaceNonAscii();
	void SafeFileName();

	// Characters (UTF-8)
	int32_t CharCount() const;
	// Keeps n characters; kind 0 nothing, 1 cuts at the start, 2 in the middle, else at the end.
	void Truncate(int32_t n, bool ellipsis, int32_t kind);
	void TruncateMiddle(int32_t n);
	void Unscramble();

	// Encodings
	VD_String EncodeUrl() const;
	VD_String DecodeUrl() const;
	// JSON string escapes: backslash, double quote, slash, backspace, form feed, line feed,
	// carriage return and tab.
	VD_String Escaped() const;
	// The name the JSON writers of text files use for Escaped.
	VD_String JsonEscaped() const { return Escaped(); }
	static VD_String EncodeBase64(const void* bytes, int32_t count);
	// On success *outBuffer is a malloc'd buffer the caller frees with free(); on failure the
	// outputs are null and 0.
	bool DecodeBase64(uint8_t** outBuffer, int32_t* outSize) const;

	// Files: the whole file in or out; false when it cannot be opened, read or written.
	[[nodiscard]] bool LoadFromFile(const char* path);
	[[nodiscard]] bool SaveToFile(const char* path) const;

protected:
	// Releases the buffer; only the destructor and code about to allocate may leave a string
	// without one.
	void FreeBuffer();

	int32_t fLength;
	int32_t fCapacity;
	char* fBuffer;

private:
	struct _Exact { };
	// A new string of exactly count bytes with capacity count + 1.
	VD_String(_Exact, const char* bytes, int32_t count);

	// An empty string points at a shared text until its first write allocates its capacity;
	// every write into the buffer goes through _Allocate (or a new buffer) first.
	bool _IsAllocated() const;
	void _Allocate();
	// Ends the text at its length unless it is the shared empty text.
	void _Terminate();

	void _InitFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
	// A length of -1 takes the C string's length; a null C string is empty.
	void _InitConcat(
	    const char* first, int32_t firstLength, const char* second, int32_t secondLength);
	void _Assign(const char* bytes, int32_t count);
	void _Insert(int32_t position, const char* bytes, int32_t count);
};

template <VD_PrintfArgument First, VD_PrintfArgument... Rest>
VD_String::VD_String(const char* format, First first, Rest... rest)
{
	_InitFormat(format, first, rest...);
}

template <VD_StringType S> VD_String::VD_String(const S& first, const char* second)
{
	_InitConcat(first.Buffer(), first.Length(), second, -1);
}

template <VD_StringType S, VD_StringType T> VD_String::VD_String(const S& first, const T& second)
{
	_InitConcat(first.Buffer(), first.Length(), second.Buffer(), second.Length());
}

template <VD_StringType T> VD_String::VD_String(const char* first, const T& second)
{
	_InitConcat(first, -1, second.Buffer(), second.Length());
}

// Position after the UTF-8 character that starts at position (never past the terminating NUL).
int32_t Utf8NextCharStart(const char* text, int32_t position);
// Index of the nearest character start before position; 0 when there is none.
int32_t Utf8PreviousCharStart(const char* text, int32_t position);
const char* LineEndText();
