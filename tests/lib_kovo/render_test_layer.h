#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

// A layer kind for the render tests: one pass that fills a known shape straight into its target,
// 20 pixels in from the top-left corner of a 64-pixel frame, moved right by its x translation.
class SquareLayer : public KovoLayer {
public:
	// The square's colour, opaque.
	static constexpr uint32_t kStraight = 0xFF2040C0u;

	std::unique_ptr<KovoLayer> Clone() const override { return std::make_unique<SquareLayer>(*this); }
	int32_t LayerType() const override { return typeOverride; }
	int32_t CountDrawPasses() const override { return 1; }

	void DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings) override
	{
		drawCount++;
		const float shift = fTranslation.CurValue().x;
		drawnShifts.push_back(shift);
		if (drawNothing || target.data == nullptr)
			return;
		if (IsDrawingPerspectiveShadow()) {
			perspectivePasses++;
			sawExcludedPatches = settings.excludePatchLayers;
		}
		const int32_t from = smallSquare ? 30 : 20;
		const int32_t to = smallSquare ? 33 : 39;
		int32_t dx = static_cast<int32_t>(std::lround(shift));
		int32_t dy = IsDrawingPerspectiveShadow() ? 8 : 0;
		if (followTransform) {
			// The square centred on where the renderer puts the layer's origin.
			VD_Matrix current;
			graphics.CurrentTransform(current);
			VD_Vector3 origin(0.0f, 0.0f, 0.0f);
			current.Transform(origin);
			dx = static_cast<int32_t>(std::lround(origin.x)) - 30;
			dy = static_cast<int32_t>(std::lround(origin.y)) - 30;
		}
		target.EnsureRowBytes();
		for (int32_t y = from + dy; y <= to + dy; y++) {
			for (int32_t x = from + dx; x <= to + dx; x++) {
				if (x < 0 || y < 0 || x >= target.width || y >= target.height)
					continue;
				if (hole && x - dx >= 28 && x - dx <= 31 && y - dy >= 28 && y - dy <= 31)
					continue;
				uint32_t p = kStraight;
				if (gradient) {
					const uint32_t a = static_cast<uint32_t>(100 + x - dx);
					p = (a << 24) | (a << 16) | (a << 8) | a;
				} else if (translucentEdge && x == from + dx) {
					p = 0x80102060u;
				}
				reinterpret_cast<uint32_t*>(target.data + y * target.rowBytes)[x] = p;
			}
		}
	}

	void Bounds(VD_BBox& bounds) const override
	{
		KovoLayer::Bounds(bounds);
		if (boundsSize.x >= 0.0f) {
			bounds.fMin = VD_Vector3(-boundsSize.x / 2.0f, -boundsSize.y / 2.0f, 0.0f);
			bounds.fMax = VD_Vector3(boundsSize.x / 2.0f, boundsSize.y / 2.0f, 0.0f);
		}
	}

	// The loaded HSV image.
	VD_BaseImage& LoadedHsvImage()
	{
		if (fHsvImage == nullptr)
			fHsvImage = std::make_unique<VD_CachedImage>();
		return *fHsvImage;
	}
	// The texture cache entry the layer holds; null when none.
	VD_TextureCacheEntry* HeldTexture() const { return fCachedTexture; }
	// The cached image and its placement.
	VD_BaseImage& CachedImage() { return fCachedImage; }
	float CachedWidth() const { return fCachedImageWidth; }
	float CachedHeight() const { return fCachedImageHeight; }

	int32_t typeOverride = LT_UNKNOWN;
	// Negative: the unit box of the base.
	VD_Vector2 boundsSize {-1.0f, -1.0f};
	bool drawNothing = false;
	bool smallSquare = false;
	bool translucentEdge = false;
	// Placed by the renderer's transform instead of the x translation.
	bool followTransform = false;
	// A clear 4 x 4 hole in the middle of the square.
	bool hole = false;
	// Column x gets alpha 100 + x in white.
	bool gradient = false;
	int32_t drawCount = 0;
	int32_t perspectivePasses = 0;
	bool sawExcludedPatches = false;
	std::vector<float> drawnShifts;
};

inline uint32_t Pixel(VD_PixelBuffer& buffer, int32_t x, int32_t y)
{
	buffer.EnsureRowBytes();
	return reinterpret_cast<const uint32_t*>(buffer.data + y * buffer.rowBytes)[x];
}

inline uint32_t Alpha(uint32_t pixel)
{
	return pixel >> 24;
}

// A 64 x 64 document and target with a square layer; the effect pass runs as the drawing of a
// layer tree calls it.
class LayerRenderFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(kSize, kSize);
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		settings.layerEffects = true;
		settings.antialiasing = true;
		auto owned = std::make_unique<SquareLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		// Without the camera one document unit is one frame height: lengths map to pixels
		// exactly.
		layer->SetImmuneToCamera(true);
		// No effect is on by default: quiet the channels that carry defaults.
		layer->fShadowBlur.SetValue(0, 0.0f);
		layer->fShadingBlur.SetValue(0, 0.0f);
		layer->fPerspectiveBlur.SetValue(0, 0.0f);
	}

	// BeginRender, the draw passes and FinishRender; whether the offscreen pass ran.
	bool Render()
	{
		layer->SetCurFrame(document.CurFrame(), false, false);
		if (!layer->BeginRender(
		        &document, graphics, *target.Buffer(), scratch, offscreen, settings))
			return false;
		for (int32_t pass = 0; pass < layer->CountDrawPasses(); pass++)
			layer->DrawPass(&document, graphics, *offscreen.Buffer(), scratch, pass, settings);
		layer->FinishRender(&document, graphics, *target.Buffer(), offscreen, scratch, settings);
		return true;
	}

	uint32_t At(int32_t x, int32_t y) { return Pixel(*offscreen.Buffer(), x, y); }

	static constexpr int32_t kSize = 64;
	KovoDoc document;
	VD_BaseImage target;
	VD_BaseImage scratch;
	VD_BaseImage offscreen;
	VD_Graphics graphics;
	ExportSettings settings;
	SquareLayer* layer = nullptr;
};
