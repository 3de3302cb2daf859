// The Layers panel's message operation: every button, menu item, cell, shortcut and timer of the
// panel ends here as a code, and what the panel does not handle goes on to the main window.
#include "panels/layers/layerwnd.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "panels/layers/quicksettings.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayerdialogs.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "mainwindow/kovownd.h"

namespace {

constexpr const char* kLayerCmdMoviePatterns = "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";
constexpr const char* kLayerCmdAudioPatterns
    = "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b;*.ogg;*.wma";

// A layer address a message names, only when it is a layer of the document.
KovoLayer* LayerCmdNamedLayer(KovoDoc* document, const VD_Message* message, const char* key)
{
	if (document == nullptr || message == nullptr || !message->HasKey(key))
		return nullptr;
	auto* layer = static_cast<KovoLayer*>(message->GetPtr(key));
	return layer != nullptr && document->IsLayerValid(layer) ? layer : nullptr;
}

bool LayerCmdIsGroupLike(const KovoLayer* layer)
{
	if (layer == nullptr)
		return false;
	const int32_t type = layer->LayerType();
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

bool LayerCmdReadPoint(const VD_Message* message, const char* key, VD_Point& point)
{
	VD_String text;
	return message != nullptr && message->FindString(key, text)
	    && std::sscanf(text.Buffer(), "%d %d", &point.x, &point.y) == 2;
}

// The wrap of a switch or bone-group index stepped by one.
int32_t LayerCmdWrap(int32_t index, int32_t count)
{
	if (index < 0)
		return count - 1;
	if (index >= count)
		return 0;
	return index;
}

} // namespace

// #pragma mark - Dispatch

void LayerWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	if (HandleLayerSettingsMessage(message) || _HandleSearchAndCompMessage(message)
	    || _HandleCompsViewMessage(message))
		return;
	const int32_t code = message->fWhat;
	if (code == kVisibilityClick || code == kVisibilityAltClick) {
		_VisibilityClick(message);
		_SendToPanel(kFocusDocumentView);
		_PassToOwner(message);
		return;
	}
	if (code >= kFirstSwitchChild && code <= kLastSwitchChild) {
		KovoLayer* layer = LayerCmdNamedLayer(fDoc, message, "SwitchLayer");
		if (layer == nullptr && !message->HasKey("SwitchLayer") && fDoc != nullptr)
			layer = fDoc->CurrentLayer();
		if (layer != nullptr && layer->LayerType() == LT_SWITCH)
			SetSwitchChild(static_cast<SwitchLayer*>(layer), code - kFirstSwitchChild);
		return;
	}
	if (code == kPreviousSwitchChild || code == kNextSwitchChild) {
		_CycleSwitchChild(code);
		_PassToOwner(message);
		return;
	}
	if (_HandleCommand(message))
		return;
	_PassToOwner(message);
}

void LayerWnd::_PassToOwner(VD_Message* message)
{
	if (fOwner != nullptr)
		fOwner->HandleMessage(message);
}

// Whether the code was the panel's own.
bool LayerWnd::_HandleCommand(VD_Message* message)
{
	const int32_t code = message->fWhat;
	KovoLayer* current = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	switch (code) {
	case kPanelsUpdate:
		_PanelRefresh(message);
		return true;
	case kExternalFilesUnchanged:
		if (fRefreshTimer == 0 && GetWnd() != nullptr)
			_StartRenameTimer();
		return true;
	case kRenameRefresh:
		_StopRefreshTimer();
		if (current != nullptr)
			message->SetPtr("showLayer", current);
		_PanelRefresh(message);
		return true;
	case kLayersRestored:
		// Another document's restore leaves these rows as they are.
		if (message->GetPtr("KovoDoc") == fDoc)
			ReloadLayers();
		return true;
	case kDialogClosed:
		// Another dialog's end: the panel's own Layer Settings are handled above.
		return true;
	case kLayerSettings:
		OpenLayerSettings();
		return true;
	case kCloseLayerSettings:
		return true;
	case kNewLayer:
		if (fDoc != nullptr)
			_ShowNewLayerMenu();
		return true;
	case kDuplicateLayer:
	case kReferenceLayer:
		if (fDoc != nullptr)
			DuplicateSelectedLayers(code == kReferenceLayer);
		return true;
	case kDeleteLayer:
		_DeleteLayers();
		return true;
	case kVectorLayer:
	case kGroupLayer:
	case kBoneLayer:
	case kSwitchLayer:
	case kFrameByFrameLayer:
	case kParticleLayer:
	case k3DLayer:
	case kNoteLayer:
	case kPatchLayer:
		if (fDoc != nullptr && FrameGuardPasses())
			NewLayer(code, nullptr);
		return true;
	case kImageLayer:
		_NewImageLayer(message);
		return true;
	case kConvertToBone:
	case kConvertToSwitch:
		if (code == kConvertToSwitch && current != nullptr && current->LayerType() == LT_IMAGE)
			_ConvertImageSequence();
		else
			_ConvertGroupLayer(code);
		return true;
	case kConvertToVector:
		_ConvertTextLayer();
		return true;
	case kLocateOriginalLayer:
		_LocateOriginalLayer();
		return true;
	case kBreakLayerReference:
		_BreakLayerReference();
		return true;
	case kResyncAllChannels:
		_ResyncAllChannels();
		return true;
	case kUpdateLayerReference:
		_UpdateLayerReference();
		return true;
	case kAudioLayer:
		_NewAudioLayer(message);
		return true;
	case kTextLayer:
		_NewTextLayer();
		return true;
	case kGroupWithSelection:
		if (fDoc != nullptr && FrameGuardPasses())
			GroupSelectedLayers();
		return true;
	case kToggleParticles:
		_ToggleParticles();
		return true;
	case kExportAudio:
		_ExportAudioCommand(message);
		return true;
	case kLabelCellClick: {
		KovoLayer* layer = LayerCmdNamedLayer(fDoc, message, "layer");
		VD_Point point;
		if (layer != nullptr && LayerCmdReadPoint(message, "mouse", point)) {
			PrepareLabelColorMenu(layer);
			if (VD_Wnd* window = GetWnd())
				fLabelColorMenu->Popup(window, point, 0);
		}
		return true;
	}
	case kQuickSettingsCommand:
		_QuickSettingsCommand(message);
		return true;
	case kSortButton:
		SetSortingEnabled(fSortButton != nullptr && fSortButton->Value());
		return true;
	case kLayerComps:
		if (fDoc != nullptr)
			_ShowLayerCompsMenu();
		return true;
	case kToggleCompMembership:
		ToggleLayerCompMembership();
		return true;
	case kAddTags:
	case kRemoveTags:
		ShowTagsPopup(code == kRemoveTags);
		return true;
	case kSetTags:
		ShowSetTagsPopup();
		return true;
	case kSetComments:
		ShowSetCommentsPopup();
		return true;
	case kColumnHeaderPress:
		ShowColumnsMenu(message);
		return true;
	case kRevealUnfiltered:
		RevealInUnfilteredList();
		return true;
	case kRevealSource:
		RevealSourceMedia();
		return true;
	case kOpenSource:
		OpenSourceMedia();
		return true;
	case kImageSequence:
		_NewImageSequence(message);
		return true;
	case kMakeActiveChild:
		if (current != nullptr && current->Parent() != nullptr
		    && current->Parent()->LayerType() == LT_SWITCH) {
			auto* parent = static_cast<SwitchLayer*>(current->Parent());
			const int32_t index = parent->IndexOfLayer(current);
			if (index >= 0)
				SetSwitchChild(parent, index);
		}
		return true;
	case kRevealLayerScript:
	case kRevealHsvImage:
		_RevealLayerFile(code);
		return true;
	default:
		break;
	}
	if (code >= kFirstColumnToggle && code <= kLastColumnToggle) {
		ToggleColumn(code);
		return true;
	}
	if (code >= kFirstGroupMask && code < kFirstMaskingMode) {
		_SetGroupMask(code);
		return true;
	}
	if (code >= kFirstMaskingMode && code < kFirstLabel) {
		_SetMaskingMode(code);
		return true;
	}
	if (code >= kFirstLabel && code <= kFirstLabel + 11) {
		_ApplyLabel(code);
		return true;
	}
	if (code >= kFirstChildKind && code <= kLastChildKind) {
		_SelectChildLayers(code);
		return true;
	}
	return false;
}

bool LayerWnd::FrameGuardPasses() const
{
	return fDoc == nullptr || fDoc->CurrentFrame() == 0
	    || !KovoModelState::Instance().disableDrawingToolsNonZero.Get();
}

void LayerWnd::_SendToTimeline(int32_t code)
{
	if (fOwner == nullptr)
		return;
	if (VD_DockingView* timeline = fOwner->Panel(mainpanel::kTimeline)) {
		VD_Message message(code);
		timeline->HandleMessage(&message);
	}
}

// #pragma mark - Refresh

void LayerWnd::_PanelRefresh(VD_Message* message)
{
	if (fDoc == nullptr) {
		if (fDeleteButton != nullptr && fDeleteButton->IsEnabled())
			fDeleteButton->Enable(false);
		return;
	}
	_UpdateDeleteButton();
	// The panel is telling the window of a current layer it chose itself, from inside the
	// table's own event: its rows already show it, and the table must not be rebuilt under it.
	if (fLayerChange)
		return;
	KovoLayer* show = LayerCmdNamedLayer(fDoc, message, "showLayer");
	ReloadLayers();
	if (show != nullptr && fTable != nullptr)
		fTable->ScrollItemIntoView(show, false);
}

// #pragma mark - Visibility and solo

void LayerWnd::_VisibilityClick(VD_Message* message)
{
	if (fDoc == nullptr || fTable == nullptr || fPaintValue != -1)
		return;
	KovoLayer* layer = LayerCmdNamedLayer(fDoc, message, "layer");
	VD_Point point;
	// The cell names no row: the one under the pointer's last press is meant.
	bool pointed = LayerCmdReadPoint(message, "mouse", point);
	if (!pointed && GetWnd() != nullptr) {
		point = GetWnd()->GetLastMousePoint();
		pointed = true;
	}
	if (layer == nullptr && pointed) {
		const int32_t row = fTable->RowAtPoint(fTable->WindowToView(point), nullptr);
		if (row >= 0 && row < fTable->CountVisibleRows())
			layer = static_cast<KovoLayer*>(fTable->ItemAtVisibleRow(row));
	}
	if (layer == nullptr)
		return;
	if (message->fWhat == kVisibilityClick) {
		PaintVisibility(layer);
		_SendToTimeline(kPanelsUpdate);
		return;
	}
	fPaintAnchorRow = fTable->VisibleIndexOfItem(layer);
	std::vector<KovoLayer*> others;
	int32_t visible = 0;
	if (auto* parent = static_cast<GroupLayer*>(layer->Parent()); parent != nullptr) {
		for (int32_t i = 0; i < parent->CountLayers(); i++) {
			KovoLayer* child = parent->Layer(i);
			others.push_back(child);
			visible += child->IsVisible() ? 1 : 0;
		}
	} else {
		for (int32_t i = 0; i < fDoc->CountLayers(); i++) {
			KovoLayer* one = fDoc->Layer(i);
			if (one == layer)
				continue;
			others.push_back(one);
			visible += one->IsVisible() ? 1 : 0;
		}
	}
	const bool show = visible <= 1;
	for (KovoLayer* one : others)
		one->SetVisible(show);
	layer->SetVisible(true);
	// Saved content changed: closing must ask to save it. Still no undo step.
	fDoc->MarkModified();
	_SendToPanel(kPanelsUpdate);
	_SendToTimeline(kPanelsUpdate);
}

// #pragma mark - Switch children and bone groups

void LayerWnd::_CycleSwitchChild(int32_t code)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr)
		return;
	const int32_t step = code == kPreviousSwitchChild ? 1 : -1;
	const int32_t type = layer->LayerType();
	if (type == LT_BONE || type == LT_SWITCH) {
		K_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
		K_BoneGroup* group = skeleton != nullptr ? skeleton->FirstSelectedGroup() : nullptr;
		const int32_t count = group != nullptr ? group->CountBones() : 0;
		const int32_t index
		    = group != nullptr ? static_cast<int32_t>(std::lround(group->fActiveBone.CurValue())) : -1;
		if (group != nullptr && index >= 0 && index < count) {
			fDoc->PrepUndo(layer, true);
			fDoc->MarkModified();
			const int32_t next = LayerCmdWrap(index + step, count);
			group->fActiveBone.SetValue(layer->CurFrame(), static_cast<float>(next));
			fDoc->Refresh(fDoc->CurrentFrame(), true, true);
			skeleton->SelectNone();
			if (K_Bone* active = group->ActiveBone(false))
				active->fSelected = true;
			skeleton->MarkGroupVisibilityUnknown();
			_SendToPanel(kRedrawAll);
			_SendToPanel(kPanelsUpdate);
			_SendToTimeline(kPanelsUpdate);
			_SendToPanel(kMainLayerUpdate);
		}
	}
	if (type != LT_SWITCH)
		return;
	auto* switchLayer = static_cast<SwitchLayer*>(layer);
	const int32_t count = switchLayer->CountLayers();
	if (count <= 1)
		return;
	KovoLayer* shown = switchLayer->ActiveChildAt(fDoc->CurrentFrame());
	int32_t next = count - 1;
	for (int32_t i = count - 1; shown != nullptr && i >= 0; i--) {
		if (switchLayer->Layer(i) == shown) {
			next = LayerCmdWrap(i + step, count);
			break;
		}
	}
	// SetSwitchChild records the undo step and marks the document modified.
	SetSwitchChild(switchLayer, next);
}

// #pragma mark - Deleting

void LayerWnd::_DeleteLayers()
{
	if (fDoc == nullptr || fDoc->CurrentLayer() == nullptr)
		return;
	_SendToPanel(kFocusDocumentView);
	const bool suspended = fTable != nullptr && fTable->UpdatesSuspended();
	if (fTable != nullptr)
		fTable->SetUpdatesSuspended(true, false);
	fReloadSuspended++;
	{
		ScriptInterface script(fDoc, nullptr);
		if (fDoc->CountSelectedLayers() > 1)
			script.DeleteMultipleLayers();
		else
			script.DeleteLayer(fDoc->CurrentLayer());
	}
	if (fLabelMenuLayer != nullptr && !fDoc->IsLayerValid(fLabelMenuLayer))
		fLabelMenuLayer = nullptr;
	fReloadSuspended--;
	fReloadPending = false;
	_SendCurrentLayerChanged();
	_SendToPanel(kPanelsUpdate);
	if (fTable != nullptr && !suspended) {
		fTable->SetUpdatesSuspended(false, false);
		fTable->UpdateLayout();
		fTable->Refresh();
		UpdateScreen();
	}
}

// #pragma mark - Particles, masks and labels

void LayerWnd::_ToggleParticles()
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr || layer->LayerType() != LT_PARTICLE)
		return;
	auto* particles = static_cast<ParticleLayer*>(layer);
	fDoc->PrepUndo(particles, true);
	fDoc->MarkModified();
	const int32_t frame = particles->CurFrame();
	AnimBool* running = particles->RunningTrack();
	running->SetValue(frame, !running->GetValue(frame));
	const int32_t docFrame = fDoc->CurrentFrame();
	particles->SetCurFrame(0, false, false);
	if (docFrame != 0)
		particles->SetCurFrame(docFrame, false, false);
	_SendToPanel(kRedrawAll);
	_SendToPanel(kParticleRunningChannel);
	_SendToPanel(kMainLayerUpdate);
}

void LayerWnd::_SetGroupMask(int32_t code)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (!LayerCmdIsGroupLike(layer))
		return;
	auto* group = static_cast<GroupLayer*>(layer);
	fDoc->MarkModified();
	fDoc->PrepUndo(group, false);
	constexpr int32_t kModes[3] = {GROUP_MASK_NONE, GROUP_MASK_SHOW_ALL, GROUP_MASK_HIDE_ALL};
	constexpr int32_t kBottomModes[3] = {MM_MASKED, MM_SUB_MASK_INVIS, MM_ADD_MASK};
	const int32_t index = code - kFirstGroupMask;
	group->SetGroupMask(kModes[index]);
	if (group->CountLayers() > 1)
		group->Layer(0)->SetMaskingMode(kBottomModes[index]);
	_SendToPanel(kPanelsUpdate);
	_SendToPanel(kRedrawAll);
}

void LayerWnd::_SetMaskingMode(int32_t code)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr)
		return;
	fDoc->MarkModified();
	fDoc->PrepUndo(layer, true);
	layer->SetMaskingMode(code - kFirstMaskingMode);
	_SendToPanel(kPanelsUpdate);
	_SendToPanel(kRedrawAll);
}

void LayerWnd::_ApplyLabel(int32_t code)
{
	if (fDoc == nullptr || fLabelMenuLayer == nullptr)
		return;
	if (!fDoc->IsLayerValid(fLabelMenuLayer)) {
		fLabelMenuLayer = nullptr;
		return;
	}
	fDoc->MarkModified();
	const int32_t count = fDoc->CountSelectedLayers();
	if (fApplyLabelToSelection && count > 0) {
		fDoc->PrepMultiUndo(true);
		for (int32_t i = 0; i < count; i++)
			SetLabelColorFromCommand(code, fDoc->GetSelectedLayer(i));
	} else {
		fDoc->PrepUndo(fLabelMenuLayer, true);
		SetLabelColorFromCommand(code, fLabelMenuLayer);
	}
	fLabelMenuLayer = nullptr;
	_SendToPanel(kPanelsUpdate);
}

// #pragma mark - Menus and pop-ups

void LayerWnd::_ShowNewLayerMenu()
{
	if (fNewLayerMenu == nullptr)
		return;
	const bool enable = FrameGuardPasses();
	for (int32_t code : {kVectorLayer, kGroupLayer, kGroupWithSelection, kBoneLayer, kSwitchLayer,
	         kFrameByFrameLayer, kParticleLayer, kPatchLayer, k3DLayer})
		fNewLayerMenu->SetEnabled(code, enable);
	VD_Wnd* window = GetWnd();
	if (window == nullptr || fNewButton == nullptr)
		return;
	const VD_Rect frame = fNewButton->Frame();
	const VD_Point at = ViewToWindow(VD_Point(frame.left, frame.bottom + 1));
	fNewLayerMenu->Popup(window, at, 0);
}

void LayerWnd::_ShowLayerCompsMenu()
{
	VD_Menu* menu = LayerCompsMenu();
	VD_Wnd* window = GetWnd();
	if (menu == nullptr || window == nullptr || fLayerCompsButton == nullptr)
		return;
	const VD_Rect frame = fLayerCompsButton->Frame();
	menu->Popup(window, ViewToWindow(VD_Point(frame.left, frame.bottom + 1)), 0);
}

void LayerWnd::_QuickSettingsCommand(VD_Message* message)
{
	VD_Point point;
	if (LayerCmdReadPoint(message, "mouse", point)) {
		ShowLayerPopup(point);
		return;
	}
	if (fDoc == nullptr || fTable == nullptr || fDoc->CurrentLayer() == nullptr)
		return;
	const int32_t row = fTable->VisibleIndexOfItem(fDoc->CurrentLayer());
	if (row < 0)
		return;
	const VD_Rect rect = fTable->VisibleRowRect(row);
	// A row scrolled out of view has an empty rectangle: the table's top-left corner.
	const VD_Point centre(
	    rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
	ShowLayerPopup(fTable->ViewToWindow(centre));
}

// #pragma mark - Files

void LayerWnd::_NewImageLayer(VD_Message* message)
{
	if (fDoc == nullptr)
		return;
	if (!message->HasKey("path")) {
		VD_String patterns = ImageFileFilter();
		patterns.Append(";*.psd;*.tif;*.tiff;");
		patterns.Append(kLayerCmdMoviePatterns);
		(void)::OpenFile(GetWnd(), Localize("/Windows/Layers/SelectImage=Select Image"), this,
		    kImageLayer, "Image Files", patterns.Buffer(), nullptr, false);
		return;
	}
	const VD_Path path(message->GetString("path"));
	if (path.IsEmpty())
		return;
	if (path.MimeType() == "image/x-photoshop" && !message->HasKey("DontAskPSD")) {
		// The Photoshop import asks how to bring the file in, all of it one undo step.
		fDoc->PrepUndo(static_cast<KovoLayer*>(nullptr), false);
		if (ImportFile(path.Buffer(), nullptr))
			return;
	}
	NewLayer(kImageLayer, path.Buffer());
}

void LayerWnd::_NewAudioLayer(VD_Message* message)
{
	if (fDoc == nullptr)
		return;
	if (!message->HasKey("path")) {
		(void)::OpenFile(GetWnd(),
		    Localize("/Windows/Layers/SelectAudioFile=Select Audio File"), this, kAudioLayer,
		    "Audio Files", kLayerCmdAudioPatterns, nullptr, false);
		return;
	}
	const VD_String path = message->GetString("path");
	if (!path.IsEmpty())
		NewLayer(kAudioLayer, path.Buffer());
}

bool LayerWnd::ImportAudioFile(const char* path)
{
	VD_Message message(kAudioLayer);
	message.Set("path", path != nullptr ? path : "");
	// The main window took the import's undo step.
	fUndoPrepared = fDoc != nullptr && path != nullptr && path[0] != '\0';
	HandleMessage(&message);
	fUndoPrepared = false;
	return true;
}

void LayerWnd::ChooseImageSequence()
{
	_SendToPanel(kImageSequence);
}

void LayerWnd::_NewImageSequence(VD_Message* message)
{
	if (fDoc == nullptr)
		return;
	if (!message->HasKey("path")) {
		VD_String patterns = ImageFileFilter();
		patterns.Append(";*.psd;*.tif;*.tiff");
		(void)::OpenFile(GetWnd(),
		    Localize("/Windows/Layers/SelectEitherTheFirstOrAllImagesForSequence=Select either "
		             "the first or all images for sequence"),
		    this, kImageSequence, "Image Files", patterns.Buffer(), nullptr, true);
		return;
	}
	std::vector<VD_Path> given;
	if (const VD_Message* list = message->GetMessage("path")) {
		for (int32_t i = 0; i < list->CountKeys(); i++) {
			VD_String value = list->GetString(list->GetKeyName(i));
			if (value.IsEmpty())
				value.Set(list->GetKeyName(i));
			if (!value.IsEmpty())
				given.emplace_back(value);
		}
	} else {
		given.emplace_back(message->GetString("path"));
	}
	std::vector<VD_Path> sequence;
	if (given.size() == 1) {
		if (given[0].MimeMajorType() == "image") {
			std::unique_ptr<VD_PathList> found(given[0].FindSequenceFiles());
			for (int32_t i = 0; found != nullptr && i < found->Count(); i++)
				sequence.emplace_back(found->StringAt(i));
		}
	} else {
		for (const VD_Path& one : given) {
			if (one.MimeMajorType() == "image")
				sequence.push_back(one);
		}
	}
	bool separatorInName = false;
	for (const VD_Path& one : sequence)
		separatorInName = separatorInName || std::strchr(one.Buffer(), '|') != nullptr;
	if (separatorInName) {
		// The sequence's paths are kept joined by "|": a name holding one cannot be told apart.
		(void)VD_Alert(GetWnd(), VD_ALERT_WARNING,
		    Localize("/Windows/Layers/SequenceNameHoldsBar=An image sequence cannot use files "
		             "whose names hold a \"|\"."),
		    nullptr, nullptr, Localize("/Strings/OK=OK"));
	} else if (!sequence.empty()) {
		fDoc->PrepUndo(static_cast<KovoLayer*>(nullptr), false);
		VD_String joined;
		for (size_t i = 0; i < sequence.size(); i++) {
			if (i > 0)
				joined.AppendChar('|');
			joined.Append(sequence[i].Buffer());
		}
		fUndoPrepared = true;
		NewLayer(kImageSequence, joined.Buffer());
	}
	VD_NotificationCenter::Get()->NotifyCode(kNewMediaLayers);
}

void LayerWnd::_ExportAudioCommand(VD_Message* message)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr || !layer->IsKindOf("AudioLayer"))
		return;
	auto* audio = static_cast<AudioLayer*>(layer);
	if (audio->SoundClip() == nullptr || !audio->SoundClip()->HasSamples())
		return;
	if (!message->HasKey("path")) {
		VD_String name = ExportAudioName(layer->Name());
		name.Append(".wav");
		::SaveFile(GetWnd(), Localize("/Windows/MainLayer/ExportWAV=Export WAV"), this,
		    kExportAudio, name.Buffer(), nullptr);
		return;
	}
	const VD_String path = message->GetString("path");
	if (path.IsEmpty() || ExportAudio(layer, path.Buffer()))
		return;
	const VD_String text(
	    Localize("/Windows/Layers/ExportAudioFailed=The sound could not be written to the file:"));
	(void)VD_Alert(GetWnd(), VD_ALERT_WARNING, text.Buffer(), path.Buffer(), nullptr, Localize("/Strings/OK=OK"));
}

void LayerWnd::_RevealLayerFile(int32_t code)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr)
		return;
	std::shared_ptr<VD_FileRef> reference;
	const VD_Path path = code == kRevealLayerScript ? layer->LayerScript(&reference)
	                                                : layer->HsvImage(&reference);
	if (path.IsEmpty())
		return;
	if (reference != nullptr)
		(void)reference->AddUser();
	(void)RevealInExplorer(path.Buffer());
	if (reference != nullptr)
		reference->Release();
}

void LayerWnd::_SelectChildLayers(int32_t code)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (!LayerCmdIsGroupLike(layer))
		return;
	bool first = false;
	fLayerChange = true;
	SelectChildLayersOfKind(static_cast<GroupLayer*>(layer), code, &first);
	_SendToPanel(kCurrentLayerChanged);
	fLayerChange = false;
	ReloadLayers();
	auto note = std::make_unique<VD_Message>(kSelectionChanged);
	note->SetPtr("KovoDoc", fDoc);
	note->Set("count", fDoc->CountSelectedLayers());
	VD_NotificationCenter::NotifyAndDelete(std::move(note));
}

// #pragma mark - New text layer

void LayerWnd::_NewTextLayer()
{
	if (fDoc == nullptr)
		return;
	CloseLayerSettings();
	mainlayerdialog::Request request;
	request.document = fDoc;
	request.window = GetWnd();
	request.flags = mainlayerdialog::kTextLayerMode;
	VD_Dialog* dialog = mainlayerdialog::Make(mainlayerdialog::kInsertText, request);
	if (dialog == nullptr || MainLayer::RunDialog(dialog) != VD_Dialog::MSG_OK)
		return;
	// The dialog ran modally: the panel may show another document by now.
	if (request.document == fDoc)
		NewLayer(kTextLayer, nullptr);
}

// #pragma mark - Exporting sound

VD_String LayerWnd::ExportAudioName(const char* layerName)
{
	VD_String name;
	for (const char* c = layerName != nullptr ? layerName : ""; *c != '\0'; c++)
		name.AppendChar(*c == '/' ? '_' : *c);
	return name;
}

bool LayerWnd::ExportAudio(KovoLayer* layer, const char* path)
{
	if (layer == nullptr || path == nullptr || path[0] == '\0' || !layer->IsKindOf("AudioLayer"))
		return false;
	const VD_SoundClip* clip = static_cast<AudioLayer*>(layer)->SoundClip();
	if (clip == nullptr || !clip->HasSamples())
		return false;
	// Written beside the target and renamed over it: a failed write leaves the old file whole.
	const VD_Path target(path);
	VD_Path temporary = target.ParentFolder();
	temporary.Append(".kovo-export-XXXXXX.wav");
	std::string name(temporary.Buffer());
	const int fd = ::mkstemps(name.data(), 4);
	if (fd < 0)
		return false;
	::close(fd);
	if (!clip->SaveWav(name.c_str(), true)) {
		(void)std::remove(name.c_str());
		return false;
	}
	if (std::rename(name.c_str(), path) != 0) {
		(void)std::remove(name.c_str());
		return false;
	}
	return true;
}
