// The checks of a document the main window just opened: media files this build cannot decode,
// and stored paths the open pointed at files found elsewhere.
#include "mainlayer/mainlayer.h"

#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainwindow/kovownd.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

void MainLayer::_CheckUnsupportedMedia(const KovoDoc& document)
{
	Kovo* app = Kovo::Instance();
	if (app == nullptr)
		return;
	const VD_StringList unsupported = app->UnsupportedMediaFiles();
	if (!document.AnyLayerUsesFiles(unsupported))
		return;
	// A 64-bit-only build has no other mode to offer, so the advice to run one is left out.
	VD_AlertInfo info;
	info.fKind = VD_ALERT_INFO;
	info.fMessage.Set(Localize("/Windows/MainLayer/DocHasUnsupportedMOV=This project references "
	                           "files that are not supported when running in 64-bit mode."));
	info.fInformativeText.Set(Localize("/Windows/MainLayer/UnsupportedFilesWillNotBeLoaded="
	                                   "Unsupported files will be not be loaded."));
	info.fButton1.Set(Localize("/Strings/OK=OK"));
	(void)VD_DoAlert(Window(), info);
}

void MainLayer::_NoticeUpdatedPaths(const KovoDoc& document)
{
	// Only a path the open actually moved is news: the read's other fix-ups mark the document
	// modified too, and a notice for each of those would only be noise.
	auto* window = dynamic_cast<KovoWnd*>(Window());
	if (window == nullptr || !window->OpenedWithUpdatedPaths() || window->IsRecoveringFile()
	    || !document.IsModified() || document.IsConvertedOnOpen())
		return;
	AppPreferences& prefs = AppPrefs();
	if (!prefs.showFileReferencesChangeAlert)
		return;
	VD_SmartAlert notice;
	notice.fKind = VD_ALERT_INFO;
	notice.fMessage.Set(Localize("/Windows/MainLayer/FilePathsWereUpdated=File paths used in this "
	                             "project were updated because the referenced items were not "
	                             "found in the original location."));
	notice.fInformativeText.Set(Localize(
	    "/Windows/MainLayer/IfItemWithSameNameFoundPathIsUpdated=If an item with same name as a "
	    "missing item is found in the project folder, the Shared Resources folder of your custom "
	    "content folder, or in the same folder as items you were previously asked to locate, the "
	    "missing item's path is updated to reference the found item."));
	notice.fButton1.Set(Localize("/Strings/OK=OK"));
	notice.fCheckBoxText.Set(
	    Localize("/Windows/Main/DontNotShowThisMessageAgain=Do not show this message again"));
	notice.fCheckBoxState = false;
	(void)notice.Show(Window());
	if (notice.fCheckBoxState)
		prefs.showFileReferencesChangeAlert = false;
}
