#include "lib_kovo/layers/tellonce.h"

#include <mutex>
#include <set>

#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

// Problems told in this run. The views build a broken layer again on every redraw and render
// copies build it on workers: the person hears of each once.
std::mutex sToldLock;
std::set<std::string> sTold;
// The pump target of problems that workers hand to the interface thread.
char sTellTarget;

bool FirstTelling(const std::string& key)
{
	const std::lock_guard<std::mutex> hold(sToldLock);
	return sTold.insert(key).second;
}

// One warning over the main window; without one (a command-line run) one line on the console.
void Tell(const std::string& text)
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

void TellOnce(const std::string& key, const std::string& text)
{
	if (!FirstTelling(key))
		return;
	VD_App* app = VD_App::Instance();
	if (app != nullptr && app->MainWindow() != nullptr) {
		// Told from the pump, never where it is met: on the interface thread that is mostly
		// inside a view's draw, and a modal alert's loop there would show the views' pictures
		// half drawn until it closed.
		vdp::MessagePump::Shared().PostCall(&sTellTarget, [text] { Tell(text); });
		return;
	}
	Tell(text);
}

void ForgetTold(const std::string& key)
{
	const std::lock_guard<std::mutex> hold(sToldLock);
	sTold.erase(key);
}
