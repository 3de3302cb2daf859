#pragma once

#include <cstdio>
#include <memory>

// A UTF-8 copy of a UTF-16 text; the buffer is null when the source was null or malformed.
class BIntStr {
public:
	BIntStr() = default;
	explicit BIntStr(const char16_t* text) { SetTo(text); }
	virtual ~BIntStr() = default;
	void SetTo(const char16_t* text);
	// A plain copy.
	void SetTo(const char* text);
	const char* Buffer() const { return fBuffer.get(); }

private:
	std::unique_ptr<char[]> fBuffer;
};

// A UTF-16 copy of a UTF-8 text; the buffer is null when the source was null or malformed.
class BSysStr {
public:
	BSysStr() = default;
	explicit BSysStr(const char* text) { SetTo(text); }
	virtual ~BSysStr() = default;
	void SetTo(const char* text);
	const char16_t* Buffer() const { return fBuffer.get(); }

private:
	std::unique_ptr<char16_t[]> fBuffer;
};

// Opens a C file by its UTF-8 path and mode; null when either is null or it cannot be opened.
FILE* BFileOpen(const char* path, const char* mode);
