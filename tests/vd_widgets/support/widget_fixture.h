#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/views/vd_view.h"

class VD_Layer;
class VD_Message;
class VD_Wnd;

namespace vdp {
class FakeWindowSystem;
class NativeWindow;
} // namespace vdp

// A container view that keeps the code of every message that climbs to it and passes none on:
// controls placed inside it report their clicks here.
class MessageRecorder : public VD_View {
public:
	MessageRecorder();
	void HandleMessage(VD_Message* message) override;

	int32_t Count(int32_t code) const;

	std::vector<int32_t> codes;
};

// The headless setting of every widget test: the fake window system with its virtual clock, the
// built-in interface fonts, the default colour theme, a shown (active) window at screen
// (100, 100) whose client area of kWidth x kHeight holds one layer with a MessageRecorder
// filling it, and the tool tips of the widget set installed.
//
// Scripts inject input the way the system reports it (through the window procedure, so the
// window's button flags, capture and pointer position are real); points are client
// coordinates, which are the layer's. The clock moves only through Advance, in steps, so that
// periodic timers tick as often as they would in real time.
class WidgetFixture : public ::testing::Test {
public:
	static constexpr int32_t kWidth = 400;
	static constexpr int32_t kHeight = 300;
	static constexpr int32_t kVirtualKeyAlt = 0x12;

protected:
	void SetUp() override;
	void TearDown() override;

	// Takes the view and places it at (x, y) in the recorder.
	template <typename T> T* Add(T* view, int32_t x, int32_t y)
	{
		fRoot->AddChild(view);
		view->MoveTo(x, y);
		return view;
	}
	// Every view of the layer draws in full, as when the layer is drawn.
	void DrawAll();
	// Handles every pending event and due timer.
	void Pump();
	// Moves the virtual clock forward in steps of at most step ms, pumping after each.
	void Advance(uint32_t milliseconds, uint32_t step = 10);

	// Mouse and key scripts.
	void Press(VD_Point point, int32_t button = 1);
	void MoveTo(VD_Point point);
	void Release(VD_Point point, int32_t button = 1);
	void Click(VD_Point point);
	void KeyDown(int32_t virtualKey);
	void KeyUp(int32_t virtualKey);

	// Puts the installed fonts fontconfig finds into the interface font slots in place of the
	// built-in ones; false (built-in fonts kept) when it finds none.
	bool UseInstalledFonts();
	// The columns and rows of the layer's image, inside the rectangle (client coordinates), whose
	// brightness differs from the rectangle's top-left pixel by more than 100: the ink drawn there.
	VD_Rect InkBounds(const VD_Rect& area);

	// A pixel of the layer's image (client coordinates) as red, green, blue, alpha.
	rgb_color PixelAt(int32_t x, int32_t y);
	// Writes the layer's image as a PNG into this test's temporary folder and prints the path.
	std::string SavePng(const char* name);

	vdp::FakeWindowSystem* fFake = nullptr;
	VD_Wnd* fWindow = nullptr;
	vdp::NativeWindow* fNative = nullptr;
	VD_Layer* fLayer = nullptr;
	MessageRecorder* fRoot = nullptr;

	// Text typed by the system into the window (a character message per UTF-16 unit), pumped.
	void TypeText(const char* utf8);
};

// Whether two colours differ by at most tolerance in each channel.
bool NearColor(rgb_color a, rgb_color b, int32_t tolerance);
// The colour of top composited over an opaque bottom with top's alpha.
rgb_color Over(rgb_color top, rgb_color bottom);
std::string Describe(rgb_color color);
