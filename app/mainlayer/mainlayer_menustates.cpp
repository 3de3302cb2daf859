// The menu items' enabled states and check marks, recomputed from the application, its panels
// and the current document each time a menu of the bar opens or its shortcuts are matched. One
// table holds every document-dependent item: its enable rule, its check rule and what it shows
// without a document.
#include "mainlayer/mainlayer.h"

#include <cmath>
#include <memory>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer_p.h"
#include "mainlayer/menubartable.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"
#include "panels/smallpanels/poseblenddlog.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/menuscript.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"

namespace {

// What a run of the update knows of the document; only filled with one.
struct StateContext {
	const MainLayer* main = nullptr;
	KovoDoc* document = nullptr;
	int32_t frame = 0;
	bool hasPath = false;
	KovoLayer* layer = nullptr;
	K_Mesh* mesh = nullptr;
	MeshLayer* meshLayer = nullptr;
	K_Skeleton* skeleton = nullptr;
	K_Skeleton* controlling = nullptr;
	int32_t points = 0;
	int32_t selectedPoints = 0;
	int32_t shapes = 0;
	int32_t selectedShapes = 0;
	int32_t bones = 0;
	int32_t selectedBones = 0;
	// A movie layer beside the current layer holds tracking points.
	bool trackingSource = false;
	// The document holds 3D content.
	bool has3D = false;
	bool gridOn = false;
	KovoView* view = nullptr;
	// The Timeline panel is in the window, with its options toolbar shown.
	bool timeline = false;
	bool timelineOptions = false;
};

using Rule = bool (*)(const StateContext&);

// What an item shows without a document.
enum class Without : uint8_t {
	kDisable,
	// Disabled and unchecked.
	kDisableUncheck,
	// Disabled, its check mark still following its rule.
	kDisableCheck,
	// Enabled as it is, unchecked.
	kUncheck,
};

constexpr int8_t kAllMenus = -1;

struct StateRow {
	int32_t first;
	int32_t last;
	// The menu the states are written through; kAllMenus writes through the whole bar.
	int8_t menu;
	// Null: the enabled state is not set.
	Rule enabled;
	// Null: the check mark is not set.
	Rule checked;
	Without without;
};

bool Always(const StateContext&)
{
	return true;
}
bool HasPath(const StateContext& c)
{
	return c.hasPath;
}
bool FrameNotZero(const StateContext& c)
{
	return c.frame != 0;
}
bool FrameAboveOne(const StateContext& c)
{
	return c.frame > 1;
}
bool MeshSelected(const StateContext& c)
{
	return c.mesh != nullptr && c.selectedPoints > 0;
}
bool MeshFrozen(const StateContext& c)
{
	return c.mesh != nullptr && c.frame != 0 && c.points > 0;
}
bool MeshFrozenSelected(const StateContext& c)
{
	return c.mesh != nullptr && c.frame != 0 && c.selectedPoints > 0;
}
bool ShapesSelected(const StateContext& c)
{
	return c.selectedShapes > 0;
}
bool LayerIsImage(const StateContext& c)
{
	return c.layer != nullptr && c.layer->LayerType() == LT_IMAGE;
}
bool LayerIsMovie(const StateContext& c)
{
	return LayerIsImage(c) && static_cast<ImageLayer*>(c.layer)->IsMovieLayer();
}
bool Controlled(const StateContext& c)
{
	return c.controlling != nullptr;
}
bool FlexiBound(const StateContext& c)
{
	return c.controlling != nullptr && c.layer != nullptr && c.layer->LayerParentBone() == -2;
}
bool BonesAny(const StateContext& c)
{
	return c.bones > 0;
}
bool BonesSelected(const StateContext& c)
{
	return c.selectedBones > 0;
}
bool OwnBonesFrozen(const StateContext& c)
{
	return c.skeleton != nullptr && c.frame != 0 && c.bones > 0;
}
bool OwnBonesSelected(const StateContext& c)
{
	return c.skeleton != nullptr && c.selectedBones > 0;
}

// The first selected bone whose parent is selected too: its angle at frame 0, folded into one
// turn, is within ten degrees of straight.
bool SmoothJointPossible(const StateContext& c)
{
	if (c.controlling == nullptr || c.selectedBones != 2)
		return false;
	const K_Skeleton& skeleton = *c.controlling;
	for (int32_t i = 0; i < skeleton.CountBones(); i++) {
		const K_Bone* bone = skeleton.Bone(i);
		if (bone == nullptr || !bone->fSelected || bone->fParent < 0)
			continue;
		const K_Bone* parent = skeleton.Bone(bone->fParent);
		if (parent == nullptr || !parent->fSelected)
			continue;
		float angle = bone->fAnimAngle.GetValue(0);
		while (angle > 3.1415927f)
			angle -= 6.2831855f;
		while (angle < -3.1415927f)
			angle += 6.2831855f;
		return std::fabs(angle) < 0.17453294f;
	}
	return false;
}

bool FrameCheck(const StateContext& c)
{
	return c.frame == 0;
}

const KovoModelState& State()
{
	return KovoModelState::Instance();
}

// Every item whose state depends on the document, in menu order.
constexpr StateRow kRows[] = {
    // File
    {3112, 3112, kAllMenus, &Always, nullptr, Without::kDisable},
    {3113, 3113, kAllMenus,
        [](const StateContext& c) {
	        auto* window = dynamic_cast<KovoWnd*>(c.main->Window());
	        return window != nullptr && window->CountDocuments() > 1;
        },
        nullptr, Without::kDisable},
    {3114, 3116, kAllMenus, &Always, nullptr, Without::kDisable},
    {3117, 3117, kAllMenus, [](const StateContext& c) { return c.hasPath && c.document->IsModified(); },
        nullptr, Without::kDisable},
    {3118, 3120, kAllMenus, &Always, nullptr, Without::kDisable},
    {3161, 3161, kAllMenus, &Always, nullptr, Without::kDisable},
    {3122, 3122, kAllMenus, &Always, nullptr, Without::kDisable},
    {3123, 3123, kAllMenus, &HasPath, nullptr, Without::kDisable},
    {3124, 3128, kAllMenus, &Always, nullptr, Without::kDisable},
    {3129, 3129, kAllMenus, [](const StateContext& c) { return c.document->ExportEntry().valid; },
        nullptr, Without::kDisable},
    {3131, 3131, kAllMenus, &Always, nullptr, Without::kDisable},
    {3133, 3134, kAllMenus, [](const StateContext& c) { return c.has3D; }, nullptr,
        Without::kDisable},
    {3135, 3136, kAllMenus, &Always, nullptr, Without::kDisable},
    {3141, 3142, kAllMenus, &Always, nullptr, Without::kDisable},
    {3144, 3150, kAllMenus, &Always, nullptr, Without::kDisable},
    {3153, 3155, kAllMenus, &Always, nullptr, Without::kDisable},
    // Edit. Cut, Copy, Paste and Paste Relative follow the selection and the clipboards.
    {3250, 3250, kAllMenus, [](const StateContext& c) { return c.document->IsUndoable(); },
        nullptr, Without::kDisable},
    {3251, 3251, kAllMenus, [](const StateContext& c) { return c.document->IsRedoable(); },
        nullptr, Without::kDisable},
    {3252, 3252, kAllMenus, [](const StateContext& c) { return c.main->IsCuttable(); }, nullptr,
        Without::kDisable},
    {3253, 3253, kAllMenus, [](const StateContext& c) { return c.main->IsCopyable(); }, nullptr,
        Without::kDisable},
    {3254, 3254, kAllMenus, [](const StateContext& c) { return c.main->IsPasteable(false); },
        nullptr, Without::kDisable},
    {3255, 3255, kAllMenus, [](const StateContext& c) { return c.main->IsPasteable(true); },
        nullptr, Without::kDisable},
    {3256, 3259, kAllMenus, &Always, nullptr, Without::kDisable},
    {3260, 3260, kAllMenus,
        [](const StateContext& c) {
	        return c.layer != nullptr && std::fabs(c.layer->ScaleNormalization() - 1.0f) > 0.0001f;
        },
        nullptr, Without::kDisable},
    {3261, 3261, kAllMenus, [](const StateContext& c) { return c.points > 0 || c.bones > 0; },
        nullptr, Without::kDisable},
    {3262, 3262, kAllMenus, &Always, nullptr, Without::kDisable},
    {3263, 3263, kAllMenus, [](const StateContext& c) { return c.points > 0 || c.bones > 0; },
        nullptr, Without::kDisable},
    {3264, 3264, kAllMenus,
        [](const StateContext& c) { return c.selectedPoints > 0 || c.selectedBones > 0; }, nullptr,
        Without::kDisable},
    // Draw
    {3280, 3280, menubar::kDrawMenu, &Always, nullptr, Without::kDisable},
    {3281, 3281, menubar::kDrawMenu, [](const StateContext& c) { return MeshSelected(c) && c.gridOn; },
        nullptr, Without::kDisable},
    {3282, 3285, menubar::kDrawMenu, &MeshSelected, nullptr, Without::kDisable},
    {3286, 3289, menubar::kDrawMenu, &ShapesSelected, nullptr, Without::kDisable},
    {3290, 3290, menubar::kDrawMenu, &LayerIsImage, nullptr, Without::kDisable},
    {3291, 3291, menubar::kDrawMenu,
        [](const StateContext& c) {
	        return LayerIsImage(c) && c.layer->GetDistortionMeshLayer() == nullptr && c.frame == 0;
        },
        nullptr, Without::kDisable},
    {3292, 3292, menubar::kDrawMenu, [](const StateContext& c) { return c.mesh != nullptr; },
        [](const StateContext& c) {
	        return c.meshLayer != nullptr && c.meshLayer->ContinuousTriangulation();
        },
        Without::kDisable},
    {3293, 3293, menubar::kDrawMenu, &MeshSelected, nullptr, Without::kDisable},
    {3294, 3294, menubar::kDrawMenu, [](const StateContext& c) { return c.mesh != nullptr && c.points > 0; },
        nullptr, Without::kDisable},
    {3295, 3295, menubar::kDrawMenu, &ShapesSelected, nullptr, Without::kDisable},
    {3296, 3296, menubar::kDrawMenu, [](const StateContext& c) { return c.shapes > 0; }, nullptr,
        Without::kDisable},
    {3297, 3297, menubar::kDrawMenu, &MeshFrozen, nullptr, Without::kDisable},
    {3298, 3298, menubar::kDrawMenu, &MeshFrozenSelected, nullptr, Without::kDisable},
    {3299, 3299, menubar::kDrawMenu, &MeshFrozen, nullptr, Without::kDisable},
    {3300, 3300, menubar::kDrawMenu, &MeshFrozenSelected, nullptr, Without::kDisable},
    {3301, 3301, menubar::kDrawMenu, &MeshFrozen, nullptr, Without::kDisable},
    // Bone
    {3320, 3322, menubar::kBoneMenu, [](const StateContext& c) { return Controlled(c) && MeshSelected(c); },
        nullptr, Without::kDisable},
    {3323, 3323, menubar::kBoneMenu, &Controlled, nullptr, Without::kDisable},
    {3324, 3324, menubar::kBoneMenu, &Controlled, &FlexiBound, Without::kDisableUncheck},
    {3325, 3325, menubar::kBoneMenu, &Controlled, nullptr, Without::kDisable},
    {3326, 3326, menubar::kBoneMenu,
        [](const StateContext& c) {
	        return Controlled(c) && c.layer != nullptr
	            && (!c.layer->IsGroupType() || c.layer->LayerParentBone() == -2);
        },
        nullptr, Without::kDisable},
    {3327, 3327, menubar::kBoneMenu, &SmoothJointPossible, nullptr, Without::kDisable},
    {3328, 3328, menubar::kBoneMenu, &Controlled, nullptr, Without::kDisable},
    {3329, 3329, menubar::kBoneMenu, &Always, nullptr, Without::kDisable},
    {3330, 3330, menubar::kBoneMenu, &BonesAny, [](const StateContext&) { return State().hideControlledBones; },
        Without::kDisable},
    {3331, 3331, menubar::kBoneMenu,
        [](const StateContext& c) { return c.selectedBones == 1 && c.trackingSource; }, nullptr,
        Without::kDisable},
    {3332, 3332, menubar::kBoneMenu,
        [](const StateContext& c) { return c.skeleton != nullptr && c.selectedBones == 1; }, nullptr,
        Without::kDisable},
    {3333, 3333, menubar::kBoneMenu, &BonesSelected, nullptr, Without::kDisable},
    {3334, 3335, menubar::kBoneMenu, &BonesAny, nullptr, Without::kDisable},
    {3336, 3336, menubar::kBoneMenu, &OwnBonesFrozen, nullptr, Without::kDisable},
    {3337, 3337, menubar::kBoneMenu,
        [](const StateContext& c) { return OwnBonesSelected(c) && c.frame != 0; }, nullptr,
        Without::kDisable},
    {3338, 3338, menubar::kBoneMenu, &OwnBonesFrozen, nullptr, Without::kDisable},
    {3339, 3339, menubar::kBoneMenu, &OwnBonesSelected, nullptr, Without::kDisable},
    {3340, 3340, menubar::kBoneMenu, [](const StateContext& c) { return c.skeleton != nullptr && c.bones > 0; },
        nullptr, Without::kDisable},
    {3341, 3342, menubar::kBoneMenu,
        [](const StateContext& c) { return c.skeleton != nullptr && c.skeleton->CountGroups() > 0; },
        nullptr, Without::kDisable},
    // Animation
    {3360, 3360, menubar::kAnimationMenu, &Always, [](const StateContext&) { return bool(State().frameSkipping); },
        Without::kDisableCheck},
    {3361, 3361, menubar::kAnimationMenu, &Always,
        [](const StateContext&) { return bool(State().enableBoneDynamics); }, Without::kDisableCheck},
    {3362, 3362, menubar::kAnimationMenu, &FrameNotZero, nullptr, Without::kDisable},
    {3363, 3367, menubar::kAnimationMenu, &Always, nullptr, Without::kDisable},
    {3368, 3368, menubar::kAnimationMenu, &FrameNotZero, nullptr, Without::kDisable},
    {3369, 3369, menubar::kAnimationMenu, &Always, [](const StateContext&) { return bool(State().autoFreezeKeys); },
        Without::kDisable},
    {3370, 3371, menubar::kAnimationMenu, &Always, nullptr, Without::kDisable},
    {3372, 3372, menubar::kAnimationMenu, &FrameAboveOne, nullptr, Without::kDisable},
    {3373, 3373, menubar::kAnimationMenu, &FrameNotZero, nullptr, Without::kDisable},
    {3374, 3375, menubar::kAnimationMenu, &Always, nullptr, Without::kDisable},
    {3376, 3376, menubar::kAnimationMenu, &FrameAboveOne, nullptr, Without::kDisable},
    {3377, 3377, menubar::kAnimationMenu, &FrameNotZero, nullptr, Without::kDisable},
    {3378, 3379, menubar::kAnimationMenu, &Always, nullptr, Without::kDisable},
    {3380, 3380, menubar::kAnimationMenu, [](const StateContext& c) { return c.main->CanCopyDeepFrameRange(); },
        nullptr, Without::kDisable},
    {3381, 3381, menubar::kAnimationMenu, [](const StateContext& c) { return c.main->CanPasteDeepFrames(); },
        nullptr, Without::kDisable},
    {3382, 3382, menubar::kAnimationMenu, &Always,
        [](const StateContext&) { return State().useMasterAnimChannel; }, Without::kDisable},
    {3383, 3383, menubar::kAnimationMenu, [](const StateContext& c) { return c.trackingSource; }, nullptr,
        Without::kDisable},
    {3384, 3384, menubar::kAnimationMenu,
        [](const StateContext& c) {
	        return c.frame > 0 && c.layer != nullptr && c.layer->IsPhysicsInEffect(c.frame)
	            && (c.layer->LayerType() == LT_VECTOR || c.layer->LayerType() == LT_BONE);
        },
        nullptr, Without::kDisable},
    {3387, 3387, menubar::kAnimationMenu, &Always, [](const StateContext&) { return bool(State().muteSoundtrack); },
        Without::kDisable},
    {3389, 3390, menubar::kAnimationMenu,
        [](const StateContext& c) {
	        return c.layer != nullptr && c.layer->IsAudioType();
        },
        nullptr, Without::kDisable},
    {3391, 3391, menubar::kAnimationMenu, &LayerIsMovie, nullptr, Without::kDisable},
    // View
    {3620, 3620, menubar::kViewMenu, &Always, [](const StateContext&) { return bool(State().showDocumentTabs); },
        Without::kDisable},
    {3621, 3630, menubar::kViewMenu, &Always, nullptr, Without::kDisable},
    {3631, 3631, menubar::kViewMenu, &Always, [](const StateContext& c) { return c.gridOn; },
        Without::kDisableUncheck},
    {3632, 3632, menubar::kViewMenu, &Always, nullptr, Without::kDisable},
    {3633, 3633, menubar::kViewMenu, [](const StateContext& c) { return c.gridOn; },
        [](const StateContext&) { return !State().gridSnapping; }, Without::kDisableUncheck},
    {3634, 3634, menubar::kViewMenu, &Always,
        [](const StateContext& c) { return c.document->fShowVideoSafeZones; }, Without::kDisableUncheck},
    {3635, 3635, menubar::kViewMenu, &Always, [](const StateContext& c) { return c.document->fShowOutputOnly; },
        Without::kDisableUncheck},
    {3636, 3636, menubar::kViewMenu, &Always, nullptr, Without::kDisable},
    {3637, 3637, menubar::kViewMenu,
        [](const StateContext& c) { return c.view != nullptr && c.view->IsTracingEnabled(); },
        [](const StateContext& c) { return c.view != nullptr && c.view->IsTracingOn(); },
        Without::kDisableUncheck},
    {3638, 3638, menubar::kViewMenu, &Always,
        [](const StateContext& c) { return (c.main->ViewQualityFlags() & 0x2) != 0; }, Without::kDisable},
    {3639, 3639, menubar::kViewMenu, &Always, [](const StateContext&) { return AppPrefs().automaticCurveHiding; },
        Without::kDisable},
    {3640, 3640, menubar::kViewMenu, &Always,
        [](const StateContext& c) { return (c.main->ViewQualityFlags() & 0x1000) != 0; },
        Without::kDisable},
    {3641, 3641, menubar::kViewMenu, &Always, [](const StateContext&) { return State().activeSwitchLayerOnly; },
        Without::kDisable},
    {3642, 3642, menubar::kViewMenu,
        [](const StateContext& c) { return c.frame != 0 || c.main->DesignModeFrame() >= 1; },
        &FrameCheck, Without::kDisable},
    {3643, 3643, menubar::kViewMenu, &Always, [](const StateContext&) { return State().fbxPreviewMode; },
        Without::kDisableUncheck},
    {3644, 3644, menubar::kViewMenu,
        [](const StateContext& c) {
	        return c.view != nullptr && c.view->Document() != nullptr
	            && c.view->Document()->StereoSeparation() >= 0.000001f;
        },
        [](const StateContext& c) { return c.view != nullptr && c.view->IsStereoOn(); },
        Without::kDisableUncheck},
    {3645, 3645, menubar::kViewMenu, [](const StateContext& c) { return c.timeline; },
        [](const StateContext& c) { return c.timelineOptions; }, Without::kDisableCheck},
    {3646, 3646, menubar::kViewMenu, [](const StateContext& c) { return c.timeline; }, nullptr,
        Without::kDisable},
    {3647, 3647, menubar::kViewMenu, [](const StateContext& c) { return c.timeline; },
        [](const StateContext& c) { return c.document->fOnionsEnabled; }, Without::kDisableUncheck},
    {3648, 3648, menubar::kViewMenu, &Always,
        [](const StateContext&) { return bool(State().showPlayControlsAndViewSettings); },
        Without::kDisableCheck},
    {3650, 3650, menubar::kViewMenu, &Always, nullptr, Without::kUncheck},
    {3651, 3651, menubar::kViewMenu, &Always, [](const StateContext& c) { return c.document->fShowRuleOfThirds; },
        Without::kDisableUncheck},
    {3652, 3653, menubar::kViewMenu, &Always, nullptr, Without::kDisable},
    {3654, 3654, menubar::kViewMenu,
        [](const StateContext& c) { return c.layer != nullptr && c.layer->CurrentAction()[0] != '\0'; },
        nullptr, Without::kDisable},
    // Window
    {3676, 3676, kAllMenus, &Always, nullptr, Without::kDisable},
};

bool BoolPreference(const char* key)
{
	bool value = false;
	if (VD_App* app = VD_App::Instance())
		(void)app->GetPrefs().FindBool(key, value);
	return value;
}

} // namespace

void MainLayer::PrepareMenuBar()
{
	UpdateMenuStates();
}

void MainLayer::UpdateMenuStates()
{
	if (fMenuBar == nullptr)
		return;
	VD_MenuBar& bar = *fMenuBar;
	auto* window = dynamic_cast<KovoWnd*>(Window());
	auto* application = dynamic_cast<Kovo*>(VD_App::Instance());

	if (VD_Menu* windowMenu = MenuAt(menubar::kWindowMenu)) {
		// A panel's item is checked while it exists; a Docking item follows the panel, else the
		// preference it left.
		const auto held = [](VD_DockingView* panel) -> VD_DockingView* {
			const auto* hooks = dynamic_cast<const MainPanel*>(panel);
			return hooks != nullptr ? hooks->HeldPanel() : nullptr;
		};
		const auto docked = [](const VD_DockingView* panel, const char* preference) {
			return panel != nullptr ? panel->IsDocked() : BoolPreference(preference);
		};
		VD_DockingView* tools = WindowPanel(mainpanel::kTools);
		VD_DockingView* layers = WindowPanel(mainpanel::kLayers);
		VD_DockingView* timeline = WindowPanel(mainpanel::kTimeline);
		VD_DockingView* style = WindowPanel(mainpanel::kStyle);
		VD_DockingView* actions = WindowPanel(mainpanel::kActions);
		VD_DockingView* comps = held(layers);
		VD_DockingView* keyframe = held(timeline);
		const auto* layerHooks = dynamic_cast<const MainPanel*>(layers);
		windowMenu->SetChecked(3684, tools != nullptr);
		windowMenu->SetChecked(3685, layers != nullptr);
		windowMenu->SetChecked(3691, comps != nullptr);
		windowMenu->SetChecked(3686, timeline != nullptr);
		windowMenu->SetChecked(3687, style != nullptr);
		windowMenu->SetChecked(3689, keyframe != nullptr);
		windowMenu->SetChecked(3692, actions != nullptr);
		windowMenu->SetChecked(3676, window != nullptr && window->RecordingWindow() != nullptr);
		windowMenu->SetChecked(3675, WindowPanel(mainpanel::kLibrary) != nullptr);
		windowMenu->SetChecked(3679, layerHooks != nullptr && layerHooks->SettingsShown());
		// Its window's close box only hides the Blend Morphs panel.
		const PoseBlendDlog* blending = PoseBlendDlog::Instance();
		windowMenu->SetChecked(3680, blending != nullptr && blending->IsShown());
		windowMenu->SetChecked(3688, WindowPanel(mainpanel::kSwitchSelection) != nullptr);
		windowMenu->SetChecked(3670, docked(tools, "ToolWnd_Docked"));
		windowMenu->SetChecked(3671, docked(layers, "LayerWnd_Docked"));
		windowMenu->SetChecked(3690, docked(comps, "LayerCompsView_Docked"));
		windowMenu->SetChecked(3672, docked(timeline, "TimelineWnd_Docked"));
		windowMenu->SetChecked(3673, docked(style, "StyleWnd_Docked"));
		windowMenu->SetChecked(3682, docked(keyframe, "KeyframeDlog_Docked"));
		windowMenu->SetChecked(3674, actions != nullptr && actions->IsDocked());
	}
	const VD_Path content = application != nullptr ? application->UserContentPath(nullptr) : VD_Path();
	bar.SetEnabled(3156, !content.IsEmpty() && content.IsFolder());
	if (VD_Menu* debug = MenuAt(fDebugMenuIndex)) {
		for (int32_t id : {3800, 3801, 3805})
			debug->SetEnabled(id, true);
	}

	const auto write = [&](const StateRow& row, int32_t id, bool enabled, bool setEnabled,
	                       bool checked, bool setChecked) {
		if (row.menu == kAllMenus) {
			if (setEnabled)
				bar.SetEnabled(id, enabled);
			if (setChecked)
				bar.SetChecked(id, checked);
			return;
		}
		VD_Menu* menu = MenuAt(row.menu);
		if (menu == nullptr)
			return;
		if (setEnabled)
			menu->SetEnabled(id, enabled);
		if (setChecked)
			menu->SetChecked(id, checked);
	};

	StateContext c;
	c.main = this;
	c.view = fCurrentView;
	c.timeline = TimelinePanel() != nullptr;
	c.timelineOptions = _TimelineOperations() != nullptr && _TimelineOperations()->OptionsShown();
	c.gridOn = KovoModelState::Instance().gridOn;
	std::unique_ptr<ScriptInterface> si;
	if (fDoc != nullptr) {
		const CommandContext context = _CurrentContext();
		c.document = fDoc;
		c.frame = fDoc->CurFrame();
		c.hasPath = fDoc->HasFilePath();
		c.layer = context.layer;
		c.mesh = context.mesh;
		if (c.mesh != nullptr)
			c.meshLayer = static_cast<MeshLayer*>(context.drawingLayer);
		c.skeleton = context.skeleton;
		c.controlling = context.controllingSkeleton;
		if (c.layer != nullptr)
			c.trackingSource = HasTrackingSourceBeside(*fDoc, c.layer);
		si = std::make_unique<ScriptInterface>(fDoc, fCurrentView);
		c.points = c.mesh != nullptr ? si->CountPoints() : 0;
		c.selectedPoints = c.mesh != nullptr ? si->CountSelectedPoints() : 0;
		c.shapes = c.mesh != nullptr ? si->CountShapes() : 0;
		c.selectedShapes = c.mesh != nullptr ? si->CountSelectedShapes() : 0;
		c.bones = si->CountBones();
		c.selectedBones = si->CountSelectedBones();
		VD_ArrayList threeD;
		fDoc->Collect3DLayers(threeD);
		c.has3D = threeD.Count() > 0;
	}

	for (const StateRow& row : kRows) {
		for (int32_t id = row.first; id <= row.last; id++) {
			if (fDoc != nullptr) {
				write(row, id, row.enabled != nullptr && row.enabled(c), row.enabled != nullptr,
				    row.checked != nullptr && row.checked(c), row.checked != nullptr);
				continue;
			}
			switch (row.without) {
			case Without::kDisable:
				write(row, id, false, true, false, false);
				break;
			case Without::kDisableUncheck:
				write(row, id, false, true, false, true);
				break;
			case Without::kDisableCheck:
				write(row, id, false, true, row.checked != nullptr && row.checked(c),
				    row.checked != nullptr);
				break;
			case Without::kUncheck:
				write(row, id, false, false, false, true);
				break;
			}
		}
	}

	if (fDoc != nullptr && window != nullptr && fViewMenu != nullptr) {
		const int32_t current = window->CurrentIndex();
		for (int32_t i = 0; current >= 0 && i < window->CountDocuments(); i++)
			fViewMenu->SetChecked(21300 + i, i == current);
	}

	if (VD_Menu* test = MenuAt(fTestMenuIndex)) {
		const char* path = fDoc != nullptr && fDoc->HasFilePath() ? fDoc->FilePath() : nullptr;
		test->SetEnabled(3760, path != nullptr && ExtensionIsLegacyFormat(path));
		test->SetEnabled(3764, path != nullptr && ExtensionIsJsonFormat(path));
	}

	ScriptManager* manager = ToolScriptManager();
	if (VD_Menu* scripts = MenuAt(menubar::kScriptsMenu); scripts != nullptr && manager != nullptr) {
		const auto& menuScripts = manager->MenuScripts();
		for (size_t i = 0; i < menuScripts.size() && 3400 + int32_t(i) <= 3596; i++)
			scripts->SetEnabled(3400 + int32_t(i), si != nullptr && menuScripts[i]->IsEnabled(*si));
	}
}
