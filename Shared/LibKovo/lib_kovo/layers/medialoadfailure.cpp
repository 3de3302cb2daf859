#include "lib_kovo/layers/medialoadfailure.h"

#include <mutex>
#include <set>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

// Files whose failure was told in this run. The views load a broken layer again on every
// redraw and render copies load it on workers: the person hears of each file once, until it
// loads again.
std::mutex sToldLock;
std::set<std::string> sToldFailures;
// The pump target of failures that workers hand to the interface thread.
char sFailureTarget;

bool FirstTelling(const VD_Path& file)
{
	const std::lock_guard<std::mutex> hold(sToldLock);
	return sToldFailures.insert(file.Buffer()).second;
}

// One warning over the main window; without one (a command-line run) one line on the console.
void TellFailure(const std::string& text)
{
	VD_App* app = VD_App::Instance();
	if (!IsMainThread() || app == nullptr || app->MainWindow() == nullptr) {
		ConsolePrintError("%s", text.c_str());
		return;
	}
	VD_AlertInfo info;
	info.fKind = VD_ALERT_WARNING;
	info.fMessage = text.c_str();
	info.fButton1 = Localize("/Strings/OK=OK");
	(void)VD_DoAlert(nullptr, info);
}

} // namespace

void ReportMediaLoadFailure(const VD_Path& file, const std::string& reason)
{
	if (!FirstTelling(file))
		return;
	std::string text = "Could not read the media file ";
	text.append(file.Buffer()).append(": ").append(reason);
	VD_App* app = VD_App::Instance();
	if (!IsMainThread() && app != nullptr && app->MainWindow() != nullptr) {
		// A failure a worker met is told on the interface thread.
		vdp::MessagePump::Shared().PostCall(&sFailureTarget, [text] { TellFailure(text); });
		return;
	}
	TellFailure(text);
}

void NoteMediaLoaded(const VD_Path& file)
{
	const std::lock_guard<std::mutex> hold(sToldLock);
	if (!sToldFailures.empty())
		sToldFailures.erase(file.Buffer());
}
