// The main window's document services: script installation and removing comments and tags.
#include "mainwindow/kovownd.h"

#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/mainlayer.h"
#include "scripting/scriptfolders.h"
#include "scripting/scriptinstaller.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

namespace {

VD_String ScriptLayoutExplanation()
{
	VD_String text(Localize("/Windows/Main/NeedToSelectAScriptFolder=To install a script you will "
	                        "need to select a folder containing one or more scripts and script "
	                        "resources in the required subfolders."));
	text.Append("\n\n");
	text.Append(Localize(
	    "/Windows/Main/TheFolderMustBeOrganizedLikeThis=The folder must be organized like this "
	    "example:"));
	text.Append("\n\n");
	text.Append(Localize("/Windows/Main/YourScriptFolder=Your Script Folder"));
	text.Append("\n--> menu\n--> ScriptResources\n--> tool\n--> utility\n\n");
	text.Append(Localize(
	    "/Windows/Main/OnlyNeedSubfoldersRelevantToScript=Your script folder only needs to "
	    "contain the designated subfolders that are relevant to the script."));
	text.Append(" ");
	text.Append(Localize(
	    "/Windows/Main/ItemsInMenuFolderMayBeNested=Items in the menu subfolder may be nested to "
	    "designate the hiearchy for display on the Scripts menu."));
	return text;
}

} // namespace

void KovoWnd::InstallScript(const VD_Message* message)
{
	auto* app = dynamic_cast<Kovo*>(VD_App::Instance());
	VD_String folder;
	if (message != nullptr && message->FindString("path", folder)) {
		// The scripts root as the script manager finds it: "scripts" and "Scripts" are one.
		const VD_Path target = app != nullptr
		    ? ScriptFolderPath(app->UserContentPath(nullptr), ScriptFolder::kScripts)
		    : VD_Path();
		if (!InstallScriptFolder(this, folder.Buffer(), target.Buffer()))
			return;
		// The main layer's reload rebuilds the Scripts menu and the tool list as well.
		if (fMainLayer != nullptr)
			fMainLayer->ReloadScripts();
		else if (app != nullptr)
			app->Scripts().LoadScripts();
		return;
	}

	const VD_Path content = app != nullptr ? app->UserContentPath(nullptr) : VD_Path();
	if (!content.IsEmpty() && content.IsFolder()) {
		VD_SmartAlert alert;
		alert.fKind = VD_ALERT_BLANK;
		alert.fMessage = Localize("/Windows/Main/ScriptInstallation=Script Installation");
		alert.fInformativeText = ScriptLayoutExplanation();
		alert.fButton1 = Localize("/Window/Main/SelectScriptFolder=Select A Script Folder");
		alert.fButton2 = Localize("/Strings/Cancel=Cancel");
		if (alert.Show(this) != 0)
			return;
		(void)SelectFolder(this,
		    Localize("/Windows/Main/SelectScriptFolderToInstall=Select A Script Folder To Install"),
		    this, kInstallScriptCommand);
		return;
	}

	const int32_t answer = VD_QuickAlert(this,
	    Localize("/Windows/Main/MustSetUpContentFolderToInstallScript=To install a script you must "
	             "first set up a folder for your custom content."),
	    VD_ALERT_QUESTION,
	    Localize("/Windows/Main/WouldYouLikeToSetContentFolderNow=Would you like to set up a "
	             "custom content folder now?"),
	    Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"));
	if (answer != 0 || app == nullptr)
		return;
	// The application sets the folder up; the installation is not resumed: the user gives the
	// command again.
	(void)SelectFolder(nullptr,
	    Localize("/Windows/Main/ChooseCustomContentFolder=Choose a Folder For Your Custom Content"),
	    app, Kovo::kContentFolderMessage);
}

void KovoWnd::StripCommentsAndTags()
{
	StripCommentsAndTags(this, CurrentDocument());
}

void KovoWnd::StripCommentsAndTags(VD_Wnd* owner, KovoDoc* document)
{
	if (document == nullptr) {
		Beep(0);
		return;
	}
	VD_SmartAlert alert;
	alert.fKind = VD_ALERT_WARNING;
	// The name is the format's argument, so a "%" in it is shown as it is.
	alert.fMessage = FormatWithTexts(Localize("/Windows/Main/ConfirmStripCommentsAndTags=Are you "
	                                          "sure you want to remove comments and tags from "
	                                          "the document: %s?"),
	    {document->Name()});
	alert.fInformativeText
	    = Localize("/Windows/Main/ThisActionIsNotUndoable=Warning: This action is not Undoable.");
	alert.fButton1 = Localize("/Windows/Main/RemoveAll=Remove All");
	alert.fButton2 = Localize("/Strings/Cancel=Cancel");
	alert.fButton3 = Localize("/Windows/Main/RemoveComments=Remove Comments");
	alert.fButton4 = Localize("/Windows/Main/RemoveTags=Remove Tags");
	alert.fDefaultButton = -1;
	switch (alert.Show(owner)) {
	case 0:
		document->StripUserTags();
		document->StripUserComments();
		break;
	case 2:
		document->StripUserComments();
		break;
	case 3:
		document->StripUserTags();
		break;
	default:
		break;
	}
}
