#include "mainlayer/menubartable.h"

#include <cstring>
#include <memory>

#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindingsfile.h"

namespace {

using K = MenuRowKind;

constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;

constexpr MenuRow Item(const char* label, int32_t id, char key = 0, int32_t modifiers = 0,
    const char* binding = nullptr)
{
	return MenuRow {K::kItem, label, id, key, modifiers, binding};
}
constexpr MenuRow Sep()
{
	return MenuRow {K::kSeparator};
}
constexpr MenuRow Sub(const char* label)
{
	return MenuRow {K::kSubmenu, label};
}
constexpr MenuRow End()
{
	return MenuRow {K::kEnd};
}
constexpr MenuRow Special(MenuRowKind kind, const char* label = nullptr)
{
	return MenuRow {kind, label};
}

constexpr MenuRow kFile[] = {
    Item("/Menus/File/New=New", 3110, 'N'),
    Item("/Menus/File/NewWorkspace=New Workspace...", 3157),
    Special(K::kTemplates, "/Menus/File/NewFromTemplate=New From Template "),
    Sep(),
    Item("/Menus/File/Open=Open...", 3111, 'O'),
    Special(K::kOpenRecent, "/Menus/File/OpenRecent/OpenRecent=Open Recent"),
    Item("/Menus/File/Close=Close", 3112, 'W'),
    Item("/Menus/File/CloseAll=Close All", 3113),
    Sep(),
    Item("/Menus/File/Save=Save", 3114, 'S'),
    Item("/Menus/File/SaveAs=Save As...", 3115, 'S', kShift),
    Item("/Menus/File/SaveAll=Save All", 3116),
    Item("/Menus/File/Revert=Revert", 3117),
    Item("/Menus/File/GatherMedia=Gather Media...", 3118),
    Sub("/Menus/File/ExportAsPreviousVersion=Export As Previous Version"),
    Item("/Menus/File/ExportAsVersion9File=Export As Version 9 File...", 3119),
    Item("/Menus/File/ExportAsVersion10File=Export As Version 10 File...", 3120),
    Item("/Menus/File/ExportAsVersion11File=Export As Version 11 File...", 3161),
    End(),
    Sep(),
    Item("/Menus/File/RemoveCommentsAndTags=Remove Comments & Tags...", 3155),
    Sep(),
    Item("/Menus/File/ProjectSettings=Project Settings...", 3122, 'P', kShift),
    Sep(),
    Sub("/Menus/File/Import/Import=Import"),
    Item("/Menus/File/Import/ImportAny=General Import...", 3140),
    Sep(),
    Item("/Menus/File/Import/KovoObject=Kovo Object...", 3141),
    Item("/Menus/File/Import/KovoStyles=Kovo Styles...", 3154),
    Item("/Menus/File/Import/Image=Image...", 3142),
    Item("/Menus/File/Import/ImageSequence=Image Sequence...", 3143),
    Item("/Menus/File/Import/Movie=Movie...", 3144),
    Sub("/Menus/File/Import/VectorFile=Vector File "),
    Item("/Menus/File/Import/SVGFile=SVG File...", 3145),
    Item("/Menus/File/Import/IllustratorFile=Adobe Illustrator File...", 3146),
    Item("/Menus/File/Import/EPSFile=EPS File...", 3147),
    End(),
    Item("/Menus/File/Import/TracingImage=Tracing Image...", 3148),
    Item("/Menus/File/Import/AudioFile=Audio File...", 3149),
    Item("/Menus/File/Import/3DModel=OBJ 3D Model...", 3150),
    Sep(),
    Special(K::kLibrary, "/Menus/File/Import/Library=Library"),
    End(),
    Sep(),
    Item("/Menus/File/ShowInExplorer=Show In Explorer", 3123),
    Item("/Menus/File/RefreshMedia=Refresh Media", 3124, 'M', kShift),
    Item("/Menus/File/Preview=Preview...", 3125, 'R'),
    Item("/Menus/File/PreviewNoAntialiasing=Preview No Antialiasing...", 3126),
    Item("/Menus/File/PreviewAnimation=Preview Animation...", 3128, 'R', kShift),
    Item("/Menus/File/ExportAnimation=Export Animation...", 3127, 'E'),
    Item("/Menus/File/ExportAnimationWithPreviousSettings=Export Animation With Previous Settings",
        3129, 'E', kShift),
    Item("/Menus/File/KovoExporter=Kovo Exporter...", 3139, 'B'),
    Sub("/Menus/File/Export/Export=Export"),
    Item("/Menus/File/ExportFBX=Export FBX...", 3131),
    Item("/Menus/File/ExportStyles=Export Styles...", 3153),
    Item("/Menus/File/ExportFrameToSVG=Export Frame To SVG...", 3136),
    Item("/Menus/File/ExportOBJ=Export OBJ...", 3133),
    Item("/Menus/File/ExportPOV=Export POV...", 3134),
    Item("/Menus/File/ExportSoundtrack=Export Soundtrack...", 3135),
    End(),
    Item("/Menus/File/OpenContentFolder=Open Custom Content Folder", 3156),
    Special(K::kRelaunch, "/Menus/File/RelaunchIn32BitMode=Relaunch In 32-bit Mode"),
    Sep(),
    Item("/Menus/File/Quit=Quit", -1010, 'Q'),
};

constexpr MenuRow kEdit[] = {
    Item("/Menus/Edit/Undo=Undo", 3250, 'Z'),
    Item("/Menus/Edit/Redo=Redo", 3251, 'Z', kShift),
    Sep(),
    Item("/Menus/Edit/Cut=Cut", 3252, 'X'),
    Item("/Menus/Edit/Copy=Copy", 3253, 'C'),
    Item("/Menus/Edit/Paste=Paste", 3254, 'V'),
    Item("/Menus/Edit/PasteRelative=Paste Relative", 3255),
    Item("/Menus/Edit/Clear=Clear", 3256),
    Sep(),
    Item("/Menus/Edit/CopyLayer=Copy Layer", 3257),
    Item("/Menus/Edit/PasteLayer=Paste Layer", 3258),
    Item("/Menus/Edit/NormalizeLayerScale=Normalize Layer Scale", 3259),
    Item("/Menus/Edit/ResetLayerScaleNormalization=Reset Layer Scale Normalization", 3260),
    Sep(),
    Item("/Menus/Edit/SelectAll=Select All", 3261, 'A'),
    Item("/Menus/Edit/SelectNone=Select None", 3262),
    Item("/Menus/Edit/SelectInverse=Select Inverse", 3263, 'I'),
    Item("/Menus/Edit/SelectConnected=Select Connected", 3264),
    Sep(),
    Item("/Menus/Edit/EditKeyBindings=Edit Keyboard Shortcuts...", 3267),
    Item("/Menus/Edit/Preferences=Preferences...", -1012),
};

constexpr MenuRow kDraw[] = {
    Item("/Menus/Draw/InsertText=Insert Text...", 3280, 'T'),
    Sep(),
    Item("/Menus/Draw/SnapToGrid=Snap To Grid", 3281),
    Item("/Menus/Draw/ResetLineWidth=Reset Line Width", 3282, 'L'),
    Item("/Menus/Draw/RandomLineWidth=Random Line Width...", 3283, 'D'),
    Sep(),
    Item("/Menus/Draw/Peak=Peak", 3284, 'P'),
    Item("/Menus/Draw/Smooth=Smooth", 3285, 'M'),
    Sep(),
    Item("/Menus/Draw/RaiseShape=Raise Shape", 3286),
    Item("/Menus/Draw/LowerShape=Lower Shape", 3287),
    Item("/Menus/Draw/RaiseToFront=Raise To Front", 3288),
    Item("/Menus/Draw/LowerToBack=Lower To Back", 3289),
    Sep(),
    Item("/Menus/Draw/TraceImage=Trace Image...", 3290),
    Item("/Menus/Draw/CreateSmartWarpLayer=Create Smart Warp Layer", 3291),
    Item("/Menus/Draw/Triangulate2DMesh=Triangulate 2D Mesh", 3292),
    Sep(),
    Item("/Menus/Draw/HideSelectedPoints=Hide Selected Points", 3293),
    Item("/Menus/Draw/ShowAllPoints=Show All Points", 3294),
    Sep(),
    Item("/Menus/Draw/HideShape=Hide Shape", 3295, 'H', kShift),
    Item("/Menus/Draw/ShowAllShapes=Show All Shapes", 3296, 'U', kShift),
    Sep(),
    Item("/Menus/Draw/FreezePoints=Freeze Points", 3297, 'F'),
    Item("/Menus/Draw/FreezeSelectedPoints=Freeze Selected Points", 3298),
    Item("/Menus/Draw/FreezeVisiblePoints=Freeze Visible Points", 3299),
    Item("/Menus/Draw/ResetPoints=Reset Points", 3300),
    Item("/Menus/Draw/ResetAllPoints=Reset All Points", 3301),
};

constexpr MenuRow kBone[] = {
    Item("/Menus/Bone/ReleasePoints=Release Points", 3320),
    Item("/Menus/Bone/FlexiBindPoints=Flexi-Bind Points", 3322),
    Sep(),
    Item("/Menus/Bone/ReleaseLayer=Release Layer", 3323),
    Item("/Menus/Bone/FlexiBindLayer=Flexi-Bind Layer", 3324),
    Item("/Menus/Bone/ReleaseLayerAndPoints=Release Layer And Points", 3325),
    Sep(),
    Item("/Menus/Bone/UseSelectedBonesForFlexiBinding=Use Selected Bones For Flexi-Binding", 3326,
        'F', kShift),
    Item("/Menus/Bone/CreateSmoothJointForBonePair=Create Smooth Joint For Bone Pair", 3327),
    Item("/Menus/Bone/UseAllBonesForFlexiBinding=Use All Bones For Flexi-Binding", 3328),
    Item("/Menus/Bone/ResetAllBoneRigging=Reset All Bone Rigging", 3329),
    Sep(),
    Item("/Menus/Bone/HideSelectedBones=Hide Selected Bones", 3333),
    Item("/Menus/Bone/HideShowShyBones=Hide/Show Shy Bones", 3335),
    Item("/Menus/Bone/HideControlledBones=Hide Controlled Bones", 3330),
    Item("/Menus/Bone/ShowAllBones=Show All Bones", 3334),
    Sep(),
    Item("/Menus/Bone/TrackBoneToVideo=Track Bone To Video...", 3331),
    Sep(),
    Item("/Menus/Bone/MakeSmartBoneDial=Make Smart Bone Dial...", 3332),
    Sep(),
    Item("/Menus/Bone/EnableAllVitruvianBones=Enable All Vitruvian Bones", 3341),
    Item("/Menus/Bone/DisableAllVitruvianBones=Disable All Vitruvian Bones", 3342),
    Sep(),
    Item("/Menus/Bone/FreezePose=Freeze Pose", 3336, 'Y', kShift),
    Item("/Menus/Bone/FreezeSelectedBones=Freeze Selected Bones", 3337),
    Item("/Menus/Bone/FreezeVisibleBones=Freeze Visible Bones", 3338),
    Item("/Menus/Bone/ResetBone=Reset Bone", 3339),
    Item("/Menus/Bone/ResetAllBones=Reset All Bones", 3340),
};

constexpr MenuRow kAnimation[] = {
    Item("/Menus/Animation/AllowFrameSkipping=Allow Frame Skipping", 3360),
    Item("/Menus/Animation/EnableBoneDynamics=Enable Bone Dynamics", 3361),
    Sep(),
    Item("/Menus/Animation/ResetAllChannels=Reset All Layer Channels", 3362),
    Item("/Menus/Animation/ConsolidateLayerChannels=Consolidate Layer Channels", 3382),
    Item("/Menus/Animation/SetLayerStartTime=Set Layer Start Time", 3363),
    Item("/Menus/Animation/AlignLayerWithCamera=Align Layer With Camera", 3364),
    Sep(),
    Item("/Menus/Animation/SelectAllKeyframes=Select All Keyframes", 3365),
    Item("/Menus/Animation/RescaleKeyframes=Rescale Keyframes...", 3366),
    Item("/Menus/Animation/CopyCurrentFrame=Copy Current Frame...", 3367),
    Item("/Menus/Animation/AddKeyframe=Add Keyframe", 3368),
    Item("/Menus/Animation/AutoFreezeKeyframes=Auto-Freeze Keyframes", 3369),
    Sub("/Menus/Animation/ClearAnimation/ClearAnimation=Clear Animation"),
    Item("/Menus/Animation/ClearAnimation/FromLayer=From Layer", 3370),
    Item("/Menus/Animation/ClearAnimation/FromLayerAfterCurrentFrame=From Layer After Current "
         "Frame",
        3371),
    Item("/Menus/Animation/ClearAnimation/FromLayerBeforeCurrentFrame=From Layer Before Current "
         "Frame",
        3372),
    Item("/Menus/Animation/ClearAnimation/FromLayerAtCurrentFrame=From Layer At Current Frame",
        3373),
    Sep(),
    Item("/Menus/Animation/ClearAnimation/FromDocument=From Document", 3374),
    Item("/Menus/Animation/ClearAnimation/FromDocumentAfterCurrentFrame=From Document After "
         "Current Frame",
        3375),
    Item("/Menus/Animation/ClearAnimation/FromDocumentBeforeCurrentFrame=From Document Before "
         "Current Frame",
        3376),
    Item("/Menus/Animation/ClearAnimation/FromDocumentAtCurrentFrame=From Document At Current "
         "Frame",
        3377),
    End(),
    Item("/Menus/Animation/UnMuteAllChannels=Un-Mute All Channels", 3378),
    Sep(),
    Item("/Menus/Animation/MarkCurrentFrame=Copy Deep Frame", 3379),
    Item("/Menus/Animation/MarkFrameRange=Copy Deep Frame Range", 3380),
    Item("/Menus/Animation/DuplicateMarkedFrames=Paste Deep Frame(s)", 3381),
    Sep(),
    Item("/Menus/Animation/TrackLayerToVideo=Track Layer To Video...", 3383),
    Sep(),
    Item("/Menus/Animation/NudgePhysicsObject=Nudge Physics Object...", 3384, 'N', kShift),
    Sep(),
    Item("/Menus/Animation/MuteAudio=Mute Audio", 3387),
    Item("/Menus/Animation/RestartAudioTrack=Restart Audio Track", 3389),
    Item("/Menus/Animation/AudioLevel=Audio Level...", 3390),
    Sep(),
    Item("/Menus/Animation/RestartMovie=Restart Movie", 3391),
};

constexpr MenuRow kView[] = {
    Item("/Menus/View/Reset=Reset", 3621),
    Item("/Menus/View/ZoomIn=Zoom In", 3622),
    Item("/Menus/View/ZoomToLayer=Zoom To Layer", 3652),
    Item("/Menus/View/ZoomToSelection=Zoom To Selection", 3653),
    Item("/Menus/View/ZoomOut=Zoom Out", 3623),
    Sub("/Menus/View/Direction/Direction=Direction"),
    Item("/Menus/View/Direction/Camera=Camera", 3624),
    Item("/Menus/View/Direction/Front=Front", 3625),
    Item("/Menus/View/Direction/Top=Top", 3626),
    Item("/Menus/View/Direction/Right=Right", 3627),
    Item("/Menus/View/Direction/Back=Back", 3628),
    Item("/Menus/View/Direction/Bottom=Bottom", 3629),
    Item("/Menus/View/Direction/Left=Left", 3630),
    End(),
    Sep(),
    Item("/Menus/View/EnableGrid=Enable Grid", 3631, 'G'),
    Item("/Menus/View/GridSettings=Grid Settings...", 3632, 'G', kShift),
    Item("/Menus/View/DisableGridSnapping=Disable Grid Snapping", 3633),
    Item("/Menus/View/Show3DAxes=Show 3D Axes", 3650),
    Item("/Menus/View/VideoSafeZones=Video Safe Zones", 3634, 'V', kShift),
    Item("/Menus/View/ShowRuleOfThirds=Show Rule Of Thirds", 3651),
    Item("/Menus/View/ShowOutputOnly=Show Output Only", 3635, 'J'),
    Item("/Menus/View/ShowPlayViewControls=Show Play & View Controls", 3648),
    Item("/Menus/View/ShowTimelineOptionsToolbar=Show Timeline Options", 3645),
    Item("/Menus/View/TimelineChannels=Timeline Channels...", 3646),
    Item("/Menus/View/EnableOnionSkins=Enable Onion Skins", 3647),
    Sep(),
    Item("/Menus/View/SelectTracingImage=Select Tracing Image...", 3636, 'Y'),
    Item("/Menus/View/ShowTracingImage=Show Tracing Image", 3637, 'U'),
    Sep(),
    Item("/Menus/View/ShowCurves=Show Curves", 3638, 'C', kShift),
    Item("/Menus/View/AutoHideCurves=Auto Hide Curves", 3639, 'C', kShift),
    Item("/Menus/View/FadeUnselectedLayers=Fade Unselected Layers", 3640, 'A', kShift),
    Item("/Menus/View/ActiveSwitchLayerOnly=Active Switch Layer Only", 3641, 0, 0,
        "/Menus/View/SelectedAndActiveSwitchLayer"),
    Sep(),
    Item("/Menus/View/DesignMode=Design Mode", 3642, 'D', kShift),
    Item("/Menus/View/ReturnToMainline=Return To Mainline", 3654),
    Sep(),
    Item("/Menus/View/FBXPreviewMode=FBX Preview Mode", 3643),
    Sep(),
    Item("/Menus/View/Stereo=Stereo", 3644, '2', kShift),
    Sep(),
    Item("/Menus/View/ShowDocumentTabs=Show Document Tabs", 3620),
};

// The fixed end of the Scripts menu; the menu scripts come before it.
constexpr MenuRow kScripts[] = {
    Sep(),
    Item("/Menus/Scripts/OtherPopularScripts=Other Popular Scripts...", 3598),
    Item("/Menus/Scripts/ScriptingDocumentation=Scripting Documentation...", 3599),
    Item("/Menus/Scripts/InstallScript=Install Script...", 3597),
};

constexpr MenuRow kWindow[] = {
    Item("/Menus/Window/Tools=Tools", 3684),
    Item("/Menus/Window/Layers=Layers", 3685),
    Item("/Menus/Window/LayerComps=Layer Comps", 3691),
    Item("/Menus/Window/Timeline=Timeline", 3686, '['),
    Item("/Menus/Window/Style=Style", 3687, ']'),
    Item("/Menus/Window/Keyframe=Keyframe", 3689),
    Item("/Menus/Window/Actions=Actions", 3692),
    Sub("/Menus/Window/Docking/Docking=Docking"),
    Item("/Menus/Window/Docking/Tools=Tools", 3670),
    Item("/Menus/Window/Docking/Layers=Layers", 3671),
    Item("/Menus/Window/Docking/LayerComps=Layer Comps", 3690),
    Item("/Menus/Window/Docking/Timeline=Timeline", 3672),
    Item("/Menus/Window/Docking/Style=Style", 3673),
    Item("/Menus/Window/Docking/Keyframe=Keyframe", 3682),
    Item("/Menus/Window/Docking/Actions=Actions", 3674),
    End(),
    Sep(),
    Item("/Menus/Window/AudioRecording=Audio Recording", 3676),
    Item("/Menus/Window/CharacterWizard=Character Wizard", 3678),
    Item("/Menus/Window/Library=Library", 3675, 'L', kShift),
    Sep(),
    Item("/Menus/Window/BlendMorphs=Blend Morphs", 3680, 'B', kShift),
    Item("/Menus/Window/LayerSettings=Layer Settings", 3679, 'I', kShift),
    Item("/Menus/Window/SwitchSelection=Switch Selection", 3688),
    Sep(),
    Item("/Menus/Window/ToggleSecondaryWindows=Toggle Secondary Windows", 3683, '1', kAlt),
};

constexpr MenuRow kHelp[] = {
    Item("/Menus/Help/Help...=Help", 3720),
    Item("/Menus/Help/Tutorials...=Tutorials", 3732),
    Item("/Menus/Help/OnlineTutorials=Online Tutorials", 3725),
    Item("/Menus/Help/CommunityForums=Community Forums", 3736),
    Item("/Menus/Help/TechnicalSupport=Technical Support", 3734),
    Item("/Menus/Help/ShowAutosaveFiles=Show Autosave Files", 3735),
    Sep(),
    Item("/Menus/Help/OnlineVideoGallery=Online Video Gallery", 3730),
    Item("/Menus/Help/DownloadBonusContentPack=Download Free Content", 3729),
    Sep(),
    Item("/Menus/Help/CheckForUpdates=Check For Updates...", 3723),
    Item("/Menus/Help/WelcomeScreen=Welcome Screen...", 3726),
    Sep(),
    Item("/Menus/Help/AboutKovo=About Kovo...", -1011),
    Item("/Menus/Help/AboutScripts=About Scripts...", 3721),
};

// The developer menus' items are plain text without binding names, Batch Export aside.
constexpr MenuRow kDebug[] = {
    Item("Build Lua Docs... ", 3731, 0, 0, ""),
    Sep(),
    Item("Do Test", 3800, 0, 0, ""),
    Sep(),
    Item("Test CopyFileAsync...", 3801, 0, 0, ""),
    Item("Test VD_SmartAlerts", 3802, 0, 0, ""),
    Item("VD_Table Demo", 3804, 0, 0, ""),
    Item("/Menus/File/BatchExport=Batch Export...", 3805, 0, 0, "/Menus/File/BatchExport"),
    Sep(),
    Item("Dirty Document", 3803, 0, 0, ""),
    Sep(),
    Item("Reload Scripts", 3016, 0, 0, ""),
};

constexpr MenuRow kTest[] = {
    Item("Test Roundtrip This Document", 3760, 0, 0, ""),
    Item("Test Roundtrip...", 3761, 0, 0, ""),
    Item("Test Roundtrip (Folder)...", 3762, 0, 0, ""),
    Item("Test Roundtrip (Recurse Folder)...", 3763, 0, 0, ""),
    Sep(),
    Item("Test Load/Save This Document...", 3764, 0, 0, ""),
    Item("Test Load/Save New Format...", 3765, 0, 0, ""),
    Item("Test Load/Save New Format (Folder)...", 3766, 0, 0, ""),
    Item("Test Load/Save New Format (Recurse Folder)...", 3767, 0, 0, ""),
    Sep(),
    Item("Convert to Kovo Compressed...", 3768, 0, 0, ""),
    Item("Convert to Kovo Project...", 3769, 0, 0, ""),
    Item("Convert to Kovo (Legacy)...", 3770, 0, 0, ""),
    Sep(),
    Item("Convert to JSON...", 3771, 0, 0, ""),
    Item("Convert JSON to Kovo Compressed...", 3772, 0, 0, ""),
};

constexpr MenuTable kMainMenus[] = {
    {"/Menus/File/File=File", kFile},
    {"/Menus/Edit/Edit=Edit", kEdit},
    {"/Menus/Draw/Draw=Draw", kDraw},
    {"/Menus/Bone/Bone=Bone", kBone},
    {"/Menus/Animation/Animation=Animation", kAnimation},
    {"/Menus/Scripts/Scripts=Scripts", kScripts},
    {"/Menus/View/View=View", kView},
    {"/Menus/Window/Window=Window", kWindow},
    {"/Menus/Help/Help=Help", kHelp},
};

constexpr MenuTable kDebugMenu = {"Debug", kDebug, false};
constexpr MenuTable kTestMenu = {"Test", kTest, false};

// The path of a label key: the text before its "=".
VD_String KeyPath(const char* label)
{
	const char* equals = std::strchr(label, '=');
	VD_String path(label);
	return equals != nullptr ? path.Left(int32_t(equals - label)) : path;
}

void AddGroup(VD_KeyBindingNode& root, const MenuTable& menu, const char* groupKey)
{
	auto group = std::make_unique<VD_KeyBindingNode>(true);
	group->groupNameKey = groupKey;
	for (const MenuRow& row : menu.rows) {
		const VD_String name = menubar::BindingName(row, menu.localized);
		if (name.IsEmpty())
			continue;
		auto action = std::make_unique<VD_KeyBindingNode>(false);
		action->actionDescriptionKey = name;
		char key = 0;
		int32_t modifiers = 0;
		menubar::FactoryShortcut(row, key, modifiers);
		if (key != 0) {
			const char lower = key >= 'A' && key <= 'Z' ? char(key - 'A' + 'a') : key;
			std::unique_ptr<VD_String> keyName(FormatKeyName(lower));
			std::unique_ptr<VD_String> modifierNames(FormatModifierNames(uint32_t(modifiers)));
			action->keyEntries->Append(VD_String("EN ", *keyName).Buffer());
			action->modifierEntries->Append(VD_String("EN ", *modifierNames).Buffer());
		}
		group->AppendChild(action.release());
	}
	if (group->CountChildren() > 0)
		root.AppendChild(group.release());
}

} // namespace

namespace menubar {

std::span<const MenuTable> MainMenus()
{
	return kMainMenus;
}

const MenuTable& DebugMenu()
{
	return kDebugMenu;
}

const MenuTable& TestMenu()
{
	return kTestMenu;
}

VD_String BindingName(const MenuRow& row, bool localizedMenu)
{
	if (row.kind != MenuRowKind::kItem && row.kind != MenuRowKind::kRelaunch)
		return VD_String();
	if (row.binding != nullptr)
		return VD_String(row.binding);
	if (!localizedMenu || row.label == nullptr)
		return VD_String();
	return KeyPath(row.label);
}

void FactoryShortcut(const MenuRow& row, char& key, int32_t& modifiers)
{
	key = row.key;
	modifiers = row.modifiers;
	if (key == 0)
		return;
	// The table's modifiers add to Control: New is Control N, Redo Control Shift Z.
	modifiers |= kControl;
	if (row.id == 3639)
		modifiers |= kAlt;
}

VD_String FactoryBindingGroups(int32_t level)
{
	VD_KeyBindingNode root(true);
	for (const MenuTable& menu : kMainMenus)
		AddGroup(root, menu, KeyPath(menu.title).Buffer());
	AddGroup(root, kDebugMenu, "/Menus/Debug");
	VD_String text;
	for (int32_t i = 0; i < root.CountChildren(); i++) {
		std::unique_ptr<VD_String> block(WriteKeyBindingNode(root.ChildAt(i), level));
		if (i > 0)
			text.Append(",\n");
		text.Append(block->Buffer());
	}
	return text;
}

} // namespace menubar
