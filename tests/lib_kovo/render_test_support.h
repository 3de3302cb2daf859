#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/render_test_layer.h"

// A square layer that notes the document frame of every pass it draws.
class FrameNotingLayer : public SquareLayer {
public:
	void DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings) override
	{
		frames.push_back(document != nullptr ? document->CurFrame() : -1);
		SquareLayer::DrawPass(document, graphics, target, scratch, pass, settings);
	}

	std::vector<int32_t> frames;
};

// A folder of its own for every test, removed afterwards.
class TempFolder {
public:
	TempFolder()
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp")
		    + "/kovo-render-XXXXXX";
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~TempFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;

	bool IsValid() const { return !fPath.empty(); }
	std::string Path(const std::string& name) const { return fPath + "/" + name; }
	// The names of the files in the folder, sorted.
	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(fPath))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

private:
	std::string fPath;
};

inline std::string ReadFileText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs RenderNext until it answers false; the number of calls that answered true. A render that
// does not end within the limit fails the test.
inline int32_t RenderToEnd(KovoRenderMgrBase& manager, int32_t limit = 10000)
{
	int32_t calls = 0;
	while (manager.RenderNext()) {
		if (++calls >= limit) {
			ADD_FAILURE() << "the render does not end";
			break;
		}
	}
	return calls;
}

inline rgb_color Colour(uint32_t pixel)
{
	return rgb_color {
	    uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), uint8_t(pixel >> 24)};
}
