#pragma once

// The render of an image layer as its drawing and its distortion-mesh path share it.

#include <cstdint>
#include <memory>

#include "lib_kovo/image/imagelayer.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"

class VD_Graphics;
class VD_Vector2;

// What a render rasterises into: the target itself, or the supersampling work buffer at factor
// times its size.
struct ImageLayer::_RenderTarget {
	std::unique_ptr<VD_Raster> raster;
	VD_PixelBuffer buffer;
	int32_t factor = 1;
	// Pixel offset of the target inside the graphics' own target (the buffer padding).
	float offset = 0.0f;
	uint8_t kind = kRasterBlendedTexture;
	bool drawn = false;

	// A layer-space point with its picture coordinates as a raster vertex; false behind the eye.
	bool Vertex(const VD_Graphics& graphics, const VD_Vector2& point, float u, float v,
	    VD_RasterVertex& out) const;
	// Fills the polygon of count vertices; a polygon that reaches the buffer marks the layer drawn.
	void Fill(const VD_RasterVertex* vertices, int32_t count);
};

namespace imagelayer_draw {

// The views' mask mode for the layer (from its parent while the parent's group mask is none);
// clears the mask where the masking mode asks for it. 1 without the masking flag.
uint32_t ViewMaskMode(KovoLayer& layer, VD_Graphics& graphics, uint32_t flags);

} // namespace imagelayer_draw
