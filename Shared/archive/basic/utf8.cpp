#include "archive/basic/utf8.h"

namespace basic {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

bool IsHighSurrogate(uint32_t unit)
{
	return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit)
{
	return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8(std::string& result, uint32_t value)
{
	if (value < 0x80) {
		result.push_back(static_cast<char>(value));
	} else if (value < 0x800) {
		result.push_back(static_cast<char>(0xC0 | (value >> 6)));
		result.push_back(static_cast<char>(0x80 | (value & 0x3F)));
	} else if (value < 0x10000) {
		result.push_back(static_cast<char>(0xE0 | (value >> 12)));
		result.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
		result.push_back(static_cast<char>(0x80 | (value & 0x3F)));
	} else {
		result.push_back(static_cast<char>(0xF0 | (value >> 18)));
		result.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
		result.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
		result.push_back(static_cast<char>(0x80 | (value & 0x3F)));
	}
}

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
	if (unit < 0x800 || IsHighSurrogate(unit) || IsLowSurrogate(unit))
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
		bool valid = have == n && n <= 4;
		if (valid && n == 2)
			valid = value >= 0x80;
		else if (valid && n >= 3)
			valid = value >= (uint32_t(1) << (5 * n - 4));
		valid = valid && value <= kLastCodePoint && !IsHighSurrogate(value)
		    && !IsLowSurrogate(value) && value != 0xFFFE && value != 0xFFFF;
		if (!valid) {
			result.push_back(kReplacement);
		} else if (value < 0x10000) {
			result.push_back(static_cast<char16_t>(value));
		} else {
			value -= 0x10000;
			result.push_back(static_cast<char16_t>(0xD800 | (value >> 10)));
			result.push_back(static_cast<char16_t>(0xDC00 | (value & 0x3FF)));
		}
	}
	return result;
}

std::string utf16_to_utf8(std::u16string_view text)
{
	std::string result;
	result.reserve(text.size());
	for (size_t i = 0; i < text.size(); ++i) {
		uint32_t value = text[i];
		if (IsHighSurrogate(value) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
			value = 0x10000 + ((value - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
			++i;
		} else if (IsHighSurrogate(value) || IsLowSurrogate(value)) {
			value = kReplacement;
		}
		AppendUtf8(result, value);
	}
	return result;
}

} // namespace basic
