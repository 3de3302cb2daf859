#pragma once

#include <cstdint>
#include <vector>

#include "vd_platform/window/vdp_nativewindow.h"

// A window of the fake window system: nothing reaches a screen. It records what it was asked to
// show: every present, and the picture on screen as the presents left it.
namespace vdp {

class FakeNativeWindow : public NativeWindow {
public:
	explicit FakeNativeWindow(const WindowParams& params);

	int32_t PresentCount() const { return fPresentCount; }
	const SurfaceRect& LastPresent() const { return fLastPresent; }
	// The areas of the presents since the last ClearPresents, in order.
	const std::vector<SurfaceRect>& Presents() const { return fPresents; }
	// The screen's copy of the client area, rows of Width() words; black where nothing was
	// presented.
	const std::vector<uint32_t>& Presented() const { return fPresented; }
	uint32_t PresentedPixel(int32_t x, int32_t y) const;
	// How often the presents reached the screen since the last ClearPresents: each one made
	// outside a batch, each batch that held any at its end.
	int32_t ScreenUpdates() const { return fScreenUpdates; }
	void ClearPresents();
	// The window's icon as last set, and how often it was set.
	int32_t IconSets() const { return fIconSets; }
	int32_t IconWidth() const { return fIconWidth; }
	int32_t IconHeight() const { return fIconHeight; }
	const std::vector<uint32_t>& IconPixels() const { return fIconPixels; }

protected:
	void _Show(bool activate) override;
	void _Hide() override;
	void _SetTitle(const char* text) override;
	void _SetFrame(int32_t x, int32_t y, int32_t width, int32_t height) override;
	void _Present(const SurfaceRect& rect, const uint32_t* pixels) override;
	void _FlushPresents() override;
	void _SetSizeLimits(const MinMaxInfo& limits) override;
	bool _SetIcon(const uint32_t* pixels, int32_t width, int32_t height) override;

private:
	int32_t fPresentCount = 0;
	SurfaceRect fLastPresent;
	std::vector<SurfaceRect> fPresents;
	int32_t fScreenUpdates = 0;
	bool fBatchHeldPresents = false;
	std::vector<uint32_t> fPresented;
	int32_t fPresentedWidth = 0;
	int32_t fPresentedHeight = 0;
	int32_t fIconSets = 0;
	int32_t fIconWidth = 0;
	int32_t fIconHeight = 0;
	std::vector<uint32_t> fIconPixels;
};

} // namespace vdp
