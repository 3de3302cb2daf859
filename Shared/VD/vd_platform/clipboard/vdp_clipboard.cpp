#include "vd_platform/clipboard/vdp_clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>

#include <SDL.h>

#include "vd_platform/ole/vdp_com.h"

namespace vdp {

namespace {

// Registered numbers end where the system's do.
constexpr uint32_t kLastRegisteredFormat = 0xFFFF;

std::mutex sLock;
std::string sText;
bool sHasText = false;
std::map<uint32_t, std::vector<uint8_t>> sFormats;
std::vector<std::string> sFormatNames;

bool IsTextFormat(uint32_t format)
{
	return format == CF_TEXT || format == CF_UNICODETEXT;
}

// SDL's clipboard works only while its video part runs.
bool UsesSdl()
{
	return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

bool Clipboard::SetText(const char* utf8)
{
	if (utf8 == nullptr)
		utf8 = "";
	std::lock_guard<std::mutex> hold(sLock);
	sFormats.clear();
	if (UsesSdl()) {
		sHasText = false;
		sText.clear();
		return SDL_SetClipboardText(utf8) == 0;
	}
	sText = utf8;
	sHasText = true;
	return true;
}

bool Clipboard::HasText()
{
	std::lock_guard<std::mutex> hold(sLock);
	if (UsesSdl())
		return SDL_HasClipboardText() == SDL_TRUE;
	return sHasText;
}

bool Clipboard::GetText(std::string& utf8)
{
	std::lock_guard<std::mutex> hold(sLock);
	if (!UsesSdl()) {
		if (!sHasText)
			return false;
		utf8 = sText;
		return true;
	}
	if (SDL_HasClipboardText() != SDL_TRUE)
		return false;
	char* text = SDL_GetClipboardText();
	if (text == nullptr)
		return false;
	utf8 = text;
	SDL_free(text);
	return true;
}

bool Clipboard::SetData(uint32_t format, const void* bytes, size_t size)
{
	if (format == 0 || IsTextFormat(format) || (bytes == nullptr && size > 0))
		return false;
	std::lock_guard<std::mutex> hold(sLock);
	const auto* first = static_cast<const uint8_t*>(bytes);
	sFormats[format].assign(first, first + size);
	return true;
}

bool Clipboard::HasFormat(uint32_t format)
{
	if (IsTextFormat(format))
		return HasText();
	std::lock_guard<std::mutex> hold(sLock);
	return sFormats.count(format) != 0;
}

bool Clipboard::GetData(uint32_t format, std::vector<uint8_t>& bytes)
{
	std::lock_guard<std::mutex> hold(sLock);
	auto found = sFormats.find(format);
	if (found == sFormats.end())
		return false;
	bytes = found->second;
	return true;
}

void Clipboard::Empty()
{
	std::lock_guard<std::mutex> hold(sLock);
	sFormats.clear();
	sText.clear();
	sHasText = false;
	// An empty text counts as none for SDL.
	if (UsesSdl())
		(void)SDL_SetClipboardText("");
}

uint32_t Clipboard::RegisterFormat(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return 0;
	std::lock_guard<std::mutex> hold(sLock);
	for (size_t i = 0; i < sFormatNames.size(); i++) {
		if (strcasecmp(sFormatNames[i].c_str(), name) == 0)
			return kFirstRegisteredFormat + uint32_t(i);
	}
	if (kFirstRegisteredFormat + sFormatNames.size() > kLastRegisteredFormat)
		return 0;
	sFormatNames.emplace_back(name);
	return kFirstRegisteredFormat + uint32_t(sFormatNames.size() - 1);
}

} // namespace vdp
