#include "archive/basic/code_page.h"

#include <array>

#include "archive/basic/exception.h"
#include "archive/basic/utf8.h"
#include "archive/nio/input.h"
#include "archive/nio/output.h"

namespace basic {

namespace {

constexpr int32_t kUtf8CodePageNumber = 65001;

// Code page 437, bytes 0x80-0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, //
};

bool IsUtf8(int32_t selector)
{
	return selector == kUtf8CodePage || selector == kUtf8CodePageNumber;
}

char EncodeCp437(char16_t unit)
{
	if (unit < 0x80)
		return static_cast<char>(unit);
	for (size_t i = 0; i < kCp437High.size(); ++i)
		if (kCp437High[i] == unit)
			return static_cast<char>(0x80 + i);
	return '_';
}

} // namespace

std::u16string code_page_to_utf16(std::string_view bytes, int32_t selector)
{
	if (IsUtf8(selector))
		return utf8_to_utf16(bytes);
	std::u16string result;
	result.reserve(bytes.size());
	for (const char c : bytes) {
		const uint8_t b = static_cast<uint8_t>(c);
		result.push_back(b < 0x80 ? char16_t(b) : kCp437High[b - 0x80]);
	}
	return result;
}

std::string utf16_to_code_page(std::u16string_view text, int32_t selector)
{
	std::string result;
	if (IsUtf8(selector)) {
		result = utf16_to_utf8(text);
	} else {
		result.reserve(text.size());
		for (const char16_t unit : text)
			result.push_back(EncodeCp437(unit));
	}
	while (!result.empty() && result.back() == '\0')
		result.pop_back();
	return result;
}

std::string code_page_to_utf8(std::string_view bytes, int32_t selector)
{
	if (selector == kUtf8CodePage)
		return std::string(bytes);
	return utf16_to_utf8(code_page_to_utf16(bytes, selector));
}

std::string utf8_to_code_page(std::string_view text, int32_t selector)
{
	return utf16_to_code_page(utf8_to_utf16(text), selector);
}

size_t code_page_length(std::string_view text, int32_t selector)
{
	if (selector == kUtf8CodePage)
		return text.size();
	return utf8_to_code_page(text, selector).size();
}

void write_code_page(nio::output& target, std::string_view text, int32_t selector)
{
	if (selector == kUtf8CodePage) {
		target.write(text.data(), text.size());
		return;
	}
	const std::string bytes = utf8_to_code_page(text, selector);
	target.write(bytes.data(), bytes.size());
}

std::string read_text(nio::input& source, int32_t selector, size_t length)
{
	std::string bytes(length, '\0');
	size_t done = 0;
	while (done < length) {
		const size_t got = source.read(bytes.data() + done, length - done);
		if (got == 0)
			throw exception("input stream is too short to complete a string");
		done += got;
	}
	return code_page_to_utf8(bytes, selector);
}

void write_text(nio::output& target, std::string_view text)
{
	target.write(text.data(), text.size());
}

} // namespace basic
