// The text options view's live preview on the artboard: a temporary snapshot of the document,
// the preview text layer or the edited layer changed in place, and the document put back when
// the preview ends; the window, shortcut and pop-up notifications that start and end it.
#include "dialogs/text/textoptionsview.h"

#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/text/textlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

void TextOptionsView::_SendToMainWindow(int32_t code)
{
	VD_App* app = VD_App::Instance();
	VD_Wnd* main = app != nullptr ? app->MainWindow() : nullptr;
	if (main == nullptr)
		return;
	VD_Message message(code);
	main->HandleMessage(&message);
}

MainLayer* TextOptionsView::_MainLayer()
{
	VD_App* app = VD_App::Instance();
	auto* main = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
	return main != nullptr ? main->GetMainLayer() : nullptr;
}

bool TextOptionsView::_InFocusedWindow() const
{
	VD_Wnd* window = GetWnd();
	return window != nullptr && window == GetFocusWindow();
}

void TextOptionsView::UpdatePreview()
{
	UpdateValues(true);
	if (fSuspended || fDoc == nullptr || !_InFocusedWindow())
		return;
	InsertTextParams& settings = KovoModelState::Instance().insertText;
	if (!fSnapshotTaken) {
		// A full snapshot stack ignores the push: without a snapshot of its own the preview
		// could not be taken back, so none is made.
		const int32_t depth = fDoc->TempStateDepth();
		const bool modifiedBefore = fDoc->IsModified();
		fDoc->MarkModified();
		fDoc->PushTempState(fEditingExisting ? fTarget : nullptr);
		if (fDoc->TempStateDepth() <= depth) {
			if (!modifiedBefore)
				fDoc->ClearDirty();
			return;
		}
		fModifiedBefore = modifiedBefore;
		MainLayer* mainLayer = _MainLayer();
		fToolBefore.Set(mainLayer != nullptr && mainLayer->Document() == fDoc
		        ? mainLayer->CurrentToolName()
		        : "");
		fSnapshotDepth = fDoc->TempStateDepth();
		fSnapshotTaken = true;
	}
	if (!fEditingExisting && fTarget == nullptr) {
		const bool textFocused = fText->HasFocus();
		ScriptInterface si(fDoc, nullptr);
		auto* layer = dynamic_cast<TextLayer*>(si.CreateNewLayer(LT_TEXT, false));
		if (layer == nullptr)
			return;
		fTarget = layer;
		layer->SetDocument(fDoc);
		layer->SetTextParams(&settings);
		fDoc->SetSelLayer(layer, false, false);
		_SendToMainWindow(kCurrentLayerChanged);
		_SendToMainWindow(kPanelsUpdate);
		_SendToMainWindow(kRedrawAll);
		fDoc->SetSelLayer(layer, false, false);
		VD_Message changed(kCurrentLayerChanged);
		VD_LayoutView::HandleMessage(&changed);
		if (textFocused && !fText->HasFocus())
			fText->SetFocus(true);
	} else if (fTarget != nullptr) {
		fTarget->SetTextParams(&settings);
	}
	_SendToMainWindow(kRedrawAll);
}

void TextOptionsView::EndPreview()
{
	fBusy = true;
	KovoModelState::Instance().insertText = fCommitted;
	if (fDoc != nullptr && fSnapshotTaken) {
		// Layers read back from the snapshot are new objects: the selection is found again by
		// uuid.
		std::string current;
		std::vector<std::string> others;
		if (KovoLayer* layer = fDoc->CurrentLayer())
			current = layer->UUID();
		for (int32_t i = 0; i < fDoc->CountSelectedLayers(); i++) {
			KovoLayer* layer = fDoc->GetSelectedLayer(i);
			if (layer != nullptr && layer != fDoc->CurrentLayer())
				others.emplace_back(layer->UUID());
		}
		if (fEditingExisting && fTarget != nullptr && fDoc->LayerByUUID(fTarget->UUID()) == fTarget) {
			InsertTextParams kept = fTarget->GetTextSettings();
			fTarget->SetTextParams(&kept);
		}

		fSnapshotTaken = false;
		MainLayer* mainLayer = _MainLayer();
		if (!fEditingExisting) {
			fTarget = nullptr;
			// A mixer exists while playback runs; none is made just to be stopped.
			if (mainLayer != nullptr && mainLayer->IsPlaying()) {
				if (VD_AudioMixer* mixer = mainLayer->AudioMixer())
					mixer->Stop(false);
			}
		}
		// Only the preview's own snapshot is restored: when another is stacked over it, or it
		// went already, the document is left as it is.
		if (fDoc->TempStateDepth() == fSnapshotDepth) {
			fDoc->RestoreTempState(false);
			// The preview was no change of the document's.
			if (!fModifiedBefore)
				fDoc->ClearDirty();
		}
		fSnapshotDepth = 0;

		bool first = true;
		for (const std::string& uuid : others) {
			if (KovoLayer* layer = fDoc->LayerByUUID(uuid.c_str())) {
				fDoc->SetSelLayer(layer, !first, false);
				first = false;
			}
		}
		KovoLayer* again = current.empty() ? nullptr : fDoc->LayerByUUID(current.c_str());
		if (again != nullptr && again != fDoc->CurrentLayer())
			fDoc->SetSelLayer(again, !first, false);
		// The preview layer made the window choose a tool for it: once the window has the
		// tools of the layer it replaced again, that layer's tool comes back.
		if (!fEditingExisting && mainLayer != nullptr && mainLayer->Document() == fDoc
		    && !fToolBefore.IsEmpty()) {
			const char* now = mainLayer->CurrentToolName();
			if (now == nullptr || !(fToolBefore == now)) {
				_SendToMainWindow(kCurrentLayerChanged);
				mainLayer->SelectToolByName(fToolBefore.Buffer());
			}
		}
		fToolBefore.Set("");
		_SendToMainWindow(kPanelsUpdate);
	}
	if (fDoc != nullptr)
		_SendToMainWindow(kRedrawAll);
	fBusy = false;
}

void TextOptionsView::SetPreviewEnabled(bool enabled)
{
	if (enabled) {
		if (VD_Wnd* window = GetWnd())
			window->Focus();
		fSuspended = false;
		UpdatePreview();
		return;
	}
	if (!fSuspended) {
		fSuspended = true;
		EndPreview();
	}
}

void TextOptionsView::_ResumeFromWorkingCopy()
{
	KovoModelState::Instance().insertText = fWorking;
	UpdateValues(false);
	SetPreviewEnabled(true);
}

void TextOptionsView::AttachedToWindow()
{
	VD_LayoutView::AttachedToWindow();
	fOwnWindow = GetWnd();
	if (!fDetached)
		return;
	fWorking = fDetachCopy;
	fDetached = false;
	_ResumeFromWorkingCopy();
}

void TextOptionsView::DetachedFromWindow()
{
	fDetachCopy = fWorking;
	fDetached = true;
	if (!fSuspended) {
		fSuspended = true;
		EndPreview();
	}
	VD_LayoutView::DetachedFromWindow();
}

void TextOptionsView::_PopupNotice(VD_Message* message, bool opened)
{
	void* popup = message->GetPtr("VD_PopupMenu");
	if (opened) {
		fPopupOpen = popup != nullptr
		    && (popup == fJustification || popup == fBalloonType || popup == fStyle1
		        || popup == fStyle2);
	} else if (popup != nullptr) {
		fPopupOpen = false;
	}
}

void TextOptionsView::_WindowActivated(VD_Message* message)
{
	if (fPopupOpen)
		return;
	if (fOwnWindow == nullptr)
		fOwnWindow = GetWnd();
	void* window = message->GetPtr("Window");
	if (window == nullptr || window != fOwnWindow || window != GetWnd())
		return;
	bool activate = false;
	(void)message->FindBool("Activate", activate);
	if (activate) {
		_ResumeFromWorkingCopy();
		return;
	}
	if (fTarget != nullptr && !fSuspended) {
		fSuspended = true;
		EndPreview();
	}
}

void TextOptionsView::_ShortcutCommand(VD_Message* message)
{
	bool completed = false;
	(void)message->FindBool("Completed", completed);
	if (fDetached && completed && _InFocusedWindow()) {
		fWorking = fShortcutCopy;
		_ResumeFromWorkingCopy();
		return;
	}
	fShortcutCopy = fWorking;
	if (!fSuspended) {
		fSuspended = true;
		EndPreview();
	}
}
