#pragma once

#include <cstdint>

class VD_IoStream;

// The lines the writers of the older line-based documents share. Each stands at the stream's
// indentation and ends with a line feed; a keyword line is the keyword, one blank and the value.

// The text alone on its line.
void WriteLine(VD_IoStream& stream, const char* text);
// The indentation, the keyword and the blank: the caller writes the value and ends the line.
void BeginLine(VD_IoStream& stream, const char* keyword);
void WriteIntLine(VD_IoStream& stream, const char* keyword, int32_t value);
// "true" or "false".
void WriteBoolLine(VD_IoStream& stream, const char* keyword, bool value);
void WriteFloatLine(VD_IoStream& stream, const char* keyword, float value);
// The path as VD_IoStream::WritePath writes it.
void WritePathLine(VD_IoStream& stream, const char* keyword, const char* path);
// The text in double quotes, escaped as the stream escapes.
void WriteQuotedLine(VD_IoStream& stream, const char* keyword, const char* text);
