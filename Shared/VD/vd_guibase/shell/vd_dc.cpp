#include "vd_guibase/shell/vd_dc.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_palette.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_nativewindow.h"

namespace {

constexpr int32_t kLayeredWindowKind = 10;

// One pixel of any platform-image depth as a 0xAARRGGBB word, made opaque as the system's copy
// to a window is.
uint32_t ScreenPixel(const uint8_t* pixel, uint32_t depth)
{
	switch (depth) {
	case 32:
	case 24:
		return 0xFF000000u | uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
	case 16: {
		const uint32_t v = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8;
		const uint32_t r = (v >> 11) & 0x1F;
		const uint32_t g = (v >> 5) & 0x3F;
		const uint32_t b = v & 0x1F;
		return 0xFF000000u | (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | (b * 255 / 31);
	}
	case 15: {
		const uint32_t v = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8;
		const uint32_t r = (v >> 10) & 0x1F;
		const uint32_t g = (v >> 5) & 0x1F;
		const uint32_t b = v & 0x1F;
		return 0xFF000000u | (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (b * 255 / 31);
	}
	case 8:
		return 0xFF000000u | (GetDefaultPalette()->ColorAt(pixel[0]) & 0x00FFFFFF);
	default:
		return 0xFF000000u;
	}
}

// A row of four-byte pixels (blue, green, red, alpha in memory) as opaque 0xAARRGGBB words.
void CopyOpaqueWords(const uint8_t* from, uint32_t* to, int32_t count)
{
	for (int32_t i = 0; i < count; i++) {
		uint32_t word = 0;
		std::memcpy(&word, from + ptrdiff_t(i) * 4, 4);
		to[i] = word | 0xFF000000u;
	}
}

} // namespace

VD_DC::VD_DC() = default;

VD_DC::~VD_DC()
{
	fRegion.clear();
	fHasRegion = false;
	fHasContext = false;
}

void VD_DC::Attach(vdp::NativeWindow* windowHandle)
{
	fWindowHandle = windowHandle;
	fHasContext = windowHandle != nullptr;
	fRegion.clear();
	fHasRegion = false;
	ClipToLayer();
}

VD_DC::ClipRect VD_DC::_ToDevice(const VD_Rect& rect) const
{
	// The far edges are taken one beyond before scaling: scaling the inclusive edge would leave
	// the last scale - 1 pixel columns and rows of every rectangle out.
	const int32_t scale = fWindow->GetPixelScale();
	return ClipRect {
	    rect.left * scale, rect.top * scale, (rect.right + 1) * scale, (rect.bottom + 1) * scale};
}

void VD_DC::_Subtract(const ClipRect& cut)
{
	std::vector<ClipRect> result;
	result.reserve(fRegion.size() + 4);
	for (const ClipRect& r : fRegion) {
		if (cut.right <= r.left || cut.left >= r.right || cut.bottom <= r.top || cut.top >= r.bottom
		    || cut.right <= cut.left || cut.bottom <= cut.top) {
			result.push_back(r);
			continue;
		}
		// The parts above and below the cut span the whole width; those beside it its height.
		const int32_t top = std::max(r.top, cut.top);
		const int32_t bottom = std::min(r.bottom, cut.bottom);
		if (r.top < top)
			result.push_back({r.left, r.top, r.right, top});
		if (bottom < r.bottom)
			result.push_back({r.left, bottom, r.right, r.bottom});
		if (r.left < cut.left)
			result.push_back({r.left, top, cut.left, bottom});
		if (cut.right < r.right)
			result.push_back({cut.right, top, r.right, bottom});
	}
	fRegion.swap(result);
}

void VD_DC::SetClipRect(const VD_Rect& rect)
{
	fRegion.clear();
	const ClipRect area = _ToDevice(rect);
	if (area.right > area.left && area.bottom > area.top)
		fRegion.push_back(area);
	fHasRegion = true;
	if (fLayer == nullptr || fWindow == nullptr)
		return;
	int32_t index = 0;
	const int32_t count = fWindow->CountLayers();
	while (index < count && fWindow->GetLayer(index) != fLayer)
		index++;
	for (int32_t i = index + 1; i < count; i++)
		_Subtract(_ToDevice(fWindow->GetLayer(i)->Bounds()));
}

void VD_DC::ExcludeRect(const VD_Rect& rect)
{
	if (!fHasRegion)
		return;
	_Subtract(_ToDevice(rect));
}

void VD_DC::ExcludeLayersAbove()
{
	if (fLayer == nullptr || fWindow == nullptr)
		return;
	const int32_t count = fWindow->CountLayers();
	int32_t index = 0;
	while (index < count && fWindow->GetLayer(index) != fLayer)
		index++;
	for (int32_t i = index + 1; i < count; i++)
		ExcludeRect(fWindow->GetLayer(i)->Bounds());
}

void VD_DC::ClipToLayer()
{
	if (fLayer != nullptr) {
		SetClipRect(fLayer->Bounds());
		return;
	}
	if (fWindow == nullptr)
		return;
	SetClipRect(fWindow->GetClientFrame());
}

void VD_DC::_DeferDrawImage(VD_PlatformImage& image, int32_t x, int32_t y)
{
	if (!image.HasBitmap()) {
		fWindow->pendingRefreshes++;
		return;
	}
	const VD_PixelBuffer* source = image.Buffer();
	ClipRect covered {x, y, x + source->width, y + source->height};
	if (fHasRegion) {
		ClipRect bounds {0, 0, 0, 0};
		for (const ClipRect& clip : fRegion) {
			const ClipRect part {std::max(clip.left, covered.left), std::max(clip.top, covered.top),
			    std::min(clip.right, covered.right), std::min(clip.bottom, covered.bottom)};
			if (part.right <= part.left || part.bottom <= part.top)
				continue;
			if (bounds.right <= bounds.left) {
				bounds = part;
				continue;
			}
			bounds = {std::min(bounds.left, part.left), std::min(bounds.top, part.top),
			    std::max(bounds.right, part.right), std::max(bounds.bottom, part.bottom)};
		}
		covered = bounds;
	}
	covered.left = std::max(covered.left, 0);
	covered.top = std::max(covered.top, 0);
	// Counted all the same, with nothing to copy.
	if (covered.right <= covered.left || covered.bottom <= covered.top) {
		fWindow->pendingRefreshes++;
		return;
	}
	// Device pixels to layout units, rounded outwards.
	const int32_t scale = std::max(fWindow->GetPixelScale(), 1);
	fWindow->AddPendingRefresh(VD_Rect(covered.left / scale, covered.top / scale,
	    (covered.right + scale - 1) / scale - 1, (covered.bottom + scale - 1) / scale - 1));
}

void VD_DC::DrawImage(VD_PlatformImage& image, int32_t x, int32_t y)
{
	if (fWindow == nullptr)
		return;
	if (fWindow->messageDepth > 0 && !fWindow->refreshing) {
		_DeferDrawImage(image, x, y);
		return;
	}
	if (!image.HasBitmap() || fWindow->windowKind == kLayeredWindowKind || !fHasContext
	    || !vdp::NativeWindow::IsLive(fWindowHandle))
		return;

	VD_PixelBuffer* source = image.Buffer();
	const int32_t width = source->width;
	const int32_t height = source->height;
	const int32_t bytesPerPixel = source->bytesPerPixel;
	uint32_t* surface = fWindowHandle->Surface();
	const int32_t surfaceWidth = fWindowHandle->Width();
	const int32_t surfaceHeight = fWindowHandle->Height();

	// Without a region the whole client area is open, as a device context without a clip.
	std::vector<ClipRect> areas
	    = fHasRegion ? fRegion : std::vector<ClipRect> {{0, 0, surfaceWidth, surfaceHeight}};
	vdp::SurfaceRect drawn;
	for (const ClipRect& clip : areas) {
		const int32_t left = std::max({clip.left, x, 0});
		const int32_t top = std::max({clip.top, y, 0});
		const int32_t right = std::min({clip.right, x + width, surfaceWidth});
		const int32_t bottom = std::min({clip.bottom, y + height, surfaceHeight});
		if (right <= left || bottom <= top)
			continue;
		// Four-byte pixels are already the screen's words but for their alpha.
		const bool words = bytesPerPixel == 4 && (source->depth == 32 || source->depth == 24);
		for (int32_t row = top; row < bottom; row++) {
			const uint8_t* from = source->data + ptrdiff_t(row - y) * source->rowBytes
			    + ptrdiff_t(left - x) * bytesPerPixel;
			uint32_t* to = surface + ptrdiff_t(row) * surfaceWidth + left;
			if (words) {
				CopyOpaqueWords(from, to, right - left);
				continue;
			}
			for (int32_t column = left; column < right; column++, from += bytesPerPixel)
				*to++ = ScreenPixel(from, source->depth);
		}
		if (drawn.IsEmpty()) {
			drawn = {left, top, right, bottom};
		} else {
			drawn.left = std::min(drawn.left, left);
			drawn.top = std::min(drawn.top, top);
			drawn.right = std::max(drawn.right, right);
			drawn.bottom = std::max(drawn.bottom, bottom);
		}
	}
	if (!drawn.IsEmpty())
		fWindowHandle->Present(drawn);
}
