#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The clipboard: text goes through SDL's clipboard while SDL's video is running (the desktop's
// clipboard under X11), and stays inside the process otherwise; every other format (images,
// registered formats) stays inside the process. While SDL runs, the pump's thread only (SDL's
// clipboard belongs to its video thread); otherwise any thread.
namespace vdp {

class Clipboard {
public:
	// Formats registered by name are numbered from here.
	static constexpr uint32_t kFirstRegisteredFormat = 0xC000;

	// Empties the clipboard, then holds the text (UTF-8). False when the system refuses it.
	static bool SetText(const char* utf8);
	static bool HasText();
	// False when there is no text.
	static bool GetText(std::string& utf8);

	// Adds a format of bytes beside what the clipboard holds (the text formats go through
	// SetText). False for format 0 or a text format.
	static bool SetData(uint32_t format, const void* bytes, size_t size);
	// The text formats answer HasText.
	static bool HasFormat(uint32_t format);
	static bool GetData(uint32_t format, std::vector<uint8_t>& bytes);

	static void Empty();

	// The format number of a name, the same for the same name in any case; 0 for an empty name
	// or when the numbers are used up.
	static uint32_t RegisterFormat(const char* name);
};

} // namespace vdp
