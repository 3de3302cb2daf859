#include "scripting/scriptinstaller.h"

#include <atomic>

#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

std::atomic<ScriptFolderInstaller> sInstaller {nullptr};

} // namespace

void SetScriptFolderInstaller(ScriptFolderInstaller installer)
{
	sInstaller.store(installer);
}

bool InstallScriptFolder(VD_Wnd* window, const char* folder, const char* target)
{
	const ScriptFolderInstaller installer = sInstaller.load();
	if (installer == nullptr) {
		(void)VD_Alert(window, VD_ALERT_WARNING,
		    Localize("/Dialogs/InstallScript/Unavailable=Scripts cannot be installed in this "
		             "version."));
		return false;
	}
	return installer(window, folder, target);
}
