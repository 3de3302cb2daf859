#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class VD_Button;
class VD_CheckBox;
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
	static constexpr int32_t kContentFolder = 4222;
	static constexpr int32_t kLanguageFirst = 4224;
	static constexpr int32_t kThumbNone = 4256;
	static constexpr int32_t kThumbLast = 4260;
	static constexpr int32_t kPasteAsk = 4261;
	static constexpr int32_t kPasteShared = 4262;
	static constexpr int32_t kPasteProject = 4263;
	static constexpr int32_t kPasteLibrary = 4264;
	static constexpr int32_t kPasteSelected = 4265;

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

private:
	VD_LayoutView* BuildGeneralPage();
	VD_LayoutView* BuildDocumentsPage();
	VD_LayoutView* BuildTimelinePage();
	VD_LayoutView* BuildToolsPage();
	void _LoadTimelineAndTools();
	void _ApplyTimelineAndTools();
	VD_LayoutView* BuildPendingPage(const char* label);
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

	float fSavedLightness = 0.0f;
};
