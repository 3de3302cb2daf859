// The Draw, Bone and Animation commands that open the dialogs of other parts of the program
// (through their makers), Create Smart Warp Layer, which runs the Trace Image dialog unseen, and
// the restarts of a layer's sound or movie.
#include <memory>
#include <string>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "mainlayer/mainlayerdialogs.h"
#include "mainlayer/tracesettings.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "keyboardshortcuts/keybindingeditor.h"

namespace {

namespace dialog = mainlayerdialog;

constexpr int32_t kEditKeyboardShortcutsCommand = 3267;
constexpr int32_t kRandomLineWidthCommand = 3283;
constexpr int32_t kTraceImageCommand = 3290;
constexpr int32_t kCreateSmartWarpLayerCommand = 3291;
constexpr int32_t kTrackBoneToVideoCommand = 3331;
constexpr int32_t kMakeSmartBoneDialCommand = 3332;
constexpr int32_t kRescaleKeyframesCommand = 3366;
constexpr int32_t kTrackLayerToVideoCommand = 3383;
constexpr int32_t kNudgePhysicsCommand = 3384;
constexpr int32_t kRestartAudioTrackCommand = 3389;
constexpr int32_t kAudioLevelCommand = 3390;
constexpr int32_t kRestartMovieCommand = 3391;
// Window > Docking > Actions, which opens the Actions panel.
constexpr int32_t kOpenActionsPanel = 3674;
constexpr const char* kActionsPanelClass = "ActionWnd";
// What Create Smart Warp Layer traces: the image's transparency, cut at this level.
constexpr int32_t kSmartWarpThreshold = 48;

// Runs the dialog of the kind modally; true when it ended with OK. Without a maker nothing
// happens, not even the lock warning; a locked layer (null: none to check) stops before the
// dialog is made.
bool RunCommandDialog(int32_t kind, KovoLayer* lockLayer, const dialog::Request& request)
{
	if (dialog::MakerOf(kind) == nullptr)
		return false;
	if (lockLayer != nullptr && ScriptInterface::CheckIfLocked(lockLayer, true))
		return false;
	VD_Dialog* made = dialog::Make(kind, request);
	if (made == nullptr)
		return false;
	return MainLayer::RunDialog(made) == VD_Dialog::MSG_OK;
}

int32_t FirstSelectedBone(const K_Skeleton& skeleton)
{
	for (int32_t i = 0; i < skeleton.CountBones(); i++) {
		const K_Bone* bone = skeleton.Bone(i);
		if (bone != nullptr && bone->fSelected)
			return i;
	}
	return -1;
}

// Puts the trace settings back however the trace ends.
class TraceSettingsRestorer {
public:
	TraceSettingsRestorer()
	    : fSaved(TraceSettings::Current())
	{
	}
	~TraceSettingsRestorer() { TraceSettings::Current() = fSaved; }
	TraceSettingsRestorer(const TraceSettingsRestorer&) = delete;
	TraceSettingsRestorer& operator=(const TraceSettingsRestorer&) = delete;

private:
	TraceSettings fSaved;
};

} // namespace

void MainLayer::_DialogCommand(int32_t code, const CommandContext& context)
{
	KovoDoc* document = context.document;
	KovoLayer* layer = context.layer;
	dialog::Request request;
	request.document = document;
	request.window = Window();
	switch (code) {
	case kEditKeyboardShortcutsCommand:
		(void)RunDialog(
		    new KeyBindingEditor(Window(), KeyBindingEditor::DefaultBindingsFolder().c_str()));
		SendMessage(kRedrawAll);
		SendMessage(kPanelsUpdate);
		return;
	case kRandomLineWidthCommand:
		// The dialog applies its own changes and undo step.
		if (RunCommandDialog(dialog::kRandomLineWidth, context.drawingLayer, request))
			SendMessage(kPanelsUpdate);
		return;
	case kTraceImageCommand:
		if (layer == nullptr || layer->LayerType() != LT_IMAGE)
			return;
		request.layer = layer;
		(void)RunCommandDialog(dialog::kTraceImage, layer, request);
		return;
	case kCreateSmartWarpLayerCommand:
		_CreateSmartWarpLayer(context);
		return;
	case kTrackBoneToVideoCommand:
		if (RunCommandDialog(dialog::kTrackBoneToVideo, layer, request))
			_EndFullRefresh();
		return;
	case kMakeSmartBoneDialCommand: {
		if (context.skeleton == nullptr)
			return;
		const int32_t bone = FirstSelectedBone(*context.skeleton);
		if (bone < 0)
			return;
		request.layer = layer;
		request.boneIndex = bone;
		// The dial is made as an action: the Actions panel shows it, opened when it is not.
		if (!RunCommandDialog(dialog::kSmartBoneDial, nullptr, request))
			return;
		if (!_SendToPalette(kActionsPanelClass, kPanelsUpdate))
			SendMessage(kOpenActionsPanel);
		SendMessage(kPanelsUpdate);
		SendMessage(kRedrawAll);
		return;
	}
	case kRescaleKeyframesCommand:
		if (RunCommandDialog(dialog::kRescaleKeyframes, layer, request))
			_EndFullRefresh();
		return;
	case kTrackLayerToVideoCommand:
		if (RunCommandDialog(dialog::kTrackLayerToVideo, layer, request))
			_EndFullRefresh();
		return;
	case kNudgePhysicsCommand:
		if (layer == nullptr || !RunCommandDialog(dialog::kNudgePhysics, layer, request))
			return;
		RedrawViewports();
		SendMessage(kPanelsUpdate);
		return;
	case kAudioLevelCommand:
		if (layer == nullptr || !layer->IsAudioType()
		    || !RunCommandDialog(dialog::kAudioLevel, layer, request))
			return;
		SendMessage(kRedrawAll);
		SendMessage(kPanelsUpdate);
		return;
	case kRestartAudioTrackCommand:
	case kRestartMovieCommand:
		_RestartMedia(code, context);
		return;
	default:
		return;
	}
}

void MainLayer::_CreateSmartWarpLayer(const CommandContext& context)
{
	KovoDoc* document = context.document;
	KovoLayer* image = context.layer;
	if (image == nullptr || image->LayerType() != LT_IMAGE
	    || image->GetDistortionMeshLayer() != nullptr)
		return;
	if (dialog::MakerOf(dialog::kTraceImage) == nullptr
	    || ScriptInterface::CheckIfLocked(image, true))
		return;
	{
		// The trace runs as if the dialog had been shown and confirmed with these settings.
		TraceSettingsRestorer restorer;
		TraceSettings& settings = TraceSettings::Current();
		settings.mode = TraceSettings::kAlpha;
		settings.threshold = kSmartWarpThreshold;
		dialog::Request request;
		request.document = document;
		request.layer = image;
		request.window = Window();
		std::unique_ptr<VD_Dialog> trace(dialog::Make(dialog::kTraceImage, request));
		if (trace == nullptr)
			return;
		trace->UpdateValues(false);
		trace->UpdateValues(true);
		trace->Ended(VD_Dialog::MSG_OK);
	}
	// The trace leaves the image where it was; guard against one that took it away.
	if (!document->IsLayerValid(image))
		return;
	image->SetVisible(true);
	KovoLayer* traced = document->CurrentLayer();
	if (traced != nullptr && traced != image && traced->LayerType() == LT_VECTOR) {
		auto* warp = static_cast<MeshLayer*>(traced);
		const std::string name
		    = std::string(image->Name()) + LocalizeText("/Menus/Draw/SmartWarp/Mesh= (Warp)");
		warp->SetName(name.c_str());
		// The mesh bends the image and is never rendered itself.
		warp->SetEditOnly(true);
		K_Mesh* mesh = warp->Mesh();
		for (int32_t i = 0; i < mesh->CountShapes(); i++)
			mesh->Shape(i)->fHasOutline = true;
		warp->SetContinuousTriangulation(true);
		image->SetDistortionMeshLayer(warp);
		warp->AddDistortedLayer(image);
	}
	SendMessage(kPanelsUpdate);
	SendMessage(kCurrentLayerChanged);
}

void MainLayer::_RestartMedia(int32_t code, const CommandContext& context)
{
	KovoLayer* layer = context.layer;
	if (layer == nullptr)
		return;
	// Audio layers and image layers both carry the jump channel ("audio_jump").
	const bool movie = code == kRestartMovieCommand;
	if (movie ? !layer->ShowsMovie() : !layer->IsAudioType())
		return;
	if (!_PrepareEdit(layer, true, false))
		return;
	// A key of value 0 plays the media from its start at that frame.
	static_cast<AudioLayer*>(layer)->fJumpToFrame.SetValue(_LayerFrame(context, layer), 0.0f);
	if (movie)
		SendMessage(kRedrawAll);
	SendMessage(kPanelsUpdate);
}
