#include "welcome/welcomewnd.h"

#include <algorithm>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "application/productweblinks.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"

namespace {

constexpr int32_t kWelcomeWindowKind = 4;
constexpr int32_t kWelcomeTextInset = 8;
// The version line is centred on x = kWelcomeTextInset + kWelcomeVersionCentre.
constexpr int32_t kWelcomeVersionCentre = 94;

struct WelcomeArea {
	VD_Rect rect;
	WelcomeLayer::Action action;
};

// Edges inclusive, in the layer's coordinates.
const WelcomeArea kWelcomeAreas[] = {
    {VD_Rect(32, 206, 282, 246), WelcomeLayer::Action::kManual},
    {VD_Rect(32, 284, 282, 324), WelcomeLayer::Action::kForum},
    {VD_Rect(32, 362, 282, 402), WelcomeLayer::Action::kSocial},
    {VD_Rect(32, 440, 282, 480), WelcomeLayer::Action::kContent},
    {VD_Rect(80, 510, 238, 538), WelcomeLayer::Action::kDoNotShow},
};

} // namespace

// #pragma mark - WelcomeLayer

WelcomeLayer::WelcomeLayer()
    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
{
	fPicture = GetResourceImage(PictureName().Buffer(), false);
	MoveTo(0, 0);
	if (fPicture != nullptr)
		SetSize(fPicture->width, fPicture->height);
}

WelcomeLayer::~WelcomeLayer() = default;

const char* WelcomeLayer::ClassName() const
{
	return "WelcomeLayer";
}

WelcomeLayer::Action WelcomeLayer::ActionAt(VD_Point point)
{
	for (const WelcomeArea& area : kWelcomeAreas) {
		if (point.x >= area.rect.left && point.x <= area.rect.right && point.y >= area.rect.top
		    && point.y <= area.rect.bottom)
			return area.action;
	}
	return Action::kClose;
}

VD_String WelcomeLayer::PictureName()
{
	// A string table that declares no language is taken as English.
	const char* locale = GetUILocale();
	return VD_String(VD_String("welcome/vantor/welcome."), locale[0] != '\0' ? locale : "EN");
}

const char* WelcomeLayer::VersionLine()
{
	return "Version 13.5.4, Build 20220425 (64-bit)";
}

VD_Path WelcomeLayer::TutorialManualPath(const VD_Path& supportFolder, const char* languageName)
{
	VD_Path base = supportFolder;
	base.Append("Vantor");
	base.Append("Manuals");
	VD_Path path = base;
	path.Append(languageName != nullptr ? languageName : "English");
	path.Append("Kovo Tutorial Manual.pdf");
	if (path.IsFile())
		return path;
	path = base;
	path.Append("English");
	path.Append("Kovo Tutorial Manual.pdf");
	return path;
}

void WelcomeLayer::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	switch (ActionAt(point)) {
	case Action::kManual: {
		VD_App* app = VD_App::Instance();
		const VD_Path support = app != nullptr ? app->SupportFolder() : VD_Path();
		(void)OpenProductManual(TutorialManualPath(support, GetUILanguageName()));
		return;
	}
	case Action::kForum:
		(void)OpenProductWebPage("forum", nullptr);
		return;
	case Action::kSocial:
		(void)OpenProductWebPage("social", nullptr);
		return;
	case Action::kContent:
		(void)OpenProductWebPage("buy_content", nullptr);
		return;
	case Action::kDoNotShow:
		// Saved with the other preferences when the program saves them.
		AppPrefs().welcomeScreen = false;
		CloseWindow();
		return;
	case Action::kClose:
		CloseWindow();
		return;
	}
}

void WelcomeLayer::MouseDownOutside(VD_Point, int32_t, int32_t, VD_Message*)
{
	CloseWindow();
}

void WelcomeLayer::KeyDown(int32_t, int32_t, int32_t)
{
	CloseWindow();
}

void WelcomeLayer::CloseWindow()
{
	VD_Wnd* wnd = Window();
	if (wnd != nullptr && !wnd->modalDone)
		wnd->EndModalLoop(kClosedResult, true);
}

void WelcomeLayer::DrawVersionLine(VD_Graphics* graphics, const VD_Rect& bounds, const char* text)
{
	VD_Font* font = CurrentRegularFont;
	if (graphics == nullptr || font == nullptr || text == nullptr)
		return;
	graphics->SetFont(font);
	graphics->SetColor(0, 0, 0, 255);
	VD_Rect rect(kWelcomeTextInset, kWelcomeTextInset, bounds.Width() - 1 - kWelcomeTextInset,
	    bounds.Height() - 1 - kWelcomeTextInset);
	// A line too wide to centre there starts at the inset rather than off the window's edge.
	rect.left += std::max(0, kWelcomeVersionCentre - font->StringWidth(text) / 2);
	graphics->DrawTextInRect(text, rect, 0, 2);
}

void WelcomeLayer::DrawViews()
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	if (fPicture != nullptr)
		graphics->DrawImage(fPicture, 0, 0);
	DrawVersionLine(graphics, Bounds(), VersionLine());
}

// #pragma mark - WelcomeWnd

WelcomeWnd::WelcomeWnd(VD_Wnd* owner)
    // Titled with the program's name: a task bar lists the window by it.
    : VD_Wnd(Kovo::ProductName(false).Buffer(), VD_Rect(0, 0, 320, 240), false,
        kWelcomeWindowKind, owner)
{
	VD_PixelBuffer* picture = GetResourceImage(WelcomeLayer::PictureName().Buffer(), false);
	if (picture != nullptr)
		SetContentSize(picture->width, picture->height);
	fLayer = new WelcomeLayer();
	AddLayer(fLayer, false, false, false);
	CenterOnScreen(false);
}

WelcomeWnd::~WelcomeWnd() = default;

int32_t ShowWelcomeWindow(VD_Wnd* owner)
{
	auto* window = new WelcomeWnd(owner);
	vdp::NativeWindow* native = window->GetHWND();
	if (native == nullptr) {
		delete window;
		return -1;
	}
	const int32_t result = window->DoModal();
	(void)vdp::RunNestedLoop([native] { return !vdp::NativeWindow::IsLive(native); });
	return result;
}
