#include "vd_base/drawing/vd_graphics.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/graphics_test_util.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_palette.h"

namespace {

// The columns and rows that differ from the background, or -1 when none does.
struct Extent {
	int32_t left = -1;
	int32_t top = -1;
	int32_t right = -1;
	int32_t bottom = -1;
};

Extent PaintedExtent(const Canvas& canvas, uint32_t background = 0)
{
	Extent e;
	for (int32_t y = 0; y < canvas.image->Height(); y++) {
		for (int32_t x = 0; x < canvas.image->Width(); x++) {
			if (canvas.At(x, y) == background)
				continue;
			e.left = e.left < 0 ? x : std::min(e.left, x);
			e.right = std::max(e.right, x);
			e.top = e.top < 0 ? y : e.top;
			e.bottom = y;
		}
	}
	return e;
}

// Records every line of text with the point it is drawn at.
class TextProbe : public GraphicsProbe {
public:
	using GraphicsProbe::GraphicsProbe;
	void DrawText(const char* text, int32_t horizontal, int32_t vertical) override
	{
		lines.push_back({text, CurrentPoint(), horizontal, vertical});
		GraphicsProbe::DrawText(text, horizontal, vertical);
	}
	struct Line {
		std::string text;
		VD_Vector2 at;
		int32_t horizontal;
		int32_t vertical;
	};
	std::vector<Line> lines;
};

class GraphicsText : public ::testing::Test {
protected:
	void SetUp() override
	{
		font = CreateBuiltinFont(0);
		ASSERT_NE(font, nullptr);
	}
	std::unique_ptr<VD_Font> font;
};

TEST(GraphicsImages, DrawImageCopiesOneToOne)
{
	Canvas canvas(20, 20);
	auto image = MakeImage32(4, 3, 0xFF112233u);
	VD_Graphics& g = *canvas.graphics;
	g.DrawImage(image->Buffer(), 5.0f, 6.0f);
	const Extent e = PaintedExtent(canvas);
	EXPECT_EQ(e.left, 5);
	EXPECT_EQ(e.top, 6);
	EXPECT_EQ(e.right, 8);
	EXPECT_EQ(e.bottom, 8);
	EXPECT_EQ(canvas.At(8, 8), 0xFF112233u);

	// Images go into the clip view.
	Canvas clipped(20, 20);
	clipped.graphics->SetClipRect(VD_Rect(6, 0, 19, 19));
	clipped.graphics->DrawImage(image->Buffer(), 5.0f, 6.0f);
	EXPECT_EQ(PaintedExtent(clipped).left, 6);
	EXPECT_EQ(clipped.At(6, 6), 0xFF112233u);
}

TEST(GraphicsImages, PixelScalingDrawsFromTheHighResolutionCompanion)
{
	Canvas canvas(30, 30);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewPixelScaling(2);
	g.BeginDraw();
	auto image = MakeImage32(3, 2, 0xFF0000FFu);
	g.DrawImage(image->Buffer(), 4.0f, 5.0f);
	Extent e = PaintedExtent(canvas);
	EXPECT_EQ(e.left, 8);
	EXPECT_EQ(e.top, 10);
	EXPECT_EQ(e.right, 13);
	EXPECT_EQ(e.bottom, 13);
	EXPECT_EQ(canvas.At(13, 13), 0xFF0000FFu);

	Canvas companion(30, 30);
	companion.graphics->SetViewPixelScaling(2);
	companion.graphics->BeginDraw();
	auto large = MakeImage32(6, 4, 0xFF00FF00u);
	image->SetHiResImage(large.release());
	VD_PixelBuffer buffer;
	ASSERT_EQ(image->GetBuffer(buffer), 0);
	companion.graphics->DrawImage(&buffer, 4.0f, 5.0f);
	e = PaintedExtent(companion);
	EXPECT_EQ(e.left, 8);
	EXPECT_EQ(e.right, 13);
	EXPECT_EQ(e.bottom, 13);
	EXPECT_EQ(companion.At(8, 10), 0xFF00FF00u);
}

TEST(GraphicsImages, CompositeAndScaledForms)
{
	Canvas canvas(20, 20, 0xFF000000u);
	VD_Graphics& g = *canvas.graphics;
	auto half = MakeImage32(2, 2, 0x80FFFFFFu);
	g.CompositeImage(half->Buffer(), 1.0f, 1.0f, false);
	const uint32_t mixed = canvas.At(1, 1);
	EXPECT_NEAR(int32_t((mixed >> 16) & 0xFF), 128, 1);
	EXPECT_EQ(canvas.At(3, 3), 0xFF000000u);

	g.DrawImageInRect(half->Buffer(), 10.0f, 10.0f, 6.0f, 4.0f, false);
	const Extent e = PaintedExtent(canvas, 0xFF000000u);
	EXPECT_EQ(e.right, 15);
	EXPECT_EQ(e.bottom, 13);
	EXPECT_EQ(canvas.At(15, 13), 0x80FFFFFFu);

	Canvas composite(20, 20, 0xFF000000u);
	composite.graphics->CompositeImageInRect(half->Buffer(), 2.0f, 2.0f, 4.0f, 4.0f, true, false);
	EXPECT_NE(composite.At(5, 5), 0xFF000000u);
	EXPECT_EQ(composite.At(6, 6), 0xFF000000u);
}

TEST(GraphicsImages, LowerAlphaAndBlendKeepTheirRules)
{
	Canvas canvas(10, 10, 0x40102030u);
	auto source = MakeImage32(2, 2, 0xFF00FF00u);
	canvas.graphics->DrawImageLowerAlpha(source->Buffer(), 1.0f, 1.0f);
	EXPECT_EQ(canvas.At(1, 1), 0x4000FF00u);

	Canvas blend(10, 10, 0x40102030u);
	blend.graphics->BlendImage(source->Buffer(), 1.0f, 1.0f, 0);
	EXPECT_EQ(blend.At(2, 2) & 0x00FFFFFFu, 0x0000FF00u);
	EXPECT_EQ(blend.At(2, 2) >> 24, 0x40u);
}

TEST_F(GraphicsText, HorizontalModesPlaceTheText)
{
	Canvas canvas(200, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetFont(font.get());
	g.SetColor(255, 255, 255, 255);
	const int32_t width = g.TextWidth("Hello");
	ASSERT_GT(width, 10);
	g.MoveTo(100.0f, 20.0f);
	g.DrawText("Hello", 0, 2);
	const Extent e = PaintedExtent(canvas);
	EXPECT_GE(e.left, 100 - width);
	EXPECT_LE(e.left, 100 - width + 3);
	EXPECT_LT(e.right, 100);
	EXPECT_LE(e.bottom, 20 + font->Height() - font->Ascent());
	EXPECT_GE(e.top, 20 - font->Ascent());

	Canvas top(200, 40);
	top.graphics->SetFont(font.get());
	top.graphics->SetColor(255, 255, 255, 255);
	top.graphics->MoveTo(10.0f, 5.0f);
	top.graphics->DrawText("Hello", 1, 3);
	const Extent t = PaintedExtent(top);
	EXPECT_GE(t.top, 4);
	EXPECT_GE(t.left, 10);
}

TEST_F(GraphicsText, NoFontDrawsAndMeasuresNothing)
{
	Canvas canvas(50, 20);
	VD_Graphics& g = *canvas.graphics;
	g.MoveTo(5.0f, 10.0f);
	g.DrawText("abc", 1, 2);
	g.DrawTextInRect("abc", VD_Rect(0, 0, 49, 19), 0, 0);
	g.DrawTextWithHalo(3, 200, "abc", 1, 2);
	EXPECT_EQ(canvas.CountNot(0), 0);
	EXPECT_EQ(g.TextWidth("abc"), 0);
	EXPECT_EQ(g.WrappedTextHeight("abc", 20), 0);
}

TEST_F(GraphicsText, RectangleModesChooseTheAnchor)
{
	Canvas canvas(200, 100);
	TextProbe g(canvas.image->Buffer());
	g.SetFont(font.get());
	const VD_Rect rect(10, 20, 109, 59);
	g.DrawTextInRect("ab", rect, 1, 3);
	g.DrawTextInRect("ab", rect, 4, 4);
	g.DrawTextInRect("ab", rect, 0, 0);
	g.DrawTextInRect("ab", rect, 5, 0);
	ASSERT_EQ(g.lines.size(), 4u);
	EXPECT_EQ(g.lines[0].at.x, 109.0f);
	EXPECT_EQ(g.lines[0].at.y, 59.0f);
	EXPECT_EQ(g.lines[0].horizontal, 0);
	EXPECT_EQ(g.lines[0].vertical, 2);
	EXPECT_EQ(g.lines[1].at.x, 60.0f);
	EXPECT_EQ(g.lines[1].at.y, 40.0f);
	EXPECT_EQ(g.lines[1].horizontal, 4);
	EXPECT_EQ(g.lines[1].vertical, 4);
	for (size_t i = 2; i < 4; i++) {
		EXPECT_EQ(g.lines[i].at.x, 10.0f);
		EXPECT_EQ(g.lines[i].at.y, 20.0f);
		EXPECT_EQ(g.lines[i].horizontal, 1);
		EXPECT_EQ(g.lines[i].vertical, 3);
	}
}

TEST_F(GraphicsText, WrappingBreaksLines)
{
	Canvas canvas(300, 200);
	TextProbe g(canvas.image->Buffer());
	g.SetFont(font.get());
	const int32_t lineHeight = font->Height();
	const auto wrap = [&](const char* text, int32_t width) {
		g.lines.clear();
		g.DrawTextInRect(text, VD_Rect(10, 5, 10 + width - 1, 150), 5, 0);
		std::vector<std::string> texts;
		for (const auto& line : g.lines)
			texts.push_back(line.text);
		return texts;
	};

	EXPECT_EQ(wrap("ab\ncd", 200), (std::vector<std::string> {"ab", "cd"}));
	EXPECT_EQ(g.lines[1].at.y - g.lines[0].at.y, float(lineHeight));
	EXPECT_EQ(g.lines[1].at.x, 10.0f);

	EXPECT_EQ(wrap("abc def", g.TextWidth("abc d")), (std::vector<std::string> {"abc ", "def"}));
	EXPECT_EQ(
	    wrap("abcdefgh", g.TextWidth("abcd") + 1), (std::vector<std::string> {"abcd", "efgh"}));
	EXPECT_EQ(wrap("a\r\nb", 200), (std::vector<std::string> {"a", "b"}));
	EXPECT_EQ(g.lines[1].at.y - g.lines[0].at.y, float(2 * lineHeight));
	// A text that fits and has no break is one left-aligned line.
	EXPECT_EQ(wrap("abc def  ", 200), (std::vector<std::string> {"abc def  "}));
	EXPECT_EQ(g.lines[0].horizontal, 1);
	EXPECT_EQ(wrap("x", 1), (std::vector<std::string> {"x"}));
}

TEST_F(GraphicsText, HaloSurroundsTheText)
{
	Canvas plain(120, 60);
	Canvas halo(120, 60);
	for (Canvas* canvas : {&plain, &halo}) {
		canvas->graphics->SetFont(font.get());
		canvas->graphics->SetColor(255, 255, 255, 255);
		canvas->graphics->MoveTo(30.0f, 30.0f);
	}
	plain.graphics->DrawText("Halo", 1, 2);
	halo.graphics->DrawTextWithHalo(3, 255, "Halo", 0, 0);
	const Extent p = PaintedExtent(plain);
	const Extent h = PaintedExtent(halo);
	EXPECT_LT(h.left, p.left);
	EXPECT_GT(h.right, p.right);
	EXPECT_LT(h.top, p.top);
	EXPECT_GT(h.bottom, p.bottom);
	// The text itself is drawn over its halo in the same place.
	for (int32_t y = 0; y < 60; y++)
		for (int32_t x = 0; x < 120; x++)
			if (plain.At(x, y) == 0xFFFFFFFFu) {
				EXPECT_EQ(halo.At(x, y), 0xFFFFFFFFu) << x << ", " << y;
			}
}

TEST_F(GraphicsText, UnderlinedTextDrawsALine)
{
	Canvas canvas(120, 60);
	VD_Graphics& g = *canvas.graphics;
	g.SetFont(font.get());
	g.SetColor(255, 255, 255, 255);
	g.MoveTo(10.0f, 30.0f);
	g.DrawUnderlinedText("Under");
	const int32_t y = 30 + font->Ascent() / 2 + 2;
	const int32_t width = g.TextWidth("Under");
	for (int32_t x = 10; x <= 10 + width; x++)
		EXPECT_EQ(canvas.At(x, y), 0xFFFFFFFFu) << x;
	EXPECT_EQ(g.PenWidth(), 1);
}

TEST(GraphicsPicking, PickReportsAndRestoresDrawing)
{
	Canvas canvas(40, 40, 0xFFFFFFFFu);
	VD_Graphics& g = *canvas.graphics;
	g.BeginPicking(VD_Point(20, 20), 3);
	EXPECT_FALSE(g.Pick());
	g.DrawMarker(30.0f, 30.0f);
	EXPECT_FALSE(g.Pick());
	g.FillRect(VD_Rect(19, 19, 21, 21));
	EXPECT_TRUE(g.Pick());
	EXPECT_EQ(canvas.At(20, 20), 0xFFFFFFFFu);
	EXPECT_FALSE(g.Pick());

	g.BeginPicking(VD_Point(50, 5), 3);
	g.FillRect(VD_Rect(0, 0, 39, 39));
	EXPECT_FALSE(g.Pick());
}

TEST(GraphicsPicking, PickAreaScalesAndClamps)
{
	Canvas canvas(40, 40);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewPixelScaling(2);
	g.BeginPicking(VD_Point(1, 1), 2);
	g.FillSpan(6, 6, 6);
	EXPECT_TRUE(g.Pick());
	g.FillSpan(7, 7, 7);
	EXPECT_FALSE(g.Pick());
	EXPECT_EQ(canvas.At(7, 7), 0xFF000000u);
}

TEST(GraphicsFill, FloodFillReportsEnclosedRegions)
{
	Canvas canvas(30, 30, 0xFFFFFFFFu);
	VD_Graphics& g = *canvas.graphics;
	g.FrameRect(VD_Rect(5, 5, 20, 20));
	g.SetColor(255, 0, 0, 255);
	EXPECT_TRUE(g.FloodFill(10, 10));
	EXPECT_EQ(canvas.At(6, 6), 0xFFFF0000u);
	EXPECT_EQ(canvas.At(19, 19), 0xFFFF0000u);
	EXPECT_EQ(canvas.At(5, 5), 0xFF000000u);
	EXPECT_EQ(canvas.At(2, 2), 0xFFFFFFFFu);

	g.SetColor(0, 0, 255, 255);
	EXPECT_FALSE(g.FloodFill(0, 0));
	EXPECT_EQ(canvas.At(2, 2), 0xFF0000FFu);
	EXPECT_EQ(canvas.At(29, 29), 0xFF0000FFu);
	EXPECT_EQ(canvas.At(10, 10), 0xFFFF0000u);

	// Filling with the seed's own colour changes nothing.
	EXPECT_FALSE(g.FloodFill(0, 0));
	EXPECT_FALSE(g.FloodFill(-1, 3));
}

TEST(GraphicsFill, FloodFillOnSixteenBits)
{
	Canvas canvas(20, 20, 0, 16);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 255, 255, 255);
	g.FrameRect(VD_Rect(2, 2, 10, 10));
	g.SetColor(255, 0, 0, 255);
	EXPECT_TRUE(g.FloodFill(5, 5));
	EXPECT_EQ(Pixel16(*canvas.image, 5, 5), 0xF800);
	EXPECT_EQ(Pixel16(*canvas.image, 15, 15), 0);
}

TEST(GraphicsFill, FloodFillAlphaMarksSimilarColours)
{
	Canvas canvas(20, 20, 0x64C8C8C8u);
	for (int32_t y = 4; y < 12; y++)
		for (int32_t x = 4; x < 12; x++)
			Pixel32(*canvas.image, x, y) = 0x64323232u + uint32_t(x & 1);
	VD_Graphics& g = *canvas.graphics;
	EXPECT_TRUE(g.FloodFillAlpha(6, 6, 4, 1));
	EXPECT_EQ(canvas.At(4, 4), 0xFF323232u);
	EXPECT_EQ(canvas.At(11, 11), 0xFF323233u);
	EXPECT_EQ(canvas.At(12, 12), 0x64C8C8C8u);
	EXPECT_EQ(canvas.At(0, 0), 0x64C8C8C8u);
	// Nothing more to visit from a pixel already marked.
	EXPECT_FALSE(g.FloodFillAlpha(6, 6, 4, 1));

	Canvas clear(20, 20, 0x64C8C8C8u);
	for (int32_t y = 4; y < 12; y++)
		for (int32_t x = 4; x < 12; x++)
			Pixel32(*clear.image, x, y) = 0xFF323232u;
	EXPECT_TRUE(clear.graphics->FloodFillAlpha(6, 6, 0, 0));
	EXPECT_EQ(clear.At(5, 5), 0x00323232u);
	EXPECT_EQ(clear.At(3, 3), 0x64C8C8C8u);

	Canvas narrow(10, 10, 0, 16);
	EXPECT_FALSE(narrow.graphics->FloodFillAlpha(1, 1, 10, 1));
}

TEST(GraphicsFill, FloodFillAlphaModeZeroSpreadsIntoNearNeighbours)
{
	// A ring of a close colour around the seed region takes part at half the tolerance.
	Canvas canvas(20, 20, 0xFFC8C8C8u);
	for (int32_t y = 5; y < 15; y++)
		for (int32_t x = 5; x < 15; x++)
			Pixel32(*canvas.image, x, y) = 0xFF141414u;
	for (int32_t y = 8; y < 12; y++)
		for (int32_t x = 8; x < 12; x++)
			Pixel32(*canvas.image, x, y) = 0xFF646464u;
	EXPECT_TRUE(canvas.graphics->FloodFillAlpha(10, 10, 40, 0));
	EXPECT_EQ(canvas.At(10, 10) >> 24, 0u);
	EXPECT_EQ(canvas.At(6, 6) >> 24, 0u);
	EXPECT_EQ(canvas.At(2, 2) >> 24, 255u);
}

TEST(GraphicsRead, SampleColorAndFullWhite)
{
	Canvas canvas16(4, 4, 0, 16);
	Pixel16(*canvas16.image, 1, 1) = 0xFFFF;
	Pixel16(*canvas16.image, 2, 1) = 0xF81F;
	EXPECT_TRUE(canvas16.graphics->IsFullWhite(VD_Point(1, 1)));
	EXPECT_FALSE(canvas16.graphics->IsFullWhite(VD_Point(2, 1)));
	rgb_color c;
	canvas16.graphics->SampleColor(c, 2, 1, false);
	EXPECT_EQ(c.r, 0xF8);
	EXPECT_EQ(c.g, 0);
	EXPECT_EQ(c.b, 0xF8);
	EXPECT_EQ(c.a, 255);

	Canvas canvas15(4, 4, 0, 15);
	Pixel16(*canvas15.image, 0, 0) = 0x7C1F;
	canvas15.graphics->SampleColor(c, 0, 0, true);
	EXPECT_EQ(c.r, 0xF8);
	EXPECT_EQ(c.g, 0);
	EXPECT_EQ(c.b, 0xF8);

	Canvas canvas(4, 4, 0xFEFFFFFFu);
	Pixel32(*canvas.image, 3, 3) = 0xFFFFFFFFu;
	EXPECT_FALSE(canvas.graphics->IsFullWhite(VD_Point(0, 0)));
	EXPECT_TRUE(canvas.graphics->IsFullWhite(VD_Point(3, 3)));
	EXPECT_FALSE(canvas.graphics->IsFullWhite(VD_Point(4, 3)));
	Pixel32(*canvas.image, 0, 0) = 0x80112233u;
	canvas.graphics->SampleColor(c, 9, 9, true);
	EXPECT_EQ(c.r, 0x11);
	EXPECT_EQ(c.a, 0x80);

	Canvas canvas8(4, 4, 0, 8);
	canvas8.image->PixelAddress(1, 1)[0] = 7;
	canvas8.graphics->SampleColor(c, 1, 1, true);
	const uint32_t entry = GetDefaultPalette()->ColorAt(7);
	EXPECT_EQ(c.r, uint8_t(entry >> 16));
	EXPECT_EQ(c.b, uint8_t(entry));
	EXPECT_EQ(c.a, 255);
}

} // namespace
