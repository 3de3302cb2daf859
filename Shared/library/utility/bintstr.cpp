#include "library/utility/bintstr.h"

#include <cstring>

#include "vd_base/foundation/vd_encoding.h"

void BIntStr::SetTo(const char16_t* text)
{
	fBuffer.reset();
	if (text == nullptr)
		return;
	size_t units = std::char_traits<char16_t>::length(text);
	// A UTF-16 unit never needs more than three bytes (a surrogate pair takes four for two).
	auto buffer = std::make_unique<char[]>(units * 3 + 1);
	const char16_t* source = text;
	char* target = buffer.get();
	if (ConvertUtf16ToUtf8(&source, text + units, &target, buffer.get() + units * 3) != kConversionOK)
		return;
	*target = '\0';
	fBuffer = std::move(buffer);
}

void BIntStr::SetTo(const char* text)
{
	fBuffer.reset();
	if (text == nullptr)
		return;
	size_t bytes = std::strlen(text) + 1;
	fBuffer = std::make_unique<char[]>(bytes);
	std::memcpy(fBuffer.get(), text, bytes);
}

void BSysStr::SetTo(const char* text)
{
	fBuffer.reset();
	if (text == nullptr)
		return;
	size_t bytes = std::strlen(text);
	auto buffer = std::make_unique<char16_t[]>(bytes + 1);
	const char* source = text;
	char16_t* target = buffer.get();
	if (ConvertUtf8ToUtf16(&source, text + bytes, &target, buffer.get() + bytes) != kConversionOK)
		return;
	*target = u'\0';
	fBuffer = std::move(buffer);
}

FILE* BFileOpen(const char* path, const char* mode)
{
	if (path == nullptr || mode == nullptr)
		return nullptr;
	return std::fopen(path, mode);
}
