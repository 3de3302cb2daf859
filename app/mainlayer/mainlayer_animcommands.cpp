// The Animation menu: resetting, keying and clearing layer channels, layer timing and camera
// alignment, deep frames, and Return To Mainline of the View menu.
#include <memory>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "mainlayer/copyframedlog.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "mainlayer/editcommands.h"
#include "mainwindow/mainpanel.h"

namespace {

using namespace editcommand;

constexpr int32_t kCurLayerChanged = -100998;
constexpr int32_t kWarning = 1;

bool IsGroupLike(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

// Yes 0, No 1, Cancel 2 (or -1 when nobody answered); a layer without sub-layers is a No.
int32_t AskAboutSubLayers(
    const KovoLayer* layer, const char* message, const char* informative, const char* detail)
{
	if (!IsGroupLike(layer))
		return 1;
	const std::string texts[] = {LocalizeText(message), LocalizeText(informative),
	    detail != nullptr ? LocalizeText(detail) : "", LocalizeText("/Strings/Yes=Yes"),
	    LocalizeText("/Strings/No=No"),
	    detail != nullptr ? LocalizeText("/Strings/Cancel=Cancel") : ""};
	return ShowAlert(nullptr, kWarning, texts[0].c_str(), texts[1].c_str(),
	    detail != nullptr ? texts[2].c_str() : nullptr, texts[3].c_str(), texts[4].c_str(),
	    detail != nullptr ? texts[5].c_str() : nullptr);
}

// Nothing is found by no name: the root's is empty too.
KovoLayer* LayerNamed(KovoLayer* layer, const std::string& name)
{
	if (layer == nullptr || name.empty())
		return nullptr;
	if (name == layer->Name())
		return layer;
	if (!layer->IsGroupType())
		return nullptr;
	auto* group = static_cast<GroupLayer*>(layer);
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		if (KovoLayer* found = LayerNamed(group->Layer(i), name))
			return found;
	}
	return nullptr;
}

void FlipPref(const char* name)
{
	if (VD_App* app = VD_App::Instance()) {
		VD_Message& prefs = app->GetPrefs();
		prefs.Set(name, !prefs.GetBool(name));
	}
}

} // namespace

void MainLayer::_AnimationCommand(int32_t code, const CommandContext& context)
{
	KovoDoc* document = context.document;
	KovoLayer* layer = context.layer;
	const int32_t frame = document->CurFrame();
	switch (code) {
	case kEnableBoneDynamics:
		FlipPref("EnableBoneDynamics");
		return;
	case kConsolidateChannels:
		FlipPref("MasterAnimChannel");
		SendMessage(kPanelsUpdate);
		return;
	case kResetAllChannels:
	case kAddKeyframe: {
		if (layer == nullptr || ScriptInterface::CheckIfLocked(layer, true))
			return;
		const bool reset = code == kResetAllChannels;
		const int32_t answer = reset
		    ? AskAboutSubLayers(layer,
		        "/Windows/MainLayer/ResetAllChannels1=The selected layer may contain sub-layers.",
		        "/Windows/MainLayer/ResetAllChannels2=Do you want to reset the sub-layers too?",
		        nullptr)
		    : AskAboutSubLayers(layer,
		        "/Windows/MainLayer/AddKeyChannels1=The selected layer may contain sub-layers.",
		        "/Windows/MainLayer/AddKeyChannels2=Do you want to add keys to the sub-layers "
		        "too?",
		        nullptr);
		const bool sub = answer == 0;
		document->PrepUndo(layer, !sub);
		document->MarkModified();
		if (reset) {
			layer->ResetAnimation(sub);
		} else {
			layer->AddKey(frame, sub, true);
			// The camera keeps its course through the new key where it is animated.
			if (document->fCameraTrack.CountKeys() > 1)
				document->fCameraTrack.SetValue(frame, document->fCameraTrack.GetValue(frame));
			if (document->fCameraZoom.CountKeys() > 1)
				document->fCameraZoom.SetValue(frame, document->fCameraZoom.GetValue(frame));
			if (document->fCameraRoll.CountKeys() > 1)
				document->fCameraRoll.SetValue(frame, document->fCameraRoll.GetValue(frame));
			if (document->fCameraPanTilt.CountKeys() > 1)
				document->fCameraPanTilt.SetValue(frame, document->fCameraPanTilt.GetValue(frame));
		}
		_EndLayerCommand(layer);
		return;
	}
	case kSetLayerStartTime:
	case kAlignWithCamera: {
		if (layer == nullptr || ScriptInterface::CheckIfLocked(layer, true))
			return;
		document->PrepUndo(layer, true);
		document->MarkModified();
		if (code == kAlignWithCamera) {
			layer->AlignWithCamera(frame, document, true);
		} else {
			KovoLayer* parent = layer->Parent();
			const int32_t offset = parent != nullptr ? parent->TotalTimingOffset() : 0;
			layer->SetTimingOffset(frame == 0 ? -offset : 1 - offset - frame);
		}
		RedrawViewports();
		SendMessage(kPanelsUpdate);
		return;
	}
	case kSelectAllKeyframes:
		if (!ScriptInterface::CheckIfLocked(layer, true))
			(void)_SendToTimeline(kSelectAllKeyframes);
		return;
	case kUnmuteAll: {
		document->PrepUndo(nullptr, false);
		document->MarkModified();
		for (int32_t i = 0; i < document->CountLayers(); i++)
			document->Layer(i)->UnmuteChannels(false);
		document->fCameraTrack.Mute(false);
		document->fCameraZoom.Mute(false);
		document->fCameraRoll.Mute(false);
		document->fCameraPanTilt.Mute(false);
		_EndFullRefresh();
		return;
	}
	case kCopyDeepFrame:
		if (layer == nullptr)
			return;
		fDeepFirst = fDeepLast = frame;
		fDeepLayerName = layer->Name();
		return;
	case kPasteDeepFrames: {
		if (layer == nullptr)
			return;
		KovoLayer* source = LayerNamed(document->Root(), fDeepLayerName);
		if (source == nullptr || fDeepFirst > fDeepLast)
			return;
		document->PrepUndo(layer, false);
		document->MarkModified();
		for (int32_t h = fDeepFirst; h <= fDeepLast; h++)
			layer->CopyKeysFromLayer(h, h + frame - fDeepFirst, *source);
		_EndFullRefresh();
		return;
	}
	case kReturnToMainline:
		ReturnToMainline();
		return;
	case kCopyCurrentFrame: {
		if (ScriptInterface::CheckIfLocked(layer, true))
			return;
		if (RunDialog(new CopyFrameDlog(document, Window())) == VD_Dialog::MSG_OK)
			_EndFullRefresh();
		return;
	}
	default:
		break;
	}
	if (code >= kClearLayerFirst && code <= kClearLayerLast) {
		if (layer == nullptr || ScriptInterface::CheckIfLocked(layer, true))
			return;
		const int32_t answer = AskAboutSubLayers(layer,
		    "/Windows/MainLayer/ClearSubLayers1=The selected layer may contain sub-layers.",
		    "/Windows/MainLayer/ClearSubLayers2=Do you want to clear the sub-layers too?",
		    "/Windows/MainLayer/CancelClearAnimation=Select Cancel to abort this operation.");
		if (answer != 0 && answer != 1)
			return;
		const bool sub = answer == 0;
		document->PrepUndo(layer, !sub);
		document->MarkModified();
		if (code == kClearLayerLast)
			layer->DeleteKeysAtFrame(sub, frame);
		else
			layer->ClearAnimation(sub, code == kClearLayerFirst ? 0 : frame, code == 3372);
		_EndLayerCommand(layer);
		return;
	}
	if (code >= kClearDocumentFirst && code <= kClearDocumentLast) {
		if (ScriptInterface::CheckIfLocked(layer, true))
			return;
		document->PrepUndo(nullptr, false);
		document->MarkModified();
		if (code == kClearDocumentLast)
			document->DeleteKeysAtFrame(frame);
		else
			document->ClearAnimation(code == kClearDocumentFirst ? 0 : frame, code == 3376);
		_EndFullRefresh();
	}
}

namespace {

MainLayer::DialogRunner sDialogRunner = nullptr;

} // namespace

void MainLayer::SetDialogRunner(DialogRunner runner)
{
	sDialogRunner = runner;
}

int32_t MainLayer::RunDialog(VD_Dialog* dialog)
{
	if (sDialogRunner != nullptr)
		return sDialogRunner(dialog);
	// A dialog belongs to whoever runs it, never to its window.
	const std::unique_ptr<VD_Dialog> owned(dialog);
	return owned->DoModal();
}

void MainLayer::_ReturnLayerToFrame(KovoLayer* layer)
{
	layer->SetCurFrame(0, false, false);
	layer->SetCurFrame(fDoc->CurFrame(), false, false);
}

void MainLayer::_EndLayerCommand(KovoLayer* layer)
{
	_ReturnLayerToFrame(layer);
	RedrawViewports();
	SendMessage(kPanelsUpdate);
}

void MainLayer::_EndFullRefresh()
{
	const int32_t frame = fDoc->CurFrame();
	fDoc->Refresh(0, false, false);
	fDoc->Refresh(frame, true, false);
	RedrawViewports();
	SendMessage(kPanelsUpdate);
}

bool MainLayer::CanPasteDeepFrames() const
{
	return fDoc != nullptr && LayerNamed(fDoc->Root(), fDeepLayerName) != nullptr;
}

void MainLayer::ReturnToMainline()
{
	KovoDoc* document = fDoc;
	if (document == nullptr)
		return;
	const int32_t frame = document->CurFrame();
	document->Refresh(0, false, false);
	if (KovoLayer* layer = document->CurrentLayer())
		layer->ActivateAction(nullptr);
	document->SetEditingAction(nullptr);
	document->Refresh(frame, true, false);
	SendMessage(kRedrawAll);
	if (MainPanel* timeline = _TimelineOperations()) {
		timeline->ScrollToFrame(document->CurFrame());
		timeline->DeselectAllKeys();
	}
	SendMessage(kPanelsUpdate);
	SendMessage(kCurrentFrameChanged);
	VD_Message changed(kCurLayerChanged);
	changed.SetPtr("KovoDoc", document);
	VD_NotificationCenter::Get()->Notify(&changed);
}
