// Draws the About window's splash picture and the welcome window's picture into the resources'
// images folder:
//
//   kovo_splash_gen <Resources/Images folder>
//
// "splash/vantor/splash.EN" is a dark picture with the program's name; the About window draws
// its version line at the bottom right and scrolls the credits over the middle. "welcome/vantor/
// welcome.EN" carries the welcome window's artwork: a light strip at the top for the version
// line, the four link buttons and the do-not-show strip, each where the window tests its clicks.
// "record" is the Audio Recording window's Record button.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr int32_t kSplashWidth = 480;
constexpr int32_t kSplashHeight = 320;
constexpr int32_t kWelcomeWidth = 320;
constexpr int32_t kWelcomeHeight = 560;
constexpr int32_t kRecordSide = 22;

uint8_t SplashMix(uint8_t a, uint8_t b, float t)
{
	return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0f, 1.0f)));
}

void SplashVerticalGradient(Picture& p, rgb_color top, rgb_color bottom)
{
	VD_BaseImage& image = *p.image;
	for (int32_t y = 0; y < image.Height(); y++) {
		const float t = float(y) / float(std::max(1, image.Height() - 1));
		uint8_t* row = image.RowAddress(y);
		for (int32_t x = 0; x < image.Width(); x++) {
			// 32-bit pixels hold blue, green, red and alpha in this order.
			row[x * 4 + 0] = SplashMix(top.b, bottom.b, t);
			row[x * 4 + 1] = SplashMix(top.g, bottom.g, t);
			row[x * 4 + 2] = SplashMix(top.r, bottom.r, t);
			row[x * 4 + 3] = 255;
		}
	}
}

// A text drawn small with the built-in font, then scaled up onto the picture at (x, y).
void SplashBigText(Picture& p, const char* text, float x, float y, int32_t scale, rgb_color color)
{
	VD_Font* font = LargeRegularFont.get();
	if (font == nullptr)
		return;
	const int32_t width = font->StringWidth(text) + 2;
	const int32_t height = font->Height() + 2;
	Picture small(width, height);
	if (small.graphics == nullptr)
		return;
	small.graphics->SetFont(font);
	small.graphics->SetColor(color);
	small.graphics->MoveTo(1, 1);
	small.graphics->DrawText(text, 1, 3);
	p.graphics->CompositeImageInRect(small.image->Buffer(), x, y, float(width * scale),
	    float(height * scale), true, false);
}

void SplashText(Picture& p, const char* text, int32_t x, int32_t y, rgb_color color, bool centred)
{
	VD_Font* font = RegularFont.get();
	if (font == nullptr)
		return;
	p.graphics->SetFont(font);
	p.graphics->SetColor(color);
	p.graphics->MoveTo(float(x), float(y));
	p.graphics->DrawText(text, centred ? 4 : 1, 3);
}

void DrawSplash(Picture& p)
{
	SplashVerticalGradient(p, {24, 30, 58, 255}, {8, 10, 20, 255});
	// Soft rings behind the name.
	for (int32_t i = 0; i < 6; i++) {
		p.graphics->SetColor(40 + i * 10, 60 + i * 12, 120 + i * 14, 255);
		p.graphics->SetPenWidth(2);
		p.graphics->FrameCircle(VD_Vector2(390.0f, 70.0f), 20.0f + 18.0f * float(i));
	}
	SplashBigText(p, "Kovo", 18, 2, 3, {240, 196, 64, 255});
	SplashText(p, "2D animation", 22, kSplashHeight - 40, {150, 160, 190, 255}, false);
}

void WelcomeButton(Picture& p, const VD_Rect& rect, const char* label, rgb_color fill)
{
	p.graphics->SetColor(fill);
	p.graphics->FillRoundRect(rect, 8.0f);
	p.graphics->SetColor(255, 255, 255, 255);
	p.graphics->SetPenWidth(1);
	p.graphics->FrameRoundRect(rect, 8.0f);
	SplashText(p, label, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 - 7,
	    {255, 255, 255, 255}, true);
}

void DrawWelcome(Picture& p)
{
	SplashVerticalGradient(p, {36, 44, 80, 255}, {12, 14, 28, 255});
	// The light strip the black version line is drawn on.
	p.graphics->SetColor(232, 232, 240, 255);
	p.graphics->FillRect(VD_Rect(0, 0, kWelcomeWidth - 1, 27));
	SplashBigText(p, "Kovo", 40, 40, 3, {240, 196, 64, 255});
	SplashText(p, "Welcome! Where would you like to start?", kWelcomeWidth / 2, 172,
	    {220, 220, 235, 255}, true);
	WelcomeButton(p, VD_Rect(32, 206, 282, 246), "Tutorial Manual", {58, 104, 180, 255});
	WelcomeButton(p, VD_Rect(32, 284, 282, 324), "User Forum", {58, 140, 120, 255});
	WelcomeButton(p, VD_Rect(32, 362, 282, 402), "Social Pages", {140, 84, 160, 255});
	WelcomeButton(p, VD_Rect(32, 440, 282, 480), "Content Store", {180, 110, 50, 255});
	p.graphics->SetColor(70, 74, 96, 255);
	p.graphics->FillRoundRect(VD_Rect(80, 510, 238, 538), 6.0f);
	SplashText(p, "Do not show this again", 159, 517, {210, 210, 220, 255}, true);
}

// The Audio Recording window's Record button: a red dot the size of the playback buttons.
void DrawRecord(Picture& p)
{
	p.graphics->SetColor(210, 40, 40, 255);
	p.graphics->FillCircle(VD_Vector2(11.0f, 11.0f), 6.5f);
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_splash_gen", folder))
		return 2;
	CreateBuiltinInterfaceFonts();
	const imagegen::Recipe recipes[] = {
	    {"splash/vantor/splash.EN", kSplashWidth, kSplashHeight, DrawSplash},
	    {"welcome/vantor/welcome.EN", kWelcomeWidth, kWelcomeHeight, DrawWelcome},
	    {"record", kRecordSide, kRecordSide, DrawRecord},
	};
	const bool written = imagegen::DrawAll(folder, recipes);
	DestroyInterfaceFonts();
	return written ? 0 : 1;
}
