// The Actions panel itself: its construction, the document it shows, the dispatch of its codes
// and the commands that change the current layer's actions.
#include "panels/actions/actionwnd.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "panels/actions/actionlist.h"
#include "panels/actions/actionview.h"
#include "panels/actions/newactiondlog.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr const char* kActionWndTitle = "/Windows/Actions/Title=Actions";
constexpr int32_t kActionWndLeft = 32;
constexpr int32_t kActionWndTop = 32;
constexpr int32_t kActionWndRight = 288;
constexpr int32_t kActionWndBottom = 288;
constexpr int32_t kActionWndMinWidth = 128;
constexpr int32_t kActionWndMinHeight = 200;
constexpr int32_t kActionWndMaxSide = 8192;
constexpr int32_t kActionWndPoseTable = 128;

ActionWnd::DialogRunner sActionWndDialogRunner = nullptr;

bool ActionWndIsNamed(const char* name)
{
	return name != nullptr && name[0] != '\0';
}


} // namespace

// #pragma mark - Construction

VD_DockingView* ActionWnd::Make(KovoWnd& window, KovoDoc* document)
{
	return new ActionWnd(&window, document);
}

void ActionWnd::RegisterMaker()
{
	mainpanel::SetMaker(mainpanel::kActions, &ActionWnd::Make);
}

void ActionWnd::SetDialogRunner(DialogRunner runner)
{
	sActionWndDialogRunner = runner;
}

void ActionWnd::FollowMainLayerRefresh(VD_DockingView* panel)
{
	if (panel == nullptr || !panel->IsKindOf("ActionWnd"))
		return;
	auto* actions = static_cast<ActionWnd*>(panel);
	KovoLayer* layer = actions->_Layer();
	if (layer != nullptr && (layer->LayerType() == LT_BONE || layer->LayerType() == LT_SWITCH))
		actions->_SendSelf(kPanelsUpdate);
}

ActionWnd::ActionWnd(KovoWnd* mainWindow, KovoDoc* document)
    : VD_DockingView(Localize(kActionWndTitle),
        VD_Rect(kActionWndLeft, kActionWndTop, kActionWndRight, kActionWndBottom), true,
        kPaletteWindowKind,
        mainWindow, "ActionWnd")
    , fMainWindow(mainWindow)
{
	SetTabGroupName("kDockingTabGroupName_StyleWnd");
	const int32_t width = kActionWndRight - kActionWndLeft;
	const int32_t height = kActionWndBottom - kActionWndTop;
	SetSize(width, height);
	fView = new ActionView(width, height);
	fView->MoveTo(0, 0);
	AddChild(fView);
	SetDocument(document);
}

ActionWnd::~ActionWnd() = default;

const char* ActionWnd::ClassName() const
{
	return "ActionWnd";
}

bool ActionWnd::IsKindOf(const char* name) const
{
	return name != nullptr && (std::strcmp(name, "ActionWnd") == 0 || VD_DockingView::IsKindOf(name));
}

void ActionWnd::FloatingWindowClosed()
{
	if (fMainWindow != nullptr)
		fMainWindow->ForgetWindow(this);
}

void ActionWnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	int32_t width = kActionWndMinWidth;
	if (fView != nullptr) {
		width = std::max(fView->FilterTabs()->Frame().right + 1,
		            fView->SortCheck()->Frame().right + 1)
		    + 8;
	}
	minimum = VD_Point(width, kActionWndMinHeight);
	maximum = VD_Point(kActionWndMaxSide, kActionWndMaxSide);
}

ActionList* ActionWnd::List() const
{
	return fView != nullptr ? fView->List() : nullptr;
}

// #pragma mark - Document

void ActionWnd::SetDocument(KovoDoc* document)
{
	fDoc = document;
	if (ActionList* list = List()) {
		list->SetDocument(document);
		list->Rebuild();
	}
	if (fDoc != nullptr)
		_SendSelf(kUpdateButtons);
	else
		_EnableCommands(false);
}

void ActionWnd::_EnableCommands(bool enable)
{
	if (fView == nullptr)
		return;
	for (int32_t i = 0; i < ActionView::kButtonCount; i++)
		fView->Button(i)->Enable(enable);
	fView->SortCheck()->Enable(enable);
}

KovoLayer* ActionWnd::_Layer() const
{
	return fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
}

std::vector<VD_String> ActionWnd::_SelectedLabels() const
{
	std::vector<VD_String> labels;
	ActionList* list = List();
	if (list == nullptr)
		return labels;
	VD_ArrayList selected;
	list->GetSelItems(&selected);
	for (int32_t i = 0; i < selected.Count(); i++) {
		auto* row = static_cast<ActionInfo*>(selected.ItemAt(i));
		if (row != nullptr && !list->IsMainlineRow(row))
			labels.push_back(row->label);
	}
	return labels;
}

bool ActionWnd::_ActionRowSelected() const
{
	ActionList* list = List();
	return list != nullptr && list->SelItem() > 0;
}

bool ActionWnd::HasExternalLink(const char* name) const
{
	return fDoc != nullptr && !fDoc->ActionRefPath(name).IsEmpty();
}

// #pragma mark - Messages

void ActionWnd::_SendSelf(int32_t code)
{
	VD_Message message(code);
	HandleMessage(&message);
}

void ActionWnd::_SendRefresh(int32_t code)
{
	MainLayer* mainLayer = fMainWindow != nullptr ? fMainWindow->GetMainLayer() : nullptr;
	if (mainLayer == nullptr)
		return;
	VD_Message message(code);
	mainLayer->HandleMessage(&message);
}

void ActionWnd::_SendToMainWindow(int32_t code)
{
	if (fMainWindow == nullptr)
		return;
	VD_Message message(code);
	fMainWindow->HandleMessage(&message);
}

void ActionWnd::_DeselectTimelineKeys()
{
	if (fMainWindow == nullptr)
		return;
	if (auto* timeline = dynamic_cast<MainPanel*>(fMainWindow->Panel(mainpanel::kTimeline)))
		timeline->DeselectAllKeys();
}

void ActionWnd::_NotifyActionsChanged()
{
	auto note = std::make_unique<VD_Message>(kActionsChanged);
	note->SetPtr("KovoDoc", fDoc);
	VD_NotificationCenter::NotifyAndDelete(std::move(note));
}

int32_t ActionWnd::_RunDialog(VD_Dialog* dialog)
{
	if (sActionWndDialogRunner != nullptr)
		return sActionWndDialogRunner(dialog);
	return dialog->DoModalOverOwner(false);
}

void ActionWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	switch (message->fWhat) {
	case kPanelsUpdate:
		_Refresh(false);
		return;
	case kFilterChanged:
		_Refresh(true);
		return;
	case kImportActionDocument:
	case kImportFiles:
		_ImportMessage(message);
		return;
	case kNewAction:
		_NewAction();
		return;
	case kInsertReference:
	case kInsertCopy:
		_Insert(message->fWhat == kInsertReference);
		return;
	case kDeleteActions:
		DeleteSelectedActions();
		return;
	case kMakeActive:
		_MakeActive();
		return;
	case kUpdateButtons:
		_UpdateButtons();
		return;
	case kRename:
		_Rename();
		return;
	case kSortToggled:
		_Sort();
		return;
	case kSearchChanged:
		_Search();
		return;
	case kExport:
		(void)ExportSelectedActions(nullptr);
		return;
	case kImport:
		_AskForFiles();
		return;
	case kConvertToRelative:
		ConvertToRelative();
		return;
	case kRemoveExternalConnection:
		_RemoveExternalConnection();
		return;
	case kMainline:
		_Mainline();
		return;
	case kMainLayerUpdate:
	case kRedrawAll:
		_SendRefresh(message->fWhat);
		return;
	default:
		VD_DockingView::HandleMessage(message);
		return;
	}
}

// #pragma mark - Refresh and buttons

void ActionWnd::_Refresh(bool filterChanged)
{
	ActionList* list = List();
	if (list == nullptr)
		return;
	if (filterChanged)
		list->SetFilterMode(std::clamp(fView->FilterTabs()->ActiveTab(), 0, 3));
	list->Rebuild();
	KovoLayer* layer = _Layer();
	if (layer != nullptr && ActionWndIsNamed(layer->CurrentAction())
	    && !list->ContainsItem(layer->CurrentAction())) {
		list->SetSelItem(0, true, false);
		_SendSelf(kMakeActive);
	}
	_SendSelf(kUpdateButtons);
}

void ActionWnd::_UpdateButtons()
{
	KovoLayer* layer = _Layer();
	ActionList* list = List();
	if (fDoc == nullptr || fView == nullptr || list == nullptr)
		return;
	VD_Button* newButton = fView->Button(ActionView::kNewButton);
	VD_Button* insertRef = fView->Button(ActionView::kInsertRefButton);
	VD_Button* insertCopy = fView->Button(ActionView::kInsertCopyButton);
	VD_Button* deleteButton = fView->Button(ActionView::kDeleteButton);
	VD_Button* exportButton = fView->Button(ActionView::kExportButton);
	newButton->Enable(layer != nullptr && layer->CountActions() < fActionLimit);
	fView->SortCheck()->Enable(true);
	fView->Button(ActionView::kImportButton)->Enable(true);
	const VD_String label(list->SelItemLabel());
	const char* active = layer != nullptr ? layer->CurrentAction() : "";
	const bool framePositive = fDoc->CurrentFrame() > 0;
	if (!_ActionRowSelected()) {
		exportButton->Enable(false);
		insertRef->Enable(false);
		insertCopy->Enable(ActionWndIsNamed(active) && !label.Equals(active) && framePositive);
		deleteButton->Enable(false);
	} else if (label.Equals(active)) {
		insertRef->Enable(false);
		insertCopy->Enable(false);
		deleteButton->Enable(true);
		exportButton->Enable(true);
	} else {
		insertRef->Enable(framePositive && !ActionWndIsNamed(active));
		insertCopy->Enable(framePositive);
		deleteButton->Enable(true);
		exportButton->Enable(true);
	}
}

void ActionWnd::_Sort()
{
	if (ActionList* list = List())
		list->SetSorted(fView->SortCheck()->Value());
}

void ActionWnd::_Search()
{
	ActionList* list = List();
	if (list == nullptr)
		return;
	list->SetFilterText(fView->SearchField()->Value());
}

// #pragma mark - Commands

void ActionWnd::_NewAction()
{
	KovoLayer* layer = _Layer();
	if (fDoc == nullptr || layer == nullptr || layer->CountActions() >= fActionLimit)
		return;
	VD_String name("%s %d", Localize("/Windows/Actions/Action=Action"), layer->CountActions() + 1);
	if (const K_Bone* bone = ActionList::SoleSelectedBone(layer)) {
		const VD_String second(bone->Name(), " 2");
		if (!layer->HasAction(bone->Name()))
			name.Set(bone->Name());
		else if (!layer->HasAction(second.Buffer()))
			name = second;
	}
	int32_t poseKey = 0;
	{
		NewActionDlog dialog(name, poseKey, GetWnd(), layer);
		if (_RunDialog(&dialog) != VD_Dialog::MSG_OK)
			return;
	}
	fDoc->Refresh(fDoc->CurrentFrame(), true, false);
	fDoc->MarkModified();
	fDoc->PrepUndo(layer);
	fDoc->SetCurrentDocAction(name.Buffer());
	layer->ActivateAction(name.Buffer(), true);
	const int32_t index = layer->ActionID(name.Buffer());
	if (index >= 0 && index < kActionWndPoseTable)
		layer->SetActionPoseValue(index, poseKey);
	fDoc->Refresh(1, true, false);
	_SendSelf(kPanelsUpdate);
	_SendSelf(kRedrawAll);
	_SendSelf(kMainLayerUpdate);
	_SendToMainWindow(kPanelsUpdate);
	_SendToMainWindow(kFrameChanged);
	_DeselectTimelineKeys();
	if (ActionList* list = List())
		list->SetFocus(true);
}

void ActionWnd::_Rename()
{
	KovoLayer* layer = _Layer();
	ActionList* list = List();
	if (fDoc == nullptr || layer == nullptr || list == nullptr || !_ActionRowSelected())
		return;
	const VD_String oldName(list->SelItemLabel());
	VD_String name(oldName);
	const int32_t oldIndex = layer->ActionID(oldName.Buffer());
	int32_t poseKey = oldIndex >= 0 && oldIndex < kActionWndPoseTable
	    ? layer->ActionPoseValue(oldIndex)
	    : 0;
	{
		NewActionDlog dialog(name, poseKey, GetWnd(), layer);
		if (_RunDialog(&dialog) != VD_Dialog::MSG_OK)
			return;
	}
	fDoc->MarkModified();
	fDoc->PrepUndo(layer);
	layer->RenameAction(oldName.Buffer(), name.Buffer());
	fDoc->SetCurrentDocAction(layer->CurrentAction());
	const int32_t index = layer->ActionID(name.Buffer());
	if (index >= 0 && index < kActionWndPoseTable)
		layer->SetActionPoseValue(index, poseKey);
	_SendToMainWindow(kPanelsUpdate);
	_NotifyActionsChanged();
	_SendToMainWindow(kRedrawAll);
	if (!list->ContainsItem(name.Buffer()))
		list->Rebuild();
	list->SetSelItem(name.Buffer(), true, false);
}

void ActionWnd::_MakeActive()
{
	KovoLayer* layer = _Layer();
	ActionList* list = List();
	if (fDoc == nullptr || layer == nullptr || list == nullptr)
		return;
	const VD_String label(list->SelItem() >= 0 ? list->SelItemLabel() : "");
	const bool actionRow = _ActionRowSelected();

	if (layer->IsReferencedLayer() && actionRow) {
		KovoLayerRef ref;
		layer->GetLayerRefInfo(ref);
		if (ref.fSameDoc && ref.layer != nullptr && fDoc->IsLayerValid(ref.layer)
		    && ref.layer->HasAction(label.Buffer())) {
			(void)ShowAlert(this, 1,
			    Localize("/Windows/Actions/YouCannotEditTheOriginalLayersActionInsideAReference"
			             "Layer=You cannot edit the original layer's action inside a reference "
			             "layer."),
			    nullptr, nullptr, Localize("/Strings/OK=OK"));
			return;
		}
	}

	KovoLayer* target = layer;
	while (target->Parent() != nullptr) {
		KovoLayer* parent = target->Parent();
		if (!actionRow || parent->HasAction(label.Buffer())) {
			target = parent;
			continue;
		}
		KovoLayer* top = target;
		while (top->Parent() != nullptr)
			top = top->Parent();
		top->ActivateAction(nullptr, false);
		break;
	}

	if (actionRow && !ActionWndIsNamed(target->CurrentAction()))
		fSavedMainlineFrame = fDoc->CurrentFrame();
	fDoc->Refresh(0, true, false);
	if (actionRow) {
		target->ActivateAction(label.Buffer(), false);
		fDoc->SetCurrentDocAction(label.Buffer());
	} else {
		target->ActivateAction(nullptr, false);
		fDoc->SetCurrentDocAction("");
	}
	fDoc->Refresh(actionRow ? 1 : fSavedMainlineFrame, true, false);

	_SendSelf(kRedrawAll);
	_SendSelf(kUpdateButtons);
	if (fMainWindow != nullptr) {
		if (auto* timeline = dynamic_cast<MainPanel*>(fMainWindow->Panel(mainpanel::kTimeline))) {
			timeline->ScrollToFrame(-1);
			timeline->DeselectAllKeys();
		}
	}
	_SendToMainWindow(kPanelsUpdate);
	_SendToMainWindow(kFrameChanged);
	_NotifyActionsChanged();
	if (ActionList* shown = List())
		shown->SetFocus(true);
}

void ActionWnd::_Mainline()
{
	ActionList* list = List();
	if (fDoc == nullptr || list == nullptr)
		return;
	list->SetSelItem(0, true, false);
	_SendSelf(kMakeActive);
}

void ActionWnd::_Insert(bool asReference)
{
	KovoLayer* layer = _Layer();
	ActionList* list = List();
	if (fDoc == nullptr || layer == nullptr || list == nullptr)
		return;
	const VD_String saved(layer->CurrentAction());
	fDoc->MarkModified();
	fDoc->PrepUndo(layer);
	if (_ActionRowSelected()) {
		const VD_String label(list->SelItemLabel());
		layer->InsertAction(label.Buffer(), fDoc->CurrentFrame(), asReference);
	} else {
		layer->InsertAction("", fDoc->CurrentFrame(), false);
	}
	fDoc->Refresh(fDoc->CurrentFrame(), false, false);
	if (!saved.IsEmpty()) {
		layer->ActivateAction(saved.Buffer(), true);
		fDoc->SetCurrentDocAction(saved.Buffer());
	}
	_SendSelf(kRedrawAll);
	_SendToMainWindow(kPanelsUpdate);
}

void ActionWnd::DeleteActionAndLink(const char* name, KovoLayer* layer)
{
	if (layer == nullptr)
		return;
	layer->DeleteAction(name);
	if (fDoc == nullptr)
		return;
	const VD_Path path = fDoc->RemoveActionRef(name);
	if (!path.IsEmpty())
		VD_FolderWatcher::Instance()->StopIgnoringPath(path.Buffer());
}

void ActionWnd::DeleteSelectedActions()
{
	KovoLayer* layer = _Layer();
	if (fDoc == nullptr || layer == nullptr || !_ActionRowSelected())
		return;
	const std::vector<VD_String> labels = _SelectedLabels();
	fDoc->MarkModified();
	fDoc->PrepUndo(layer);
	for (const VD_String& label : labels)
		DeleteActionAndLink(label.Buffer(), layer);
	fDoc->SetCurrentDocAction(layer->CurrentAction());
	fDoc->Refresh(fDoc->CurrentFrame(), true, false);
	_SendSelf(kPanelsUpdate);
	_SendSelf(kMainLayerUpdate);
	_SendToMainWindow(kPanelsUpdate);
	_SendToMainWindow(kFrameChanged);
	_NotifyActionsChanged();
}

void ActionWnd::_RemoveExternalConnection()
{
	if (fDoc == nullptr || !_ActionRowSelected())
		return;
	for (const VD_String& label : _SelectedLabels()) {
		const VD_Path path = fDoc->RemoveActionRef(label.Buffer());
		if (!path.IsEmpty())
			VD_FolderWatcher::Instance()->StopIgnoringPath(path.Buffer());
	}
}
