#include "about/aboutwnd.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"

namespace {

// Longer lines of the credits file are read in pieces of this size.
constexpr size_t kAboutLineBuffer = 1024;
// Far more lines than any credits list holds: a larger file is read no further, so a stray file
// in its place cannot fill the memory.
constexpr size_t kAboutMaxCreditLines = 10000;
// The band the credits fade in and out of at the image's bottom and top.
constexpr int32_t kAboutFadeBand = 8;
constexpr int32_t kAboutFadeBlur = 8;
constexpr int32_t kAboutWindowKind = 4;

rgb_color AboutColour(uint32_t argb)
{
	return {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}

bool AboutAsciiSpace(unsigned char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

VD_Font* AboutStandardFont()
{
	return CurrentRegularFont;
}

int32_t AboutLineHeight()
{
	VD_Font* font = AboutStandardFont();
	return font != nullptr ? font->Height() : 0;
}

} // namespace

// #pragma mark - AboutLayer

AboutLayer::AboutLayer(bool splash, const VD_Path& creditsFile)
    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fSplash(splash)
{
	fPicture = GetResourceImage(AboutWnd::PictureName(), false);
	MoveTo(0, 0);
	if (fPicture != nullptr)
		SetSize(fPicture->width, fPicture->height);
	fScroll = 0;
	fCredits = ReadCredits(creditsFile);
}

AboutLayer::~AboutLayer()
{
	_StopTimers();
}

const char* AboutLayer::ClassName() const
{
	return "AboutLayer";
}

void AboutLayer::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == kCreditsTick) {
		if (fTimer != 0)
			CreditsTick();
		return;
	}
	VD_Layer::HandleMessage(message);
}

void AboutLayer::AttachToWindow()
{
	VD_Layer::AttachToWindow();
	VD_Wnd* wnd = Window();
	if (wnd == nullptr)
		return;
	if (fTimer == 0)
		fTimer = wnd->StartTimer(kCreditsTickSeconds, this, kCreditsTick, nullptr);
	if (fSplash && fSplashTimer == 0) {
		fSplashTimer = wnd->StartTimer(
		    kSplashSeconds, this, 0, [this](VD_Handler*, int32_t) { CloseWindow(); });
	}
}

void AboutLayer::MouseDown(VD_Point, int32_t, int32_t, VD_Message*)
{
	CloseWindow();
}

void AboutLayer::MouseDownOutside(VD_Point, int32_t, int32_t, VD_Message*)
{
	CloseWindow();
}

void AboutLayer::KeyDown(int32_t, int32_t, int32_t)
{
	CloseWindow();
}

void AboutLayer::_StopTimers()
{
	VD_Wnd* wnd = Window();
	if (wnd != nullptr) {
		if (fTimer != 0)
			wnd->StopTimer(fTimer);
		if (fSplashTimer != 0)
			wnd->StopTimer(fSplashTimer);
	}
	fTimer = 0;
	fSplashTimer = 0;
}

void AboutLayer::CloseWindow()
{
	VD_Wnd* wnd = Window();
	_StopTimers();
	if (wnd != nullptr && !wnd->modalDone)
		wnd->EndModalLoop(kClosedResult, true);
}

const char* AboutLayer::VersionLine()
{
	return "Version 13.5.4, Build 20220425 (64-bit)";
}

VD_Path AboutLayer::DefaultCreditsFile()
{
	VD_Path file = GetApplicationFolder();
	file.Append("Resources");
	file.Append("Text");
	file.Append("thisapp_credits.txt");
	return file;
}

std::vector<VD_String> AboutLayer::ReadCredits(const VD_Path& file)
{
	std::vector<VD_String> lines;
	if (file.IsEmpty())
		return lines;
	std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(file.Buffer(), "rb"), &std::fclose);
	if (stream == nullptr)
		return lines;
	char buffer[kAboutLineBuffer];
	while (lines.size() < kAboutMaxCreditLines
	    && std::fgets(buffer, sizeof buffer, stream.get()) != nullptr) {
		size_t start = 0;
		size_t end = std::strlen(buffer);
		while (start < end && AboutAsciiSpace(static_cast<unsigned char>(buffer[start])))
			start++;
		while (end > start && AboutAsciiSpace(static_cast<unsigned char>(buffer[end - 1])))
			end--;
		buffer[end] = '\0';
		lines.emplace_back(buffer + start);
	}
	return lines;
}

std::vector<int32_t> AboutLayer::CreditLineOffsets(
    const std::vector<VD_String>& lines, int32_t lineHeight)
{
	std::vector<int32_t> offsets;
	offsets.reserve(lines.size());
	int32_t y = 0;
	bool previousEmpty = true;
	for (const VD_String& line : lines) {
		offsets.push_back(y);
		const bool empty = line.IsEmpty();
		if (!(empty && !previousEmpty))
			y += lineHeight;
		previousEmpty = empty;
	}
	return offsets;
}

bool AboutLayer::IsCreditTitle(const VD_String& line)
{
	return line.Length() > 0 && line.Buffer()[0] == '.';
}

VD_Rect AboutLayer::CreditsAreaFor(int32_t width, int32_t height)
{
	return VD_Rect(4, 30, width - 4 - 1, height - 60 - 1);
}

void AboutLayer::DrawViews()
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	const int32_t width = Bounds().Width();
	const int32_t height = Bounds().Height();
	if (fPicture != nullptr)
		graphics->DrawImage(fPicture, 0, 0);
	if (CurrentItalicFont != nullptr) {
		graphics->SetFont(CurrentItalicFont);
		graphics->SetColor(AboutColour(kTextColour));
		// Right-aligned, its baseline one line above the bottom of the area inset by 8.
		const VD_Rect area(8, 8, width - 1 - 8, height - 1 - 8 - CurrentItalicFont->Height());
		graphics->DrawTextInRect(VersionLine(), area, 1, 3);
	}
	SetUpCreditsArea(width, height);
	RenderCredits(graphics);
}

void AboutLayer::SetUpCreditsArea(int32_t width, int32_t height)
{
	fCreditsArea = CreditsAreaFor(width, height);
	const int32_t areaWidth = fCreditsArea.Width();
	const int32_t areaHeight = fCreditsArea.Height();
	if (areaWidth < 1 || areaHeight < 1) {
		fCreditsImage.Free();
		return;
	}
	if (fCreditsImage.Allocate(areaWidth, areaHeight, 32) != 0)
		fCreditsImage.Free();
}

void AboutLayer::RenderCredits(VD_Graphics* graphics)
{
	if (graphics == nullptr || !fCreditsImage.HasPixels() || fPicture == nullptr)
		return;
	const VD_Rect area = fCreditsArea;
	// The area shows the clean picture again, and the image starts from the same background.
	graphics->SetClipRect(area);
	graphics->DrawImage(fPicture, 0, 0);
	graphics->ResetClip();
	VD_Graphics image(fCreditsImage.Buffer());
	image.DrawImage(fPicture, float(-area.left), float(-area.top));

	const int32_t lineHeight = AboutLineHeight();
	const int32_t imageHeight = fCreditsImage.Height();
	const rgb_color text = AboutColour(kTextColour);
	const rgb_color shadow = AboutColour(kShadowColour);
	int32_t y = imageHeight - fScroll;
	bool previousEmpty = true;
	for (const VD_String& line : fCredits) {
		const bool empty = line.IsEmpty();
		if (!empty && y >= -lineHeight && y <= imageHeight + lineHeight) {
			const bool title = IsCreditTitle(line);
			image.SetFont(title ? CurrentSecondaryFont : AboutStandardFont());
			const char* shown = title ? line.Buffer() + 1 : line.Buffer();
			image.SetColor(shadow);
			image.MoveTo(9, float(y + 1));
			image.DrawText(shown, 1, 3);
			image.SetColor(text);
			image.MoveTo(8, float(y));
			image.DrawText(shown, 1, 3);
		}
		if (!(empty && !previousEmpty))
			y += lineHeight;
		previousEmpty = empty;
		// Lines below the image are not drawn, nor are any after them.
		if (y > imageHeight + lineHeight)
			break;
	}

	// Opaque in the middle, fading at the top and bottom edges.
	VD_PixelBuffer* pixels = fCreditsImage.Buffer();
	const int32_t imageWidth = fCreditsImage.Width();
	for (int32_t row = 0; row < imageHeight; row++) {
		uint8_t* at = fCreditsImage.RowAddress(row);
		const bool inside = row >= kAboutFadeBand && row <= imageHeight - 1 - kAboutFadeBand;
		for (int32_t x = 0; x < imageWidth; x++)
			at[size_t(x) * 4 + 3] = inside ? 255 : 0;
	}
	pixels->DiscBlur(kAboutFadeBlur);
	graphics->CompositeImage(pixels, float(area.left), float(area.top), false);
}

void AboutLayer::CreditsTick()
{
	RenderCredits(BeginDraw());
	UpdateScreen();
	fScroll++;
	const int32_t imageHeight = fCreditsImage.HasPixels() ? fCreditsImage.Height() : -1;
	if (fScroll > AboutLineHeight() * int32_t(fCredits.size()) + imageHeight)
		fScroll = 0;
}

// #pragma mark - AboutWnd

AboutWnd::AboutWnd(VD_Wnd* owner, bool splash, const VD_Path& creditsFile)
    : VD_Wnd(VD_App::Instance() != nullptr ? VD_App::Instance()->AppName() : "Kovo",
          VD_Rect(0, 0, 320, 240), false, kAboutWindowKind, owner)
{
	VD_PixelBuffer* picture = GetResourceImage(PictureName(), false);
	if (picture != nullptr)
		SetContentSize(picture->width, picture->height);
	fLayer = new AboutLayer(splash, creditsFile);
	AddLayer(fLayer, false, false, false);
	CenterOnScreen(false);
}

AboutWnd::~AboutWnd() = default;

const char* AboutWnd::PictureName()
{
	return "splash/vantor/splash.EN";
}

// #pragma mark - Running it

int32_t RunAboutWindow(VD_Wnd* owner, bool splash, const VD_Path& creditsFile)
{
	auto* window = new AboutWnd(owner, splash, creditsFile);
	vdp::NativeWindow* native = window->GetHWND();
	if (native == nullptr) {
		delete window;
		return -1;
	}
	const int32_t result = window->DoModal();
	// The window closes itself once its loop has ended; the answer waits until it has gone.
	(void)vdp::RunNestedLoop([native] { return !vdp::NativeWindow::IsLive(native); });
	return result;
}

int32_t OpenAboutWindow(VD_Wnd* owner)
{
	return RunAboutWindow(owner, false, AboutLayer::DefaultCreditsFile());
}

int32_t RunStartupSplash(VD_Wnd* owner)
{
	return RunAboutWindow(owner, true, AboutLayer::DefaultCreditsFile());
}
