// The main window's render windows: File > Preview and the placing of modeless windows.
#include "mainwindow/kovownd.h"

#include <memory>

#include "export/renderwnd.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainwindow/kovownd_exports_p.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_screen.h"

namespace {

// Room the next place must leave beyond its corner on one monitor.
constexpr int32_t kKovoWndRenderRoom = 100;

bool KovoWndRenderHolds(const VD_Rect& area, VD_Point point)
{
	return point.x >= area.left && point.x < area.right && point.y >= area.top
	    && point.y < area.bottom;
}

} // namespace

void KovoWnd::PlaceNewWindow()
{
	if (fModelessWindows.size() < 2)
		return;
	VD_Wnd* newest = fModelessWindows.back();
	VD_Wnd* previous = fModelessWindows[fModelessWindows.size() - 2];
	if (newest->GetHWND() == nullptr || previous->GetHWND() == nullptr)
		return;
	// The step is the newest window's caption: its outer height less its client height.
	const VD_Point corner = previous->GetPosition();
	const VD_Rect client = newest->GetClientFrame();
	const VD_Point origin = newest->GetPosition();
	const int32_t step = std::max(0, client.top - origin.y);
	const VD_Point target(corner.x + step, corner.y + step);
	const VD_Point beyond(target.x + kKovoWndRenderRoom, target.y + kKovoWndRenderRoom);
	MonitorInfo monitor;
	for (int32_t i = 0; GetMonitorFrame(i, monitor); i++) {
		if (KovoWndRenderHolds(monitor.workArea, target)
		    && KovoWndRenderHolds(monitor.workArea, beyond)) {
			newest->MoveTo(target.x, target.y);
			return;
		}
	}
	VD_Point fallback(0, 0);
	for (int32_t i = 0; GetMonitorFrame(i, monitor); i++) {
		if (KovoWndRenderHolds(monitor.frame, corner)) {
			fallback = VD_Point(monitor.workArea.left, monitor.workArea.top);
			break;
		}
	}
	newest->MoveTo(fallback.x, fallback.y);
}

void KovoWnd::PreviewFrame(VD_Message* message)
{
	SendMessage(kStopPlayback);
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr)
		return;
	// The window draws at the view's size; the render makes the document's whole frame.
	if (!FrameRendersOrWarn(*this, *document, document->Width(), document->Height()))
		return;
	auto* window = new RenderWnd(document, message->fWhat == 3125, this);
	fModelessWindows.push_back(window);
	fRenderWindowRunning = true;
	(void)window->DoModal();
	fRenderWindowRunning = false;
	VD_String path;
	if (!message->FindString("path", path))
		return;
	// A script's render to a file: the frame goes there and the window closes.
	const bool listed = std::find(fModelessWindows.begin(), fModelessWindows.end(), window)
	    != fModelessWindows.end();
	if (!listed)
		return;
	VD_Message save(RenderWnd::kSaveAsFirst);
	save.Set("path", path.Buffer());
	window->HandleMessage(&save);
	window->Close();
}
