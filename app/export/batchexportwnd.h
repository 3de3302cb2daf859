#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "export/exportproblem.h"
#include "export/exportprofileflow.h"
#include "export/exportqueueworker.h"
#include "lib_kovo/render/batchprofile.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"

class AnimGIFPopup;
class BatchExportTextList;
class ExportFormatMenu;
class ExportPresetMenu;
class KovoWnd;
class RenderOptions;
class VD_Box;
class VD_Button;
class VD_CheckBox;
class VD_DynamicText;
class VD_Menu;
class VD_MenuBar;
class VD_PopupDialog;
class VD_PopupMenu;
class VD_RadioButton;
class VD_TextControl;

namespace vdp {
class InstanceReceiver;
}

// One document and output of the batch queue.
struct BatchQueueEntry {
	VD_Path documentPath;
	ExportSettings settings;
	int32_t documentFirstFrame = 0;
	int32_t documentLastFrame = 0;
	// The document's layer compositions, in its order: names and uuids (empty without one).
	VD_StringList compNames;
	VD_StringList compIds;
};

// The text shortened in its middle to fit the width: "…" where characters were taken out, two
// characters fewer at each try. The measure gives a text's width.
VD_String BatchMiddleShorten(
    const char* text, int32_t limit, const std::function<int32_t(const char*)>& measure);

// Configuration names compared byte by byte, unsigned, shorter first on a common prefix.
int CompareConfigurationNames(const void* first, const void* second);

// The batch export window's single layer: the window background, the File menu bar in the
// stand-alone setting, and the ten recent profiles.
class BatchLayer : public VD_Layer {
public:
	explicit BatchLayer(bool hasMenu);
	~BatchLayer() override;

	void DrawViews() override;
	bool TabMovesFocus() const override { return true; }

	void ClearRecentProfileList() { fRecent.ClearList(); }
	void LoadRecentProfiles() { fRecent.Load(); }
	void SaveRecentProfiles() { (void)fRecent.Save(); }
	void AddRecentProfile(const char* path) { fRecent.Add(path); }
	VD_Path RecentProfile(int32_t index) const { return fRecent.RecentProfile(index); }
	void UpdateRecentProfilesMenu();

	VD_MenuBar* MenuBar() const { return fMenuBar; }
	VD_Menu* RecentMenu() const { return fRecentMenu; }
	const BatchRecentProfiles& Recent() const { return fRecent; }
	// The height the menu bar takes at the top; 0 without one.
	int32_t MenuHeight() const;

private:
	VD_MenuBar* fMenuBar = nullptr;
	VD_Menu* fRecentMenu = nullptr;
	bool fHasMenu;
	BatchRecentProfiles fRecent;
};

// The batch export window: a queue of documents, each with its own export settings, exported
// one after another by a worker thread. Stand-alone it is the process's only window (started
// with "-batchexport"), with a File menu, listening for documents of other starts; hosted it
// belongs to the main window, which it tells when it goes.
class BatchExportWnd : public VD_Wnd, public ExportQueueWindow, public ExportProfileFlow {
public:
	// Commands.
	static constexpr int32_t kAddFiles = 5401;
	// The program's icon resource the standalone window shows.
	static constexpr int32_t kIconResource = 133;
	static constexpr int32_t kOpenProfile = 5402;
	static constexpr int32_t kFirstRecent = 5410;
	static constexpr int32_t kLastRecent = 5419;
	static constexpr int32_t kClearRecent = 5450;
	static constexpr int32_t kSaveProfile = 5451;
	static constexpr int32_t kApplyPanel = 5501;
	static constexpr int32_t kStart = 5502;
	static constexpr int32_t kSelectionChanged = 5503;
	static constexpr int32_t kRunEnded = 5504;
	static constexpr int32_t kDestination = 5505;
	static constexpr int32_t kDuplicate = 5507;
	static constexpr int32_t kSelectFolder = 5508;
	static constexpr int32_t kEditConfigurations = 5509;
	static constexpr int32_t kApplyConfiguration = 5510;
	static constexpr int32_t kRemove = 5511;
	static constexpr int32_t kRemoveSelected = 5512;
	static constexpr int32_t kSplit = 5516;
	static constexpr int32_t kTitle = 5517;
	static constexpr int32_t kReveal = 5518;
	static constexpr int32_t kContextRemove = 5519;
	static constexpr int32_t kContextDuplicate = 5520;
	static constexpr int32_t kStatus = 5521;
	static constexpr int32_t kFirstFormatCode = 5600;
	static constexpr int32_t kLastFormatCode = 5705;
	static constexpr int32_t kFirstPresetCode = 5800;
	static constexpr int32_t kLastPresetCode = 5949;
	static constexpr int32_t kFirstLayerCompCode = 6100;
	static constexpr int32_t kAllLayerCompsCode = 6350;
	// The compositions the popup can list before its numbers would reach the "All" item.
	static constexpr int32_t kMaxListedLayerComps = kAllLayerCompsCode - kFirstLayerCompCode;
	static constexpr int32_t kMannexMissing = 3841;
	static constexpr int32_t kRunTimer = -1004;
	static constexpr int32_t kQuit = -1010;
	static constexpr int32_t kAllLayerComps = 20000;
	static constexpr int32_t kMaxFrame = 1000000;

	// The choosers and the folder alert the window shows; tests give their own.
	struct Choosers {
		std::function<void(VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code,
		    const char* description, const char* pattern)>
		    openFiles;
		std::function<void(VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code)>
		    selectFolder;
		static Choosers System();
	};

	// frame: the client rectangle; owner: the main window (hosted) or the application object.
	BatchExportWnd(const VD_Rect& frame, VD_Handler* owner, bool standalone);
	~BatchExportWnd() override;

	// The 400 x 300 rectangle centred on the screen's work area that callers open it with.
	static VD_Rect DefaultFrame();
	// The stand-alone window of the "-batchexport" start, shown, holding the documents of the
	// paths that name files (profiles opened).
	static BatchExportWnd* OpenStandalone(const VD_StringList& paths);
	// The main window's batch window: the one it has, else a new one; shown, with the paths
	// added.
	static BatchExportWnd* OpenHosted(KovoWnd* owner, const std::vector<VD_Path>& paths);
	// The live windows, interface thread only.
	static const std::vector<BatchExportWnd*>& LiveWindows();
	// The main window goes: its windows no longer tell it.
	static void ForgetOwner(VD_Handler* owner);
	static void SetChoosers(Choosers choosers);
	static void SetProblemDialogs(ExportProblemDialogs dialogs);
	// Replaces the render managers of the worker (tests); null restores the real ones.
	static void SetRenderManagerFactory(ExportQueueWorker::RenderManagerFactory factory);

	// VD_Wnd.
	void HandleMessage(VD_Message* message) override;
	void WillOpen() override;
	bool CanClose() override;
	void WindowDestroyed() override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers) override;
	void HandleCopyData(const void* bytes, int32_t length) override;

	// The queue worker's side.
	bool LockQueue(int32_t milliseconds) override;
	void UnlockQueue() override;
	bool HeadItem(VD_String& documentPath, ExportSettings& settings) override;
	void RemoveFirstItem() override;
	void PostStatus(const char* text) override;
	void PostProgress(const char* fileName, int32_t percent, int32_t elapsedSeconds) override;
	void SetTitleSuffix(const char* suffix) override;
	int32_t RunState() const override { return fRunState.load(); }
	void FinishExport() override;
	VD_BaseImage* WorkImage() override { return &fWorkImage; }

	// Opening, the queue and the panels.
	void DropFiles(const VD_StringList& paths);
	[[nodiscard]] bool OpenProfileAt(const char* path);
	void ApplyProfile(BatchProfile* profile);
	void ReserveEntries(int32_t n);
	[[nodiscard]] bool AddDocument(const char* path);
	void RemoveSelectedEntry();
	void SplitSelectedByLayerComp();
	VD_String EntryLabel(const char* name, int32_t index) const;
	void SyncSettingsPanel(bool apply);
	void ApplyChosenPreset();
	void RefillPresetMenu();
	void RebuildLayerCompMenu();
	void CheckLayerCompItem(int32_t index, int32_t count);
	void LoadConfigurations();
	void RebuildConfigurationMenu();
	void RedrawConfigurationControls();
	void ReloadConfigurations();
	void ApplyConfiguration();
	void UpdateFolderText();
	bool HasSelection() const;
	// Stops a running worker and waits for it.
	void WaitForWorker();
	// The text shortened in the middle to the width in the interface font.
	static VD_String ShortenToWidth(const char* text, int32_t limit);

	// What tests and the profile flow look at.
	int32_t CountEntries() const { return int32_t(fEntries.size()); }
	int32_t Capacity() const { return fCapacity; }
	BatchQueueEntry* EntryAt(int32_t index) const;
	const ExportSettings& TemplateSettings() const { return fTemplate; }
	ExportSettings& TemplateSettings() { return fTemplate; }
	const ExportFormat& CurrentFormat() const { return fCurrentFormat; }
	const VD_Path& DestinationFolder() const { return fDestination; }
	const VD_String& StatusLabel() const { return fStatusLabel; }
	int32_t Percent() const { return fPercent.load(); }
	bool IsStandalone() const { return fStandalone; }
	bool IsContentReady() const { return fContentReady; }
	bool IsFinished() const { return fFinished.load(); }
	BatchLayer* Layer() const { return fLayer; }
	BatchExportTextList* List() const { return fList; }
	VD_Button* StartButton() const { return fStartButton; }
	VD_Button* DuplicateButton() const { return fDuplicateButton; }
	VD_Button* SplitButton() const { return fSplitButton; }
	VD_Button* RemoveButton() const { return fRemoveButton; }
	VD_TextControl* StartField() const { return fStartField; }
	VD_TextControl* EndField() const { return fEndField; }
	VD_CheckBox* EntireAnimationBox() const { return fEntireBox; }
	VD_CheckBox* CheckBoxAt(int32_t index) const { return fChecks[index]; }
	VD_CheckBox* LayerCompBox() const { return fLayerCompBox; }
	VD_PopupMenu* LayerCompPopup() const { return fLayerCompPopup; }
	VD_PopupMenu* ConfigurationPopup() const { return fConfigPopup; }
	VD_PopupMenu* PresetPopup() const { return fPresetPopup; }
	ExportPresetMenu* PresetMenu() const { return fPresetMenu; }
	ExportFormatMenu* FormatMenu() const { return fFormatMenu; }
	VD_RadioButton* ProjectFolderRadio() const { return fProjectFolderRadio; }
	VD_RadioButton* SingleFolderRadio() const { return fSingleFolderRadio; }
	VD_DynamicText* PathText() const { return fPathText; }
	VD_DynamicText* FolderText() const { return fFolderText; }
	const VD_ArrayList& Configurations() const { return fConfigurations; }
	const char* EndpointPath() const;
	// The render check boxes, in the order of the settings they stand for, Overwrite last.
	static constexpr int32_t kCheckCount = 12;

protected:
	// The profile flow's window half.
	VD_Wnd* ProfileWindow() override { return this; }
	VD_Handler* ProfileAnswerHandler() override { return this; }
	VD_Path CurrentProfilePath() const override;
	bool ReadAndApplyProfile(const VD_Path& path) override;
	bool WriteProfile(const VD_Path& path) override;
	void RememberProfile(const VD_Path& path) override;

private:
	void _BuildContent();
	VD_View* _BuildProjectBox();
	VD_View* _BuildRenderOptionsBox();
	VD_View* _BuildDestinationBox();
	void _FitToLayer();
	void _CommitFrameFields();
	void _AddFilesCommand(VD_Message* message);
	void _StartCommand();
	void _BackToIdle();
	void _TimerTick();
	void _RemoveCommand();
	void _DestinationCommand(VD_Message* message);
	void _Reveal();
	void _DuplicateSelected();
	void _EditConfigurations();
	void _ApplyFactoryDefaults(ExportSettings& target);
	void _ApplyOptions(const RenderOptions& options, ExportSettings& target);
	// The configuration chosen in the configurations dialog as the default for new entries.
	VD_String _DefaultConfigurationName() const;
	// The template takes the named configuration (the factory defaults for an empty name);
	// false when no configuration has the name.
	bool _ApplyDefaultConfiguration(const VD_String& name);
	void _Forward(VD_Message* message);
	ExportSettings& _Target();
	int32_t _SelectedRow() const;
	void _SetDynamicText(VD_DynamicText* text, const char* value);
	void _SetFormat(const ExportFormat* chosen);
	void _EnableControls(bool enabled, bool framesToo);
	void _RemoveEntryAt(int32_t index);
	void _StartReceiver();
	int32_t _ReportProblem(int32_t code, VD_Path& path, bool* askFlag, const char* extra);

	bool fStandalone;
	VD_Handler* fOwner;
	bool fContentReady = false;
	bool fOpened = false;
	std::atomic<int32_t> fRunState {0};
	std::atomic<bool> fFinished {true};
	std::unique_ptr<ExportQueueWorker> fWorker;
	int32_t fTimerId = 0;
	std::atomic<int32_t> fPercent {0};
	VD_String fStatusLabel;
	VD_BaseImage fWorkImage;
	ExportSettings fTemplate;
	ExportFormat fCurrentFormat;
	VD_Path fDestination;
	std::vector<std::unique_ptr<BatchQueueEntry>> fEntries;
	int32_t fCapacity = 0;
	VD_ArrayList fConfigurations;
	std::unique_ptr<BatchProfile> fCurrentProfile;
	// The head item's document name and composition, for the worker's status texts.
	VD_String fHeadName;
	VD_String fHeadComp;
	int32_t fHeadCompIndex = -1;
	std::unique_ptr<vdp::InstanceReceiver> fReceiver;

	BatchLayer* fLayer = nullptr;
	BatchExportTextList* fList = nullptr;
	VD_Button* fStartButton = nullptr;
	VD_Button* fAddButton = nullptr;
	VD_Button* fRemoveButton = nullptr;
	VD_Button* fDuplicateButton = nullptr;
	VD_Button* fSplitButton = nullptr;
	VD_Box* fProjectBox = nullptr;
	VD_Box* fRenderBox = nullptr;
	VD_Box* fDestinationBox = nullptr;
	VD_DynamicText* fPathText = nullptr;
	VD_CheckBox* fEntireBox = nullptr;
	VD_TextControl* fStartField = nullptr;
	VD_TextControl* fEndField = nullptr;
	VD_PopupMenu* fFormatPopup = nullptr;
	ExportFormatMenu* fFormatMenu = nullptr;
	VD_PopupMenu* fPresetPopup = nullptr;
	ExportPresetMenu* fPresetMenu = nullptr;
	VD_CheckBox* fChecks[kCheckCount] = {};
	VD_PopupDialog* fGIFButton = nullptr;
	AnimGIFPopup* fGIFPopup = nullptr;
	VD_CheckBox* fLayerCompBox = nullptr;
	VD_PopupMenu* fLayerCompPopup = nullptr;
	VD_PopupMenu* fConfigPopup = nullptr;
	VD_RadioButton* fProjectFolderRadio = nullptr;
	VD_RadioButton* fSingleFolderRadio = nullptr;
	VD_DynamicText* fFolderText = nullptr;
	VD_Button* fSelectFolderButton = nullptr;
};
