// Text layers whose font cannot draw, rendered by the program from the command line: a font
// that is not installed, one whose file is damaged, one holding pictures of its glyphs and no
// outlines. Each draws in fontconfig's closest installed face, the same pixels as a document
// naming that face, and the render says once which face stands in for which.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace render_text_font {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// DejaVu Sans renamed "Broken Sans" with every glyph's outline overwritten: it opens, and no
// glyph but the blank loads.
std::string BrokenFont()
{
	std::ifstream in(kDejaVuSans, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	auto replaceAll = [&bytes](const std::string& from, const std::string& to) {
		for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
			bytes.replace(at, from.size(), to);
	};
	replaceAll("DejaVu", "Broken");
	replaceAll(std::string("\0D\0e\0j\0a\0V\0u", 12), std::string("\0B\0r\0o\0k\0e\0n", 12));
	auto u16 = [&bytes](size_t at) { return (uint32_t(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]); };
	auto u32 = [&](size_t at) { return (u16(at) << 16) | u16(at + 2); };
	const uint32_t tables = u16(4);
	for (uint32_t i = 0; i < tables; i++) {
		const size_t record = 12 + 16 * size_t(i);
		if (bytes.compare(record, 4, "glyf") == 0)
			std::memset(bytes.data() + u32(record + 8), 0xFF, u32(record + 12));
	}
	return bytes;
}

struct TextRun {
	HostileRun run;
	std::string frame;
};

// Renders the document's two frames with fontconfig's user folders (fonts, caches) in the
// folder.
TextRun RenderText(const TempFolder& folder, const std::string& name, const std::string& font)
{
	TextRun result;
	const std::string document = folder.Write(name + ".kovoproj", TextLayerDocument(font, "Hello Kovo"));
	const std::string out = folder.Folder(name);
	const std::string log = folder.File(name + ".log");
	std::vector<std::string> words = HostileRenderWords(document, out, 2);
	std::vector<std::string> settings = {"XDG_DATA_HOME=" + folder.File("data"),
	    "XDG_CACHE_HOME=" + folder.File("cache"), "XDG_CONFIG_HOME=" + folder.File("config")};
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	std::vector<char*> envp;
	for (char** entry = environ; *entry != nullptr; entry++) {
		if (std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0
		    && std::strncmp(*entry, "XDG_CACHE_HOME=", 15) != 0
		    && std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0)
			envp.push_back(*entry);
	}
	for (std::string& setting : settings)
		envp.push_back(setting.data());
	envp.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return result;
	result.run = WaitForHostileRender(child, log);
	for (const auto& entry : std::filesystem::directory_iterator(out)) {
		if (entry.path().string().find("00001.png") != std::string::npos)
			result.frame = entry.path().string();
	}
	return result;
}

// The frame's pixels, or nothing when it cannot be read.
std::vector<uint32_t> Pixels(const std::string& file)
{
	InitImageFiles();
	VD_BaseImage image;
	if (file.empty() || ReadImageFile(file.c_str(), &image) != 0)
		return {};
	std::vector<uint32_t> pixels;
	for (int32_t y = 0; y < image.Height(); y++) {
		const auto* row
		    = reinterpret_cast<const uint32_t*>(image.Buffer()->data + ptrdiff_t(y) * image.Buffer()->rowBytes);
		pixels.insert(pixels.end(), row, row + image.Width());
	}
	return pixels;
}

size_t Drawn(const std::vector<uint32_t>& pixels)
{
	size_t drawn = 0;
	for (uint32_t pixel : pixels)
		drawn += (pixel >> 24) != 0;
	return drawn;
}

size_t CountOf(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

} // namespace render_text_font

TEST(RenderTextFont, AFontThatCannotDrawIsToldAndStoodInFor)
{
	using namespace render_text_font;
	ASSERT_TRUE(std::filesystem::is_regular_file(kEmoji))
	    << kEmoji << " is not installed (fonts-noto-color-emoji, scripts/install-deps test)";
	TempFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	const std::string fonts = folder.Folder("data/fonts");
	std::ofstream(fonts + "/BrokenSans.ttf", std::ios::binary) << BrokenFont();

	struct Case {
		const char* font;
		// What the render says after "The font "<font>" ", up to the stand-in's name.
		std::string why;
	};
	const Case cases[] = {
	    {"No Such Font Regular", "is not installed"},
	    {"Broken Sans Book",
	        "cannot draw: its file " + fonts
	            + "/BrokenSans.ttf is damaged (9 of the text's characters cannot be read)"},
	    {"Noto Color Emoji Regular", "cannot draw: it holds pictures of its glyphs and no outlines"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.font);
		const TextRun run = RenderText(folder, "told", c.font);
		ASSERT_TRUE(run.run.ran);
		EXPECT_EQ(run.run.status, 0) << run.run.output;
		const std::string opening = "The font \"" + std::string(c.font) + "\" " + c.why
		    + "; the text is drawn in \"";
		const size_t at = run.run.output.find(opening);
		ASSERT_NE(at, std::string::npos) << run.run.output;
		// Once, though both frames build the text.
		EXPECT_EQ(CountOf(run.run.output, "The font \""), 1u) << run.run.output;
		const size_t nameStart = at + opening.size();
		const std::string standIn
		    = run.run.output.substr(nameStart, run.run.output.find('"', nameStart) - nameStart);
		EXPECT_NE(standIn, c.font);
		EXPECT_EQ(run.run.output.compare(nameStart + standIn.size(), 14, "\" in its place"), 0)
		    << run.run.output;

		// The stand-in draws what a document naming it draws, and is told nothing.
		const std::vector<uint32_t> told = Pixels(run.frame);
		EXPECT_GT(Drawn(told), 500u);
		const TextRun named = RenderText(folder, "named", standIn);
		EXPECT_EQ(named.run.status, 0);
		EXPECT_EQ(named.run.output.find("The font"), std::string::npos) << named.run.output;
		EXPECT_TRUE(told == Pixels(named.frame));
	}
}
