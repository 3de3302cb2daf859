#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-8 text of the media-plugin framework, with a UTF-16 copy made on demand. Lengths and
// indices count bytes.
class MPString {
public:
	MPString() = default;
	// A null text gives the empty string.
	MPString(const char* text);
	MPString(const char* text, size_t length);
	MPString(const MPString& other);
	MPString& operator=(const MPString& other);
	virtual ~MPString();

	// The text after the last occurrence of the character; empty when it does not occur.
	virtual MPString AfterLast(char character) const;
	// The text after the first occurrence; empty when it does not occur.
	virtual MPString AfterFirst(char character) const;
	// The text before the first occurrence; the whole text when it does not occur.
	virtual MPString BeforeFirst(char character) const;
	// The text before the last occurrence; the whole text when it does not occur.
	virtual MPString BeforeLast(char character) const;
	// The first or last count bytes (the whole text when count is at least the length).
	virtual MPString Left(size_t count) const;
	virtual MPString Right(size_t count) const;
	// -1 for a null or empty text or one longer than this string; otherwise the case-insensitive
	// comparison of this string's bytes (0 when equal, -1 or 1).
	virtual int32_t CompareNoCase(const char* text) const;
	// Index of the first case-insensitive occurrence of a non-empty text no longer than this
	// string; -1 when there is none.
	virtual int32_t Find(const char* text) const;
	virtual size_t Length() const;
	// Decimal conversions; true only when the whole text is the number.
	[[nodiscard]] virtual bool ToUnsigned(uint32_t* out) const;
	[[nodiscard]] virtual bool ToDouble(double* out) const;
	// The text in UTF-16, kept until the string changes; empty for malformed UTF-8.
	virtual const char16_t* Wide() const;
	virtual const char* CStr() const;
	virtual void Append(const MPString& other);
	virtual void Assign(const MPString& other);
	// Same length and same bytes.
	virtual bool Equals(const char* text) const;
	// 0 when equal, non-zero otherwise.
	virtual int32_t Compare(const char* text) const;
	// Byte-wise ordering, a shorter prefix first.
	virtual bool LessThan(const char* text) const;

	bool IsEmpty() const { return fText.empty(); }

private:
	std::string fText;
	mutable std::u16string fWide;
	mutable bool fWideValid = false;
};
