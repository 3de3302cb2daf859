#include "application/appprefs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app_test_util.h"
#include "archive/vdziparchive.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/secrets/vdp_secrets.h"
#include "support/fifo_watch.h"

namespace {

// A secret store kept in memory, available or not as the test asks.
class AppPrefsMemorySecrets : public vdp::SecretStore {
public:
	bool IsAvailable() override { return available; }
	bool Store(const char* application, const char* key, const std::string& secret) override
	{
		if (!available)
			return false;
		secrets[std::string(application) + "/" + key] = secret;
		return true;
	}
	bool Lookup(const char* application, const char* key, std::string& secret) override
	{
		auto it = secrets.find(std::string(application) + "/" + key);
		if (!available || it == secrets.end())
			return false;
		secret = it->second;
		return true;
	}
	bool Clear(const char* application, const char* key) override
	{
		secrets.erase(std::string(application) + "/" + key);
		return available;
	}

	bool available = true;
	std::map<std::string, std::string> secrets;
};

class AppPrefsTest : public ::testing::Test {
protected:
	AppPrefsTest()
	{
		vdp::SetSecretStore(&fSecrets);
		SetCredentialStoreUse(true);
		SetDefaultPrefs();
	}
	~AppPrefsTest() override
	{
		// The process-wide values go back to what the other tests expect.
		SetDefaultPrefs();
		FreePrefs();
		KovoModelState& state = KovoModelState::Instance();
		state.ApplyPreferenceDefaults();
		// The two model values whose preference default differs from a fresh start.
		state.saveOnionSkins = false;
		state.autoScaleVectorImport = false;
		VD_Wnd::CursorsDisabled = false;
		VD_ThemeColors::ColorizeIcons = true;
		vdp::SetSecretStore(nullptr);
	}

	static std::string Text(const VD_Message& prefs, const char* key)
	{
		return prefs.GetString(key).Buffer();
	}

	AppPrefsMemorySecrets fSecrets;
};

// The limit on what one package member may inflate to comes from its preference, 256 MiB by
// default.
TEST_F(AppPrefsTest, ThePackageMemberLimitFollowsItsPreference)
{
	SetDefaultPrefs();
	EXPECT_EQ(ZipItemBudget(), int64_t(256) << 20);
	VD_Message prefs;
	prefs.Set("MaxPackageMemberMB", "64");
	ReadPrefs(prefs);
	EXPECT_EQ(ZipItemBudget(), int64_t(64) << 20);
	VD_Message written;
	WritePrefs(written);
	EXPECT_EQ(Text(written, "MaxPackageMemberMB"), "64");
	SetZipItemBudget(kDefaultZipItemBudget);
}

TEST_F(AppPrefsTest, TheTableHoldsEveryKeyOnce)
{
	EXPECT_EQ(AppPreferenceKeyCount(), 161);
	std::set<std::string> keys;
	for (int32_t i = 0; i < AppPreferenceKeyCount(); i++)
		EXPECT_TRUE(keys.insert(AppPreferenceKey(i)).second) << AppPreferenceKey(i);
	EXPECT_EQ(AppPreferenceKey(-1), nullptr);
	EXPECT_EQ(AppPreferenceKey(AppPreferenceKeyCount()), nullptr);
}

TEST_F(AppPrefsTest, ReadingConvertsAsTheKeysAsk)
{
	TempFolder folder;
	const std::string movie = folder.Write("movie.mp4", "x");
	const std::string longText(1500, 'a');
	KovoModelState& state = KovoModelState::Instance();
	const struct {
		const char* name;
		std::map<std::string, std::string> file;
		std::function<void()> check;
	} cases[] = {
	    {"first run: defaults, quality bit 4 forced", {},
	        [&] {
		        EXPECT_EQ(state.displayQualityFlags, 3710u);
		        EXPECT_EQ(AppPrefs().documentFileFormat, 1);
		        EXPECT_TRUE(AppPrefs().invertWheelZoom);
		        EXPECT_EQ(state.projWidth, 1280);
		        EXPECT_STREQ(AppPrefs().startupFile.Buffer(), "Startup");
	        }},
	    {"colour channels clamped", {{"KovoColSel", "300 -5 10 255"}},
	        [&] {
		        const uint8_t expected[4] = {255, 0, 10, 255};
		        EXPECT_EQ(std::memcmp(state.selectionColor, expected, 4), 0);
	        }},
	    {"a colour short of four numbers is kept", {{"KovoColFill", "1 2 3"}},
	        [&] { EXPECT_EQ(state.fillCol.r, 255); }},
	    {"QualityFlags 0", {{"QualityFlags", "0"}},
	        [&] { EXPECT_EQ(state.displayQualityFlags, 542u); }},
	    {"QualityFlags bits 0 and 12", {{"QualityFlags", "4097"}},
	        [&] { EXPECT_EQ(state.displayQualityFlags, 542u); }},
	    {"inserted text cut to 1,024 bytes", {{"InsertTextText", longText}},
	        [&] { EXPECT_EQ(state.insertText.Text.Length(), 1024); }},
	    {"ExportID above 100,000", {{"ExportID", "200000"}},
	        [&] { EXPECT_EQ(AppPrefs().exportID, 0); }},
	    {"ExportID kept", {{"ExportID", "99"}}, [&] { EXPECT_EQ(AppPrefs().exportID, 99); }},
	    {"a format that is no number", {{"KovoDocumentFileFormat", "zip"}},
	        [&] { EXPECT_EQ(AppPrefs().documentFileFormat, 1); }},
	    {"a format", {{"KovoDocumentFileFormat", "3"}},
	        [&] { EXPECT_EQ(AppPrefs().documentFileFormat, 3); }},
	    {"an integer that is no number is kept", {{"ProjWidth", "wide"}},
	        [&] { EXPECT_EQ(state.projWidth, 1280); }},
	    {"InvertWheelZoom always on", {{"InvertWheelZoom", "FALSE"}},
	        [&] { EXPECT_TRUE(AppPrefs().invertWheelZoom); }},
	    {"a flag in mixed case", {{"AutoSave", "FALSE"}, {"GapFilling", "tRuE"}},
	        [&] {
		        EXPECT_FALSE(AppPrefs().autoSave);
		        EXPECT_TRUE(state.gapFilling);
	        }},
	    {"1 and yes read as false", {{"ZoomBox", "1"}, {"SMPTE", "yes"}},
	        [&] {
		        EXPECT_FALSE(state.zoomBox);
		        EXPECT_FALSE(state.useSMPTE);
	        }},
	    {"a deleted movie is forgotten", {{"PreviousExportedMovie", folder.File("gone.mp4")}},
	        [&] { EXPECT_TRUE(AppPrefs().previousExportedMovie.IsEmpty()); }},
	    {"an existing movie is kept", {{"PreviousExportedMovie", movie}},
	        [&] { EXPECT_STREQ(AppPrefs().previousExportedMovie.Buffer(), movie.c_str()); }},
	    {"reals", {{"ProjFPS", "30.5"}, {"KovoLineWidth", "x"}},
	        [&] {
		        EXPECT_FLOAT_EQ(state.projFps, 30.5f);
		        EXPECT_FLOAT_EQ(state.kovoLineWidth, 4.0f / 720.0f);
	        }},
	    {"texts unchanged", {{"KeyBindingsFileName", "Mine.json"}},
	        [&] { EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "Mine.json"); }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		SetDefaultPrefs();
		VD_Message prefs;
		for (const auto& [key, value] : c.file)
			prefs.Set(key.c_str(), value.c_str());
		ReadPrefs(prefs);
		c.check();
	}
}

// A FIFO where the last exported movie was is forgotten without being opened: the open would
// hold the program's start until a writer came.
TEST_F(AppPrefsTest, AFifoInThePreviousMoviesPlaceIsForgottenUnopened)
{
	TempFolder folder;
	const std::string fifo = folder.File("movie.mp4");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	SetDefaultPrefs();
	VD_Message prefs;
	prefs.Set("PreviousExportedMovie", fifo.c_str());
	EXPECT_FALSE(FifoReaderWaits(fifo, [&] { ReadPrefs(prefs); }));
	EXPECT_TRUE(AppPrefs().previousExportedMovie.IsEmpty());
}

TEST_F(AppPrefsTest, WritingGivesTheTextForms)
{
	VD_Message prefs;
	prefs.Set("publishingPortalURL", "https://earlier.example");
	prefs.Set("EnableDebugMenu", "TRUE");
	WritePrefs(prefs);
	EXPECT_EQ(Text(prefs, "ProjFPS"), "24.000000");
	EXPECT_EQ(Text(prefs, "KovoLineWidth"), "0.005556");
	EXPECT_EQ(Text(prefs, "ProjDofBlur"), "0.016667");
	EXPECT_EQ(Text(prefs, "DefaultOpacity"), "0.100000");
	EXPECT_EQ(Text(prefs, "KovoColLine"), "0 0 0 255");
	EXPECT_EQ(Text(prefs, "QualityFlags"), "3694");
	EXPECT_EQ(Text(prefs, "AutoSave"), "TRUE");
	EXPECT_EQ(Text(prefs, "UseMannexLibrary"), "TRUE");
	EXPECT_EQ(Text(prefs, "PreferredExportFormat"), "Preset|MP4 (MPEG4-AAC)");
	EXPECT_FALSE(prefs.HasKey("PackrelServer"));
	// An empty address and a clear flag leave what the file held.
	EXPECT_EQ(Text(prefs, "publishingPortalURL"), "https://earlier.example");
	EXPECT_EQ(Text(prefs, "EnableDebugMenu"), "TRUE");
	// One of the start-up words comes with an empty access record.
	EXPECT_EQ(Text(prefs, "StartupFile"), "Startup");
	EXPECT_TRUE(prefs.HasKey("StartupFile_sec"));

	VD_Message withPath;
	withPath.Set("StartupFile_sec", "grant");
	AppPrefs().startupFile.Set("/home/me/scene.kovo");
	WritePrefs(withPath);
	EXPECT_EQ(Text(withPath, "StartupFile"), "/home/me/scene.kovo");
	EXPECT_EQ(Text(withPath, "StartupFile_sec"), "grant");
}

TEST_F(AppPrefsTest, WrittenValuesReadBackAsTheyWere)
{
	KovoModelState& state = KovoModelState::Instance();
	state.projWidth = 640;
	state.fillCol = {1, 2, 3, 4};
	AppPrefs().autoUpdateToolList = true;
	AppPrefs().keyBindingsFileName.Set("Set.json");
	AppPrefs().maxTimelineLayers = 42;
	VD_Message prefs;
	WritePrefs(prefs);
	SetDefaultPrefs();
	ReadPrefs(prefs);
	EXPECT_EQ(state.projWidth, 640);
	EXPECT_EQ(state.fillCol.b, 3);
	EXPECT_TRUE(AppPrefs().autoUpdateToolList);
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "Set.json");
	EXPECT_EQ(AppPrefs().maxTimelineLayers, 42);
}

// The script-visible settings and the text-insertion record go through the one table, in the
// text forms the preferences file keeps.
TEST_F(AppPrefsTest, ModelSettingsWriteAndReadBackThroughTheTable)
{
	KovoModelState& state = KovoModelState::Instance();
	state.gridColor = {1, 2, 3, 4};
	state.elementColor[0] = 9;
	state.displayQualityFlags = 6;
	state.projWidth = 640;
	state.projFps = 29.97f;
	state.frameSkipping = false;
	state.insertText.Kerning = -7;
	state.insertText.FontName.Set("Serif");
	state.insertText.BalloonFillCol = {5, 6, 7, 8};
	state.gridSize = 33;
	state.muteSoundtrack = true;
	VD_Message prefs;
	WritePrefs(prefs);
	EXPECT_EQ(Text(prefs, "KovoColGrid"), "1 2 3 4");
	EXPECT_EQ(Text(prefs, "ProjFPS"), "29.969999");
	EXPECT_EQ(Text(prefs, "FrameSkipping"), "FALSE");
	EXPECT_EQ(Text(prefs, "InsertText_Kerning"), "-7");
	// View settings of a document and run-time switches are not preferences.
	EXPECT_FALSE(prefs.HasKey("GridSize"));
	EXPECT_FALSE(prefs.HasKey("BrvxViewMode"));
	EXPECT_FALSE(prefs.HasKey("MuteSoundtrack"));

	SetDefaultPrefs();
	ReadPrefs(prefs);
	EXPECT_EQ(state.gridColor.a, 4);
	EXPECT_EQ(state.elementColor[0], 9);
	// Bits 1 to 4 and 9 are always on after a read.
	EXPECT_EQ(state.displayQualityFlags, 6u | 0x21Eu);
	EXPECT_EQ(state.projWidth, 640);
	EXPECT_EQ(state.projFps, 29.969999f);
	EXPECT_FALSE(state.frameSkipping);
	EXPECT_EQ(state.insertText.Kerning, -7);
	EXPECT_STREQ(state.insertText.FontName.Buffer(), "Serif");
	EXPECT_EQ(state.insertText.BalloonFillCol.b, 7);
	EXPECT_EQ(state.gridSize, 20);
	EXPECT_FALSE(state.muteSoundtrack);
}

TEST_F(AppPrefsTest, ReadingClampsColoursAndKeepsWhatIsMissing)
{
	KovoModelState& state = KovoModelState::Instance();
	VD_Message prefs;
	prefs.Set("KovoColBack", "300 -5 10 255");
	prefs.Set("InsertText_LineCol", "-1 256 7 1000");
	prefs.Set("KovoColGuide", "1 2");
	prefs.Set("GridSnapping", "FALSE");
	ReadPrefs(prefs);
	EXPECT_EQ(state.viewBackColor.r, 255);
	EXPECT_EQ(state.viewBackColor.g, 0);
	EXPECT_EQ(state.viewBackColor.b, 10);
	EXPECT_EQ(state.viewBackColor.a, 255);
	EXPECT_EQ(state.insertText.LineCol.r, 0);
	EXPECT_EQ(state.insertText.LineCol.g, 255);
	EXPECT_EQ(state.insertText.LineCol.a, 255);
	EXPECT_EQ(state.guideColor.r, 200) << "a colour that does not read stays";
	EXPECT_TRUE(state.gridSnapping) << "the view settings are not read";
	EXPECT_EQ(state.projHeight, 720);
}

TEST_F(AppPrefsTest, ReadingClearsTheNewShapeProperties)
{
	K_Shape shape;
	KovoModelState::Instance().SetNewShapeProperties(&shape);
	ASSERT_NE(KovoModelState::Instance().newShapeProperties, nullptr);
	ReadPrefs(VD_Message());
	EXPECT_EQ(KovoModelState::Instance().newShapeProperties, nullptr);
}

// The model's own start values and the table's defaults are the same set: a write after either
// gives the same file.
TEST_F(AppPrefsTest, TheModelDefaultsAgreeWithTheTable)
{
	VD_Message table;
	WritePrefs(table);
	KovoModelState::Instance().ApplyPreferenceDefaults();
	VD_Message model;
	WritePrefs(model);
	for (int32_t i = 0; i < table.CountKeys(); i++) {
		const char* key = table.GetKeyName(i);
		EXPECT_EQ(Text(model, key), Text(table, key)) << key;
	}
}

// A settings file as the program wrote it before the model's own copy of the load and save went:
// every key with a value other than its default.
constexpr std::pair<const char*, const char*> kEarlierSettingsFile[] = {
    {"KovoColBack", "2 26 228 200"},
    {"KovoColObj", "53 239 190 199"},
    {"KovoColSel", "18 40 6 198"},
    {"KovoColInac", "223 192 161 197"},
    {"KovoColHandle", "84 117 88 196"},
    {"KovoColFill", "21 39 14 195"},
    {"KovoColLine", "23 40 18 194"},
    {"KovoColGrid", "156 195 195 193"},
    {"KovoColCameraShade", "132 85 69 192"},
    {"KovoColCameraBounds", "163 71 58 191"},
    {"KovoColGuide", "227 240 230 190"},
    {"KovoColCameraTarget", "156 39 161 189"},
    {"KovoColOutputMask", "29 40 36 188"},
    {"KovoColKeySel", "29 40 39 187"},
    {"KovoActionCol", "238 209 211 186"},
    {"KovoMorphActionCol", "212 240 211 185"},
    {"KovoSmartBoneActionCol", "193 220 2 184"},
    {"ProjBackCol", "12 18 29 183"},
    {"InsertText_LineCol", "34 39 53 182"},
    {"InsertText_FillCol", "36 40 57 181"},
    {"InsertText_BalloonLineCol", "37 40 60 180"},
    {"InsertText_BalloonFillCol", "37 39 62 179"},
    {"QualityFlags", "3710"},
    {"PreferredFormat", "6"},
    {"CurveInterpretation", "8"},
    {"ImageSamplingMode", "4"},
    {"TimelineFrameInterval", "6"},
    {"TimelineIntervalStartFrame", "4"},
    {"BoneDisplayWidth", "6"},
    {"MaxTimelineLayers", "17"},
    {"InsertText_Justification", "4"},
    {"InsertText_Leading", "4"},
    {"InsertText_Kerning", "5"},
    {"InsertText_BalloonSize", "111"},
    {"InsertText_TextSize", "67"},
    {"DefaultInterp", "4"},
    {"ProjWidth", "1284"},
    {"ProjHeight", "725"},
    {"ProjStart", "7"},
    {"ProjEnd", "247"},
    {"ProjNoise", "3"},
    {"ProjPixelation", "4"},
    {"ProjRenderStyleFill", "5"},
    {"ProjRenderStyleLine", "6"},
    {"ProjRenderStyleLayer", "7"},
    {"ExportID", "99"},
    {"RadialMenuMode", "4"},
    {"FBFInterval", "6"},
    {"DefaultFloaterDuration", "6"},
    {"DocumentThumbnailSize", "519"},
    {"MaxRenderCacheFiles", "103"},
    {"MaxRenderThreads", "8"},
    {"KovoDocumentFileFormat", "3"},
    {"MaxPackageMemberMB", "64"},
    {"KovoLineWidth", "0.309556"},
    {"InsertText_LineWidth", "0.309115"},
    {"InsertText_BalloonLineWidth", "0.310115"},
    {"ProjFPS", "24.306999"},
    {"ProjDofDistance", "2.308000"},
    {"ProjDofRange", "1.309000"},
    {"ProjDofBlur", "0.326667"},
    {"CharWizLineWidth", "1.311000"},
    {"BrvxSplitWidth", "32.312000"},
    {"DefaultOpacity", "0.413000"},
    {"UILightness_v12beta", "0.402000"},
    {"AutomaticCurveHiding", "FALSE"},
    {"AutoLockKeys", "FALSE"},
    {"ScaleCompensation", "FALSE"},
    {"AutoNaming", "FALSE"},
    {"InlineLayerNaming", "FALSE"},
    {"MarkZero", "FALSE"},
    {"DisableDrawingToolsNonZero", "FALSE"},
    {"SaveOnionSkins", "FALSE"},
    {"InsertTextFill", "FALSE"},
    {"InsertTextOneFill", "FALSE"},
    {"InsertText_CenterH", "FALSE"},
    {"InsertText_BalloonFill", "FALSE"},
    {"InsertText_BalloonStroke", "FALSE"},
    {"InsertText_BalloonSizeProportional", "FALSE"},
    {"AutoSave", "FALSE"},
    {"AutoScaleVectorImport", "FALSE"},
    {"ProjEnable3D", "FALSE"},
    {"ProjAntialiasing", "FALSE"},
    {"CameraBoundsOn", "FALSE"},
    {"AdvancedStyle", "FALSE"},
    {"SelectedShapeCheckerboard", "FALSE"},
    {"WelcomeScreen", "FALSE"},
    {"AskToCopyAppFiles", "FALSE"},
    {"OpenGLEnabled", "FALSE"},
    {"AllowMultitouch", "FALSE"},
    {"MediaHardwareAccelerationEnabled", "FALSE"},
    {"DisplayCopyMediaAlert", "FALSE"},
    {"ColorizeIcons", "FALSE"},
    {"OverwritePreviewAnimationRenders", "FALSE"},
    {"ShowDocumentTabs", "FALSE"},
    {"ShowPlayContolsAndViewSettings", "FALSE"},
    {"ConfirmRevertDocument", "FALSE"},
    {"ShowFileReferencesChangeAlert", "FALSE"},
    {"ShowDocumentConversionAlert", "FALSE"},
    {"FrameSkipping", "FALSE"},
    {"EnableBoneDynamics", "FALSE"},
    {"InvertWheelZoom", "TRUE"},
    {"GapFilling", "TRUE"},
    {"ConstructionCurves", "TRUE"},
    {"ZoomBox", "TRUE"},
    {"MasterAnimChannel", "TRUE"},
    {"DisableAudioFeedback", "TRUE"},
    {"SMPTE", "TRUE"},
    {"DegreesInTimeline", "TRUE"},
    {"DisableCursors", "TRUE"},
    {"InsertTextStroke", "TRUE"},
    {"InsertText_MakeLayer", "TRUE"},
    {"InsertText_BalloonFlipV", "TRUE"},
    {"InsertText_BalloonFlipH", "TRUE"},
    {"AutoCenterNewLayers", "TRUE"},
    {"ProjDofEnabled", "TRUE"},
    {"ProjDepthSort", "TRUE"},
    {"ProjDistanceSort", "TRUE"},
    {"TopStatusBar", "TRUE"},
    {"BeginnerMode", "TRUE"},
    {"KeyframeSynchronization", "TRUE"},
    {"EditMultipleKeys", "TRUE"},
    {"AutoFreezeKeys", "TRUE"},
    {"PageGuidesOn", "TRUE"},
    {"Sunset", "TRUE"},
    {"YouTubePrivateUploads", "TRUE"},
    {"ClassicPointEditingKeys", "TRUE"},
    {"DisableAllOpenGL", "TRUE"},
    {"MultitouchForNavigationOnly", "TRUE"},
    {"AutoUpdateToolList", "TRUE"},
    {"EnableNoteLayerScaling", "TRUE"},
    {"LaunchInFullScreenMode", "TRUE"},
    {"LaunchExporterInSameProcessAsApp", "TRUE"},
    {"AlwaysSaveXMPAssetsData", "TRUE"},
    {"AlwaysCreateXMPFile", "TRUE"},
    {"InsertTextText", "Text_kept135"},
    {"InsertTextFontName", "_kept136"},
    {"InsertText_BalloonStyle", "_kept137"},
    {"InsertText_BalloonPoses", "_kept138"},
    {"InsertText_InheritedStyleName", "_kept139"},
    {"InsertText_InheritedStyleName2", "_kept140"},
    {"KeyBindingsFileName", "_kept141"},
    {"PubPortalAccessToken", "_kept142"},
    {"PubPortalUsername", "_kept143"},
    {"PubPortalLastUploadedTitle", "_kept144"},
    {"PubPortalLastUploadedSeries", "_kept145"},
    {"PubPortalLastUploadedDescription", "_kept146"},
    {"UseMannexLibrary", "TRUE"},
    {"PreferredExportFormat", "Preset|MP4 (MPEG4-AAC)_kept148"},
    {"StartupFile", "/home/someone/scene.kovo"},
    {"LastSavedDocument", "_kept151"},
    {"MannexAppDir", "C:/Program Files/Vardel/Mannex 11_kept152"},
    {"PreviousExportedMovie", ""},
    {"EditableFilesDir", "_kept154"},
    {"YTU", "me@example.com"},
    {"PKU", "_kept156"},
};

// It reads back into the same values, which are written again as they were; only relative
// keyframing, which every start turns off, comes back off.
TEST_F(AppPrefsTest, ASettingsFileOfTheEarlierProgramReadsBackUnchanged)
{
	VD_Message file;
	for (const auto& [key, value] : kEarlierSettingsFile)
		file.Set(key, value);
	ReadPrefs(file);
	VD_Message written;
	WritePrefs(written);
	for (const auto& [key, value] : kEarlierSettingsFile) {
		const bool offAtStart = std::strcmp(key, "EditMultipleKeys") == 0;
		EXPECT_EQ(Text(written, key), offAtStart ? std::string("FALSE") : std::string(value))
		    << key;
	}
	EXPECT_EQ(written.CountKeys(), file.CountKeys());
	SetZipItemBudget(kDefaultZipItemBudget);
}

// Relative keyframing (the Timeline's check box) is written with the preferences, yet every start
// begins without it.
TEST_F(AppPrefsTest, RelativeKeyframingIsStoredButOffAtEveryStart)
{
	KovoModelState::Instance().editMultipleKeys = true;
	VD_Message prefs;
	WritePrefs(prefs);
	EXPECT_EQ(Text(prefs, "EditMultipleKeys"), "TRUE");
	SetDefaultPrefs();
	ReadPrefs(prefs);
	EXPECT_FALSE(KovoModelState::Instance().editMultipleKeys);
}

// The bit of the cursor pixel in one of its masks.
bool CursorMaskBit(
    const VD_Cursor::Image& image, const std::vector<uint8_t>& mask, int32_t x, int32_t y)
{
	return (mask[size_t(y) * size_t(image.width / 8) + size_t(x / 8)] & (0x80 >> (x % 8))) != 0;
}

// Whether the cursor shows the pixel (false outside it).
bool CursorDrawn(const VD_Cursor::Image& image, int32_t x, int32_t y)
{
	return x >= 0 && y >= 0 && x < image.width && y < image.height
	    && !CursorMaskBit(image, image.andMask, x, y);
}

// The ten interface cursors load from the images drawn beside the program, each with its hot
// spot on its drawing: in the middle of the symmetric ones, on the divider line of the one-way
// ones, at the tip of the pointing finger. The arrows are black rimmed with white, so that they
// show on any background.
TEST_F(AppPrefsTest, TheInterfaceCursorsLoadFromTheProgramsImages)
{
	ASSERT_EQ(GetScreenPixelScale(), 1) << "the drawings are checked at their own size";
	VD_ResourceImages::SetProgramImagesFolderForTesting(VD_Path(KOVO_IMAGES_DIR));
	SetDefaultPrefs();
	VD_ResourceImages::SetProgramImagesFolderForTesting(VD_Path());

	struct Case {
		const char* name;
		int32_t hotX;
		int32_t hotY;
		// The same on either side of the hot spot's column, of its row.
		bool mirroredAcross;
		bool mirroredUpDown;
		// Every black pixel has only drawn pixels around it.
		bool rimmed;
	};
	const Case cases[] = {
	    {"curs_crosshair", 7, 7, true, true, true},
	    {"curs_resize", 7, 7, true, true, true},
	    {"curs_hresize", 7, 7, true, true, true},
	    {"curs_vresize", 7, 7, true, true, true},
	    {"curs_vresize_up", 7, 7, true, false, true},
	    {"curs_vresize_down", 7, 7, true, false, true},
	    {"curs_hresize_right", 7, 7, false, true, true},
	    {"curs_hresize_left", 7, 7, false, true, true},
	    {"curs_hand", 7, 7, false, false, false},
	    {"curs_hand_pointing", 6, 2, false, false, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const VD_Cursor* cursor = AppCursor(c.name);
		ASSERT_NE(cursor, nullptr);
		ASSERT_NE(cursor->Handle(), nullptr) << "no cursor: its image is missing or does not load";
		const VD_Cursor::Image& image = *cursor->Handle();
		ASSERT_EQ(image.width, VD_Cursor::kSystemCursorSize);
		ASSERT_EQ(image.height, VD_Cursor::kSystemCursorSize);
		EXPECT_EQ(image.hotX, c.hotX);
		EXPECT_EQ(image.hotY, c.hotY);
		EXPECT_TRUE(CursorDrawn(image, c.hotX, c.hotY)) << "the hot spot is off the drawing";
		int32_t black = 0;
		int32_t white = 0;
		bool across = true;
		bool upDown = true;
		bool rimmed = true;
		for (int32_t y = 0; y < image.height; y++) {
			for (int32_t x = 0; x < image.width; x++) {
				const bool drawn = CursorDrawn(image, x, y);
				across = across && drawn == CursorDrawn(image, 2 * c.hotX - x, y);
				upDown = upDown && drawn == CursorDrawn(image, x, 2 * c.hotY - y);
				if (!drawn)
					continue;
				if (CursorMaskBit(image, image.xorMask, x, y)) {
					white++;
					continue;
				}
				black++;
				for (int32_t dy = -1; dy <= 1; dy++)
					for (int32_t dx = -1; dx <= 1; dx++)
						rimmed = rimmed && CursorDrawn(image, x + dx, y + dy);
			}
		}
		EXPECT_GT(black, 0);
		EXPECT_GT(white, 0);
		EXPECT_TRUE(across || !c.mirroredAcross) << "the hot spot is not in the middle across";
		EXPECT_TRUE(upDown || !c.mirroredUpDown) << "the hot spot is not in the middle up and down";
		EXPECT_TRUE(rimmed || !c.rimmed) << "black touches the background";
	}
	// Above the pointing hand's hot spot only the outline of the fingertip.
	const VD_Cursor::Image& pointing = *AppCursor("curs_hand_pointing")->Handle();
	int32_t above = 0;
	for (int32_t y = 0; y < pointing.hotY; y++)
		above += CursorDrawn(pointing, pointing.hotX, y) ? 1 : 0;
	EXPECT_EQ(above, 1);
}

TEST(AppPrefsCredentials, EveryByteRoundTrips)
{
	std::string all;
	for (int c = 0; c < 256; c++)
		all.push_back(static_cast<char>(c));
	VD_String text;
	text.AppendBytes(all.data(), static_cast<int32_t>(all.size()));
	VD_String encoded(text);
	EncodeCredential(encoded);
	EXPECT_EQ(encoded.Length(), 256);
	EXPECT_NE(std::string(encoded.Buffer(), 256), all);
	VD_String back(encoded);
	DecodeCredential(back);
	EXPECT_EQ(std::string(back.Buffer(), 256), all);
	VD_String reverse(text);
	DecodeCredential(reverse);
	EncodeCredential(reverse);
	EXPECT_EQ(std::string(reverse.Buffer(), 256), all);
	for (int c = 0; c < 256; c++) {
		const bool printable = c >= 33 && c <= 126;
		EXPECT_EQ(encoded.Buffer()[c] == static_cast<char>(c), !printable) << c;
	}
}

TEST(AppPrefsCredentials, EdgeCases)
{
	VD_String empty;
	EncodeCredential(empty);
	EXPECT_EQ(empty.Length(), 0);
	// Controls and UTF-8 letters stay as they are.
	VD_String outside("\t\xC3\xA9\n");
	EncodeCredential(outside);
	EXPECT_STREQ(outside.Buffer(), "\t\xC3\xA9\n");
	// The top of the range wraps to the bottom and back.
	VD_String high("~");
	EncodeCredential(high);
	EXPECT_LT(static_cast<unsigned char>(high.Buffer()[0]), '~');
	DecodeCredential(high);
	EXPECT_STREQ(high.Buffer(), "~");
}

TEST_F(AppPrefsTest, PasswordsGoToTheSecretStoreNeverTheFile)
{
	AppPrefs().ytu.Set("me@example.com");
	AppPrefs().ytp.Set("s3cret!");
	AppPrefs().pkp.Set("other");
	VD_Message prefs;
	// A password an older version left in the file goes from it.
	prefs.Set("PKP", "old");
	WritePrefs(prefs);
	EXPECT_FALSE(prefs.HasKey("YTP"));
	EXPECT_FALSE(prefs.HasKey("PKP"));
	EXPECT_EQ(fSecrets.secrets["Kovo Vantor/YTP"], "s3cret!");
	EXPECT_EQ(fSecrets.secrets["Kovo Vantor/PKP"], "other");
	// The user name is stored transformed, and the memory copy stays plain.
	ASSERT_TRUE(prefs.HasKey("YTU"));
	EXPECT_NE(Text(prefs, "YTU"), "me@example.com");
	EXPECT_STREQ(AppPrefs().ytu.Buffer(), "me@example.com");

	SetDefaultPrefs();
	AppPrefs().ytp.Set("");
	ReadPrefs(prefs);
	EXPECT_STREQ(AppPrefs().ytu.Buffer(), "me@example.com");
	EXPECT_STREQ(AppPrefs().ytp.Buffer(), "s3cret!");
}

TEST_F(AppPrefsTest, OnlyAChangedPasswordIsStoredAgainAndRunsWithoutSavingNeverAsk)
{
	AppPrefs().ytp.Set("one");
	VD_Message prefs;
	WritePrefs(prefs);
	fSecrets.secrets.clear();
	WritePrefs(prefs);
	EXPECT_TRUE(fSecrets.secrets.empty());
	AppPrefs().ytp.Set("two");
	WritePrefs(prefs);
	EXPECT_EQ(fSecrets.secrets["Kovo Vantor/YTP"], "two");

	SetCredentialStoreUse(false);
	fSecrets.secrets.clear();
	AppPrefs().ytp.Set("three");
	WritePrefs(prefs);
	EXPECT_TRUE(fSecrets.secrets.empty());
	fSecrets.secrets["Kovo Vantor/PKP"] = "kept";
	AppPrefs().pkp.Set("");
	ReadPrefs(prefs);
	EXPECT_STREQ(AppPrefs().pkp.Buffer(), "");
	SetCredentialStoreUse(true);
}

TEST_F(AppPrefsTest, OldTransformedPasswordsStillRead)
{
	VD_String stored("pa55 word");
	EncodeCredential(stored);
	VD_Message prefs;
	prefs.Set("YTP", stored.Buffer());
	ReadPrefs(prefs);
	EXPECT_STREQ(AppPrefs().ytp.Buffer(), "pa55 word");
}

TEST_F(AppPrefsTest, WithoutASecretServicePasswordsAreNotKept)
{
	fSecrets.available = false;
	AppPrefs().ytp.Set("s3cret!");
	VD_Message prefs;
	WritePrefs(prefs);
	EXPECT_FALSE(prefs.HasKey("YTP"));
	EXPECT_TRUE(fSecrets.secrets.empty());
	const std::string text = [&] {
		VD_String all;
		for (int32_t i = 0; i < prefs.CountKeys(); i++) {
			all.Append(prefs.GetKeyName(i));
			all.Append("=");
			all.Append(prefs.GetString(prefs.GetKeyName(i)));
			all.Append("\n");
		}
		return std::string(all.Buffer());
	}();
	EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

} // namespace
