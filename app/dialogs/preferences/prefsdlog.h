#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class ToolListFile;
struct ToolListEntry;
class VD_Button;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_DynamicText;
class VD_ListEntry;
class VD_ListView;
class VD_RadioButton;
class VD_Slider;
class VD_LayoutView;
class VD_PopupMenu;
class VD_TabView;
class VD_TextControl;
class VD_View;
class VD_Wnd;

// Edit > Preferences: one modal dialog whose tab pages edit the application-wide preferences
// (the preference globals, keys of the user preferences message, the updater's automatic check
// and the content folder). Nothing of the open documents changes. OK stores every page and saves
// the preferences file; Cancel leaves every store as the load step found it.
class PrefsDlog : public VD_Dialog {
public:
	static constexpr int32_t kPageCount = 8;
	static constexpr int32_t kAppearancePage = 7;
	static constexpr int32_t kLanguageLimit = 16;

	// Control messages.
	static constexpr int32_t kStartupDefault = 4207;
	static constexpr int32_t kStartupEmpty = 4208;
	static constexpr int32_t kStartupOther = 4209;
	static constexpr int32_t kStartupLastSaved = 4210;
	static constexpr int32_t kStartupNone = 4211;
	static constexpr int32_t kFormatCompressed = 4212;
	static constexpr int32_t kFormatProject = 4213;
	static constexpr int32_t kFormatLegacy = 4214;
	static constexpr int32_t kIntervalFrameZero = 4215;
	static constexpr int32_t kIntervalFrameOne = 4216;
	static constexpr int32_t kIntervalFirstFrame = 4217;
	static constexpr int32_t kBoneNarrow = 4218;
	static constexpr int32_t kBoneMedium = 4219;
	static constexpr int32_t kBoneWide = 4220;
	static constexpr int32_t kContentFolder = 4222;
	static constexpr int32_t kLanguageFirst = 4224;
	static constexpr int32_t kThumbNone = 4256;
	static constexpr int32_t kThumbLast = 4260;
	static constexpr int32_t kPasteAsk = 4261;
	static constexpr int32_t kPasteShared = 4262;
	static constexpr int32_t kPasteProject = 4263;
	static constexpr int32_t kPasteLibrary = 4264;
	static constexpr int32_t kPasteSelected = 4265;
	static constexpr int32_t kColorRow = 4251;
	static constexpr int32_t kNameToolTips = 4280;
	// The Tool Layout page's controls.
	static constexpr int32_t kToolLayoutPage = 5;
	static constexpr int32_t kToolLayoutList = 4269;
	static constexpr int32_t kToolMoveUp = 4270;
	static constexpr int32_t kToolMoveDown = 4271;
	static constexpr int32_t kToolAddGroup = 4272;
	static constexpr int32_t kToolRestore = 4274;
	static constexpr int32_t kToolRemove = 4275;
	static constexpr int32_t kToolAddSpacer = 4276;
	static constexpr int32_t kToolAutoUpdate = 4277;
	static constexpr int32_t kToolRename = 4279;
	// The Layers panel's columns: the box label key, the stored key that hides the column and
	// the column.
	struct ColumnBox {
		const char* label;
		const char* hidingKey;
		const char* column;
		bool hiddenByDefault;
	};
	static constexpr int32_t kColumnBoxCount = 7;
	static const ColumnBox& ColumnBoxAt(int32_t index);

	// A swatch bound to a colour setting, and the setting's value when the entry was made.
	// The setting is an rgb_color or four bytes in the same order.
	struct ColorEntry {
		VD_ColorSwatch* swatch = nullptr;
		rgb_color* setting = nullptr;
		uint8_t* bytes = nullptr;
		rgb_color saved {};
		rgb_color Get() const;
		void Put(rgb_color color) const;
	};
	static constexpr int32_t kEditorColorsReset = 4240;
	static constexpr int32_t kThemeLightGray = 4241;
	static constexpr int32_t kThemeLast = 4245;
	static constexpr int32_t kBrightnessDefault = 4252;
	static constexpr int32_t kBrightnessSlider = 4253;
	static constexpr int32_t kHighlightsDefault = 4254;
	static constexpr int32_t kHighlightSwatch = 4255;

	explicit PrefsDlog(VD_Wnd* parent);
	~PrefsDlog() override;

	void HandleMessage(VD_Message* message) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void UpdateValues(bool apply) override;
	void Ended(int32_t result) override;

	// The tab view clamps the index; a negative one selects the first page.
	void SelectTab(int32_t index);
	int32_t CurrentTab() const;
	VD_TabView* Tabs() const { return fTabs; }

	// The rules the pages apply, open to the tests.
	// A content folder is refused when it is short, relative, the application's folder or
	// inside it (whole path components), or not writable.
	static bool ContentFolderUsable(const VD_Path& folder, const VD_Path& applicationFolder);
	// The folder with a separator and the application's name unless its last part is that name.
	static VD_String ContentFolderShown(const VD_Path& folder, const char* applicationName);
	// Outer white space stripped and every ", " made ",".
	static VD_String CleanGeneralTags(const char* text);
	static int32_t ClampRenderThreads(int32_t value, int32_t processors);
	// The processors the system reports, at least 1, asked once.
	static int32_t ProcessorCount();
	// The code of a "Strings" folder entry: between the first and the next "."; empty when
	// there is none.
	static VD_String LanguageCodeOfEntry(const char* entryName);
	// "EN" first, then the codes of the folder's string tables, at most kLanguageLimit in all.
	static std::vector<VD_String> LanguageCodes(const VD_Path& stringsFolder);
	// The menu label of a language code.
	static const char* LanguageName(const VD_String& code);

	// General page.
	VD_CheckBox* AutoUpdatesCheck() const { return fAutoUpdates; }
	VD_CheckBox* LargeFontsCheck() const { return fLargeFonts; }
	VD_CheckBox* FactoryContentCheck() const { return fFactoryContent; }
	VD_CheckBox* ConfirmTrashCheck() const { return fConfirmTrash; }
	VD_CheckBox* EnableGPUCheck() const { return fEnableGPU; }
	VD_CheckBox* EnableTouchCheck() const { return fEnableTouch; }
	VD_CheckBox* LaunchExporterCheck() const { return fLaunchExporter; }
	VD_PopupMenu* StartupMenu() const { return fStartup; }
	VD_TextControl* CacheField() const { return fCacheSize; }
	VD_CheckBox* OverwriteRendersCheck() const { return fOverwriteRenders; }
	VD_TextControl* ThreadsField() const { return fThreads; }
	VD_Button* ContentFolderButton() const { return fContentButton; }
	VD_TextControl* ContentFolderText() const { return fContentText; }
	VD_PopupMenu* LanguageMenu() const { return fLanguage; }
	int32_t LanguageCount() const { return fLanguageCount; }
	const VD_String& LanguageCode(int32_t index) const;
	const VD_String& StartupPath() const { return fStartupPath; }

	// Documents page.
	VD_PopupMenu* FileFormatMenu() const { return fFileFormat; }
	VD_CheckBox* AutoSaveCheck() const { return fAutoSave; }
	VD_CheckBox* OpenGathersCheck() const { return fOpenGathers; }
	VD_CheckBox* ConfirmRevertCheck() const { return fConfirmRevert; }
	VD_CheckBox* WarnReferencesCheck() const { return fWarnReferences; }
	VD_CheckBox* WarnConversionCheck() const { return fWarnConversion; }
	VD_CheckBox* SaveOnionSkinsCheck() const { return fSaveOnionSkins; }
	VD_CheckBox* SaveViewportCheck() const { return fSaveViewport; }
	VD_PopupMenu* PasteLocationMenu() const { return fPasteLocation; }
	VD_CheckBox* NamePastedCheck() const { return fNamePasted; }
	VD_TextControl* TagsField() const { return fTags; }
	VD_PopupMenu* ThumbnailMenu() const { return fThumbnail; }
	const VD_Path& PastedImagesFolder() const { return fPastedFolder; }
	int32_t LastPasteChoice() const { return fLastPasteChoice; }

	// Layers/Objects page.
	VD_CheckBox* AutoCenterCheck() const { return fAutoCenter; }
	VD_CheckBox* ShowPathsCheck() const { return fShowPaths; }
	VD_CheckBox* LegacyCurvesCheck() const { return fLegacyCurves; }
	VD_CheckBox* NearestNeighborCheck() const { return fNearest; }
	VD_CheckBox* AutoLockCheck() const { return fAutoLock; }
	VD_CheckBox* AutoNameCheck() const { return fAutoName; }
	VD_CheckBox* AutoScaleVectorsCheck() const { return fAutoScaleVectors; }
	VD_CheckBox* ScaleCompensationCheck() const { return fScaleCompensation; }
	VD_CheckBox* NoteScalingCheck() const { return fNoteScaling; }
	VD_TextControl* StrokeWidthField() const { return fStrokeWidth; }
	VD_PopupMenu* BoneWidthMenu() const { return fBoneWidth; }
	VD_CheckBox* CompsChildrenCheck() const { return fCompsChildren; }
	VD_CheckBox* AutosizeNameCheck() const { return fAutosizeName; }
	VD_CheckBox* InlineNamingCheck() const { return fInlineNaming; }
	VD_CheckBox* ParentsOfMatchesCheck() const { return fParentsOfMatches; }
	VD_CheckBox* ColumnCheck(int32_t index) const { return fColumns[size_t(index)]; }
	VD_CheckBox* NameToolTipsCheck() const { return fNameToolTips; }
	VD_RadioButton* ShowTagsRadio() const { return fShowTags; }
	VD_RadioButton* ShowCommentsRadio() const { return fShowComments; }
	VD_CheckBox* TagsToolTipsCheck() const { return fTagsToolTips; }
	VD_CheckBox* CommentsToolTipsCheck() const { return fCommentsToolTips; }
	int32_t ColorEntryCount() const { return int32_t(fColors.size()); }
	const ColorEntry& ColorEntryAt(int32_t index) const { return fColors[size_t(index)]; }

	// Editor Colors and Appearance pages.
	VD_Slider* BrightnessSlider() const { return fBrightness; }
	VD_ColorSwatch* HighlightSwatch() const { return fHighlight; }
	VD_CheckBox* DontColorizeCheck() const { return fDontColorize; }
	VD_PopupMenu* ThemeMenu() const { return fTheme; }
	bool AppearanceChanged() const { return fAppearanceChanged; }
	// How often the dialog had the interface images re-tinted.
	int32_t TintReloads() const { return fTintReloads; }
	// How often OK had the tool icons loaded again.
	int32_t ToolIconReloads() const { return fToolIconReloads; }
	// The colour entry of a setting, or null.
	const ColorEntry* ColorEntryOf(const void* setting) const;

	// Timeline page.
	VD_CheckBox* ConsolidateChannelsCheck() const { return fConsolidate; }
	VD_CheckBox* HighlightFrameZeroCheck() const { return fMarkZero; }
	VD_CheckBox* SMPTECheck() const { return fSMPTE; }
	VD_CheckBox* DegreesCheck() const { return fDegrees; }
	VD_TextControl* IntervalField() const { return fInterval; }
	VD_PopupMenu* IntervalStartMenu() const { return fIntervalStart; }
	VD_TextControl* MaxLayersField() const { return fMaxLayers; }

	// Tools page.
	VD_CheckBox* TopStatusBarCheck() const { return fTopStatusBar; }
	VD_CheckBox* ZoomBoxCheck() const { return fZoomBox; }
	VD_CheckBox* FrameZeroToolsCheck() const { return fFrameZeroTools; }
	VD_CheckBox* ClassicKeysCheck() const { return fClassicKeys; }
	VD_CheckBox* CustomCursorsCheck() const { return fCustomCursors; }
	VD_CheckBox* AudioFeedbackCheck() const { return fAudioFeedback; }
	// Only when touch input runs.
	VD_CheckBox* TouchNavigationCheck() const { return fTouchNavigation; }

	// Tool Layout page: the user's tool list as rows, one per entry.
	VD_ListView* ToolList() const { return fToolList; }
	VD_Button* ToolButton(int32_t message) const;
	VD_TextControl* ToolNameField() const { return fToolName; }
	VD_CheckBox* AutoUpdateToolListCheck() const { return fToolAutoUpdate; }
	VD_DynamicText* ToolHelpText() const { return fToolHelp; }
	// The list being edited; null while editing is disabled.
	ToolListFile* UserToolList() const { return fUserTools.get(); }
	bool ToolEditingDisabled() const { return fToolEditingDisabled; }
	bool ToolLayoutModified() const { return fToolLayoutModified; }
	// How often OK had the scripts loaded again.
	int32_t ScriptReloads() const { return fScriptReloads; }
	// Set when OK could not write the user's tool list.
	bool ToolListWriteFailed() const { return fToolListWriteFailed; }
	// Whether a group of the user's list shows that name.
	bool GroupNameExists(const char* name) const;
	// The last Other group of the user's list; -1 for none.
	int32_t OtherGroupIndex() const;
	void HandleToolLayoutMessage(VD_Message* message);

private:
	VD_LayoutView* BuildGeneralPage();
	VD_LayoutView* BuildDocumentsPage();
	VD_LayoutView* BuildLayersObjectsPage();
	VD_LayoutView* BuildTimelinePage();
	ColorEntry& AddColorRow(
	    VD_LayoutView* layout, const char* label, rgb_color* setting, bool alpha);
	ColorEntry& AddColorRow(VD_LayoutView* layout, const char* label, uint8_t* setting, bool alpha);
	VD_LayoutView* BuildEditorColorsPage();
	VD_LayoutView* BuildAppearancePage();
	void _LoadAppearance();
	void _ApplyAppearance();
	void _BrightnessMoved();
	void _BindHighlight();
	void _SwatchesFromSettings();
	void _ResetEditorColors();
	void _ReloadTints();
	void _ReloadToolIcons();
	void _LoadLayersObjects();
	// True when a column box changed its stored value.
	bool _ApplyLayersObjects();
	void _ApplyToLayersPanel(bool columnsChanged);
	VD_LayoutView* BuildToolsPage();
	void _LoadTimelineAndTools();
	void _ApplyTimelineAndTools();
	VD_LayoutView* BuildToolLayoutPage();
	void SyncToolLayout(bool apply);
	void LoadUserToolList();
	void RebuildToolLayoutRows(bool relayout);
	void UpdateToolLayoutControls();
	int32_t _ToolRowWidth() const;
	VD_ListEntry* _ToolLayoutRowFor(const ToolListEntry& entry, int32_t width);
	bool _IsDefaultToolGroup(const ToolListEntry* entry) const;
	void _ToolGroupExistsAlert(const VD_String& name);
	void _LoadGeneral();
	void _ApplyGeneral();
	void _LoadDocuments();
	void _ApplyDocuments();
	void _HandleStartupOther(VD_Message* message);
	void _HandleContentFolder(VD_Message* message);
	void _HandlePasteLocation(VD_Message* message);
	void _ListLanguages();

	VD_TabView* fTabs = nullptr;

	VD_CheckBox* fAutoUpdates = nullptr;
	VD_CheckBox* fLargeFonts = nullptr;
	VD_CheckBox* fFactoryContent = nullptr;
	VD_CheckBox* fConfirmTrash = nullptr;
	VD_CheckBox* fEnableGPU = nullptr;
	VD_CheckBox* fEnableTouch = nullptr;
	VD_CheckBox* fLaunchExporter = nullptr;
	VD_PopupMenu* fStartup = nullptr;
	VD_TextControl* fCacheSize = nullptr;
	VD_CheckBox* fOverwriteRenders = nullptr;
	VD_TextControl* fThreads = nullptr;
	VD_Button* fContentButton = nullptr;
	VD_TextControl* fContentText = nullptr;
	VD_PopupMenu* fLanguage = nullptr;
	VD_String fStartupPath;
	std::array<VD_String, kLanguageLimit> fLanguages;
	int32_t fLanguageCount = 0;

	VD_PopupMenu* fFileFormat = nullptr;
	VD_CheckBox* fAutoSave = nullptr;
	VD_CheckBox* fOpenGathers = nullptr;
	VD_CheckBox* fConfirmRevert = nullptr;
	VD_CheckBox* fWarnReferences = nullptr;
	VD_CheckBox* fWarnConversion = nullptr;
	VD_CheckBox* fSaveOnionSkins = nullptr;
	VD_CheckBox* fSaveViewport = nullptr;
	VD_PopupMenu* fPasteLocation = nullptr;
	VD_CheckBox* fNamePasted = nullptr;
	VD_TextControl* fTags = nullptr;
	VD_PopupMenu* fThumbnail = nullptr;
	VD_Path fPastedFolder;
	int32_t fLastPasteChoice = kPasteAsk;

	VD_CheckBox* fAutoCenter = nullptr;
	VD_CheckBox* fShowPaths = nullptr;
	VD_CheckBox* fLegacyCurves = nullptr;
	VD_CheckBox* fNearest = nullptr;
	VD_CheckBox* fAutoLock = nullptr;
	VD_CheckBox* fAutoName = nullptr;
	VD_CheckBox* fAutoScaleVectors = nullptr;
	VD_CheckBox* fScaleCompensation = nullptr;
	VD_CheckBox* fNoteScaling = nullptr;
	VD_TextControl* fStrokeWidth = nullptr;
	VD_PopupMenu* fBoneWidth = nullptr;
	VD_CheckBox* fCompsChildren = nullptr;
	VD_CheckBox* fAutosizeName = nullptr;
	VD_CheckBox* fInlineNaming = nullptr;
	VD_CheckBox* fParentsOfMatches = nullptr;
	std::array<VD_CheckBox*, kColumnBoxCount> fColumns {};
	VD_CheckBox* fNameToolTips = nullptr;
	VD_RadioButton* fShowTags = nullptr;
	VD_RadioButton* fShowComments = nullptr;
	VD_CheckBox* fTagsToolTips = nullptr;
	VD_CheckBox* fCommentsToolTips = nullptr;
	std::vector<ColorEntry> fColors;

	VD_CheckBox* fConsolidate = nullptr;
	VD_CheckBox* fMarkZero = nullptr;
	VD_CheckBox* fSMPTE = nullptr;
	VD_CheckBox* fDegrees = nullptr;
	VD_TextControl* fInterval = nullptr;
	VD_PopupMenu* fIntervalStart = nullptr;
	VD_TextControl* fMaxLayers = nullptr;

	VD_CheckBox* fTopStatusBar = nullptr;
	VD_CheckBox* fZoomBox = nullptr;
	VD_CheckBox* fFrameZeroTools = nullptr;
	VD_CheckBox* fClassicKeys = nullptr;
	VD_CheckBox* fCustomCursors = nullptr;
	VD_CheckBox* fAudioFeedback = nullptr;
	VD_CheckBox* fTouchNavigation = nullptr;

	VD_Slider* fBrightness = nullptr;
	VD_ColorSwatch* fHighlight = nullptr;
	int32_t fHighlightEntry = -1;
	VD_CheckBox* fDontColorize = nullptr;
	VD_PopupMenu* fTheme = nullptr;
	int32_t fColorRowMessage = kColorRow;
	rgb_color fSavedDarkHighlight {};
	rgb_color fSavedLightHighlight {};
	bool fAppearanceChanged = false;
	int32_t fTintReloads = 0;
	int32_t fToolIconReloads = 0;

	float fSavedLightness = 0.0f;

	std::unique_ptr<ToolListFile> fFactoryTools;
	std::unique_ptr<ToolListFile> fUserTools;
	VD_ListView* fToolList = nullptr;
	VD_Button* fToolMoveUp = nullptr;
	VD_Button* fToolMoveDown = nullptr;
	VD_Button* fToolAddGroup = nullptr;
	VD_Button* fToolRestore = nullptr;
	VD_Button* fToolRemove = nullptr;
	VD_Button* fToolAddSpacer = nullptr;
	VD_Button* fToolRename = nullptr;
	VD_TextControl* fToolName = nullptr;
	VD_CheckBox* fToolAutoUpdate = nullptr;
	VD_DynamicText* fToolHelp = nullptr;
	bool fToolEditingDisabled = true;
	bool fScriptsFolderExists = false;
	bool fToolLayoutModified = false;
	bool fToolListWriteFailed = false;
	int32_t fScriptReloads = 0;
};
