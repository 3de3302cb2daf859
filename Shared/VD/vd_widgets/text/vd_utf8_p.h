#pragma once

#include <cstdint>
#include <string>

// UTF-8 steps shared by the text field and its editor; internal to the widget set. Characters
// are counted by their lead byte (0xC2-0xDF two bytes, 0xE0-0xEF three, 0xF0-0xF4 four, anything
// else one), so a stray byte is one character and an index never lands inside a sequence.
namespace VD_Utf8 {

inline int32_t SequenceLength(uint8_t lead)
{
	if (lead >= 0xC2 && lead <= 0xDF)
		return 2;
	if (lead >= 0xE0 && lead <= 0xEF)
		return 3;
	if (lead >= 0xF0 && lead <= 0xF4)
		return 4;
	return 1;
}

inline bool IsContinuation(uint8_t byte)
{
	return (byte & 0xC0) == 0x80;
}

// The index after the character starting at index, at most length.
inline int32_t Next(const char* text, int32_t length, int32_t index)
{
	if (index >= length)
		return length;
	int32_t end = index + 1;
	const int32_t want = SequenceLength(uint8_t(text[index]));
	while (end < length && end < index + want && IsContinuation(uint8_t(text[end])))
		end++;
	return end;
}

// The start of the character before index, at least 0.
inline int32_t Previous(const char* text, int32_t length, int32_t index)
{
	if (index <= 0)
		return 0;
	if (index > length)
		return length;
	int32_t start = index - 1;
	// Back over at most three continuation bytes to a lead byte that covers index.
	for (int32_t back = 0; back < 3 && start > 0 && IsContinuation(uint8_t(text[start])); back++)
		start--;
	if (Next(text, length, start) != index)
		return index - 1;
	return start;
}

// The nearest character boundary at or before index, clamped to the text.
inline int32_t Boundary(const char* text, int32_t length, int32_t index)
{
	if (index <= 0)
		return 0;
	if (index >= length)
		return length;
	int32_t start = 0;
	while (start < length) {
		const int32_t next = Next(text, length, start);
		if (next > index)
			return start;
		start = next;
	}
	return length;
}

inline int32_t CountCharacters(const char* text, int32_t length)
{
	int32_t count = 0;
	for (int32_t i = 0; i < length; i = Next(text, length, i))
		count++;
	return count;
}

// The byte index of the character with that index (length past the end).
inline int32_t ByteIndex(const char* text, int32_t length, int32_t character)
{
	int32_t i = 0;
	for (int32_t n = 0; n < character && i < length; n++)
		i = Next(text, length, i);
	return i;
}

inline void AppendCodePoint(std::string& out, uint32_t code)
{
	if (code < 0x80) {
		out += char(code);
	} else if (code < 0x800) {
		out += char(0xC0 | (code >> 6));
		out += char(0x80 | (code & 0x3F));
	} else if (code < 0x10000) {
		out += char(0xE0 | (code >> 12));
		out += char(0x80 | ((code >> 6) & 0x3F));
		out += char(0x80 | (code & 0x3F));
	} else {
		out += char(0xF0 | (code >> 18));
		out += char(0x80 | ((code >> 12) & 0x3F));
		out += char(0x80 | ((code >> 6) & 0x3F));
		out += char(0x80 | (code & 0x3F));
	}
}

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
inline bool IsValid(const char* text, int32_t length)
{
	int32_t i = 0;
	while (i < length) {
		const uint8_t lead = uint8_t(text[i]);
		if (lead < 0x80) {
			i++;
			continue;
		}
		const int32_t want = SequenceLength(lead);
		if (want == 1 || i + want > length)
			return false;
		for (int32_t k = 1; k < want; k++) {
			if (!IsContinuation(uint8_t(text[i + k])))
				return false;
		}
		const uint8_t second = uint8_t(text[i + 1]);
		if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)
		    || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
			return false;
		i += want;
	}
	return true;
}

} // namespace VD_Utf8
