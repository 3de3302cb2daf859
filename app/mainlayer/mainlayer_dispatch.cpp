// The main layer's message handler: the ranges decided first, then one table of command rows
// that says what each command needs, whether it checks the layer lock, which undo step it
// records and how it ends. Rows without a handler are commands carried out elsewhere; they go
// on to the main window like every code no row names.
#include "mainlayer/mainlayer.h"

#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer_p.h"
#include "mainlayer/menubartable.h"
#include "panels/actions/actionwnd.h"
#include "scripting/menuscript.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "panels/style/stylewnd.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"

namespace {

// What a command needs before it runs; without it the command does nothing.
enum Needs : uint8_t {
	kNothing = 0,
	kDocument = 1,
	kMesh = 2,
	kSkeleton = 4,
	kViewport = 8,
};

enum class Undo : uint8_t {
	kNone,
	// One step for the current layer, with or without its sub-layers.
	kLayer,
	kLayerOnly,
	// One step for the selected layers.
	kSelected,
};

enum class Ending : uint8_t {
	kNone,
	// Every viewport redraws, then the panels update.
	kViews,
	// The document to the current frame, then kViews.
	kFrame,
	// The document to frame 0 and back, then kViews.
	kFull,
	// The current layer to its frame 0 and back, then kViews.
	kLayer,
};

constexpr int32_t kImportMovie = 3144;
constexpr int32_t kImportAudio = 3149;
constexpr int32_t kImportImage = 3142;
constexpr int32_t kImportStyles = 3154;
constexpr int32_t kImportObject = 3141;
constexpr int32_t kOpen = 3111;
constexpr int32_t kKeyBindingsChanged = -100975;
constexpr int32_t kBeginnerMode = 3014;
constexpr int32_t kSoundtrackDropped = -100985;
constexpr int32_t kLibraryAddFiles = 1010;

} // namespace

struct MainLayer::CommandRow {
	int32_t first;
	int32_t last;
	uint8_t needs;
	bool lockCheck;
	Undo undo;
	Ending ending;
	// Null: carried out by another part of the program, passed on to the main window.
	void (MainLayer::*handler)(int32_t code, const CommandContext& context);
};

const MainLayer::CommandRow* MainLayer::_FindCommand(int32_t code)
{
	using U = Undo;
	using E = Ending;
	static const CommandRow kRows[] = {
	    // The main layer's own controls and actions.
	    {3003, 3006, kDocument, false, U::kNone, E::kNone, &MainLayer::_MainLayerCommand},
	    {3011, 3011, kNothing, false, U::kNone, E::kNone, &MainLayer::_MainLayerCommand},
	    {3012, 3013, kNothing, false, U::kNone, E::kNone, &MainLayer::_MainLayerCommand},
	    {3015, 3015, kNothing, false, U::kNone, E::kNone, &MainLayer::_MainLayerCommand},
	    {3017, 3018, kViewport, false, U::kNone, E::kNone, &MainLayer::_MainLayerCommand},
	    {3019, 3019, kDocument, false, U::kNone, E::kNone, &MainLayer::_MainLayerCommand},
	    // Reload Scripts, image paste, Preview Animation: with the script reload, the image
	    // paste and the preview render.
	    {3016, 3016, kNothing, false, U::kNone, E::kNone, &MainLayer::_ReloadScriptsCommand},
	    {3022, 3022, kDocument, false, U::kNone, E::kNone, nullptr},
	    {3128, 3128, kDocument, false, U::kNone, E::kNone, &MainLayer::_RenderPreviewCommand},
	    // Playback, frame fields, frame steps and the frame-by-frame controls.
	    {3001, 3002, kDocument, false, U::kNone, E::kNone, nullptr},
	    {3007, 3009, kDocument, false, U::kNone, E::kNone, nullptr},
	    {3020, 3021, kDocument, false, U::kNone, E::kNone, nullptr},
	    {1100, 1112, kNothing, false, U::kNone, E::kNone, nullptr},
	    // Edit, Draw, Bone and Animation menus.
	    {3250, 3266, kNothing, false, U::kNone, E::kNone, &MainLayer::_EditCommand},
	    {3267, 3267, kNothing, false, U::kNone, E::kNone, &MainLayer::_DialogCommand},
	    {3280, 3280, kDocument, false, U::kNone, E::kNone, &MainLayer::_InsertTextCommand},
	    {3281, 3281, kDocument | kMesh, false, U::kNone, E::kNone, &MainLayer::_DrawCommand},
	    {3282, 3282, kDocument | kMesh, true, U::kLayer, E::kFrame, &MainLayer::_DrawCommand},
	    {3283, 3283, kDocument | kMesh, false, U::kNone, E::kNone, &MainLayer::_DialogCommand},
	    {3284, 3285, kDocument | kMesh, true, U::kLayer, E::kFrame, &MainLayer::_DrawCommand},
	    {3286, 3289, kDocument | kMesh, false, U::kNone, E::kViews, &MainLayer::_DrawCommand},
	    {3290, 3291, kDocument, false, U::kNone, E::kNone, &MainLayer::_DialogCommand},
	    {3292, 3292, kDocument | kMesh, false, U::kLayer, E::kViews, &MainLayer::_DrawCommand},
	    {3293, 3296, kDocument | kMesh, true, U::kLayer, E::kViews, &MainLayer::_DrawCommand},
	    {3297, 3297, kDocument, true, U::kNone, E::kViews, &MainLayer::_DrawCommand},
	    {3298, 3299, kDocument, true, U::kLayer, E::kViews, &MainLayer::_DrawCommand},
	    {3300, 3301, kDocument | kMesh, true, U::kLayer, E::kFull, &MainLayer::_DrawCommand},
	    {3320, 3320, kDocument, false, U::kNone, E::kNone, &MainLayer::_BoneCommand},
	    {3322, 3330, kDocument, false, U::kNone, E::kNone, &MainLayer::_BoneCommand},
	    {3331, 3332, kDocument, false, U::kNone, E::kNone, &MainLayer::_DialogCommand},
	    {3333, 3342, kDocument, false, U::kNone, E::kNone, &MainLayer::_BoneCommand},
	    // Allow Frame Skipping: with playback.
	    {3360, 3360, kNothing, false, U::kNone, E::kNone, nullptr},
	    {3361, 3365, kDocument, false, U::kNone, E::kNone, &MainLayer::_AnimationCommand},
	    // Auto-Freeze Keyframes (3369): with the Timeline panel.
	    {3366, 3366, kDocument, false, U::kNone, E::kNone, &MainLayer::_DialogCommand},
	    {3367, 3367, kDocument, false, U::kNone, E::kNone, &MainLayer::_AnimationCommand},
	    {3368, 3368, kDocument, false, U::kNone, E::kNone, &MainLayer::_AnimationCommand},
	    {3369, 3369, kNothing, false, U::kNone, E::kNone, &MainLayer::_TimelineCommand},
	    {3370, 3379, kDocument, false, U::kNone, E::kNone, &MainLayer::_AnimationCommand},
	    {3380, 3380, kDocument, false, U::kNone, E::kNone, &MainLayer::_TimelineCommand},
	    {3381, 3382, kDocument, false, U::kNone, E::kNone, &MainLayer::_AnimationCommand},
	    {3383, 3384, kDocument, false, U::kNone, E::kNone, &MainLayer::_DialogCommand},
	    // Mute Audio: with playback.
	    {3385, 3388, kNothing, false, U::kNone, E::kNone, nullptr},
	    {3389, 3391, kDocument, false, U::kNone, E::kNone, &MainLayer::_DialogCommand},
	    // View menu.
	    {3620, 3620, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3621, 3630, kViewport, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3631, 3631, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3632, 3632, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3633, 3633, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3634, 3635, kDocument, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3636, 3636, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3637, 3637, kViewport, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3638, 3641, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3642, 3642, kDocument, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3643, 3643, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3644, 3644, kViewport, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3645, 3647, kNothing, false, U::kNone, E::kNone, &MainLayer::_TimelineCommand},
	    {3648, 3648, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3649, 3649, kViewport, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3650, 3650, kNothing, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3651, 3651, kDocument, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3652, 3653, kViewport, false, U::kNone, E::kNone, &MainLayer::_ViewCommand},
	    {3654, 3654, kDocument, false, U::kNone, E::kNone, &MainLayer::_AnimationCommand},
	    // Blend Morphs and Preferences: with their panel and dialog.
	    {3680, 3680, kDocument, false, U::kNone, E::kNone, nullptr},
	    {-1012, -1012, kNothing, false, U::kNone, E::kNone, &MainLayer::_PreferencesCommand},
	};
	for (const CommandRow& row : kRows) {
		if (code >= row.first && code <= row.last)
			return &row;
	}
	return nullptr;
}

MainLayer::CommandContext MainLayer::_CurrentContext() const
{
	CommandContext context;
	context.document = fDoc;
	context.playing = fIsPlaying;
	if (fDoc == nullptr)
		return context;
	context.layer = fDoc->CurrentLayer();
	context.drawingLayer = fDoc->GetDrawingLayer();
	if (context.drawingLayer != nullptr && context.drawingLayer->LayerType() == LT_VECTOR)
		context.mesh = static_cast<MeshLayer*>(context.drawingLayer)->Mesh();
	if (context.layer == nullptr)
		return context;
	if (context.layer->LayerType() == LT_BONE || context.layer->LayerType() == LT_SWITCH)
		context.skeleton = static_cast<BoneLayer*>(context.layer)->Skeleton();
	if (KovoLayer* controlling = context.layer->ControllingBoneLayer())
		context.controllingSkeleton = static_cast<BoneLayer*>(controlling)->Skeleton();
	return context;
}

void MainLayer::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	const int32_t code = message->fWhat;
	if (code == kSoundtrackDropped) {
		// A sound changed: the tracks go until the soundtrack is rebuilt.
		if (fAudioMixer != nullptr)
			fAudioMixer->RemoveAllTracks();
		return;
	}
	// Playback, the frame controls and fields and the frame-by-frame commands.
	if (HandlePlaybackMessage(message))
		return;

	if (_HandleListNotification(message))
		return;
	if (code == kPasteImageCommand) {
		PasteImage(message);
		return;
	}
	if (code == kLibraryAddFiles) {
		// The Library's "paths1", "paths2" ... arrive as if dropped on the document.
		std::vector<VD_String> texts;
		for (int32_t i = 1; message->HasKey(VD_String("paths%d", i).Buffer()); i++)
			texts.push_back(message->GetString(VD_String("paths%d", i).Buffer()));
		VD_ArrayList paths;
		for (VD_String& text : texts)
			paths.Append(&text);
		DropFiles(paths, VD_Point(0, 0), 0);
		return;
	}
	CommandContext context = _CurrentContext();
	context.message = message;
	if (_DispatchRanges(message, context))
		return;
	if (const CommandRow* row = _FindCommand(code); row != nullptr && row->handler != nullptr) {
		_RunCommand(*row, message, context);
		return;
	}
	_HandleRefresh(message);
}

bool MainLayer::_DispatchRanges(VD_Message* message, const CommandContext& context)
{
	const int32_t code = message->fWhat;
	ScriptManager* scripts = ToolScriptManager();

	if (code >= menubar::kFirstTemplate && code < menubar::kFirstTemplate + menubar::kTemplateLimit) {
		const size_t index = size_t(code - menubar::kFirstTemplate);
		if (index < fTemplatePaths.size()) {
			VD_Message open(kOpen);
			open.Set("path", fTemplatePaths[index].Buffer());
			open.Set("template", "TRUE");
			SendMessage(&open);
		}
		// The code itself goes on to the main window, which ignores it.
		return false;
	}
	if (code >= 3400 && code <= 3596) {
		if (context.document == nullptr || scripts == nullptr)
			return true;
		const auto& menuScripts = scripts->MenuScripts();
		const size_t index = size_t(code - 3400);
		if (index >= menuScripts.size())
			return true;
		ScriptInterface si(context.document, fCurrentView);
		menuScripts[index]->Run(si);
		context.document->Refresh(context.document->CurFrame(), true, false);
		SendMessage(kRedrawAll);
		SendMessage(kPanelsUpdate);
		return true;
	}
	if (code >= kFirstLibraryItem && code <= 19999) {
		const size_t index = size_t(code - kFirstLibraryItem);
		if (index >= fLibraryItemPaths.size())
			return true;
		const VD_Path& path = fLibraryItemPaths[index];
		const VD_String major = path.MimeMajorType();
		int32_t import = kImportObject;
		if (major.Equals("video"))
			import = kImportMovie;
		else if (major.Equals("audio"))
			import = kImportAudio;
		else if (major.Equals("image"))
			import = kImportImage;
		else if (path.MimeType().Equals("application/x-vnd.vd_kovostyledoc"))
			import = kImportStyles;
		VD_Message forward(import);
		forward.Set("path", path.Buffer());
		if (VD_Wnd* window = Window())
			window->HandleMessage(&forward);
		return true;
	}
	if (code >= -40000 && code <= -30000) {
		if (context.document == nullptr || fCurrentTool == nullptr || fCurrentView == nullptr)
			return true;
		ScriptInterface si(context.document, fCurrentView);
		fCurrentTool->HandleMessage(si, fCurrentView, code);
		// A value typed into the options bar can move bones as a drag does.
		_ActionsFollowBones();
		SendMessage(kRedrawAll);
		return true;
	}
	if (code == kBeginnerMode) {
		ToggleBeginnerMode();
		return true;
	}
	if (code >= 21400 && code <= 21599) {
		// A tool that acts at once runs here; the main window makes any other one current.
		if (context.document == nullptr || scripts == nullptr)
			return false;
		const auto& tools = scripts->VisibleTools();
		const size_t index = size_t(code - 21400);
		if (index >= tools.size() || tools[index]->isSpacer || !tools[index]->noMouseHandler)
			return false;
		ToolScript* tool = tools[index];
		ScriptInterface si(context.document, fCurrentView);
		tool->Run(si);
		SendMessage(kRedrawAll);
		SendMessage(kPanelsUpdate);
		return true;
	}
	if (code >= kFirstWindowItem && code <= 21980) {
		_FocusListedWindow(code);
		return true;
	}
	if (code >= 21300 && code <= 21349) {
		auto* window = dynamic_cast<KovoWnd*>(Window());
		const int32_t index = code - 21300;
		if (window != nullptr && index < window->CountDocuments())
			window->SetCurrentDocument(index, false);
		return true;
	}
	return false;
}

void MainLayer::_RunCommand(
    const CommandRow& row, VD_Message* message, const CommandContext& context)
{
	if ((row.needs & kDocument) && context.document == nullptr)
		return;
	if ((row.needs & kMesh) && context.mesh == nullptr)
		return;
	if ((row.needs & kSkeleton) && context.skeleton == nullptr)
		return;
	if ((row.needs & kViewport) && fCurrentView == nullptr)
		return;
	KovoDoc* document = context.document;
	if (row.lockCheck && ScriptInterface::CheckIfLocked(context.layer, true))
		return;
	if (document != nullptr) {
		switch (row.undo) {
		case Undo::kNone:
			break;
		case Undo::kLayer:
			document->PrepUndo(context.layer, false);
			break;
		case Undo::kLayerOnly:
			document->PrepUndo(context.layer, true);
			break;
		case Undo::kSelected:
			document->PrepMultiUndo();
			break;
		}
	}
	(this->*row.handler)(message->fWhat, context);
	if (document != nullptr && row.undo != Undo::kNone)
		document->MarkModified();
	if (row.ending == Ending::kNone)
		return;
	if (document != nullptr) {
		const int32_t frame = document->CurFrame();
		if (row.ending == Ending::kFrame)
			document->Refresh(frame, true, false);
		else if (row.ending == Ending::kFull) {
			document->Refresh(0, false, false);
			document->Refresh(frame, true, false);
		} else if (row.ending == Ending::kLayer && context.layer != nullptr) {
			context.layer->SetCurFrame(0, false, false);
			context.layer->SetCurFrame(frame, false, false);
		}
	}
	RedrawViewports();
	SendMessage(kPanelsUpdate);
}

void MainLayer::_ActionsFollowBones()
{
	// Moving bones can key actions that the bone layer's list does not name yet.
	if (KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	    layer != nullptr && layer->IsBoneType())
		layer->CollectActionNames();
	ActionWnd::FollowMainLayerRefresh(WindowPanel(mainpanel::kActions));
}

void MainLayer::_HandleRefresh(VD_Message* message)
{
	switch (message->fWhat) {
	case KovoView::kInputDeviceMessage:
		// Touch and tablet input belongs to the viewport that has the keys.
		if (fCurrentView != nullptr)
			fCurrentView->HandleMessage(message);
		return;
	case kUpdatePanelsAndFocus:
		// The Style panel follows the shape selection and animated colours, the bottom bar's
		// controls are brought up to date, the Actions panel follows the current layer and the
		// current viewport takes the keys.
		if (auto* style = dynamic_cast<StyleWnd*>(WindowPanel(mainpanel::kStyle)))
			style->FollowSelection();
		// The controls first: their bone deselection asks the bone groups aloud, before the
		// walk over the channels below settles the groups' visibility quietly.
		UpdateControls();
		_ActionsFollowBones();
		if (fCurrentView != nullptr && fCurrentView->AcceptsFocus()) {
			SetFocusView(fCurrentView);
			fCurrentView->SetFocus(true);
		}
		return;
	case 1002:
		for (KovoView* view : fViewports) {
			if (view != nullptr && view != fCurrentView)
				view->Refresh();
		}
		return;
	case kKeyBindingsChanged:
		UpdateMenuShortcuts();
		return;
	case kTouchInputNotification:
		_TouchInputChanged();
		return;
	case -100955:
		_BoneGroupsChanged();
		return;
	default:
		VD_Layer::HandleMessage(message);
		return;
	}
}
