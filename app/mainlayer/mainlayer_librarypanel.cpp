// What the main layer tells the Library panel: stop its preview, and where files were added.
#include "mainlayer/mainlayer.h"

#include "mainwindow/mainpanel.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/views/vd_dockingview.h"

void MainLayer::_StopLibraryPreview()
{
	if (VD_DockingView* library = WindowPanel(mainpanel::kLibrary)) {
		VD_Message message(kStopPlayback);
		library->HandleMessage(&message);
	}
}

void MainLayer::_TellLibraryOfFolder(const VD_Path& folder)
{
	if (auto* library = dynamic_cast<MainPanel*>(WindowPanel(mainpanel::kLibrary)))
		library->FilesAddedToFolder(folder.Buffer());
}
