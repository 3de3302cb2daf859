#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "export/exportproblem.h"
#include "export/exportprofileflow.h"
#include "export/exportqueueworker.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"

class ExportProfile;
class ExportQueueItem;
class ExportQueueTable;
class ExportSettings;
class ExportSettingsDlog;
class ExportSettingsStore;
class KovoDoc;
class VD_ArrayList;
class VD_BaseImage;
class VD_Button;
class VD_Menu;
class VD_MenuBar;
class VD_StringList;

namespace vdp {
class InstanceReceiver;
}

// The Kovo Exporter's only layer: the tool buttons above the queue table and, in a process of
// its own, the File and Actions menus. It keeps the queue's run state (0 idle, 1 running, 2
// paused), which the table reads.
class ExporterLayer : public VD_Layer {
public:
	// The tool buttons, in their order.
	enum Button { kAdd, kRemove, kDuplicate, kSplit, kSettings, kStart, kStop, kButtonCount };

	ExporterLayer(const VD_Rect& frame, bool standalone);
	~ExporterLayer() override;

	void DrawViews() override;
	bool TabMovesFocus() const override { return true; }
	// Asked before the menu bar shows a menu or looks up a shortcut.
	void PrepareMenuBar() override;

	void SetSettingsStore(ExportSettingsStore* store);
	// Sizes the table to the layer, less the margins, and lays the layer out.
	void FitTable();
	void UpdateButtons();
	void UpdateStartButton();
	void UpdateMenus();
	void UpdateProfilesMenu();
	bool HasSelection() const;
	bool HasRows() const;
	// Every selected row has at least one layer composition; false without a selection.
	bool SelectionHasLayerComps() const;
	int32_t MinimumWidth();

	int32_t RunState() const { return fRunState; }
	void SetRunState(int32_t state) { fRunState = state; }
	ExportQueueTable* Table() const { return fTable; }
	VD_Button* ToolButton(int32_t index) const;
	VD_MenuBar* MenuBar() const { return fMenuBar; }
	VD_Menu* RecentProfilesMenu() const { return fRecentMenu; }
	VD_Menu* FileMenu() const { return fFileMenu; }
	VD_Menu* ActionsMenu() const { return fActionsMenu; }

private:
	void _BuildContent();
	void _BuildMenuBar();

	VD_MenuBar* fMenuBar = nullptr;
	VD_Menu* fRecentMenu = nullptr;
	VD_Menu* fFileMenu = nullptr;
	VD_Menu* fActionsMenu = nullptr;
	bool fStandalone;
	int32_t fMinimumWidth = 0;
	VD_Button* fButtons[kButtonCount] = {};
	ExportQueueTable* fTable = nullptr;
	ExportSettingsStore* fStore = nullptr;
	int32_t fRunState = 0;
	int32_t fButtonsTop = 0;
};

// The Kovo Exporter window: a queue of documents, each with export settings of its own,
// exported in turn by a worker thread with start, pause, continue and stop. In a process of its
// own ("kovo -exporter") it has a menu bar, listens for the documents of later starts and ends
// the process when it goes; inside the program the main window owns it.
class ExporterWnd : public VD_Wnd, public ExportQueueWindow, public ExportProfileFlow {
public:
	// Messages.
	static constexpr int32_t kFirstRecentProfile = 5510;
	static constexpr int32_t kOpenProfile = 5501;
	static constexpr int32_t kClearRecentProfiles = 5530;
	static constexpr int32_t kSaveProfile = 5531;
	static constexpr int32_t kAddFiles = 5550;
	static constexpr int32_t kRemove = 5551;
	static constexpr int32_t kDuplicate = 5552;
	static constexpr int32_t kSplit = 5553;
	static constexpr int32_t kSettings = 5554;
	static constexpr int32_t kStartPause = 5555;
	static constexpr int32_t kStop = 5556;
	static constexpr int32_t kSameFolderAsProject = 5557;
	static constexpr int32_t kChooseFolder = 5558;
	static constexpr int32_t kShowInExplorer = 5559;
	static constexpr int32_t kQueueFinished = 5579;
	static constexpr int32_t kTitle = 5580;
	static constexpr int32_t kProgress = 5581;
	static constexpr int32_t kShow = 5582;
	static constexpr int32_t kMannexNotFound = 3841;
	static constexpr int32_t kQuit = -1010;
	static constexpr int32_t kTimerTick = -1004;
	// The worker is done with the head item: its row goes on the interface thread.
	static constexpr int32_t kHeadItemDone = 5583;
	static constexpr const char* kWindowName = "KovoExporterWnd";
	// The program's icon resource the standalone window shows.
	static constexpr int32_t kIconResource = 133;

	// The dialogs the commands open; tests give answers of their own.
	struct Choosers {
		std::function<void(VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code,
		    const char* description, const char* pattern)>
		    openFiles;
		std::function<void(VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code)>
		    selectFolder;
		// Runs the Export Settings dialog modally; its result.
		std::function<int32_t(ExportSettingsDlog& dialog)> runSettings;
		static Choosers System();
	};

	// frame: the client area; owner: the main window or the application object, not owned.
	ExporterWnd(const VD_Rect& frame, VD_Handler* owner, bool standalone);
	~ExporterWnd() override;

	// The window of "kovo -exporter": 800 by 360 centred on the work area, shown, with the
	// existing files among the paths dropped on it.
	static ExporterWnd* OpenStandalone(VD_Handler* owner, const VD_StringList& paths);
	// The live exporter windows, interface thread only.
	static const std::vector<ExporterWnd*>& LiveWindows();
	// The frame of the standalone window for a work area (inclusive edges).
	static VD_Rect StandaloneFrame(const VD_Rect& workArea);

	void HandleMessage(VD_Message* message) override;
	void WillOpen() override;
	bool CanClose() override;
	void WindowDestroyed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers) override;
	void HandleCopyData(const void* bytes, int32_t length) override;

	// Paths given as texts, as DropFiles takes them.
	void DropPaths(const VD_StringList& paths);

	// Run commands.
	void StartQueue();
	void Pause();
	void Resume();
	void StopQueue();
	// Asks the worker to leave and waits for it; whether one was running.
	bool WaitForWorker();
	void ResetProgress();
	bool HasQueuedItems();

	// Queue commands.
	[[nodiscard]] bool AddDocument(const char* path);
	void OpenProfileAt(const char* path);
	void RemoveSelected();
	void DuplicateSelected();
	void SplitSelectedByLayerComp();
	void EditSettingsOfSelected();
	void UseProjectFolderForSelected();
	void ChooseExportFolder(VD_Message* message);
	// The folder test and, when it passes, the folder on every selected row; the failure alert
	// offers the folder chooser again.
	void SetFolderOfSelected(const char* folder);
	void SetFormatOfSelected(int32_t code);
	void RevealSelectedDocuments();
	// Fills the row's composition label from its exportLayerCompIndex.
	static void SetLayerCompIndex(ExportQueueItem& item, int32_t index);

	// The worker's side.
	bool LockQueue(int32_t milliseconds) override;
	void UnlockQueue() override;
	bool HeadItem(VD_String& documentPath, ExportSettings& settings) override;
	void RemoveFirstItem() override;
	void PostStatus(const char* text) override;
	void PostProgress(const char* fileName, int32_t percent, int32_t elapsedSeconds) override;
	void SetTitleSuffix(const char* suffix) override;
	int32_t RunState() const override { return fRunState.load(); }
	void FinishExport() override;
	VD_BaseImage* WorkImage() override { return fWorkImage.get(); }

	// For the program and tests.
	bool IsStandalone() const { return fStandalone; }
	bool IsOpened() const { return fOpened; }
	bool IsWorkerRunning() const { return fWorker != nullptr; }
	ExporterLayer* Layer() const { return fLayer; }
	ExportQueueTable* Table() const;
	ExportSettingsStore& Store() const { return *fStore; }
	const ExportSettings& DefaultSettings() const { return *fDefaultSettings; }
	ExportSettings& MutableDefaultSettings() { return *fDefaultSettings; }
	const VD_String& CurrentFileName() const { return fCurrentFileName; }
	int32_t Percent() const { return fPercent; }
	// The endpoint later starts find this window by; empty when it does not listen.
	const char* EndpointPath() const;
	void SetChoosers(Choosers choosers) { fChoosers = std::move(choosers); }
	void SetProblemDialogs(ExportProblemDialogs dialogs) { fProblemDialogs = std::move(dialogs); }
	void SetRenderManagerFactory(ExportQueueWorker::RenderManagerFactory factory)
	{
		fFactory = std::move(factory);
	}
	// The outputs the last run wrote.
	const VD_PathList& LastOutputs() const { return fLastOutputs; }
	// The main window goes first: it is not told when this window goes.
	void ForgetOwner() { fOwner = nullptr; }

protected:
	// The profile flow's window half.
	VD_Wnd* ProfileWindow() override { return this; }
	VD_Handler* ProfileAnswerHandler() override { return this; }
	VD_Path CurrentProfilePath() const override;
	bool ReadAndApplyProfile(const VD_Path& path) override;
	bool WriteProfile(const VD_Path& path) override;
	void RememberProfile(const VD_Path& path) override;

private:
	void _AddFiles(VD_Message* message);
	void _ApplyProfile(ExportProfile& profile);
	void _QueueFinished(VD_Message* message);
	void _ShowProgress(VD_Message* message);
	void _TimerTick();
	void _Quit();
	void _SetRunState(int32_t state);
	void _PostToSelf(std::unique_ptr<VD_Message> message);
	void _ReloadItem(ExportQueueItem* item);
	// The selected items, in the order the table reports them.
	std::vector<ExportQueueItem*> _SelectedItems() const;
	bool _HasRowsAndSelection() const;
	void _ApplyFolder(const VD_String& folder);
	void _ItemGone(const ExportQueueItem* item);
	void _HeadItemDone(VD_Message* message);
	void _StartReceiver();
	void _UnhandledMessage(VD_Message* message);

	bool fOpened = false;
	VD_Handler* fOwner;
	bool fStandalone;
	std::unique_ptr<ExportSettings> fDefaultSettings;
	std::unique_ptr<VD_BaseImage> fWorkImage;
	VD_String fCurrentFileName;
	int32_t fPercent = 0;
	float fElapsedSeconds = 0.0f;
	std::unique_ptr<ExportQueueWorker> fWorker;
	ExportQueueWorker::RenderManagerFactory fFactory;
	int32_t fTimer = 0;
	ExporterLayer* fLayer = nullptr;
	std::unique_ptr<ExportSettingsStore> fStore;
	ExportSettingsDlog* fSettingsDialog = nullptr;
	std::unique_ptr<ExportProfile> fCurrentProfile;
	std::unique_ptr<vdp::InstanceReceiver> fReceiver;
	Choosers fChoosers;
	ExportProblemDialogs fProblemDialogs;
	// The run state the worker reads; the layer's copy is the table's.
	std::atomic<int32_t> fRunState {0};
	// Each start counts a run: reports of a run that ended are not applied to the next.
	std::atomic<int32_t> fRun {0};
	// Items the worker finished whose rows have not gone yet (window lock held).
	std::vector<const ExportQueueItem*> fDoneItems;
	bool fWaiting = false;
	bool fInCloseTest = false;
	VD_PathList fLastOutputs;
};
