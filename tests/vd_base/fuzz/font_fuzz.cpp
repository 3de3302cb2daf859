// The font reader under libFuzzer: the input is the font file, loaded through FreeType by path,
// then measured and drawn with a short text into a small picture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

// One scratch file per process, unlinked at once; reached through its descriptor.
const std::string& FontScratchPath()
{
	static const std::string path = [] {
		char name[] = "/tmp/kovo_fuzz_font_XXXXXX";
		const int fd = mkstemp(name);
		if (fd < 0)
			std::abort();
		unlink(name);
		return "/proc/self/fd/" + std::to_string(fd);
	}();
	return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool ready = InitFontLibrary();
	if (!ready)
		std::abort();
	const std::string& path = FontScratchPath();
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)
	    || std::fclose(file) != 0)
		std::abort();
	std::unique_ptr<VD_Font> font = LoadFontFile(path.c_str());
	if (font == nullptr)
		return 0;
	(void)font->StringWidth("Kovo \xC3\xA9\xE2\x82\xAC fi");
	VD_BaseImage image;
	if (image.Allocate(64, 32, 32) == 0)
		font->DrawString(*image.Buffer(), "Kovo \xC3\xA9 fi", 2, 20, rgb_color {0, 0, 0, 255});
	return 0;
}
