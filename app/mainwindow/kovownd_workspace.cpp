// The main window's New Workspace command.
#include "mainwindow/kovownd.h"

#include <memory>

#include "dialogs/document/kovoworkspacedialog.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_savedialog.h"
#include "vd_widgets/dialogs/vd_alert.h"

void KovoWnd::NewWorkspace()
{
	WorkspaceChoice choice;
	{
		auto dialog = std::make_unique<KovoWorkspaceDialog>(this, &choice);
		if (dialog->DoModal() != VD_Dialog::MSG_OK || choice.templatePath.IsEmpty())
			return;
	}
	std::unique_ptr<VD_SaveDialog> save = VD_SaveDialog::CreateSaveDialog();
	save->fTitle = Localize("/Dialogs/Workspace/Title=New Workspace");
	save->SetDefaultName(choice.templatePath.FileName().Buffer());
	if (!save->RunSaveDialog(this))
		return;
	const VD_Path workspace = save->GetPath();
	if (workspace.IsEmpty())
		return;
	if (!CopyWorkspaceTemplate(choice.templatePath, workspace)) {
		(void)VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Dialogs/Workspace/CopyFailed=The workspace could not be created."),
		    FormatWithTexts(Localize("/Dialogs/Workspace/CopyFailedDetail=The template could not "
		                             "be copied completely to %s."),
		        {workspace.Buffer()})
		        .Buffer());
		return;
	}
	if (!choice.createProject)
		return;
	const VD_Path project = CreateWorkspaceProject(workspace, this);
	if (project.IsEmpty()) {
		(void)VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Dialogs/Workspace/ProjectFailed=The project of the new workspace could not "
		             "be saved."),
		    workspace.Buffer());
		return;
	}
	VD_Message open(3111);
	open.Set("path", project.Buffer());
	HandleMessage(&open);
}
