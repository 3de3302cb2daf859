#include "vd_widgets/support/widget_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_tooltipbase.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/widgets/vd_tooltip.h"

MessageRecorder::MessageRecorder()
    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
{
}

void MessageRecorder::HandleMessage(VD_Message* message)
{
	if (message != nullptr)
		codes.push_back(message->fWhat);
}

int32_t MessageRecorder::Count(int32_t code) const
{
	return int32_t(std::count(codes.begin(), codes.end(), code));
}

void WidgetFixture::SetUp()
{
	// A quit request left by a modal loop of an earlier test would end the next loop at once.
	vdp::ClearQuit();
	(void)RecordMainThread();
	vdp::Keyboard::ReleaseAll();
	vdp::Mouse::ReleaseAll();
	BuildBlendTables();
	ASSERT_TRUE(InitFontLibrary());
	CreateBuiltinInterfaceFonts();
	VD_ThemeColors::SetThemeColors(0);
	SetWidgetSpacingScale(0.25f);
	VD_ToolTip::RegisterFactory();
	CurrentFocusView = nullptr;
	ActiveTextControl = nullptr;

	auto fake = std::make_unique<vdp::FakeWindowSystem>();
	fFake = fake.get();
	ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	fWindow = new VD_Wnd(
	    "Widgets", VD_Rect(100, 100, 100 + kWidth - 1, 100 + kHeight - 1), false, 0, nullptr);
	fNative = fWindow->GetHWND();
	fLayer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
	fLayer->SetSize(kWidth, kHeight);
	fRoot = new MessageRecorder();
	fRoot->SetSize(kWidth, kHeight);
	fLayer->AddView(fRoot);
	fWindow->AddLayer(fLayer, false, false, false);
	fWindow->Show();
	Pump();
}

void WidgetFixture::TearDown()
{
	vdp::ClearQuit();
	for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
		vdp::NativeWindow::Destroy(window);
	Pump();
	(void)vdp::WindowSystem::Install(nullptr);
	VD_ToolTipBase::SetFactory(nullptr);
	vdp::Keyboard::ReleaseAll();
	vdp::Mouse::ReleaseAll();
	CurrentFocusView = nullptr;
	EXPECT_EQ(CurrentToolTip, nullptr);
	CurrentToolTip = nullptr;
	DestroyInterfaceFonts();
	ShutdownFontLibrary();
}

bool WidgetFixture::UseInstalledFonts()
{
	UIFontMetrics metrics;
	if (!ReadSystemFontMetrics(metrics))
		return false;
	SetUpUIFontSlots(PlanUIFonts(nullptr, &metrics), false);
	return CurrentRegularFont != nullptr && CurrentRegularFont->FontKind() != VD_Font::kBitmap;
}

VD_Rect WidgetFixture::InkBounds(const VD_Rect& area)
{
	auto brightness = [](rgb_color c) { return (int32_t(c.r) + c.g + c.b) / 3; };
	const int32_t paper = brightness(PixelAt(area.left, area.top));
	VD_Rect ink(area.right + 1, area.bottom + 1, area.left - 1, area.top - 1);
	for (int32_t y = area.top; y <= area.bottom; y++) {
		for (int32_t x = area.left; x <= area.right; x++) {
			if (std::abs(brightness(PixelAt(x, y)) - paper) <= 100)
				continue;
			ink.left = std::min(ink.left, x);
			ink.top = std::min(ink.top, y);
			ink.right = std::max(ink.right, x);
			ink.bottom = std::max(ink.bottom, y);
		}
	}
	return ink;
}

void WidgetFixture::DrawAll()
{
	fLayer->DrawViews();
}

void WidgetFixture::Pump()
{
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
}

void WidgetFixture::Advance(uint32_t milliseconds, uint32_t step)
{
	while (milliseconds > 0) {
		const uint32_t now = std::min(milliseconds, step);
		fFake->AdvanceClock(now);
		Pump();
		milliseconds -= now;
	}
}

void WidgetFixture::Press(VD_Point point, int32_t button)
{
	fFake->InjectMouseDown(fNative, button, point.x, point.y);
	Pump();
}

void WidgetFixture::MoveTo(VD_Point point)
{
	fFake->InjectMouseMove(fNative, point.x, point.y);
	Pump();
}

void WidgetFixture::Release(VD_Point point, int32_t button)
{
	fFake->InjectMouseUp(fNative, button, point.x, point.y);
	Pump();
}

void WidgetFixture::Click(VD_Point point)
{
	Press(point);
	Release(point);
}

void WidgetFixture::KeyDown(int32_t virtualKey)
{
	fFake->InjectKeyDown(fNative, virtualKey);
	Pump();
}

void WidgetFixture::KeyUp(int32_t virtualKey)
{
	fFake->InjectKeyUp(fNative, virtualKey);
	Pump();
}

rgb_color WidgetFixture::PixelAt(int32_t x, int32_t y)
{
	VD_PixelBuffer* buffer = fLayer->Image().Buffer();
	buffer->EnsureRowBytes();
	const uint8_t* pixel = buffer->data + ptrdiff_t(y) * buffer->rowBytes + ptrdiff_t(x) * 4;
	// 0xAARRGGBB words: blue, green, red, alpha in memory.
	return rgb_color {pixel[2], pixel[1], pixel[0], pixel[3]};
}

std::string WidgetFixture::SavePng(const char* name)
{
	std::string folder = ::testing::TempDir() + "kovo_widgets_XXXXXX";
	std::vector<char> pattern(folder.begin(), folder.end());
	pattern.push_back('\0');
	if (mkdtemp(pattern.data()) == nullptr)
		return std::string();
	const std::string path = std::string(pattern.data()) + "/" + name + ".png";
	InitImageFiles();
	if (SaveImageFile(path.c_str(), &fLayer->Image()) != 0)
		return std::string();
	std::cout << "[ image    ] " << path << std::endl;
	RecordProperty("image", path);
	return path;
}

bool NearColor(rgb_color a, rgb_color b, int32_t tolerance)
{
	return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance
	    && std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

rgb_color Over(rgb_color top, rgb_color bottom)
{
	auto mix = [&](uint8_t t, uint8_t b) {
		return uint8_t((t * top.a + b * (255 - top.a) + 127) / 255);
	};
	return rgb_color {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255};
}

std::string Describe(rgb_color color)
{
	char text[48];
	snprintf(text, sizeof(text), "(%d, %d, %d, %d)", color.r, color.g, color.b, color.a);
	return text;
}

void WidgetFixture::TypeText(const char* utf8)
{
	fFake->InjectText(fNative, utf8);
	Pump();
}
