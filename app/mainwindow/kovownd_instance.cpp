#include "mainwindow/kovownd.h"

#include <cstdio>
#include <string>

#include "application/instancemessages.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_platform/process/vdp_instancechannel.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"

void KovoWnd::_StartInstanceReceiver()
{
	if (fInstanceReceiver != nullptr || GetHWND() == nullptr)
		return;
	fInstanceReceiver = ListenForInstanceMessages(*this, kMainWndProperty);
	if (fInstanceReceiver == nullptr)
		std::fprintf(stderr, "Documents opened by another start of the program will open a "
		                     "window of their own: this window cannot listen for them.\n");
}

void KovoWnd::_StopInstanceReceiver()
{
	fInstanceReceiver.reset();
}

bool KovoWnd::IsMainWnd(const VD_Wnd* window)
{
	const auto* main = dynamic_cast<const KovoWnd*>(window);
	return main != nullptr && main->fInstanceReceiver != nullptr;
}

void KovoWnd::HandleCopyData(const void* bytes, int32_t length)
{
	ReceiveInstanceMessage(bytes, length);
}

void KovoWnd::ReceiveInstanceMessage(const void* bytes, int32_t length)
{
	VD_StringList paths;
	if (!ParseInstanceMessage(bytes, length, paths))
		return;
	// The sender cannot raise another process's window: the window comes forward itself (a
	// window manager may refuse to hand it the focus).
	if (GetHWND() != nullptr) {
		Show();
		Focus();
	}
	for (int32_t i = 0; i < paths.Count(); i++)
		OpenFile(paths.StringAt(i), false);
}
