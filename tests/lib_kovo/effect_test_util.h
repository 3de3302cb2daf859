#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rect.h"

// A transparent canvas of width x height pixels with a renderer on it and a scratch buffer as
// large, and a document of the given height in pixels that effect lengths are fractions of.
struct EffectCanvas {
	VD_BaseImage image;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	VD_BBox bounds;
	KovoDoc document;

	EffectCanvas(int32_t width, int32_t height, int32_t documentHeight)
	{
		(void)image.Allocate(width, height, 32);
		(void)scratch.Allocate(width, height, 32);
		image.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		scratch.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		(void)graphics.AttachBuffer(image.Buffer());
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.BeginDraw();
		bounds.fEmpty = false;
		bounds.fMin = VD_Vector3(-1.0f, -1.0f, 0.0f);
		bounds.fMax = VD_Vector3(1.0f, 1.0f, 0.0f);
		document.SetDimensions(documentHeight, documentHeight);
	}
	int32_t Width() { return image.Width(); }
	int32_t Height() { return image.Height(); }
	// Inclusive corners.
	void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, rgb_color colour)
	{
		image.Buffer()->FillRect(VD_Rect(left, top, right, bottom), colour);
	}
	// The effect over the whole canvas.
	void Draw(K_ShapeStyle& effect, bool rendering = true, float scale = 1.0f,
	    MeshLayer* layer = nullptr)
	{
		const VD_Rect area(0, 0, Width() - 1, Height() - 1);
		VD_PixelBuffer region;
		(void)image.Buffer()->SubBuffer(area, region, false);
		effect.Draw(graphics, region, area, bounds, *scratch.Buffer(), &document, layer, scale,
		    nullptr, rendering, nullptr);
	}
	uint32_t At(int32_t x, int32_t y)
	{
		const VD_PixelBuffer& b = *image.Buffer();
		return reinterpret_cast<const uint32_t*>(b.data + ptrdiff_t(y) * b.rowBytes)[x];
	}
	void Set(int32_t x, int32_t y, uint32_t pixel)
	{
		VD_PixelBuffer& b = *image.Buffer();
		reinterpret_cast<uint32_t*>(b.data + ptrdiff_t(y) * b.rowBytes)[x] = pixel;
	}
	int32_t Alpha(int32_t x, int32_t y) { return int32_t(At(x, y) >> 24); }
	uint32_t Rgb(int32_t x, int32_t y) { return At(x, y) & 0x00FFFFFFu; }
	std::vector<uint32_t> Pixels()
	{
		std::vector<uint32_t> pixels;
		for (int32_t y = 0; y < Height(); y++) {
			for (int32_t x = 0; x < Width(); x++)
				pixels.push_back(At(x, y));
		}
		return pixels;
	}
};

inline std::string EffectJSONText(const K_ShapeStyle& effect)
{
	VD_JSONDocWriter writer;
	effect.WriteJSON(writer, K_EffectContext());
	return std::string(writer.OutputText(), writer.OutputLength());
}

// The reader's exceptions pass through.
inline bool EffectReadJSONText(const std::string& text, K_ShapeStyle& effect)
{
	VD_JSONDocReader reader;
	if (!reader.Parse(text.data(), text.size()))
		return false;
	return effect.ReadJSON(reader, K_EffectContext());
}

inline std::string EffectLegacyText(const K_ShapeStyle& effect, int32_t version)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(version);
	effect.WriteLegacy(stream, K_EffectContext());
	return std::string(stream.Data(), size_t(stream.Size()));
}

inline bool EffectReadLegacyText(const std::string& text, int32_t version, K_ShapeStyle& effect,
    const char* actionName = nullptr)
{
	VD_MemStream stream;
	if (stream.OpenForReading(text.data(), int32_t(text.size())) != 0)
		return false;
	stream.SetVersion(version);
	K_EffectContext context;
	context.actionName = actionName;
	return effect.ReadLegacy(stream, context);
}

// A document whose current vector layer holds three squares: the first with the effect as its
// fill, the first two selected.
struct EffectDialogDocument {
	KovoDoc document;
	MeshLayer* layer = nullptr;

	explicit EffectDialogDocument(std::unique_ptr<K_ShapeStyle> effect)
	{
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		K_Mesh& mesh = *layer->Mesh();
		for (int32_t i = 0; i < 3; i++) {
			const float x = -0.8f + 0.6f * float(i);
			const int32_t curve = AddMeshPolygon(
			    mesh, {{x, 0.0f}, {x + 0.4f, 0.0f}, {x + 0.4f, 0.4f}, {x, 0.4f}}, true);
			K_Shape* shape = AddMeshShape(mesh, curve, true);
			shape->fSelected = i < 2;
		}
		mesh.Shape(0)->fMyStyle.SetFillEffect(std::move(effect));
		document.AddLayer(std::move(owned));
		document.SetCurrentLayer(layer);
	}
	std::string Json()
	{
		KovoDocWriter writer;
		document.WriteJson(writer, nullptr, false, nullptr, 0);
		std::string text;
		writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });
		// The writer stamps the time of writing; a second may pass between two writes.
		static const std::regex kStamp("\"(created|modified)_date\":\"[^\"]*\"");
		return std::regex_replace(text, kStamp, "");
	}
	K_ShapeStyle* Fill(int32_t shape) { return layer->Mesh()->Shape(shape)->fMyStyle.FillEffect(); }
};

// The preview image's pixels.
inline std::vector<uint32_t> EffectPreviewPixels(VD_BaseImage& preview)
{
	std::vector<uint32_t> pixels;
	const VD_PixelBuffer& b = *preview.Buffer();
	for (int32_t y = 0; y < b.height; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(b.data + ptrdiff_t(y) * b.rowBytes);
		pixels.insert(pixels.end(), row, row + b.width);
	}
	return pixels;
}

// Expects two colour channels to agree at the frame within one unit: colours between keys may
// round either way.
inline void ExpectSameColourAt(const AnimColor& a, const AnimColor& b, int32_t frame)
{
	const rgb_color ca = AnimColor::ToRGB(a.GetValue(frame));
	const rgb_color cb = AnimColor::ToRGB(b.GetValue(frame));
	EXPECT_NEAR(ca.r, cb.r, 1) << frame;
	EXPECT_NEAR(ca.g, cb.g, 1) << frame;
	EXPECT_NEAR(ca.b, cb.b, 1) << frame;
	EXPECT_NEAR(ca.a, cb.a, 1) << frame;
}

// Expects two shadow-like effects (an angle, an offset, a blur and a colour) to give the same
// values at the frames, and the same threshold switch when asked.
template <class Effect>
void ExpectSameOffsetEffect(
    const Effect& a, const Effect& b, std::initializer_list<int32_t> frames, bool threshold)
{
	for (int32_t frame : frames) {
		EXPECT_FLOAT_EQ(a.fAngle.GetValue(frame), b.fAngle.GetValue(frame)) << frame;
		EXPECT_FLOAT_EQ(a.fOffset.GetValue(frame), b.fOffset.GetValue(frame)) << frame;
		EXPECT_NEAR(a.fBlur.GetValue(frame), b.fBlur.GetValue(frame), 1e-6f) << frame;
		ExpectSameColourAt(a.fColor, b.fColor, frame);
	}
	if (threshold) {
		EXPECT_EQ(a.fThreshold, b.fThreshold);
	}
}
