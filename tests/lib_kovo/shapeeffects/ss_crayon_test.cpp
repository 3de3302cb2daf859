#include "lib_kovo/shapeeffects/ss_crayon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kCrayonSize = 96;
// The shape: an opaque red square over pixels 16 to 79.
constexpr int32_t kCrayonInset = 16;

// Draws the effect over a red square the way the vector layer hands it a shape, and answers the
// target's pixels.
std::vector<uint32_t> CrayonRender(SS_Crayon& effect, rgb_color background = {255, 255, 255, 255})
{
	KovoDoc document;
	document.SetDimensions(kCrayonSize, kCrayonSize);
	document.SetBackCol(background);
	VD_BaseImage target;
	VD_BaseImage scratch;
	EXPECT_EQ(target.Allocate(kCrayonSize, kCrayonSize, 32), 0);
	EXPECT_EQ(scratch.Allocate(kCrayonSize, kCrayonSize, 32), 0);
	VD_PixelBuffer& pixels = *target.Buffer();
	pixels.EnsureRowBytes();
	// As the vector layer colours it: the shape's colour everywhere, its coverage as alpha.
	pixels.Fill(rgb_color {255, 0, 0, 0});
	const int32_t last = kCrayonSize - 1 - kCrayonInset;
	pixels.FillRect(VD_Rect(kCrayonInset, kCrayonInset, last, last), rgb_color {255, 0, 0, 255});
	XGraphics graphics;
	EXPECT_EQ(graphics.AttachBuffer(&pixels), 0);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	graphics.BeginDraw();
	// Pixel p lies at (p - 48) / 48 view units from the centre.
	const float edge = float(kCrayonSize / 2 - kCrayonInset) / float(kCrayonSize / 2);
	VD_BBox bounds;
	bounds.fEmpty = false;
	bounds.fMin = VD_Vector3(-edge, -edge, 0.0f);
	bounds.fMax = VD_Vector3(edge, edge, 0.0f);
	const VD_Rect area(kCrayonInset - 4, kCrayonInset - 4, last + 4, last + 4);
	VD_PixelBuffer region;
	EXPECT_EQ(pixels.SubBuffer(area, region, true), 0);
	effect.Draw(graphics, region, area, bounds, *scratch.Buffer(), &document, nullptr, 1.0f,
	    nullptr, true, nullptr);
	graphics.EndDraw();
	std::vector<uint32_t> out;
	for (int32_t y = 0; y < kCrayonSize; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(pixels.data + y * pixels.rowBytes);
		out.insert(out.end(), row, row + kCrayonSize);
	}
	return out;
}

int32_t CountCovered(const std::vector<uint32_t>& pixels)
{
	int32_t covered = 0;
	for (uint32_t pixel : pixels)
		covered += (pixel >> 24) > 0;
	return covered;
}

class CrayonBrushFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto brush = std::make_unique<Brush>();
		ASSERT_TRUE(brush->Load(KOVO_TEST_CRAYON_BRUSH));
		ASSERT_STREQ(brush->Name(), "Brush502.png");
		AddLoadedBrush(std::move(brush));
	}
	void TearDown() override { ClearLoadedBrushes(); }
};

} // namespace

TEST(Crayon, FactoryDefaultsAndChannels)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(12));
	auto* crayon = dynamic_cast<SS_Crayon*>(made.get());
	ASSERT_NE(crayon, nullptr);
	EXPECT_FLOAT_EQ(crayon->fLineWidth.CurValue(), 0.020576132f);
	EXPECT_FLOAT_EQ(crayon->fDensity.CurValue(), 0.9f);
	EXPECT_FLOAT_EQ(crayon->Margin(), 2.0f * 0.020576132f);
	EXPECT_EQ(crayon->CountChannels(), 2);
	EXPECT_EQ(crayon->Channel(1), &crayon->fDensity);
	EXPECT_EQ(crayon->Channel(2), nullptr);
	EXPECT_TRUE(crayon->fTexturedStrokes);
	EXPECT_EQ(crayon->fStrokeOpacity, 255);
}

TEST(Crayon, OlderTextVersionsAndJSON)
{
	SS_Crayon effect;
	effect.fClearBackground = true;
	effect.fReduceRandomization = true;
	effect.fRandSeed = 4321;
	effect.fDensity.SetValue(5, 0.5f);
	VD_MemStream out;
	(void)out.OpenForWriting(0);
	out.SetVersion(56);
	effect.WriteLegacy(out, K_EffectContext());
	const std::string legacy(out.Data(), size_t(out.Size()));
	EXPECT_NE(legacy.find("true true 4321 "), std::string::npos) << legacy;

	struct Case {
		int32_t version;
		std::string text;
		bool reduce;
		bool seedRead;
	};
	// Version 28 has no reduced randomness; 30 no seed; the missing values are left out.
	const std::string head = legacy.substr(0, legacy.find("true true"));
	const Case cases[] = {{56, legacy, true, true}, {30, head + "true true ", true, false},
	    {28, head + "true ", false, false}};
	for (const Case& c : cases) {
		VD_MemStream in;
		ASSERT_EQ(in.OpenForReading(c.text.data(), int32_t(c.text.size())), 0);
		in.SetVersion(c.version);
		SS_Crayon read;
		read.fRandSeed = 77;
		read.fReduceRandomization = true;
		ASSERT_TRUE(read.ReadLegacy(in, K_EffectContext())) << c.version;
		EXPECT_TRUE(read.fClearBackground) << c.version;
		EXPECT_EQ(read.fReduceRandomization, c.reduce) << c.version;
		EXPECT_EQ(read.fRandSeed, c.seedRead ? 4321 : 77) << c.version;
		EXPECT_FLOAT_EQ(read.fDensity.GetValue(5), 0.5f) << c.version;
	}

	VD_JSONDocWriter writer;
	effect.WriteJSON(writer, K_EffectContext());
	const std::string text(writer.OutputText(), writer.OutputLength());
	EXPECT_EQ(text.find("{\"type\":\"SS_Crayon\",\"line_width\":"), 0u) << text;
	VD_JSONDocReader reader;
	ASSERT_TRUE(reader.Parse(text.data(), text.size()));
	SS_Crayon back;
	ASSERT_TRUE(back.ReadJSON(reader, K_EffectContext()));
	EXPECT_TRUE(back.fClearBackground);
	EXPECT_TRUE(back.fReduceRandomization);
	EXPECT_EQ(back.fRandSeed, 4321);
	EXPECT_FLOAT_EQ(back.fDensity.GetValue(5), 0.5f);
}

TEST(Crayon, ClonesCarryTheWorkingSwitches)
{
	SS_Crayon effect;
	effect.fSkipBackgroundPass = true;
	effect.fTexturedStrokes = false;
	effect.fStrokeOpacity = 64;
	effect.fFlatStrokes = true;
	std::unique_ptr<K_ShapeStyle> copy(effect.Clone());
	auto* crayon = static_cast<SS_Crayon*>(copy.get());
	EXPECT_TRUE(crayon->fSkipBackgroundPass);
	EXPECT_FALSE(crayon->fTexturedStrokes);
	EXPECT_EQ(crayon->fStrokeOpacity, 64);
	EXPECT_TRUE(crayon->fFlatStrokes);
	EXPECT_EQ(crayon->fRandSeed, effect.fRandSeed);
}

TEST_F(CrayonBrushFixture, SeededFramesRepeatOnAnyThread)
{
	SS_Crayon effect;
	effect.fReduceRandomization = true;
	effect.fRandSeed = 1234;
	const std::vector<uint32_t> here = CrayonRender(effect);
	std::vector<uint32_t> there;
	std::thread worker([&] {
		// The other thread's sequence is somewhere else entirely.
		SeedRand15(999);
		SS_Crayon copy(effect);
		there = CrayonRender(copy);
	});
	worker.join();
	EXPECT_EQ(here, there);
	// Strokes cover part of the square and leave gaps.
	const int32_t covered = CountCovered(here);
	EXPECT_GT(covered, 200);
	EXPECT_LT(covered, 64 * 64);
	// The strokes keep the shape's colour.
	for (uint32_t pixel : here) {
		if ((pixel >> 24) > 0) {
			ASSERT_EQ(pixel & 0xFFFFFFu, 0xFF0000u);
		}
	}
}

TEST_F(CrayonBrushFixture, UnseededFramesDiffer)
{
	SS_Crayon effect;
	const std::vector<uint32_t> first = CrayonRender(effect);
	const std::vector<uint32_t> second = CrayonRender(effect);
	EXPECT_NE(first, second);
	EXPECT_GT(CountCovered(first), 200);
}

TEST(Crayon, WithoutTheBrushStrokesArePlain)
{
	ClearLoadedBrushes();
	SS_Crayon effect;
	effect.fReduceRandomization = true;
	effect.fRandSeed = 5;
	const std::vector<uint32_t> pixels = CrayonRender(effect);
	EXPECT_GT(CountCovered(pixels), 200);
	EXPECT_LT(CountCovered(pixels), 64 * 64);
}

TEST_F(CrayonBrushFixture, ZeroDensityLeavesTheShapeInvisible)
{
	SS_Crayon effect;
	effect.fDensity.SetValue(0, 0.0f);
	EXPECT_EQ(CountCovered(CrayonRender(effect)), 0);
}

TEST_F(CrayonBrushFixture, ErasingToTheBackgroundLeavesTheRestTransparent)
{
	SS_Crayon effect;
	effect.fClearBackground = true;
	effect.fDensity.SetValue(0, 0.3f);
	effect.fReduceRandomization = true;
	effect.fRandSeed = 99;
	const std::vector<uint32_t> pixels = CrayonRender(effect, rgb_color {0, 255, 0, 255});
	int32_t red = 0;
	int32_t green = 0;
	int32_t clear = 0;
	for (int32_t y = kCrayonInset; y < kCrayonSize - kCrayonInset; y++) {
		for (int32_t x = kCrayonInset; x < kCrayonSize - kCrayonInset; x++) {
			const uint32_t pixel = pixels[size_t(y * kCrayonSize + x)];
			if ((pixel >> 24) == 0) {
				clear++;
				continue;
			}
			red += ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 50;
			green += ((pixel >> 8) & 0xFF) > 200 && ((pixel >> 16) & 0xFF) < 50;
		}
	}
	EXPECT_GT(clear, 100);
	EXPECT_GT(red, 20);
	EXPECT_GT(green, 20);
}
