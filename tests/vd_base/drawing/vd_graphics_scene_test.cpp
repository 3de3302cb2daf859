// A scene drawn with most of the renderer's operations, written out as a PNG picture to look at
// and pinned by a checksum of its pixels. Set KOVO_SCENE_PNG to a path to keep the picture.

#include "vd_base/drawing/vd_graphics.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/graphics_test_util.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_rectshadow.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
	static const std::array<uint32_t, 256> table = [] {
		std::array<uint32_t, 256> t {};
		for (uint32_t n = 0; n < 256; n++) {
			uint32_t c = n;
			for (int k = 0; k < 8; k++)
				c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
			t[n] = c;
		}
		return t;
	}();
	crc = ~crc;
	for (size_t i = 0; i < size; i++)
		crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
	return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
	Put32(png, uint32_t(data.size()));
	std::vector<uint8_t> body(type, type + 4);
	body.insert(body.end(), data.begin(), data.end());
	png.insert(png.end(), body.begin(), body.end());
	Put32(png, Crc32(body.data(), body.size()));
}

// An RGBA PNG of a 32-bit image, its zlib stream made of stored blocks.
std::vector<uint8_t> EncodePng(VD_BaseImage& image)
{
	const int32_t width = image.Width();
	const int32_t height = image.Height();
	std::vector<uint8_t> raw;
	for (int32_t y = 0; y < height; y++) {
		raw.push_back(0);
		for (int32_t x = 0; x < width; x++) {
			const uint32_t p = Pixel32(image, x, y);
			raw.push_back(uint8_t(p >> 16));
			raw.push_back(uint8_t(p >> 8));
			raw.push_back(uint8_t(p));
			raw.push_back(uint8_t(p >> 24));
		}
	}
	std::vector<uint8_t> zlib = {0x78, 0x01};
	uint32_t a = 1;
	uint32_t b = 0;
	for (uint8_t byte : raw) {
		a = (a + byte) % 65521;
		b = (b + a) % 65521;
	}
	for (size_t offset = 0; offset < raw.size() || offset == 0; offset += 65535) {
		const size_t length = std::min<size_t>(65535, raw.size() - offset);
		zlib.push_back(offset + length >= raw.size() ? 1 : 0);
		zlib.push_back(uint8_t(length));
		zlib.push_back(uint8_t(length >> 8));
		zlib.push_back(uint8_t(~length));
		zlib.push_back(uint8_t(~length >> 8));
		zlib.insert(
		    zlib.end(), raw.begin() + ptrdiff_t(offset), raw.begin() + ptrdiff_t(offset + length));
	}
	Put32(zlib, (b << 16) | a);

	std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	std::vector<uint8_t> header;
	Put32(header, uint32_t(width));
	Put32(header, uint32_t(height));
	header.insert(header.end(), {8, 6, 0, 0, 0});
	Chunk(png, "IHDR", header);
	Chunk(png, "IDAT", zlib);
	Chunk(png, "IEND", {});
	return png;
}

void DrawScene(VD_Graphics& g, VD_Font* font)
{
	g.Clear(236, 232, 222, 255);

	// Filled shapes with holes, plain and anti-aliased.
	g.SetColor(40, 90, 170, 255);
	g.BeginShape();
	g.AddCircle(VD_Vector2(70.0f, 70.0f), 50.0f);
	g.AddCircle(VD_Vector2(70.0f, 70.0f), 22.0f);
	(void)g.EndShape();
	g.SetHighQuality(true);
	g.SetColor(200, 60, 50, 220);
	g.BeginShape();
	g.AddCircle(VD_Vector2(190.0f, 70.0f), 50.0f);
	g.AddLine(170.0f, 50.0f, 210.0f, 50.0f);
	g.AddLine(210.0f, 50.0f, 210.0f, 90.0f);
	g.AddLine(210.0f, 90.0f, 170.0f, 90.0f);
	g.AddLine(170.0f, 90.0f, 170.0f, 50.0f);
	(void)g.EndShape();
	g.SetColor(250, 190, 40, 200);
	g.FillRoundRect(VD_Rect(260, 20, 370, 120), 18.0f);
	const VD_Vector2 blob[4][4] = {
	    {{400, 70}, {400, 20}, {470, 20}, {470, 60}},
	    {{470, 60}, {470, 100}, {440, 130}, {420, 110}},
	    {{420, 110}, {405, 95}, {390, 120}, {380, 100}},
	    {{380, 100}, {370, 85}, {400, 95}, {400, 70}},
	};
	g.SetColor(60, 150, 90, 255);
	g.BeginShape();
	for (const auto& curve : blob)
		g.AddCurve(curve);
	(void)g.EndShape();
	g.SetHighQuality(false);

	// Wide strokes and Bezier strokes.
	g.SetColor(30, 30, 30, 255);
	g.SetSmoothing(true);
	g.DrawFatLine(2.0f, 14.0f, 20.0f, 160.0f, 160.0f, 150.0f);
	const VD_Vector2 wave[4] = {{180, 190}, {230, 120}, {280, 250}, {330, 160}};
	g.SetHighQuality(true);
	g.SetStrokeOptions(false, false, true, true);
	g.SetColor(120, 40, 150, 230);
	g.DrawFatLine(wave, 12.0f, 4.0f, -1.0f, 2.0f);
	g.SetStrokeOptions(false, false, false, false);
	g.SetHighQuality(false);
	g.SetColor(20, 20, 20, 255);
	g.SetPenWidth(1);
	const VD_Vector2 loop[4] = {{350, 230}, {480, 120}, {330, 120}, {460, 230}};
	g.DrawBezier(loop);
	g.SetSmoothing(false);
	g.SetPenWidth(3);
	g.DrawLine(20.0f, 200.0f, 150.0f, 230.0f);
	g.SetPenWidth(1);
	g.DrawLine(20.0f, 210.0f, 150.0f, 240.0f);
	g.SetSmoothing(true);
	g.DrawLine(20.0f, 220.0f, 150.0f, 250.0f);
	g.SetSmoothing(false);

	// Markers.
	g.SetColor(0, 0, 0, 255);
	for (int i = 0; i < 5; i++) {
		const float x = 30.0f + 25.0f * float(i);
		g.DrawMarker(x, 275.0f);
		g.DrawFatMarker(x, 300.0f, 3.0f);
	}
	g.SetColor(210, 40, 120, 255);
	g.DrawDiamondMarker(170.0f, 290.0f, 8.0f);
	g.FillSquare(195.0f, 290.0f, 6.0f);

	// An image with a soft shadow.
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(60, 40, 32), 0);
	for (int32_t y = 0; y < 40; y++)
		for (int32_t x = 0; x < 60; x++)
			Pixel32(picture, x, y)
			    = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 6) << 8 | uint32_t(180);
	DrawRectShadow(*g.TargetBuffer(), VD_Rect(230, 260, 289, 299));
	g.DrawImage(picture.Buffer(), 230.0f, 260.0f);

	// Text.
	g.SetFont(font);
	g.SetColor(20, 20, 60, 255);
	g.DrawTextInRect(
	    "Kovo renders shapes, strokes and text in one pass.", VD_Rect(320, 255, 470, 310), 5, 0);
	g.SetColor(255, 255, 255, 255);
	g.MoveTo(250.0f, 232.0f);
	g.DrawTextWithHalo(2, 220, "halo", 0, 0);
	g.SetFont(nullptr);
}

TEST(GraphicsScene, DrawsTheSceneItWasPinnedTo)
{
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(0);
	ASSERT_NE(font, nullptr);
	Canvas canvas(480, 320);
	DrawScene(*canvas.graphics, font.get());

	const std::vector<uint8_t> png = EncodePng(*canvas.image);
	ScratchFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	const std::string path = folder / "scene.png";
	{
		std::ofstream out(path, std::ios::binary);
		out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
		ASSERT_TRUE(out.good());
	}
	EXPECT_EQ(ReadTextFile(path).size(), png.size());
	if (const char* keep = std::getenv("KOVO_SCENE_PNG")) {
		std::ofstream out(keep, std::ios::binary);
		out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
	}

	EXPECT_EQ(PixelChecksum(*canvas.image), 11396171012130057374ull);
}

} // namespace
