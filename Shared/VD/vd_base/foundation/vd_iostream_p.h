#pragma once

#include <cctype>
#include <cstdint>

// Token recognition shared by the file and the memory stream. A source gives the next
// character with bool Next(char&), false at the end of the data.

namespace vd_iostream_p {

inline bool IsSpace(char c)
{
	return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The next double-quoted string, without its quotes. With escaping, a backslash before a
// backslash or a double quote stores only the second; any other backslash is kept. Fails at
// the end of the data, on a character other than an opening quote (consumed), and when the
// text reaches size - 1 bytes.
template <typename Source>
bool ReadQuoted(Source& source, bool escaping, int32_t size, char* buffer)
{
	if (size < 1)
		return false;
	buffer[0] = '\0';
	char c;
	do {
		if (!source.Next(c))
			return false;
	} while (IsSpace(c));
	if (c != '"')
		return false;

	int32_t count = 0;
	auto store = [&](char stored) {
		buffer[count++] = stored;
		if (count < size - 1)
			return true;
		buffer[size - 1] = '\0';
		return false;
	};
	for (;;) {
		if (!source.Next(c)) {
			buffer[count] = '\0';
			return false;
		}
		if (c == '"')
			break;
		if (escaping && c == '\\') {
			char next;
			if (!source.Next(next)) {
				buffer[count] = '\0';
				return false;
			}
			if (next != '\\' && next != '"' && !store('\\'))
				return false;
			c = next;
		}
		if (!store(c))
			return false;
	}
	buffer[count] = '\0';
	return true;
}

enum class LineEnd { kTerminated, kEndOfData, kTooLong };

// Stores characters up to a carriage return or line feed, which is consumed; a line feed after
// a carriage return is left for the next read. count tells how many characters were stored.
template <typename Source>
LineEnd ReadLine(Source& source, int32_t size, char* buffer, int32_t& count)
{
	count = 0;
	if (size < 1)
		return LineEnd::kTooLong;
	char c;
	for (;;) {
		if (count >= size - 1) {
			buffer[size - 1] = '\0';
			return LineEnd::kTooLong;
		}
		if (!source.Next(c)) {
			buffer[count] = '\0';
			return LineEnd::kEndOfData;
		}
		if (c == '\r' || c == '\n') {
			buffer[count] = '\0';
			return LineEnd::kTerminated;
		}
		buffer[count++] = c;
	}
}

} // namespace vd_iostream_p
