// The main layer's current tool: choosing a tool by name, making one current, and the
// tool-options bar the tool builds its controls in.
#include "mainlayer/mainlayer.h"

#include <cmath>
#include <memory>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/statusbar.h"
#include "panels/tools/toolwnd.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "mainwindow/mainpanel.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_staticpicture.h"

namespace {

// Room between the bar's icon and the tool's controls, and before the icon without one.
constexpr int32_t kToolOptionsGap = 8;
// The tool's layout view: a row with this spacing, following the bar's left and top edges.
constexpr int32_t kToolOptionsSpacing = 8;
constexpr int32_t kFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
// The Tools panel docks as the main window's panel commands dock it.
constexpr int32_t kDockedFollow = 3;

} // namespace

ScriptManager* MainLayer::ToolScriptManager() const
{
	if (fScripts != nullptr)
		return fScripts;
	auto* application = dynamic_cast<Kovo*>(VD_App::Instance());
	return application != nullptr ? &application->Scripts() : nullptr;
}

void MainLayer::SelectToolByName(const char* name)
{
	ScriptManager* scripts = ToolScriptManager();
	if (fDoc == nullptr || scripts == nullptr || name == nullptr)
		return;
	ScriptInterface si(fDoc, fCurrentView);
	// Tool commands number the shown tools.
	const auto& tools = scripts->VisibleTools();
	for (size_t i = 0; i < tools.size(); i++) {
		ToolScript* tool = tools[i];
		if (tool == nullptr || tool->isSpacer || !(tool->name == name))
			continue;
		// Only the first tool of the name counts, even when it may not be chosen.
		if (!tool->IsEnabled(si))
			return;
		if (KovoModelState::Instance().beginnerMode && !tool->IsBeginnerScript())
			return;
		VD_Message command(kFirstToolCommand + static_cast<int32_t>(i));
		if (tool->noMouseHandler) {
			// A tool that acts at once runs through the main layer's command.
			HandleMessage(&command);
			return;
		}
		// The Tools panel checks the tool's button and hands the command on to the window.
		if (ToolWnd* panel = ToolsPanel()) {
			panel->HandleMessage(&command);
			return;
		}
		SetCurrentTool(tool);
		return;
	}
}

ToolWnd* MainLayer::ToolsPanel() const
{
	return dynamic_cast<ToolWnd*>(WindowPanel(mainpanel::kTools));
}

void MainLayer::ToggleBeginnerMode()
{
	KovoModelState& state = KovoModelState::Instance();
	state.beginnerMode = !state.beginnerMode;
	if (ScriptManager* scripts = ToolScriptManager(); scripts != nullptr && fDoc != nullptr) {
		ScriptInterface si(fDoc, nullptr);
		(void)scripts->UpdateRelevantTools(si);
	}
	if (ToolWnd* panel = ToolsPanel()) {
		panel->LayoutToolButtons();
		if (!panel->IsDocked())
			panel->Dock(this, kDockedFollow);
		SelectToolByName("VD_TransformLayer");
	}
	UpdateControls();
}

void MainLayer::SetCurrentTool(ToolScript* tool)
{
	// The tool never changes in the middle of a drag.
	if (fCurrentView != nullptr && fCurrentView->IsMouseDragging(0))
		return;
	if (tool != nullptr && KovoModelState::Instance().beginnerMode && !tool->IsBeginnerScript())
		return;
	if (fCurrentTool != nullptr && fCurrentTool != tool)
		fPreviousToolName = fCurrentTool->name;
	if (tool == nullptr)
		fPreviousToolName.Set("");
	if (fCurrentView != nullptr)
		fCurrentView->SetFocus(true);
	fCurrentTool = tool;

	if (tool != nullptr) {
		tool->Description();
		if (fStatusBar != nullptr)
			fStatusBar->SetText(tool->description.Buffer());
		if (fDoc != nullptr)
			fDoc->SetCurrentTool(tool->name.Buffer());
	} else {
		if (fStatusBar != nullptr)
			fStatusBar->SetText("");
		if (fDoc != nullptr)
			fDoc->SetCurrentTool("");
	}
	for (KovoView* view : fViewports) {
		if (view != nullptr)
			view->SetTool(tool);
	}
	KovoView::SetConstructionCurvesHidden(false);
	if (fCurrentView != nullptr)
		fCurrentView->SetFocus(true);
	else
		SetFocusView(nullptr);

	_BuildToolOptions();
	if (fToolOptionsBar != nullptr) {
		fToolOptionsBar->Draw();
		fToolOptionsBar->UpdateScreen();
	}
	RedrawViewports();
}

void MainLayer::_BuildToolOptions()
{
	CtrlView* bar = fToolOptionsBar;
	if (bar == nullptr)
		return;
	for (int32_t i = bar->CountChildren() - 1; i >= 0; i--) {
		VD_View* child = bar->ChildAt(i);
		if (child == fLibraryButton)
			continue;
		bar->RemoveChild(child);
		delete child;
	}
	if (fCurrentTool == nullptr || fDoc == nullptr)
		return;
	ToolScript* tool = fCurrentTool;
	auto* layout = new VD_LayoutView(0, kToolOptionsSpacing, VD_Point(0, 0), kFollowLeftTop);
	ScriptInterface si(fDoc, fCurrentView);
	int32_t x = kToolOptionsGap;
	if (tool->icon.HasPixels()) {
		auto* picture = new VD_StaticPicture(tool->icon.Buffer(), tool->label.Buffer(), kFollowLeftTop);
		const int32_t margin = bar->Height() / 2 - tool->icon.Height() / 2;
		bar->AddChild(picture);
		picture->MoveTo(margin, margin);
		x = picture->Frame().right + 1 + kToolOptionsGap;
	}
	tool->DoLayout(si, layout);
	layout->Layout();
	const VD_Point size = layout->PreferredSize();
	layout->SetSize(size.x, size.y);
	bar->AddChild(layout);
	const double top = double(bar->Height()) * 0.5 - double(layout->Height()) * 0.5 - 1.0;
	layout->MoveTo(x, static_cast<int32_t>(std::lround(top)));
	tool->UpdateWidgets(si);
	KovoView::SetConstructionCurvesHidden(tool->HideConstructionCurves(si));
}
