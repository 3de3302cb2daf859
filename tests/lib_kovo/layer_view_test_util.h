#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_vector2.h"

// The pixel (x, y) of a 32-bit image (0xAARRGGBB words) as a colour.
inline rgb_color LayerViewPixel(VD_BaseImage& image, int32_t x, int32_t y)
{
	const VD_PixelBuffer& buffer = *image.Buffer();
	const uint8_t* p = buffer.data + static_cast<ptrdiff_t>(y) * buffer.rowBytes + x * 4;
	const uint32_t value = *reinterpret_cast<const uint32_t*>(p);
	return rgb_color {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), uint8_t(value >> 24)};
}

// Leaves the drawing's application state as it found it.
class LayerViewStateScope {
public:
	LayerViewStateScope()
	    : fSaved(KovoModelState::Instance())
	{
	}
	~LayerViewStateScope() { KovoModelState::Instance() = fSaved; }
	LayerViewStateScope(const LayerViewStateScope&) = delete;
	LayerViewStateScope& operator=(const LayerViewStateScope&) = delete;

private:
	KovoModelState fSaved;
};

// A Size x Size white view onto a camera-immune layer of the given kind, alone in a document of
// that size.
template <class LayerType, int32_t Size>
class LayerViewTest : public ::testing::Test {
protected:
	static constexpr int32_t kSize = Size;

	void SetUp() override
	{
		document.SetDimensions(kSize, kSize);
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		graphics.Clear(255, 255, 255, 255);
		auto owned = std::make_unique<LayerType>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		layer->SetImmuneToCamera(true);
	}

	// The pixel under a point of the layer at frame 0.
	VD_Point PixelOf(const VD_Vector2& world)
	{
		graphics.Push();
		layer->ApplyParentTransforms(0, graphics);
		VD_Point pixel;
		EXPECT_TRUE(graphics.WorldToScreen(world, pixel));
		graphics.Pop();
		return pixel;
	}

	rgb_color At(const VD_Vector2& world, int32_t dx = 0, int32_t dy = 0)
	{
		const VD_Point p = PixelOf(world);
		return LayerViewPixel(target, p.x + dx, p.y + dy);
	}

	KovoDoc document;
	VD_BaseImage target;
	VD_Graphics graphics;
	LayerType* layer = nullptr;
};
