#include "window/kovownd.h"

#include "application/appprefs.h"
#include "application/kovo.h"
#include "mainlayer/mainlayer.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_windowloop.h"

KovoWnd::KovoWnd(const char* firstDocumentPath)
    : VD_Wnd(Kovo::ProductName(false).Buffer(), InitialFrame(ScreenWorkArea()), true,
          kMainWindowKind, nullptr)
{
	// The document itself is opened by the start-up sequence (recovery or start-up document).
	(void)firstDocumentPath;
	// The main layer fills the client area; the window owns it.
	const VD_Rect client = GetClientFrame();
	fMainLayer = new MainLayer(VD_Rect(0, 0, client.Width() - 1, client.Height() - 1));
	AddLayer(fMainLayer, false, false, false);
}

KovoWnd::~KovoWnd() = default;

const char* KovoWnd::ClassName() const
{
	return "KovoWnd";
}

VD_Rect KovoWnd::InitialFrame(const VD_Rect& workArea)
{
	VD_Rect frame = workArea;
	frame.Normalize();
	// A work area too small to be usable still gives a window that can be resized.
	if (frame.Width() < 320 || frame.Height() < 240)
		frame = VD_Rect(frame.left, frame.top, frame.left + 1023, frame.top + 767);
	return frame;
}

bool KovoWnd::CanClose()
{
	if (!VD_Wnd::CanClose())
		return false;
	CloseRequested();
	return true;
}

void KovoWnd::CloseRequested()
{
	AppPrefs().launchInFullScreenMode = GetHWND() != nullptr && IsMaximized();
	// The panels, the modeless and export windows and the document tab bar close here once
	// the main window holds them.
	Hide();
	if (auto* app = dynamic_cast<Kovo*>(VD_App::Instance()))
		app->MainWindowClosed(this);
	vdp::PostQuit(0);
}
