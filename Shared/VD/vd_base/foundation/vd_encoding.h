#pragma once

#include <cstdio>

class VD_String;

// Results of the strict converters.
enum VD_ConversionResult : int {
	kConversionOK = 0, // all input converted
	kSourceExhausted = 1, // the input ends inside a character
	kTargetExhausted = 2, // no room for the next character
	kSourceIllegal = 3, // malformed input or an unpaired surrogate
};

// Strict converters over explicit buffers. Both cursors are left after the last character
// converted, so a caller can resume after kTargetExhausted.
[[nodiscard]] VD_ConversionResult ConvertUtf8ToUtf16(
    const char** sourceStart, const char* sourceEnd, char16_t** targetStart, char16_t* targetEnd);
[[nodiscard]] VD_ConversionResult ConvertUtf8ToUtf32(
    const char** sourceStart, const char* sourceEnd, char32_t** targetStart, char32_t* targetEnd);
[[nodiscard]] VD_ConversionResult ConvertUtf16ToUtf8(
    const char16_t** sourceStart, const char16_t* sourceEnd, char** targetStart, char* targetEnd);

// True when the length bytes from source form one well-formed UTF-8 sequence (1 to 4 bytes).
bool IsLegalUtf8(const char* source, int length);

// Conversions into the next of four static 2048-unit buffers shared by all threads. Input is cut
// at 2047 units (at a character boundary); malformed input gives the empty text. A result is
// overwritten by the fourth following call of the same converter, so use it at once or copy it.
const char16_t* Utf8ToWide(const char* text);
const char* WideToUtf8(const char16_t* text);

// Whole-text conversions into new arrays the caller frees with delete[]; an array holding only
// the terminating 0 for a null, empty or malformed text.
[[nodiscard]] char16_t* Utf8ToWideCopy(const char* text);
[[nodiscard]] char* WideToUtf8Copy(const char16_t* text);

// The text in Unicode normalisation form D, allocated with malloc (the caller frees it with
// free), or null for a null or malformed text.
[[nodiscard]] char16_t* NormalizeDecomposed(const char16_t* text);

// "<seconds since 1970>_<process-wide counter>", e.g. "1734001234_0".
VD_String NewUniqueId();

// Opens a file by its UTF-8 path with a C mode text ("rb", "w+" ...); null when either text is
// missing or malformed, when the path names a folder, or when the open fails. A read-only mode
// opens regular files only, as OpenRegularFileForReading does.
[[nodiscard]] FILE* OpenFileUtf8(const char* path, const char* mode);
// Opens a regular file by its UTF-8 path for reading in binary. Null for anything else (a
// folder, FIFO, device or socket, errno EINVAL for those), refused without blocking on it.
[[nodiscard]] FILE* OpenRegularFileForReading(const char* path);
// Why opening path for reading failed with the errno error, in a few words for a message that
// names the file too: "it is not a regular file", "it is a folder", or the system's text.
VD_String FileOpenFailureReason(const char* path, int error);
