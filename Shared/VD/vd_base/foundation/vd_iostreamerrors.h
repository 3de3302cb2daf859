#pragma once

#include <cstdint>

class VD_IoStream;

// The two error texts every reader of the older line-based documents sets on its stream. Each
// keeps an error already set (the first one stays) and answers false, so a reader can return it.

// "Read error at line N. In code file <sourcePath>, line <check>."
bool SetReadError(VD_IoStream& stream, const char* sourcePath, int32_t check);
// "Unknown keyword: <keyword> at line N"
bool SetUnknownKeywordError(VD_IoStream& stream, const char* keyword);
