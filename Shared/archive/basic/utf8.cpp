#include "archive/basic/utf8.h"

namespace basic {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

} // namespace

int utf8_sequence_length(uint8_t lead) noexcept
{
	if (lead < 0x80)
		return 1;
	if ((lead & 0xE0) == 0xC0)
		return 2;
	if ((lead & 0xF0) == 0xE0)
		return 3;
	if ((lead & 0xF8) == 0xF0)
		return 4;
	if ((lead & 0xFC) == 0xF8)
		return 5;
	if ((lead & 0xFE) == 0xFC)
		return 6;
	return 0;
}

int utf8_encoded_length(char16_t unit) noexcept
{
	if (unit < 0x80)
		return 1;
	if (unit < 0x800)
		return 2;
	return 3;
}

std::u16string utf8_to_utf16(std::string_view text)
{
	std::u16string result;
	result.reserve(text.size());
	size_t i = 0;
	while (i < text.size()) {
		const uint8_t lead = static_cast<uint8_t>(text[i]);
		const int n = utf8_sequence_length(lead);
		++i;
		if (n == 0) {
			result.push_back(kReplacement);
			continue;
		}
		// Accumulated in 32 bits so that long sequences fail the range test
		// rather than wrap into a valid value.
		uint32_t value = n == 1 ? lead : (lead & (0x7Fu >> n));
		int have = 1;
		while (have < n && i < text.size()) {
			const uint8_t next = static_cast<uint8_t>(text[i]);
			if ((next & 0xC0) != 0x80)
				break;
			value = (value << 6) | (next & 0x3F);
			++i;
			++have;
		}
		bool valid = have == n;
		if (valid && n == 2)
			valid = value >= 0x80;
		else if (valid && n >= 3)
			valid = value >= (uint32_t(1) << (5 * n - 4));
		valid = valid && value <= 0xFFFF && !(value >= 0xD800 && value <= 0xDFFF) && value < 0xFFFE;
		result.push_back(valid ? static_cast<char16_t>(value) : kReplacement);
	}
	return result;
}

std::string utf16_to_utf8(std::u16string_view text)
{
	std::string result;
	result.reserve(text.size());
	for (const char16_t unit : text) {
		if (unit < 0x80) {
			result.push_back(static_cast<char>(unit));
		} else if (unit < 0x800) {
			result.push_back(static_cast<char>(0xC0 | (unit >> 6)));
			result.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
		} else {
			result.push_back(static_cast<char>(0xE0 | (unit >> 12)));
			result.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
			result.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
		}
	}
	return result;
}

} // namespace basic
