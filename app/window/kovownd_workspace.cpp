// The main window's New Workspace command.
#include "window/kovownd.h"

#include <cstdio>
#include <memory>

#include "dialogs/kovoworkspacedialog.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_savedialog.h"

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
		std::fprintf(stderr, "The workspace template \"%s\" could not be copied to \"%s\".\n",
		    choice.templatePath.Buffer(), workspace.Buffer());
		return;
	}
	if (!choice.createProject)
		return;
	const VD_Path project = CreateWorkspaceProject(workspace, this);
	if (project.IsEmpty())
		return;
	VD_Message open(3111);
	open.Set("path", project.Buffer());
	HandleMessage(&open);
}
