#include "lib_kovo/shapeeffects/ss_spots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kSpotsSize = 300;

// An opaque blue square region filtered by the effect on a 486-pixel-high document.
struct SpotsCanvas {
	KovoDoc document;
	VD_BaseImage image;
	VD_BaseImage scratch;

	SpotsCanvas()
	{
		document.SetDimensions(486, 486);
		EXPECT_EQ(image.Allocate(kSpotsSize, kSpotsSize, 32), 0);
		EXPECT_EQ(scratch.Allocate(kSpotsSize, kSpotsSize, 32), 0);
		image.Buffer()->Fill(rgb_color {0, 0, 255, 255});
	}
	void Filter(SS_Spots& effect)
	{
		effect.FilterPixels(*image.Buffer(), VD_Rect(0, 0, kSpotsSize - 1, kSpotsSize - 1),
		    *scratch.Buffer(), &document, 1.0f);
	}
	uint32_t At(int32_t x, int32_t y) const
	{
		const VD_PixelBuffer& b = *const_cast<VD_BaseImage&>(image).Buffer();
		return reinterpret_cast<const uint32_t*>(b.data + y * b.rowBytes)[x];
	}
	bool Red(int32_t x, int32_t y) const { return ((At(x, y) >> 16) & 0xFF) > 128; }
};

// One spot: its pixels' extent along and across the rows and its centre.
struct SpotBlob {
	float minU = 1e9f, maxU = -1e9f, minV = 1e9f, maxV = -1e9f;
	double sumU = 0.0, sumV = 0.0;
	int32_t count = 0;
	bool touchesEdge = false;
};

std::vector<SpotBlob> FindSpots(const SpotsCanvas& canvas, float angle)
{
	const float c = std::cos(angle), s = std::sin(angle);
	std::vector<int32_t> label(size_t(kSpotsSize * kSpotsSize), -1);
	std::vector<SpotBlob> blobs;
	for (int32_t y0 = 0; y0 < kSpotsSize; y0++) {
		for (int32_t x0 = 0; x0 < kSpotsSize; x0++) {
			if (label[size_t(y0 * kSpotsSize + x0)] >= 0 || !canvas.Red(x0, y0))
				continue;
			SpotBlob blob;
			std::vector<std::pair<int32_t, int32_t>> stack {{x0, y0}};
			label[size_t(y0 * kSpotsSize + x0)] = int32_t(blobs.size());
			while (!stack.empty()) {
				const auto [x, y] = stack.back();
				stack.pop_back();
				const float u = float(x) * c - float(y) * s;
				const float v = float(x) * s + float(y) * c;
				blob.minU = std::min(blob.minU, u);
				blob.maxU = std::max(blob.maxU, u);
				blob.minV = std::min(blob.minV, v);
				blob.maxV = std::max(blob.maxV, v);
				blob.sumU += u;
				blob.sumV += v;
				blob.count++;
				blob.touchesEdge = blob.touchesEdge || x == 0 || y == 0 || x == kSpotsSize - 1
				    || y == kSpotsSize - 1;
				const int32_t next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
				for (const auto& n : next) {
					if (n[0] < 0 || n[1] < 0 || n[0] >= kSpotsSize || n[1] >= kSpotsSize)
						continue;
					int32_t& mark = label[size_t(n[1] * kSpotsSize + n[0])];
					if (mark >= 0 || !canvas.Red(n[0], n[1]))
						continue;
					mark = int32_t(blobs.size());
					stack.push_back({n[0], n[1]});
				}
			}
			blobs.push_back(blob);
		}
	}
	return blobs;
}

} // namespace

TEST(Spots, FactoryDefaultsAndRamp)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(3));
	ASSERT_NE(dynamic_cast<SS_Spots*>(made.get()), nullptr);
	const uint8_t* ramp = SS_Spots::AlphaRamp();
	EXPECT_EQ(ramp[0], 0);
	EXPECT_EQ(ramp[64], 0);
	EXPECT_EQ(ramp[96], 128);
	EXPECT_EQ(ramp[128], 255);
	EXPECT_EQ(ramp[255], 255);
}

TEST(Spots, DefaultSpotsOnADocument486High)
{
	SpotsCanvas canvas;
	SS_Spots effect;
	canvas.Filter(effect);
	// Rows run at 45 degrees: measure along and across them.
	const std::vector<SpotBlob> blobs = FindSpots(canvas, effect.fAngle);
	std::vector<const SpotBlob*> whole;
	for (const SpotBlob& blob : blobs) {
		if (!blob.touchesEdge && blob.count > 60)
			whole.push_back(&blob);
	}
	ASSERT_GT(whole.size(), 20u);
	int32_t sized = 0;
	int32_t onRows = 0;
	for (const SpotBlob* blob : whole) {
		const float length = blob->maxU - blob->minU + 1.0f;
		const float width = blob->maxV - blob->minV + 1.0f;
		sized += length > 24.0f && length < 40.0f && width > 5.0f && width < 13.0f;
		const float v = float(blob->sumV / blob->count);
		const float rows = v / 16.2f;
		onRows += std::fabs(rows - std::round(rows)) < 0.3f;
	}
	EXPECT_GE(sized * 10, int32_t(whole.size()) * 8) << sized << " of " << whole.size();
	EXPECT_GE(onRows * 10, int32_t(whole.size()) * 8) << onRows << " of " << whole.size();
	// Neighbours along one row lie about 65 pixels apart.
	int32_t pairs = 0;
	int32_t spaced = 0;
	for (const SpotBlob* a : whole) {
		const float va = float(a->sumV / a->count), ua = float(a->sumU / a->count);
		float nearest = 1e9f;
		for (const SpotBlob* b : whole) {
			const float vb = float(b->sumV / b->count), ub = float(b->sumU / b->count);
			if (a == b || std::fabs(va - vb) > 6.0f || ub <= ua)
				continue;
			nearest = std::min(nearest, ub - ua);
		}
		if (nearest > 1e8f)
			continue;
		pairs++;
		spaced += nearest > 52.0f && nearest < 78.0f;
	}
	ASSERT_GT(pairs, 5);
	EXPECT_GE(spaced * 10, pairs * 7) << spaced << " of " << pairs;
	// The spots are red and the shape keeps its opacity.
	for (int32_t y = 0; y < kSpotsSize; y += 7)
		for (int32_t x = 0; x < kSpotsSize; x += 7)
			EXPECT_EQ(canvas.At(x, y) >> 24, 255u);
}

TEST(Spots, TransparentSpotColourChangesNothing)
{
	SpotsCanvas canvas;
	SS_Spots effect;
	effect.fSpotColor.a = 0;
	canvas.Filter(effect);
	for (int32_t y = 0; y < kSpotsSize; y += 3)
		for (int32_t x = 0; x < kSpotsSize; x += 3)
			ASSERT_EQ(canvas.At(x, y), 0xFF0000FFu) << x << "," << y;
}

TEST(Spots, StorageKeepsEverySetting)
{
	SS_Spots effect;
	effect.fSpotLength = 0.1f;
	effect.fWidthSpacing = 0.05f;
	effect.fAngle = 1.0f;
	effect.fSpotColor = rgb_color {1, 2, 3, 4};
	VD_JSONDocWriter writer;
	effect.WriteJSON(writer, K_EffectContext());
	const std::string text(writer.OutputText(), writer.OutputLength());
	VD_JSONDocReader reader;
	ASSERT_TRUE(reader.Parse(text.data(), text.size()));
	SS_Spots back;
	ASSERT_TRUE(back.ReadJSON(reader, K_EffectContext()));
	EXPECT_FLOAT_EQ(back.fSpotLength, 0.1f);
	EXPECT_FLOAT_EQ(back.fWidthSpacing, 0.05f);
	EXPECT_FLOAT_EQ(back.fAngle, 1.0f);
	EXPECT_EQ(back.fSpotColor.a, 4);

	// A colour without alpha keeps the alpha it had.
	const std::string partial = "{\"spot_color\":{\"r\":9,\"g\":8,\"b\":7}}";
	VD_JSONDocReader partialReader;
	ASSERT_TRUE(partialReader.Parse(partial.data(), partial.size()));
	ASSERT_TRUE(back.ReadJSON(partialReader, K_EffectContext()));
	EXPECT_EQ(back.fSpotColor.r, 9);
	EXPECT_EQ(back.fSpotColor.b, 7);
	EXPECT_EQ(back.fSpotColor.a, 4);

	VD_MemStream out;
	(void)out.OpenForWriting(0);
	effect.WriteLegacy(out, K_EffectContext());
	const std::string legacy(out.Data(), size_t(out.Size()));
	VD_MemStream in;
	ASSERT_EQ(in.OpenForReading(legacy.data(), int32_t(legacy.size())), 0);
	SS_Spots older;
	ASSERT_TRUE(older.ReadLegacy(in, K_EffectContext())) << legacy;
	EXPECT_FLOAT_EQ(older.fSpotLength, 0.1f);
	EXPECT_EQ(older.fSpotColor.g, 2);
	const std::string cut = legacy.substr(0, legacy.size() / 2);
	VD_MemStream shortStream;
	ASSERT_EQ(shortStream.OpenForReading(cut.data(), int32_t(cut.size())), 0);
	EXPECT_FALSE(older.ReadLegacy(shortStream, K_EffectContext()));
}

TEST(Spots, DegenerateSizesDrawNothing)
{
	SpotsCanvas canvas;
	SS_Spots effect;
	effect.fLengthSpacing = 0.0f;
	effect.fSpotWidth = -1.0f;
	canvas.Filter(effect);
	EXPECT_EQ(canvas.At(150, 150), 0xFF0000FFu);
}
