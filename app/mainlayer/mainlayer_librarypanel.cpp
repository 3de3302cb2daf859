// What the main layer tells the Library panel: stop its preview, and where files were added.
#include "mainlayer/mainlayer.h"

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "window/kovownd.h"
#include "window/mainpanel.h"

VD_DockingView* MainLayer::_LibraryPanel() const
{
	if (VD_DockingView* docked = DockedPalette(mainpanel::ClassNameOf(mainpanel::kLibrary)))
		return docked;
	auto* window = dynamic_cast<KovoWnd*>(Window());
	return window != nullptr ? window->Panel(mainpanel::kLibrary) : nullptr;
}

void MainLayer::_StopLibraryPreview()
{
	if (VD_DockingView* library = _LibraryPanel()) {
		VD_Message message(kStopPlayback);
		library->HandleMessage(&message);
	}
}

void MainLayer::_TellLibraryOfFolder(const VD_Path& folder)
{
	if (auto* library = dynamic_cast<MainPanel*>(_LibraryPanel()))
		library->FilesAddedToFolder(folder.Buffer());
}
