// File > Open Recent: one item per "RecentFile" key of the user preferences, "-" and disabled
// where the key is missing or its file is gone.
#include "mainlayer/mainlayer.h"

#include "mainlayer/menubartable.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_widgets/menus/vd_menu.h"

void MainLayer::UpdateRecentFilesMenu()
{
	if (fRecentMenu == nullptr)
		return;
	VD_App* app = VD_App::Instance();
	bool anyShown = false;
	for (int32_t n = 1; n <= menubar::kRecentFileCount; n++) {
		const int32_t message = menubar::kFirstRecentFile + n - 1;
		VD_Path path;
		bool shown = false;
		if (app != nullptr && app->GetPrefs().GetPath(VD_String("RecentFile%i", n).Buffer(), path)) {
			bool isFolder = false;
			shown = !path.IsEmpty() && path.Exists(&isFolder) && !isFolder;
		}
		fRecentMenu->SetItemLabel(message, shown ? path.FileName().Buffer() : "-");
		fRecentMenu->SetEnabled(message, shown);
		anyShown = anyShown || shown;
	}
	fRecentMenu->SetEnabled(menubar::kClearRecentMenu, anyShown);
}
