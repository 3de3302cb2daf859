#pragma once

#include <cstdint>
#include <vector>

#include "mainwindow/mainpanel.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_dockingview.h"

class ActionInfo;
class ActionList;
class ActionView;
class KovoDoc;
class KovoLayer;
class KovoWnd;
class VD_Dialog;

// The Actions panel: the actions of the current layer of the document shown, with the commands
// that create, rename, activate, insert, delete, reorder, import and export them. It keeps no
// copy of the model: each command reads the current layer afresh.
class ActionWnd : public VD_DockingView, public MainPanel {
public:
	static constexpr int32_t kMainLayerUpdate = 1000;
	static constexpr int32_t kRedrawAll = 1001;
	static constexpr int32_t kFrameChanged = 1004;
	static constexpr int32_t kPanelsUpdate = 1006;
	static constexpr int32_t kImportActionDocument = 3160;
	static constexpr int32_t kNewAction = 5201;
	static constexpr int32_t kInsertReference = 5202;
	static constexpr int32_t kInsertCopy = 5203;
	static constexpr int32_t kDeleteActions = 5204;
	static constexpr int32_t kMakeActive = 5205;
	static constexpr int32_t kFilterChanged = 5206;
	static constexpr int32_t kUpdateButtons = 5207;
	static constexpr int32_t kRename = 5209;
	static constexpr int32_t kSortToggled = 5210;
	static constexpr int32_t kSearchChanged = 5211;
	static constexpr int32_t kExport = 5214;
	static constexpr int32_t kImportFiles = 5215;
	static constexpr int32_t kImport = 5216;
	static constexpr int32_t kConvertToRelative = 5217;
	static constexpr int32_t kRemoveExternalConnection = 5218;
	static constexpr int32_t kMainline = 5219;
	// Sent through the notification centre after the actions of a document changed.
	static constexpr int32_t kActionsChanged = -100998;
	static constexpr int32_t kActionLimit = 10000;

	// The main window may be null (messages the panel does not handle then go nowhere).
	ActionWnd(KovoWnd* mainWindow, KovoDoc* document);
	~ActionWnd() override;
	ActionWnd(const ActionWnd&) = delete;
	ActionWnd& operator=(const ActionWnd&) = delete;

	static VD_DockingView* Make(KovoWnd& window, KovoDoc* document);
	static void RegisterMaker();
	// The main layer's refresh: an Actions panel showing a bone or switch layer rebuilds (the
	// selected bone colours its rows).
	static void FollowMainLayerRefresh(VD_DockingView* panel);
	// Runs a name dialog modally and answers MSG_OK, MSG_CANCEL or 0; tests answer the dialogs
	// through their own runner. Null restores the modal run.
	using DialogRunner = int32_t (*)(VD_Dialog* dialog);
	static void SetDialogRunner(DialogRunner runner);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void FloatingWindowClosed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;

	// MainPanel: the window's current document.
	void UpdateForDocument(KovoDoc* document) override { SetDocument(document); }

	void SetDocument(KovoDoc* document);
	KovoDoc* Document() const { return fDoc; }
	ActionView* View() const { return fView; }
	ActionList* List() const;
	int32_t SavedMainlineFrame() const { return fSavedMainlineFrame; }

	// Import and export of action files.
	[[nodiscard]] bool ImportActionFile(const char* path, KovoLayer* layer, bool relative);
	void ImportActionFiles(const std::vector<VD_String>& paths);
	void ConvertToRelative();
	// True when at least one file was written; without a folder each row asks where.
	bool ExportSelectedActions(const char* folder);
	bool CanExportSelection() const;
	// Where one row's action is saved; empty for cancel.
	VD_Path ChooseActionSavePath(const ActionInfo* row);
	void DeleteActionAndLink(const char* name, KovoLayer* layer);
	void DeleteSelectedActions();
	bool HasExternalLink(const char* name) const;
	// The free path in the folder for the label: its safe base name, then " 2", " 3" ... while
	// the name is taken.
	static VD_Path ExportPathInFolder(const char* folder, const char* label);
	// The label as a file name: trimmed, the reserved characters turned into "_", and
	// "Action" for a name that is empty or only dots.
	static VD_String SafeActionFileName(const char* label);

private:
	void _Refresh(bool filterChanged);
	void _UpdateButtons();
	void _NewAction();
	void _Rename();
	void _MakeActive();
	void _Mainline();
	void _Insert(bool asReference);
	void _RemoveExternalConnection();
	void _Sort();
	void _Search();
	void _AskForFiles();
	void _ImportMessage(VD_Message* message);

	// The current layer, with a document.
	KovoLayer* _Layer() const;
	// Labels of the selected rows, in selection order.
	std::vector<VD_String> _SelectedLabels() const;
	bool _ActionRowSelected() const;
	void _SendSelf(int32_t code);
	// 1000 and 1001 go along the views to the main layer; with no main window, nowhere.
	void _SendRefresh(int32_t code);
	void _SendToMainWindow(int32_t code);
	void _DeselectTimelineKeys();
	void _NotifyActionsChanged();
	void _EnableCommands(bool enable);
	int32_t _RunDialog(VD_Dialog* dialog);

	KovoWnd* fMainWindow;
	KovoDoc* fDoc = nullptr;
	ActionView* fView = nullptr;
	int32_t fSavedMainlineFrame = 0;
	int32_t fActionLimit = kActionLimit;
};
