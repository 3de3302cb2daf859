#include "mainwindow/kovownd.h"

#include <cstdio>
#include <string>
#include <vector>

#include "application/instancemessages.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/process/vdp_instancechannel.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/dialogs/vd_alert.h"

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
	// Each file that does not open is gathered, so that a flood of names gives one alert rather
	// than one modal alert after another.
	std::vector<OpenFailure> failures;
	int32_t notOpened = 0;
	{
		fOpenFailures = &failures;
		struct Restore {
			KovoWnd& window;
			~Restore()
			{
				window.fOpenFailures = nullptr;
				window.fConversionToldInHandOver = false;
			}
		} restore {*this};
		for (int32_t i = 0; i < paths.Count(); i++) {
			OpenFile(paths.StringAt(i), false);
			// At the document limit the rest stays unopened: each would only be refused.
			if (!failures.empty() && failures.back().limit) {
				failures.pop_back();
				notOpened = paths.Count() - i;
				break;
			}
		}
	}
	_WarnOpenFailures(failures, notOpened);
}

bool KovoWnd::_GatherOpenFailure(const char* path, const char* reason, bool limit)
{
	if (fOpenFailures == nullptr)
		return false;
	fOpenFailures->push_back(OpenFailure {VD_String(path), VD_String(reason), limit});
	return true;
}

void KovoWnd::_WarnOpenFailures(const std::vector<OpenFailure>& failures, int32_t notOpened)
{
	const int32_t failed = static_cast<int32_t>(failures.size());
	if (failed == 0 && notOpened == 0)
		return;
	VD_String text;
	for (int32_t i = 0; i < failed && i < kNamedOpenFailures; i++) {
		const OpenFailure& failure = failures[size_t(i)];
		text.Append(failure.path);
		text.Append(": ");
		text.Append(failure.reason.IsEmpty()
		        ? Localize("/Windows/Main/CantOpenFile1=Could not open file.")
		        : failure.reason.Buffer());
		text.AppendChar('\n');
	}
	if (failed > kNamedOpenFailures) {
		text.Append(VD_String(Localize("/Windows/Main/MoreFilesNotOpened=... and %d more."),
		    failed - kNamedOpenFailures)
		                .Buffer());
		text.AppendChar('\n');
	}
	if (notOpened > 0) {
		text.Append(Localize("/Windows/Main/MaximumDocumentsOpen=The maximum number of supported "
		                     "documents are open."));
		text.Append(" ");
		text.Append(VD_String(Localize("/Windows/Main/FilesLeftUnopened=%d more files were not "
		                               "opened."),
		    notOpened)
		                .Buffer());
	}
	const int32_t total = failed + notOpened;
	const VD_String message = total == 1
	    ? VD_String(Localize("/Windows/Main/CantOpenFile1=Could not open file."))
	    : VD_String(Localize("/Windows/Main/CantOpenFiles=%d files could not be opened."), total);
	(void)VD_Alert(this, VD_ALERT_WARNING, message.Buffer(), text.Buffer(), nullptr);
}
