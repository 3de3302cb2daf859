#include "lib_kovo/shapeeffects/ss_angledpen.h"

#include <gtest/gtest.h>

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

uint32_t PenAlphaAt(VD_BaseImage& image, int32_t x, int32_t y)
{
	const VD_PixelBuffer& b = *image.Buffer();
	return reinterpret_cast<const uint32_t*>(b.data + y * b.rowBytes)[x] >> 24;
}

} // namespace

TEST(AngledPen, FactoryAndTable)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(8));
	auto* pen = dynamic_cast<SS_AngledPen*>(made.get());
	ASSERT_NE(pen, nullptr);
	EXPECT_FLOAT_EQ(pen->fBlurRadius, 0.016666668f);
	EXPECT_FLOAT_EQ(pen->fAngle, 0.7853982f);
	const uint8_t* table = SS_AngledPen::AlphaTable();
	EXPECT_EQ(table[15], 0);
	EXPECT_EQ(table[40], 255);
	EXPECT_EQ(table[27], 122);
}

TEST(AngledPen, JSONHasNoTypeAndKeepsTheAngleUnderTheClassName)
{
	SS_AngledPen pen;
	VD_JSONDocWriter writer;
	pen.WriteJSON(writer, K_EffectContext());
	const std::string text(writer.OutputText(), writer.OutputLength());
	EXPECT_EQ(text.find("\"type\""), std::string::npos) << text;
	EXPECT_EQ(text.find("\"blur_radius\""), 1u) << text;

	const std::string stored = "{\"blur_radius\":0.02,\"SS_AngledPen\":1.5}";
	VD_JSONDocReader reader;
	ASSERT_TRUE(reader.Parse(stored.data(), stored.size()));
	ASSERT_TRUE(pen.ReadJSON(reader, K_EffectContext()));
	EXPECT_FLOAT_EQ(pen.fBlurRadius, 0.02f);
	EXPECT_FLOAT_EQ(pen.fAngle, 1.5f);

	const std::string partial = "{\"blur_radius\":0.5}";
	SS_AngledPen other;
	VD_JSONDocReader partialReader;
	ASSERT_TRUE(partialReader.Parse(partial.data(), partial.size()));
	ASSERT_TRUE(other.ReadJSON(partialReader, K_EffectContext()));
	EXPECT_FLOAT_EQ(other.fAngle, 0.7853982f);

	VD_MemStream out;
	(void)out.OpenForWriting(0);
	pen.WriteLegacy(out, K_EffectContext());
	const std::string legacy(out.Data(), size_t(out.Size()));
	EXPECT_EQ(legacy, "0.02 1.5 ");
	VD_MemStream in;
	ASSERT_EQ(in.OpenForReading(legacy.data(), int32_t(legacy.size())), 0);
	SS_AngledPen back;
	ASSERT_TRUE(back.ReadLegacy(in, K_EffectContext()));
	EXPECT_FLOAT_EQ(back.fAngle, 1.5f);
	VD_MemStream shortStream;
	ASSERT_EQ(shortStream.OpenForReading("0.02", 4), 0);
	EXPECT_FALSE(back.ReadLegacy(shortStream, K_EffectContext()));
}

TEST(AngledPen, ZeroRadiusStillSmearsOnePixel)
{
	KovoDoc document;
	document.SetDimensions(100, 100);
	SS_AngledPen pen;
	pen.fBlurRadius = 0.0f;
	pen.fAngle = 0.0f;
	VD_BaseImage image;
	VD_BaseImage scratch;
	ASSERT_EQ(image.Allocate(21, 21, 32), 0);
	ASSERT_EQ(scratch.Allocate(21, 21, 32), 0);
	image.Buffer()->Fill(rgb_color {0, 0, 0, 0});
	// A one-pixel-high horizontal line of full coverage.
	for (int32_t x = 0; x < 21; x++)
		reinterpret_cast<uint32_t*>(image.Buffer()->data + 10 * image.Buffer()->rowBytes)[x]
		    = 0xFF00FF00u;
	// And one lone dot that the smear thins below the table's threshold.
	reinterpret_cast<uint32_t*>(image.Buffer()->data + 3 * image.Buffer()->rowBytes)[10]
	    = 0xFF00FF00u;
	pen.FilterPixels(*image.Buffer(), VD_Rect(0, 0, 20, 20), *scratch.Buffer(), &document, 1.0f);
	EXPECT_EQ(PenAlphaAt(image, 10, 10), 255u);
	EXPECT_EQ(PenAlphaAt(image, 10, 0), 0u);
	// Along the pen angle the dot spreads to its neighbours.
	EXPECT_GT(PenAlphaAt(image, 11, 3), 0u);
	EXPECT_EQ(PenAlphaAt(image, 10, 5), 0u);
}
