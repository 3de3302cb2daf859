#include "lib_kovo/shapeeffects/ss_splotchy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// A region of one colour over every pixel, with a soft alpha ramp along x.
struct SplotchyRegion {
	VD_BaseImage image;
	VD_BaseImage scratch;

	SplotchyRegion(int32_t size, uint32_t rgb)
	{
		EXPECT_EQ(image.Allocate(size, size, 32), 0);
		EXPECT_EQ(scratch.Allocate(size, size, 32), 0);
		VD_PixelBuffer& buffer = *image.Buffer();
		buffer.EnsureRowBytes();
		for (int32_t y = 0; y < size; y++) {
			auto* row = reinterpret_cast<uint32_t*>(buffer.data + y * buffer.rowBytes);
			for (int32_t x = 0; x < size; x++)
				row[x] = uint32_t(std::min(255, x * 8)) << 24 | rgb;
		}
	}
	std::vector<uint32_t> Pixels()
	{
		VD_PixelBuffer& buffer = *image.Buffer();
		std::vector<uint32_t> pixels;
		for (int32_t y = 0; y < buffer.height; y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(buffer.data + y * buffer.rowBytes);
			pixels.insert(pixels.end(), row, row + buffer.width);
		}
		return pixels;
	}
	void Filter(SS_Splotchy& effect, KovoDoc& document)
	{
		VD_PixelBuffer& buffer = *image.Buffer();
		effect.FilterPixels(buffer, VD_Rect(0, 0, buffer.width - 1, buffer.height - 1),
		    *scratch.Buffer(), &document, 1.0f);
	}
};

std::string SplotchyJSON(const K_ShapeStyle& effect)
{
	VD_JSONDocWriter writer;
	effect.WriteJSON(writer, K_EffectContext());
	return std::string(writer.OutputText(), writer.OutputLength());
}

} // namespace

TEST(Splotchy, FactoryGivesTheDefaults)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(1));
	ASSERT_NE(made, nullptr);
	auto* splotchy = dynamic_cast<SS_Splotchy*>(made.get());
	ASSERT_NE(splotchy, nullptr);
	EXPECT_EQ(splotchy->fAmp, 24);
	EXPECT_FLOAT_EQ(splotchy->fScale, 0.13333334f);
	EXPECT_TRUE(splotchy->fMono);
	EXPECT_EQ(made->CountChannels(), 0);
	EXPECT_FALSE(made->ShowsInEditView());
}

TEST(Splotchy, JSONAndOlderTextRoundTrip)
{
	SS_Splotchy effect;
	effect.fAmp = 40;
	effect.fScale = 0.25f;
	effect.fMono = false;
	const std::string text = SplotchyJSON(effect);
	EXPECT_EQ(text, "{\"type\":\"SS_Splotchy\",\"amp\":40,\"scale\":0.25,\"mono\":false}");
	VD_JSONDocReader reader;
	ASSERT_TRUE(reader.Parse(text.data(), text.size()));
	SS_Splotchy back;
	ASSERT_TRUE(back.ReadJSON(reader, K_EffectContext()));
	EXPECT_EQ(back.fAmp, 40);
	EXPECT_FLOAT_EQ(back.fScale, 0.25f);
	EXPECT_FALSE(back.fMono);

	VD_MemStream out;
	(void)out.OpenForWriting(0);
	effect.WriteLegacy(out, K_EffectContext());
	const std::string legacy(out.Data(), size_t(out.Size()));
	EXPECT_EQ(legacy, "40 0.25 false ");
	VD_MemStream in;
	ASSERT_EQ(in.OpenForReading(legacy.data(), int32_t(legacy.size())), 0);
	SS_Splotchy older;
	ASSERT_TRUE(older.ReadLegacy(in, K_EffectContext()));
	EXPECT_EQ(older.fAmp, 40);
	EXPECT_FALSE(older.fMono);

	// A truncated stream and a real where an integer belongs are refused.
	const std::string truncated = "40 0.25";
	VD_MemStream shortStream;
	ASSERT_EQ(shortStream.OpenForReading(truncated.data(), int32_t(truncated.size())), 0);
	EXPECT_FALSE(older.ReadLegacy(shortStream, K_EffectContext()));
	const std::string wrong = "{\"amp\":24.0}";
	VD_JSONDocReader mismatch;
	ASSERT_TRUE(mismatch.Parse(wrong.data(), wrong.size()));
	EXPECT_THROW((void)older.ReadJSON(mismatch, K_EffectContext()), VD_JSONReader::TypeMismatch);
}

TEST(Splotchy, NoiseMovesColoursButNeverAlpha)
{
	KovoDoc document;
	document.SetDimensions(64, 64);
	for (bool mono : {true, false}) {
		SS_Splotchy effect;
		effect.fMono = mono;
		effect.fScale = 0.25f;
		SplotchyRegion region(48, 0x808080u);
		const std::vector<uint32_t> before = region.Pixels();
		region.Filter(effect, document);
		const std::vector<uint32_t> after = region.Pixels();
		int32_t changed = 0;
		for (size_t i = 0; i < before.size(); i++) {
			EXPECT_EQ(after[i] >> 24, before[i] >> 24) << i;
			changed += after[i] != before[i];
			const int32_t red = int32_t((after[i] >> 16) & 0xFF);
			EXPECT_LE(std::abs(red - 128), 24) << i;
		}
		EXPECT_GT(changed, 100) << mono;
	}
}

TEST(Splotchy, ZeroAmplitudeOrScaleChangesNothing)
{
	KovoDoc document;
	document.SetDimensions(64, 64);
	for (int32_t which = 0; which < 2; which++) {
		SS_Splotchy effect;
		if (which == 0)
			effect.fAmp = 0;
		else
			effect.fScale = 0.0f;
		SplotchyRegion region(32, 0x336699u);
		const std::vector<uint32_t> before = region.Pixels();
		region.Filter(effect, document);
		EXPECT_EQ(region.Pixels(), before) << which;
	}
}

TEST(Splotchy, BlackMonochromeOnlyBrightensAndPureRedStaysRed)
{
	KovoDoc document;
	document.SetDimensions(64, 64);
	SS_Splotchy mono;
	SplotchyRegion black(40, 0x000000u);
	black.Filter(mono, document);
	int32_t brighter = 0;
	for (uint32_t pixel : black.Pixels()) {
		const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
		EXPECT_TRUE(r == g && g == b) << std::hex << pixel;
		brighter += r > 0;
	}
	EXPECT_GT(brighter, 0);

	SS_Splotchy colour;
	colour.fMono = false;
	SplotchyRegion red(40, 0xFF0000u);
	red.Filter(colour, document);
	for (uint32_t pixel : red.Pixels())
		EXPECT_GE((pixel >> 16) & 0xFF, 255u - 24u) << std::hex << pixel;
}

TEST(Splotchy, SharedOutRowsMatchTheReference)
{
	// Large enough to be shared out among threads; odd sizes leave a short last band.
	KovoDoc document;
	document.SetDimensions(200, 200);
	for (bool mono : {true, false}) {
		SS_Splotchy effect;
		effect.fMono = mono;
		SplotchyRegion threaded(301, 0x4080C0u);
		SplotchyRegion reference(301, 0x4080C0u);
		threaded.Filter(effect, document);
		const float v = 200.0f * effect.fScale;
		SplotchyRowsReference(*reference.image.Buffer(), 0, 301, v, effect.fAmp, mono);
		EXPECT_EQ(threaded.Pixels(), reference.Pixels()) << mono;
	}
}
