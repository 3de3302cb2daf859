#include "lib_kovo/shapeeffects/ss_gradient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kGradSize = 64;

struct LegacyGradientCanvas {
	KovoDoc document;
	VD_BaseImage image;
	VD_BaseImage scratch;

	LegacyGradientCanvas()
	{
		document.SetDimensions(kGradSize, kGradSize);
		EXPECT_EQ(image.Allocate(kGradSize, kGradSize, 32), 0);
		EXPECT_EQ(scratch.Allocate(kGradSize, kGradSize, 32), 0);
		// A half-transparent red shape: the gradient recolours it and keeps its alpha.
		image.Buffer()->Fill(rgb_color {255, 0, 0, 128});
	}
	void Filter(SS_Gradient& effect)
	{
		effect.FilterPixels(*image.Buffer(), VD_Rect(0, 0, kGradSize - 1, kGradSize - 1),
		    *scratch.Buffer(), &document, 1.0f);
	}
	uint32_t At(int32_t x, int32_t y)
	{
		const VD_PixelBuffer& b = *image.Buffer();
		return reinterpret_cast<const uint32_t*>(b.data + y * b.rowBytes)[x];
	}
};

int32_t GreyOf(uint32_t pixel)
{
	return int32_t((pixel >> 8) & 0xFF);
}

} // namespace

TEST(LegacyGradient, DefaultRunsWhiteAtTheTopToBlackAtTheBottom)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(5));
	auto* gradient = dynamic_cast<SS_Gradient*>(made.get());
	ASSERT_NE(gradient, nullptr);
	LegacyGradientCanvas canvas;
	canvas.Filter(*gradient);
	EXPECT_GT(GreyOf(canvas.At(32, 0)), 245);
	EXPECT_LT(GreyOf(canvas.At(32, 63)), 10);
	EXPECT_NEAR(GreyOf(canvas.At(5, 32)), 128, 12);
	EXPECT_NEAR(GreyOf(canvas.At(60, 32)), 128, 12);
	// The shape keeps its own alpha.
	EXPECT_EQ(canvas.At(32, 32) >> 24, 128u);
}

TEST(LegacyGradient, AngleZeroRunsLeftToRightAndRadialCentresColourOne)
{
	SS_Gradient gradient;
	gradient.fAngle.SetValue(0, 0.0f);
	LegacyGradientCanvas canvas;
	canvas.Filter(gradient);
	// The rasteriser starts at the column after the left edge.
	EXPECT_GT(GreyOf(canvas.At(1, 32)), 240);
	EXPECT_LT(GreyOf(canvas.At(63, 32)), 10);

	SS_Gradient radial;
	radial.fRadial = true;
	radial.fColor1.SetValue(0, rgb_color {0, 0, 255, 255});
	radial.fColor2.SetValue(0, rgb_color {0, 255, 0, 255});
	LegacyGradientCanvas round;
	round.Filter(radial);
	const uint32_t centre = round.At(32, 32);
	EXPECT_GT(centre & 0xFF, 240u) << std::hex << centre;
	EXPECT_LT(GreyOf(centre), 15);
	const uint32_t corner = round.At(1, 1);
	EXPECT_GT(GreyOf(corner), 200) << std::hex << corner;
}

TEST(LegacyGradient, StorageRoundTrips)
{
	SS_Gradient gradient;
	gradient.fAngle.SetValue(10, 1.0f);
	gradient.fColor1.SetValue(0, rgb_color {1, 2, 3, 4});
	gradient.fRadial = true;
	VD_JSONDocWriter writer;
	gradient.WriteJSON(writer, K_EffectContext());
	const std::string text(writer.OutputText(), writer.OutputLength());
	EXPECT_EQ(text.find("{\"type\":\"SS_Gradient\",\"angle\":"), 0u) << text;
	VD_JSONDocReader reader;
	ASSERT_TRUE(reader.Parse(text.data(), text.size()));
	SS_Gradient back;
	ASSERT_TRUE(back.ReadJSON(reader, K_EffectContext()));
	EXPECT_FLOAT_EQ(back.fAngle.GetValue(10), 1.0f);
	EXPECT_EQ(AnimColor::ToRGB(back.fColor1.GetValue(0)).a, 4);
	EXPECT_TRUE(back.fRadial);
	EXPECT_EQ(back.Duration(), 10);

	VD_MemStream out;
	(void)out.OpenForWriting(0);
	out.SetVersion(56);
	gradient.WriteLegacy(out, K_EffectContext());
	const std::string legacy(out.Data(), size_t(out.Size()));
	VD_MemStream in;
	ASSERT_EQ(in.OpenForReading(legacy.data(), int32_t(legacy.size())), 0);
	in.SetVersion(56);
	SS_Gradient older;
	ASSERT_TRUE(older.ReadLegacy(in, K_EffectContext())) << legacy;
	EXPECT_FLOAT_EQ(older.fAngle.GetValue(10), 1.0f);
	EXPECT_TRUE(older.fRadial);
	const std::string cut = legacy.substr(0, legacy.size() - 7);
	VD_MemStream shortStream;
	ASSERT_EQ(shortStream.OpenForReading(cut.data(), int32_t(cut.size())), 0);
	shortStream.SetVersion(56);
	EXPECT_FALSE(older.ReadLegacy(shortStream, K_EffectContext()));
}
