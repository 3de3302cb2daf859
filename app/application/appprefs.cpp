// The application preferences: one table of the 160 keys drives defaults, reading and writing.
#include "application/appprefs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <strings.h>

#include "archive/vdziparchive.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "scripting/scripthost.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_splitview.h"
#include "vd_platform/secrets/vdp_secrets.h"

namespace {

enum class PrefKind : uint8_t { kColor, kInt, kReal, kFlag, kText, kPath, kCredential };

// Entries whose default is the value before any code runs: SetDefaultPrefs leaves them alone.
constexpr uint8_t kStaticDefault = 1;
// Written, never read.
constexpr uint8_t kWriteOnly = 2;
// Read, never written.
constexpr uint8_t kReadOnly = 4;
// Passwords: kept in the secret service, never in the preferences file.
constexpr uint8_t kSecret = 8;

// One key: its kind, its default and the accessors of its home. Only the accessors of the
// entry's kind are set.
struct PrefEntry {
	const char* key;
	PrefKind kind;
	uint8_t flags;
	rgb_color color;
	int32_t integer;
	float real;
	const char* text;
	rgb_color (*getColor)();
	void (*setColor)(rgb_color);
	int32_t (*getInt)();
	void (*setInt)(int32_t);
	float (*getReal)();
	void (*setReal)(float);
	bool (*getFlag)();
	void (*setFlag)(bool);
	VD_String& (*textRef)();
	VD_Path& (*pathRef)();
};

KovoModelState& MS()
{
	return KovoModelState::Instance();
}

AppPreferences& AP()
{
	return AppPrefs();
}

rgb_color FromBytes(const uint8_t (&bytes)[4])
{
	return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void ToBytes(uint8_t (&bytes)[4], rgb_color color)
{
	bytes[0] = color.r;
	bytes[1] = color.g;
	bytes[2] = color.b;
	bytes[3] = color.a;
}

int32_t ProcessorLimitedThreads()
{
	// Read once per process.
	static const int32_t sCount = [] {
		const int32_t count = static_cast<int32_t>(std::thread::hardware_concurrency());
		return std::clamp(count, 1, 4);
	}();
	return sCount;
}

// The entry makers, one per kind. The home is given as an expression of an lvalue.
#define PREF_COLOR(key, flags, r, g, b, a, home)                                                \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kColor, flags, rgb_color {r, g, b, a}, 0, 0.0f, nullptr,                 \
		    [] { return rgb_color(home); }, [](rgb_color value) { home = value; }, nullptr,      \
		    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr                        \
	}
#define PREF_BYTES(key, r, g, b, a, home)                                                       \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kColor, 0, rgb_color {r, g, b, a}, 0, 0.0f, nullptr,                     \
		    [] { return FromBytes(home); }, [](rgb_color value) { ToBytes(home, value); },      \
		    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr               \
	}
#define PREF_INT(key, flags, value, home)                                                       \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kInt, flags, rgb_color {}, value, 0.0f, nullptr, nullptr, nullptr,       \
		    [] { return static_cast<int32_t>(home); },                                          \
		    [](int32_t v) { home = static_cast<decltype(+home)>(v); }, nullptr, nullptr,        \
		    nullptr, nullptr, nullptr, nullptr                                                   \
	}
#define PREF_INT_FN(key, value, getter, setter)                                                 \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kInt, 0, rgb_color {}, value, 0.0f, nullptr, nullptr, nullptr, getter,   \
		    setter, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr                         \
	}
#define PREF_REAL(key, flags, value, home)                                                      \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kReal, flags, rgb_color {}, 0, value, nullptr, nullptr, nullptr,         \
		    nullptr, nullptr, [] { return static_cast<float>(home); },                          \
		    [](float v) { home = v; }, nullptr, nullptr, nullptr, nullptr                        \
	}
#define PREF_FLAG(key, flags, value, home)                                                      \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kFlag, flags, rgb_color {}, value ? 1 : 0, 0.0f, nullptr, nullptr,       \
		    nullptr, nullptr, nullptr, nullptr, nullptr, [] { return static_cast<bool>(home); }, \
		    [](bool v) { home = v; }, nullptr, nullptr                                           \
	}
#define PREF_FLAG_FN(key, value, getter, setter)                                                \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kFlag, 0, rgb_color {}, value ? 1 : 0, 0.0f, nullptr, nullptr, nullptr,  \
		    nullptr, nullptr, nullptr, nullptr, getter, setter, nullptr, nullptr                 \
	}
#define PREF_TEXT(key, flags, value, home)                                                      \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kText, flags, rgb_color {}, 0, 0.0f, value, nullptr, nullptr, nullptr,   \
		    nullptr, nullptr, nullptr, nullptr, nullptr, []() -> VD_String& { return home; },    \
		    nullptr                                                                              \
	}
#define PREF_PATH(key, flags, value, home)                                                      \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kPath, flags, rgb_color {}, 0, 0.0f, value, nullptr, nullptr, nullptr,   \
		    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,                                \
		    []() -> VD_Path& { return home; }                                                    \
	}
#define PREF_LOGIN(key, flags, home)                                                            \
	PrefEntry                                                                                   \
	{                                                                                           \
		key, PrefKind::kCredential, uint8_t(kStaticDefault | (flags)), rgb_color {}, 0, 0.0f,   \
		    "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,          \
		    []() -> VD_String& { return home; }, nullptr                                         \
	}

// The store's own text for the write-only key.
VD_String& UseMannexLibraryText()
{
	static VD_String sText("TRUE");
	return sText;
}

const std::array kPrefTable = {
    // Colours.
    PREF_COLOR("KovoColBack", 0, 241, 242, 228, 255, MS().viewBackColor),
    PREF_BYTES("KovoColObj", 35, 199, 187, 255, MS().elementColor),
    PREF_BYTES("KovoColSel", 255, 0, 0, 255, MS().selectionColor),
    PREF_BYTES("KovoColInac", 203, 152, 152, 255, MS().inactiveColor),
    PREF_BYTES("KovoColHandle", 63, 77, 76, 255, MS().handleColor),
    PREF_COLOR("KovoColFill", 0, 255, 255, 255, 255, MS().fillCol),
    PREF_COLOR("KovoColLine", 0, 0, 0, 0, 255, MS().lineCol),
    PREF_COLOR("KovoColGrid", 0, 132, 155, 174, 255, MS().gridColor),
    PREF_COLOR("KovoColCameraShade", 0, 107, 45, 45, 255, MS().cameraShadeColor),
    PREF_COLOR("KovoColCameraBounds", 0, 137, 31, 31, 255, MS().cameraBoundsColor),
    PREF_COLOR("KovoColGuide", 0, 200, 200, 200, 255, MS().guideColor),
    PREF_COLOR("KovoColCameraTarget", 0, 128, 255, 128, 255, MS().cameraTargetColor),
    PREF_COLOR("KovoColOutputMask", 0, 0, 0, 0, 255, AP().colOutputMask),
    PREF_COLOR("KovoColKeySel", 0, 255, 0, 0, 255, AP().colKeySel),
    PREF_COLOR("KovoActionCol", 0, 207, 169, 169, 255, AP().actionCol),
    PREF_COLOR("KovoMorphActionCol", 0, 180, 200, 166, 255, AP().morphActionCol),
    PREF_COLOR("KovoSmartBoneActionCol", 0, 160, 180, 210, 255, AP().smartBoneActionCol),
    PREF_COLOR("ProjBackCol", 0, 234, 234, 234, 255, MS().projBackColor),
    PREF_COLOR("InsertText_LineCol", 0, 255, 255, 255, 255, MS().insertText.LineCol),
    PREF_COLOR("InsertText_FillCol", 0, 0, 0, 0, 255, MS().insertText.FillCol),
    PREF_COLOR("InsertText_BalloonLineCol", 0, 0, 0, 0, 255, MS().insertText.BalloonLineCol),
    PREF_COLOR("InsertText_BalloonFillCol", 0, 255, 255, 255, 255, MS().insertText.BalloonFillCol),
    // Integers.
    PREF_INT("QualityFlags", 0, 3694, MS().displayQualityFlags),
    PREF_INT("PreferredFormat", 0, 0, MS().preferredFormat),
    PREF_INT("CurveInterpretation", 0, 1, MS().curveInterpretation),
    PREF_INT("ImageSamplingMode", 0, 1, MS().imageSamplingMode),
    PREF_INT("TimelineFrameInterval", 0, 2, AP().timelineFrameInterval),
    PREF_INT("TimelineIntervalStartFrame", 0, -1, AP().timelineIntervalStartFrame),
    PREF_INT("BoneDisplayWidth", 0, 0, MS().boneDisplayWidth),
    PREF_INT("MaxTimelineLayers", 0, 10, AP().maxTimelineLayers),
    PREF_INT("InsertText_Justification", 0, 1, MS().insertText.Justification),
    PREF_INT("InsertText_Leading", 0, 0, MS().insertText.Leading),
    PREF_INT("InsertText_Kerning", 0, 0, MS().insertText.Kerning),
    PREF_INT("InsertText_BalloonSize", 0, 105, MS().insertText.BalloonSize),
    PREF_INT("InsertText_TextSize", 0, 60, MS().insertText.TextSize),
    PREF_INT_FN("DefaultInterp", 1, [] { return InterpSetting::DefaultInterp(); },
        [](int32_t v) { InterpSetting::SetDefaultInterp(v); }),
    PREF_INT("ProjWidth", 0, 1280, MS().projWidth),
    PREF_INT("ProjHeight", 0, 720, MS().projHeight),
    PREF_INT("ProjStart", 0, 1, MS().projStart),
    PREF_INT("ProjEnd", 0, 240, MS().projEnd),
    PREF_INT("ProjNoise", 0, 0, MS().projNoise),
    PREF_INT("ProjPixelation", 0, 0, MS().projPixelation),
    PREF_INT("ProjRenderStyleFill", 0, 0, MS().projRenderStyleFill),
    PREF_INT("ProjRenderStyleLine", 0, 0, MS().projRenderStyleLine),
    PREF_INT("ProjRenderStyleLayer", 0, 0, MS().projRenderStyleLayer),
    PREF_INT("ExportID", 0, 0, AP().exportID),
    PREF_INT("RadialMenuMode", 0, 0, AP().radialMenuMode),
    PREF_INT("FBFInterval", 0, 1, AP().fbfInterval),
    PREF_INT("DefaultFloaterDuration", kStaticDefault, 0, AP().defaultFloaterDuration),
    PREF_INT("DocumentThumbnailSize", 0, 512, MS().documentThumbnailSize),
    PREF_INT("MaxRenderCacheFiles", 0, 100, AP().maxRenderCacheFiles),
    // The default is the processor count, worked out by SetDefaultPrefs.
    PREF_INT("MaxRenderThreads", 0, 4, MS().maxRenderThreads),
    PREF_INT("KovoDocumentFileFormat", 0, 1, AP().documentFileFormat),
    // How large, in MiB, a package's project text or any other member read whole may inflate
    // to: a small package must not claim gigabytes.
    PREF_INT_FN("MaxPackageMemberMB", int32_t(kDefaultZipItemBudget >> 20),
        [] { return int32_t(ZipItemBudget() >> 20); },
        [](int32_t v) { SetZipItemBudget(int64_t(v) << 20); }),
    // Reals.
    PREF_REAL("KovoLineWidth", 0, 4.0f / 720.0f, MS().kovoLineWidth),
    PREF_REAL("InsertText_LineWidth", 0, 1.0f / 243.0f, MS().insertText.LineWidth),
    PREF_REAL("InsertText_BalloonLineWidth", 0, 1.0f / 243.0f, MS().insertText.BalloonLineWidth),
    PREF_REAL("ProjFPS", 0, 24.0f, MS().projFps),
    PREF_REAL("ProjDofDistance", 0, 2.0f, MS().projDofDistance),
    PREF_REAL("ProjDofRange", 0, 1.0f, MS().projDofRange),
    PREF_REAL("ProjDofBlur", 0, 12.0f / 720.0f, MS().projDofBlur),
    PREF_REAL("CharWizLineWidth", 0, 1.0f, MS().charWizLineWidth),
    PREF_REAL("BrvxSplitWidth", 0, 32.0f, MS().brvxSplitWidth),
    PREF_REAL("DefaultOpacity", kStaticDefault, 0.1f, AP().defaultOpacity),
    PREF_REAL("UILightness_v12beta", 0, 0.088f, AP().uiLightness),
    // Flags, TRUE by default.
    PREF_FLAG("AutomaticCurveHiding", 0, true, AP().automaticCurveHiding),
    PREF_FLAG("AutoLockKeys", 0, true, MS().autoLockKeys),
    PREF_FLAG("ScaleCompensation", 0, true, MS().scaleCompensation),
    PREF_FLAG_FN("AutoNaming", true, [] { return K_Mesh::AutoNaming(); },
        [](bool v) { K_Mesh::SetAutoNaming(v); }),
    PREF_FLAG("InlineLayerNaming", 0, true, MS().inlineLayerNaming),
    PREF_FLAG("MarkZero", 0, true, MS().markZero),
    PREF_FLAG("DisableDrawingToolsNonZero", 0, true, MS().disableDrawingToolsNonZero),
    PREF_FLAG("SaveOnionSkins", 0, true, MS().saveOnionSkins),
    PREF_FLAG("InsertTextFill", 0, true, MS().insertText.Fill),
    PREF_FLAG("InsertTextOneFill", 0, true, MS().insertText.OneFill),
    PREF_FLAG("InsertText_CenterH", 0, true, MS().insertText.CenterH),
    PREF_FLAG("InsertText_BalloonFill", 0, true, MS().insertText.BalloonFill),
    PREF_FLAG("InsertText_BalloonStroke", 0, true, MS().insertText.BalloonStroke),
    PREF_FLAG("InsertText_BalloonSizeProportional", 0, true,
        MS().insertText.BalloonSizeProportional),
    PREF_FLAG("AutoSave", 0, true, AP().autoSave),
    PREF_FLAG("AutoScaleVectorImport", 0, true, MS().autoScaleVectorImport),
    PREF_FLAG("ProjEnable3D", 0, true, MS().projEnable3D),
    PREF_FLAG("ProjAntialiasing", 0, true, MS().projAntialiasing),
    PREF_FLAG("CameraBoundsOn", 0, true, AP().cameraBoundsOn),
    PREF_FLAG("AdvancedStyle", 0, true, AP().advancedStyle),
    PREF_FLAG("SelectedShapeCheckerboard", 0, true, MS().selectedShapeCheckerboard),
    PREF_FLAG("WelcomeScreen", 0, true, AP().welcomeScreen),
    PREF_FLAG("AskToCopyAppFiles", 0, true, AP().askToCopyAppFiles),
    PREF_FLAG("OpenGLEnabled", 0, true, AP().openGLEnabled),
    PREF_FLAG("AllowMultitouch", 0, true, AP().allowMultitouch),
    PREF_FLAG("MediaHardwareAccelerationEnabled", 0, true,
        AP().mediaHardwareAccelerationEnabled),
    PREF_FLAG("DisplayCopyMediaAlert", 0, true, AP().displayCopyMediaAlert),
    PREF_FLAG("ColorizeIcons", 0, true, VD_ThemeColors::ColorizeIcons),
    PREF_FLAG("OverwritePreviewAnimationRenders", 0, true,
        AP().overwritePreviewAnimationRenders),
    PREF_FLAG("ShowDocumentTabs", 0, true, MS().showDocumentTabs),
    PREF_FLAG("ShowPlayContolsAndViewSettings", 0, true, MS().showPlayControlsAndViewSettings),
    PREF_FLAG("ConfirmRevertDocument", 0, true, MS().confirmRevertDocument),
    PREF_FLAG("ShowFileReferencesChangeAlert", 0, true, AP().showFileReferencesChangeAlert),
    PREF_FLAG("ShowDocumentConversionAlert", 0, true, AP().showDocumentConversionAlert),
    PREF_FLAG("FrameSkipping", 0, true, MS().frameSkipping),
    PREF_FLAG("EnableBoneDynamics", 0, true, MS().enableBoneDynamics),
    PREF_FLAG("InvertWheelZoom", 0, true, AP().invertWheelZoom),
    // Flags, FALSE by default.
    PREF_FLAG("GapFilling", 0, false, MS().gapFilling),
    PREF_FLAG("ConstructionCurves", 0, false, MS().constructionCurves),
    PREF_FLAG("ZoomBox", 0, false, MS().zoomBox),
    PREF_FLAG("MasterAnimChannel", 0, false, MS().useMasterAnimChannel),
    PREF_FLAG("DisableAudioFeedback", 0, false, MS().disableAudioFeedback),
    PREF_FLAG("SMPTE", 0, false, MS().useSMPTE),
    PREF_FLAG("DegreesInTimeline", 0, false, MS().useDegreesInTimeline),
    PREF_FLAG("DisableCursors", kStaticDefault, false, VD_Wnd::CursorsDisabled),
    PREF_FLAG("InsertTextStroke", 0, false, MS().insertText.Stroke),
    PREF_FLAG("InsertText_MakeLayer", 0, false, MS().insertText.MakeLayer),
    PREF_FLAG("InsertText_BalloonFlipV", 0, false, MS().insertText.BalloonFlipV),
    PREF_FLAG("InsertText_BalloonFlipH", 0, false, MS().insertText.BalloonFlipH),
    PREF_FLAG("AutoCenterNewLayers", 0, false, MS().autoCenterNewLayers),
    PREF_FLAG("ProjDofEnabled", 0, false, MS().projDofEnabled),
    PREF_FLAG("ProjDepthSort", 0, false, MS().projDepthSort),
    PREF_FLAG("ProjDistanceSort", 0, false, MS().projDistanceSort),
    PREF_FLAG("TopStatusBar", 0, false, MS().topStatusBar),
    PREF_FLAG("BeginnerMode", 0, false, MS().beginnerMode),
    PREF_FLAG("KeyframeSynchronization", 0, false, AP().keyframeSynchronization),
    PREF_FLAG("EditMultipleKeys", 0, false, MS().editMultipleKeys),
    PREF_FLAG("AutoFreezeKeys", 0, false, MS().autoFreezeKeys),
    PREF_FLAG("PageGuidesOn", 0, false, AP().pageGuidesOn),
    PREF_FLAG("Sunset", 0, false, AP().sunset),
    PREF_FLAG("YouTubePrivateUploads", 0, false, AP().youTubePrivateUploads),
    PREF_FLAG("ClassicPointEditingKeys", 0, false, ClassicPointEditingKeys()),
    PREF_FLAG("DisableAllOpenGL", 0, false, AP().disableAllOpenGL),
    PREF_FLAG("MultitouchForNavigationOnly", 0, false, AP().multitouchForNavigationOnly),
    PREF_FLAG("EnableDebugMenu", 0, false, AP().enableDebugMenu),
    PREF_FLAG("AutoUpdateToolList", 0, false, AP().autoUpdateToolList),
    PREF_FLAG("EnableNoteLayerScaling", 0, false, MS().enableNoteLayerScaling),
    PREF_FLAG("LaunchInFullScreenMode", 0, false, AP().launchInFullScreenMode),
    PREF_FLAG("LaunchExporterInSameProcessAsApp", 0, false,
        AP().launchExporterInSameProcessAsApp),
    PREF_FLAG("AlwaysSaveXMPAssetsData", 0, false, AP().alwaysSaveXMPAssetsData),
    PREF_FLAG("AlwaysCreateXMPFile", 0, false, MS().alwaysCreateXMPFile),
    // Texts.
    PREF_TEXT("InsertTextText", 0, "Text", MS().insertText.Text),
    PREF_TEXT("InsertTextFontName", 0, "", MS().insertText.FontName),
    PREF_TEXT("InsertText_BalloonStyle", 0, "", MS().insertText.BalloonStyle),
    PREF_TEXT("InsertText_BalloonPoses", 0, "", MS().insertText.BalloonPoses),
    PREF_TEXT("InsertText_InheritedStyleName", 0, "", MS().insertText.InheritedStyle1),
    PREF_TEXT("InsertText_InheritedStyleName2", 0, "", MS().insertText.InheritedStyle2),
    PREF_TEXT("KeyBindingsFileName", kStaticDefault, "", AP().keyBindingsFileName),
    PREF_TEXT("PubPortalAccessToken", kStaticDefault, "", AP().pubPortalAccessToken),
    PREF_TEXT("PubPortalUsername", kStaticDefault, "", AP().pubPortalUsername),
    PREF_TEXT("PubPortalLastUploadedTitle", kStaticDefault, "", AP().pubPortalLastUploadedTitle),
    PREF_TEXT("PubPortalLastUploadedSeries", kStaticDefault, "",
        AP().pubPortalLastUploadedSeries),
    PREF_TEXT("PubPortalLastUploadedDescription", kStaticDefault, "",
        AP().pubPortalLastUploadedDescription),
    PREF_TEXT("publishingPortalURL", kStaticDefault, "", AP().publishingPortalURL),
    PREF_TEXT("PackrelServer", kReadOnly, "https://packrel.vardel.com/api/", AP().packrelServer),
    PREF_TEXT("UseMannexLibrary", uint8_t(kWriteOnly | kStaticDefault), "TRUE",
        UseMannexLibraryText()),
    PREF_TEXT("PreferredExportFormat", 0, "Preset|MP4 (MPEG4-AAC)", AP().preferredExportFormat),
    // Paths.
    PREF_PATH("StartupFile", 0, "Startup", AP().startupFile),
    PREF_PATH("LastSavedDocument", kStaticDefault, "", AP().lastSavedDocument),
    PREF_PATH("MannexAppDir", 0, "C:\\Program Files\\Vardel\\Mannex 11", AP().mannexAppDir),
    PREF_PATH("PreviousExportedMovie", kStaticDefault, "", AP().previousExportedMovie),
    PREF_PATH("EditableFilesDir", kStaticDefault, "", MS().editableFilesDir),
    // Upload-service logins.
    PREF_LOGIN("YTU", 0, AP().ytu),
    PREF_LOGIN("YTP", kSecret, AP().ytp),
    PREF_LOGIN("PKU", 0, AP().pku),
    PREF_LOGIN("PKP", kSecret, AP().pkp),
};

// The cursors the store owns, in the order they are made.
struct CursorImage {
	const char* name;
	int32_t hotX;
	int32_t hotY;
};
constexpr CursorImage kCursorImages[] = {
    {"curs_crosshair", 7, 7},
    {"curs_resize", 7, 7},
    {"curs_hresize", 7, 7},
    {"curs_vresize", 7, 7},
    {"curs_vresize_up", 7, 7},
    {"curs_vresize_down", 7, 7},
    {"curs_hresize_right", 7, 7},
    {"curs_hresize_left", 7, 7},
    {"curs_hand", 7, 7},
    {"curs_hand_pointing", 6, 2},
};
std::array<std::unique_ptr<VD_Cursor>, std::size(kCursorImages)> sCursors;

bool IsStartupWord(const char* text)
{
	for (const char* word : {"Startup", "LastSaved", "NoDocument", "Demo"}) {
		if (std::strcmp(text, word) == 0)
			return true;
	}
	return false;
}

// True only for "true" in any case: "1" and "yes" read as false.
bool FlagText(const char* text)
{
	return text != nullptr && strcasecmp(text, "true") == 0;
}

void SetDefault(const PrefEntry& entry)
{
	switch (entry.kind) {
	case PrefKind::kColor:
		entry.setColor(entry.color);
		break;
	case PrefKind::kInt:
		entry.setInt(entry.integer);
		break;
	case PrefKind::kReal:
		entry.setReal(entry.real);
		break;
	case PrefKind::kFlag:
		entry.setFlag(entry.integer != 0);
		break;
	case PrefKind::kText:
	case PrefKind::kCredential:
		entry.textRef().Set(entry.text);
		break;
	case PrefKind::kPath:
		entry.pathRef().Set(entry.text);
		break;
	}
}

void ReadEntry(const PrefEntry& entry, const VD_Message& prefs)
{
	const char* text = nullptr;
	if (!prefs.FindString(entry.key, text) || text == nullptr)
		return;
	switch (entry.kind) {
	case PrefKind::kColor: {
		int r = 0;
		int g = 0;
		int b = 0;
		int a = 0;
		// A colour text short of four numbers leaves the colour as it was.
		if (std::sscanf(text, "%d %d %d %d", &r, &g, &b, &a) != 4)
			return;
		auto channel = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
		entry.setColor({channel(r), channel(g), channel(b), channel(a)});
		break;
	}
	case PrefKind::kInt: {
		int value = 0;
		if (std::sscanf(text, "%d", &value) == 1)
			entry.setInt(static_cast<int32_t>(value));
		break;
	}
	case PrefKind::kReal: {
		float value = 0.0f;
		if (std::sscanf(text, "%f", &value) == 1)
			entry.setReal(value);
		break;
	}
	case PrefKind::kFlag:
		entry.setFlag(FlagText(text));
		break;
	case PrefKind::kText:
		entry.textRef().Set(text);
		break;
	case PrefKind::kPath: {
		// Backslash separators of older files become "/".
		VD_Path path;
		if (prefs.GetPath(entry.key, path))
			entry.pathRef() = path;
		break;
	}
	case PrefKind::kCredential: {
		// Passwords that older versions stored in the file still decode.
		VD_String& value = entry.textRef();
		value.Set(text);
		DecodeCredential(value);
		break;
	}
	}
}

void WriteEntry(const PrefEntry& entry, VD_Message& prefs)
{
	char buffer[64];
	switch (entry.kind) {
	case PrefKind::kColor: {
		const rgb_color c = entry.getColor();
		std::snprintf(buffer, sizeof(buffer), "%d %d %d %d", c.r, c.g, c.b, c.a);
		prefs.Set(entry.key, buffer);
		break;
	}
	case PrefKind::kInt:
		std::snprintf(buffer, sizeof(buffer), "%d", entry.getInt());
		prefs.Set(entry.key, buffer);
		break;
	case PrefKind::kReal:
		std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(entry.getReal()));
		prefs.Set(entry.key, buffer);
		break;
	case PrefKind::kFlag:
		prefs.Set(entry.key, entry.getFlag() ? "TRUE" : "FALSE");
		break;
	case PrefKind::kText:
		prefs.Set(entry.key, entry.textRef().Buffer());
		break;
	case PrefKind::kPath:
		prefs.Set(entry.key, entry.pathRef().Buffer());
		break;
	case PrefKind::kCredential: {
		VD_String stored(entry.textRef());
		EncodeCredential(stored);
		prefs.Set(entry.key, stored.Buffer());
		break;
	}
	}
}

bool sUseCredentialStore = true;

// What the secret service holds for each password as far as this run knows, so that only a
// changed password is stored again.
std::map<std::string, std::string>& KnownSecrets()
{
	static std::map<std::string, std::string> sKnown;
	return sKnown;
}

// A password goes to the secret service, never into the file; a copy an older version left in
// the file is removed. Without a secret service the password is not kept.
void WriteSecret(const PrefEntry& entry, VD_Message& prefs)
{
	prefs.Remove(entry.key);
	if (!sUseCredentialStore)
		return;
	const std::string value(entry.textRef().Buffer());
	std::string& known = KnownSecrets()[entry.key];
	if (value == known)
		return;
	vdp::SecretStore& store = vdp::CurrentSecretStore();
	if (!store.IsAvailable())
		return;
	const bool done = value.empty() ? store.Clear(kCredentialApplication, entry.key)
	                                : store.Store(kCredentialApplication, entry.key, value);
	if (done)
		known = value;
}

void ReadSecret(const PrefEntry& entry, const VD_Message& prefs)
{
	if (prefs.HasKey(entry.key)) {
		ReadEntry(entry, prefs);
		return;
	}
	if (!sUseCredentialStore)
		return;
	vdp::SecretStore& store = vdp::CurrentSecretStore();
	std::string secret;
	if (store.IsAvailable() && store.Lookup(kCredentialApplication, entry.key, secret)) {
		entry.textRef().Set(secret.c_str());
		KnownSecrets()[entry.key] = secret;
	}
}

// The printable ASCII range the logins rotate in, and the rotation.
constexpr int32_t kCredentialLow = 33;
constexpr int32_t kCredentialHigh = 126;
constexpr int32_t kCredentialOffset = 47;
constexpr int32_t kCredentialWidth = kCredentialHigh - kCredentialLow + 1;

void RotateCredential(VD_String& text, int32_t offset)
{
	std::string bytes(text.Buffer(), static_cast<size_t>(text.Length()));
	for (char& c : bytes) {
		const int32_t code = static_cast<signed char>(c);
		if (code < kCredentialLow || code > kCredentialHigh)
			continue;
		int32_t moved = (code - kCredentialLow + offset) % kCredentialWidth;
		if (moved < 0)
			moved += kCredentialWidth;
		c = static_cast<char>(kCredentialLow + moved);
	}
	text.Set("");
	text.AppendBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

} // namespace

AppPreferences& AppPrefs()
{
	static AppPreferences sPrefs;
	return sPrefs;
}

int32_t AppPreferenceKeyCount()
{
	return static_cast<int32_t>(kPrefTable.size());
}

const char* AppPreferenceKey(int32_t index)
{
	if (index < 0 || index >= AppPreferenceKeyCount())
		return nullptr;
	return kPrefTable[static_cast<size_t>(index)].key;
}

void SetCredentialStoreUse(bool use)
{
	sUseCredentialStore = use;
	KnownSecrets().clear();
}

void EncodeCredential(VD_String& text)
{
	RotateCredential(text, kCredentialOffset);
}

void DecodeCredential(VD_String& text)
{
	RotateCredential(text, -kCredentialOffset);
}

void SetDefaultPrefs()
{
	// The model's display options (no key here) take their start values first; the table then
	// sets every key's default.
	MS().ApplyPreferenceDefaults();
	for (const PrefEntry& entry : kPrefTable) {
		if ((entry.flags & kStaticDefault) == 0)
			SetDefault(entry);
	}
	MS().maxRenderThreads = ProcessorLimitedThreads();
	// The text-insertion font number has no key.
	MS().insertText.Font = 0;
	for (size_t i = 0; i < std::size(kCursorImages); i++) {
		const CursorImage& cursor = kCursorImages[i];
		sCursors[i] = std::make_unique<VD_Cursor>(cursor.name, cursor.hotX, cursor.hotY);
	}
	// The split views' dividers show the vertical ones.
	gVResizeCursor = AppCursor("curs_vresize");
	gVResizeUpCursor = AppCursor("curs_vresize_up");
	gVResizeDownCursor = AppCursor("curs_vresize_down");
}

void ReadPrefs(const VD_Message& prefs)
{
	for (const PrefEntry& entry : kPrefTable) {
		if ((entry.flags & kWriteOnly) != 0)
			continue;
		if ((entry.flags & kSecret) != 0)
			ReadSecret(entry, prefs);
		else
			ReadEntry(entry, prefs);
	}

	// Conversions that apply whether the key was present or not.
	MS().displayQualityFlags = (MS().displayQualityFlags & ~0x1001u) | 0x21Eu;
	VD_String& insertText = MS().insertText.Text;
	if (insertText.Length() > 1024) {
		VD_String cut;
		cut.AppendBytes(insertText.Buffer(), 1024);
		insertText = cut;
	}
	if (AP().exportID > 100000)
		AP().exportID = 0;
	int32_t format = 0;
	const char* formatText = nullptr;
	if (!prefs.FindString("KovoDocumentFileFormat", formatText) || formatText == nullptr
	    || std::sscanf(formatText, "%d", &format) != 1)
		AP().documentFileFormat = 1;
	if (prefs.HasKey("PreviousExportedMovie")) {
		VD_Path& movie = AP().previousExportedMovie;
		// A FIFO or device named by the settings would block the open.
		std::FILE* file = movie.IsEmpty() ? nullptr : OpenRegularFileForReading(movie.Buffer());
		if (file != nullptr)
			std::fclose(file);
		else
			movie.Set("");
	}
	AP().invertWheelZoom = true;
	// Relative keyframing is kept in the file but every start begins without it.
	MS().editMultipleKeys = false;
	// The style source a script chose belongs to the run that chose it.
	MS().newShapeProperties = nullptr;
}

void WritePrefs(VD_Message& prefs)
{
	for (const PrefEntry& entry : kPrefTable) {
		if ((entry.flags & kReadOnly) != 0)
			continue;
		if ((entry.flags & kSecret) != 0) {
			WriteSecret(entry, prefs);
			continue;
		}
		if (std::strcmp(entry.key, "publishingPortalURL") == 0 && entry.textRef().IsEmpty())
			continue;
		// A clear flag leaves what the file holds.
		if (std::strcmp(entry.key, "EnableDebugMenu") == 0 && !entry.getFlag())
			continue;
		WriteEntry(entry, prefs);
		if (std::strcmp(entry.key, "StartupFile") == 0
		    && IsStartupWord(entry.pathRef().Buffer()))
			prefs.Set("StartupFile_sec", "");
	}
}

VD_Cursor* AppCursor(const char* name)
{
	for (size_t i = 0; i < std::size(kCursorImages); i++) {
		if (name != nullptr && std::strcmp(kCursorImages[i].name, name) == 0)
			return sCursors[i].get();
	}
	return nullptr;
}

void FreePrefs()
{
	gVResizeCursor = gVResizeUpCursor = gVResizeDownCursor = nullptr;
	for (std::unique_ptr<VD_Cursor>& cursor : sCursors)
		cursor.reset();
	// The style panel's private copy of the style-source shape is no longer pointed at.
	MS().SetNewShapeProperties(nullptr);
	SetSharedResourceFolders({});
}
