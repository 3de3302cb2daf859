#include "vd_platform/window/vdp_fakenativewindow.h"

#include <algorithm>

namespace vdp {

FakeNativeWindow::FakeNativeWindow(const WindowParams& params)
    : NativeWindow(params)
{
}

uint32_t FakeNativeWindow::PresentedPixel(int32_t x, int32_t y) const
{
	if (x < 0 || y < 0 || x >= fPresentedWidth || y >= fPresentedHeight)
		return 0;
	return fPresented[size_t(y) * size_t(fPresentedWidth) + size_t(x)];
}

void FakeNativeWindow::ClearPresents()
{
	fPresentCount = 0;
	fLastPresent = SurfaceRect {};
	fPresents.clear();
	fScreenUpdates = 0;
}

void FakeNativeWindow::_Show(bool)
{
}

void FakeNativeWindow::_Hide()
{
}

void FakeNativeWindow::_SetTitle(const char*)
{
}

void FakeNativeWindow::_SetFrame(int32_t, int32_t, int32_t, int32_t)
{
}

void FakeNativeWindow::_SetSizeLimits(const MinMaxInfo&)
{
}

bool FakeNativeWindow::_SetIcon(const uint32_t* pixels, int32_t width, int32_t height)
{
	fIconPixels.assign(pixels, pixels + size_t(width) * size_t(height));
	fIconWidth = width;
	fIconHeight = height;
	fIconSets++;
	return true;
}

void FakeNativeWindow::_Present(const SurfaceRect& rect, const uint32_t* pixels)
{
	if (fPresentedWidth != Width() || fPresentedHeight != Height()) {
		fPresentedWidth = Width();
		fPresentedHeight = Height();
		fPresented.assign(size_t(fPresentedWidth) * size_t(fPresentedHeight), 0xFF000000u);
	}
	for (int32_t y = rect.top; y < rect.bottom; y++) {
		const size_t row = size_t(y) * size_t(fPresentedWidth);
		std::copy(pixels + row + size_t(rect.left), pixels + row + size_t(rect.right),
		    fPresented.begin() + ptrdiff_t(row + size_t(rect.left)));
	}
	fPresentCount++;
	fLastPresent = rect;
	fPresents.push_back(rect);
	if (_InPresentBatch())
		fBatchHeldPresents = true;
	else
		fScreenUpdates++;
}

void FakeNativeWindow::_FlushPresents()
{
	if (fBatchHeldPresents)
		fScreenUpdates++;
	fBatchHeldPresents = false;
}

} // namespace vdp
