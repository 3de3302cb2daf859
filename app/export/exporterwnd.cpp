#include "export/exporterwnd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "application/instancemessages.h"
#include "dialogs/export/exportsettingsdlog.h"
#include "export/exportqueueitem.h"
#include "export/exportqueuetable.h"
#include "lib_kovo/render/exporterqueuetext.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportprofile.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_platform/process/vdp_instancechannel.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kExporterWndMargin = 8;
constexpr int32_t kExporterWndFollowAll = VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP
    | VD_Layer::FOLLOW_RIGHT | VD_Layer::FOLLOW_BOTTOM;
constexpr int32_t kExporterWndFollowCorner = VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP;
// The buttons' widths plus this are the window's least width.
constexpr int32_t kExporterWndWidthExtra = 119;
constexpr int32_t kExporterWndMinimumWidth = 300;
constexpr int32_t kExporterWndMinimumHeight = 200;
constexpr int32_t kExporterWndMaximumSide = 8192;
constexpr float kExporterWndTimerSeconds = 0.1f;
// The standalone window: 800 by 360.
constexpr int32_t kExporterWndStandaloneWidth = 800;
constexpr int32_t kExporterWndStandaloneHeight = 360;
// Key codes of Delete and Backspace.
constexpr int32_t kExporterWndDeleteKey = -5;
constexpr int32_t kExporterWndBackspaceKey = -4;
// Modifier bits of the menus' shortcuts.
constexpr int32_t kExporterWndControl = 2;
constexpr int32_t kExporterWndControlAlt = 6;

struct ExporterWndButtonRow {
	const char* image;
	const char* toolTip;
	int32_t message;
	int32_t gap;
};

constexpr ExporterWndButtonRow kExporterWndButtons[ExporterLayer::kButtonCount] = {
    {"add_queue", "/Windows/Exporter/AddFiles=Add Files...", ExporterWnd::kAddFiles, 0},
    {"remove_queue", "/Windows/Exporter/Remove=Remove", ExporterWnd::kRemove, 4},
    {"duplicate_queue",
        "/Windows/Exporter/DuplicateSelectedItemInList=Duplicate Selected Item In The List",
        ExporterWnd::kDuplicate, 32},
    {"split_by_layer_comp_queue",
        "/Windows/Exporter/SplitSelectedItemByLayerComp=Split Selected Item By Layer Comp",
        ExporterWnd::kSplit, 4},
    {"settings_queue", "/Windows/Exporter/Settings=Settings", ExporterWnd::kSettings, 4},
    {"play_queue", "/Windows/Exporter/Start=Start", ExporterWnd::kStartPause, 32},
    {"stop_queue", "/Windows/Exporter/Stop=Stop", ExporterWnd::kStop, 4},
};

// The run a report belongs to; reports without one are the window's own.
int32_t ExporterWndRunOf(const VD_Message* message, int32_t current)
{
	int32_t run = current;
	if (message != nullptr)
		(void)message->FindInt("run", run);
	return run;
}

std::vector<ExporterWnd*>& ExporterWndList()
{
	static std::vector<ExporterWnd*> windows;
	return windows;
}

bool ExporterWndIsProfile(const char* path)
{
	const int32_t kind = DocumentKindForPath(path);
	return kind == 5 || kind == 14;
}

} // namespace

// #pragma mark - ExporterLayer

ExporterLayer::ExporterLayer(const VD_Rect& frame, bool standalone)
    : VD_Layer(kExporterWndFollowAll)
    , fStandalone(standalone)
{
	MoveTo(frame.left, frame.top);
	SetSize(frame.Width(), frame.Height());
	_BuildContent();
}

ExporterLayer::~ExporterLayer() = default;

void ExporterLayer::_BuildContent()
{
	int32_t menuHeight = 0;
	if (fStandalone) {
		_BuildMenuBar();
		menuHeight = fMenuBar->Height();
	}
	fButtonsTop = menuHeight + kExporterWndMargin;
	int32_t left = kExporterWndMargin;
	for (int32_t i = 0; i < kButtonCount; i++) {
		const ExporterWndButtonRow& row = kExporterWndButtons[i];
		auto* button = new VD_Button(GetResourceImage(row.image, false), Localize(row.toolTip),
		    false, row.message, kExporterWndFollowCorner);
		if (i > 0) {
			const VD_Rect previous = fButtons[i - 1]->Frame();
			left = previous.right + row.gap;
		}
		button->MoveTo(left, fButtonsTop);
		AddView(button);
		fButtons[i] = button;
	}
	fButtons[kStart]->Enable(false);
	fButtons[kStop]->Enable(false);

	fTable = new ExportQueueTable(&fRunState);
	fTable->SetFollowFlags(kExporterWndFollowAll);
	fTable->MoveTo(kExporterWndMargin, fButtons[kAdd]->Frame().bottom + kExporterWndMargin);
	AddView(fTable);
	fTable->SetEmptyMessage(Localize("/Windows/Exporter/AddOrDragFilesToListForExport=Add or "
	                                 "drag files to the list for Export"));
	if (fMenuBar != nullptr)
		fMenuBar->ResizeTo(Bounds().Width(), menuHeight);
}

void ExporterLayer::_BuildMenuBar()
{
	fMenuBar = new VD_MenuBar();
	auto* file = new VD_Menu(Localize("/Menus/File/File=File"));
	file->AddItem(Localize("/Menus/Exporter/File/AddBatchFiles=Add..."), 'O',
	    ExporterWnd::kAddFiles, kExporterWndControl, "/Menus/Exporter/File/AddBatchFiles");
	file->AddSeparator();
	file->AddItem(Localize("/Menus/Exporter/File/OpenExportProfile=Open Profile..."), 'O',
	    ExporterWnd::kOpenProfile, kExporterWndControlAlt,
	    "/Menus/Exporter/File/OpenExportProfile");
	auto* recent
	    = new VD_Menu(Localize("/Menus/Exporter/File/OpenRecentExportProfile=Open Recent Profile"));
	for (int32_t i = 0; i < ExportSettingsStore::kMaxExportProfiles; i++)
		recent->AddItem("-", 0, ExporterWnd::kFirstRecentProfile + i);
	recent->AddSeparator();
	recent->AddItem(Localize("/Menus/Exporter/File/ClearMenu=Clear Menu"), 0,
	    ExporterWnd::kClearRecentProfiles);
	fRecentMenu = recent;
	file->AddSubmenu(
	    Localize("/Menus/Exporter/File/OpenRecentExportProfile=Open Recent Profile"), recent);
	file->AddSeparator();
	file->AddItem(Localize("/Menus/Exporter/File/SaveExportProfile=Save Profile..."), 'S',
	    ExporterWnd::kSaveProfile, kExporterWndControlAlt, "/Menus/File/SaveExportProfile");
	file->AddSeparator();
	file->AddItem(Localize("/Menus/Exporter/File/Quit=Quit"), 'Q', ExporterWnd::kQuit,
	    kExporterWndControl, "/Menus/File/Quit");
	fFileMenu = file;
	fMenuBar->AddMenu(file);

	auto* actions = new VD_Menu(Localize("/Menus/Actions/Actions=Actions"));
	actions->AddItem(Localize("/Menus/Exporter/Actions/StartPause=Start / Pause"), 'G',
	    ExporterWnd::kStartPause, kExporterWndControl);
	actions->AddItem(Localize("/Menus/Exporter/Actions/Stop=Stop"), '.', ExporterWnd::kStop,
	    kExporterWndControl);
	actions->AddSeparator();
	actions->AddItem(Localize("/Menus/Exporter/File/AddBatchFiles=Add..."), 'O',
	    ExporterWnd::kAddFiles, kExporterWndControl, "/Menus/Exporter/File/AddBatchFiles");
	actions->AddItem(Localize("/Menus/Exporter/Actions/Remove=Remove"), 0, ExporterWnd::kRemove);
	actions->AddItem(Localize("/Menus/Exporter/Actions/Duplicate=Duplicate"), 'D',
	    ExporterWnd::kDuplicate, kExporterWndControl);
	actions->AddItem(Localize("/Menus/Exporter/Actions/Settings=Settings"), 'E',
	    ExporterWnd::kSettings, kExporterWndControl);
	actions->AddSeparator();
	actions->AddItem(Localize("/Menus/Exporter/Actions/ShowDocumentInExplorer=Show In Explorer"),
	    'R', ExporterWnd::kShowInExplorer, kExporterWndControl);
	fActionsMenu = actions;
	fMenuBar->AddMenu(actions);
	SetRootView(fMenuBar);
}

void ExporterLayer::DrawViews()
{
	if (Image().Buffer() != nullptr && Image().Buffer()->data != nullptr)
		Image().Buffer()->Fill(VD_ThemeColors::WindowBackground);
	for (int32_t i = 0; i < CountViews(); i++)
		ViewAt(i)->Draw();
}

void ExporterLayer::PrepareMenuBar()
{
	UpdateMenus();
}

void ExporterLayer::SetSettingsStore(ExportSettingsStore* store)
{
	fStore = store;
	if (fTable != nullptr)
		fTable->SetRecentFolders(store != nullptr ? &store->ExportFolders() : nullptr);
}

void ExporterLayer::FitTable()
{
	if (fTable == nullptr)
		return;
	const VD_Rect bounds = Bounds();
	const int32_t top = fTable->Frame().top;
	const int32_t width = bounds.right - bounds.left - 2 * kExporterWndMargin + 1;
	const int32_t height = bounds.bottom - bounds.top - top - kExporterWndMargin + 1;
	fTable->SetSize(std::max(width, 1), std::max(height, 1));
	Layout();
	// A laid-out view takes its preferred size: the bar's is the layer's width.
	if (fMenuBar != nullptr && fMenuBar->Width() != bounds.Width())
		fMenuBar->ResizeTo(bounds.Width(), fMenuBar->Height());
}

VD_Button* ExporterLayer::ToolButton(int32_t index) const
{
	return index >= 0 && index < kButtonCount ? fButtons[index] : nullptr;
}

bool ExporterLayer::HasSelection() const
{
	return fTable != nullptr && fTable->AnchorRow() >= 0;
}

bool ExporterLayer::HasRows() const
{
	return fTable != nullptr && fTable->RowCount() > 0;
}

bool ExporterLayer::SelectionHasLayerComps() const
{
	if (fTable == nullptr)
		return false;
	VD_ArrayList selected;
	fTable->SelectedItems(selected);
	if (selected.Count() == 0)
		return false;
	for (int32_t i = 0; i < selected.Count(); i++) {
		const auto* item = static_cast<const ExportQueueItem*>(selected.ItemAt(i));
		if (item == nullptr || item->layerCompNames.Count() < 1)
			return false;
	}
	return true;
}

int32_t ExporterLayer::MinimumWidth()
{
	if (fMinimumWidth == 0) {
		int32_t sum = 0;
		for (VD_Button* button : fButtons) {
			if (button != nullptr)
				sum += button->Frame().right - button->Frame().left;
		}
		fMinimumWidth = sum + kExporterWndWidthExtra;
	}
	return fMinimumWidth;
}

void ExporterLayer::UpdateButtons()
{
	const bool selection = HasSelection();
	fButtons[kRemove]->Enable(selection);
	fButtons[kDuplicate]->Enable(selection);
	fButtons[kSettings]->Enable(selection);
	fButtons[kSplit]->Enable(SelectionHasLayerComps());
	fButtons[kStart]->Enable(HasRows());
	fButtons[kStop]->Enable(fRunState == 1 || fRunState == 2);
	fButtons[kAdd]->Enable(true);
}

void ExporterLayer::UpdateMenus()
{
	if (fMenuBar == nullptr)
		return;
	const bool selection = HasSelection();
	fActionsMenu->SetEnabled(ExporterWnd::kStartPause, HasRows());
	fActionsMenu->SetEnabled(ExporterWnd::kStop, fRunState == 1);
	for (int32_t code : {ExporterWnd::kRemove, ExporterWnd::kDuplicate, ExporterWnd::kSettings,
	         ExporterWnd::kShowInExplorer})
		fActionsMenu->SetEnabled(code, selection);
}

void ExporterLayer::UpdateProfilesMenu()
{
	if (!fStandalone || fStore == nullptr || fRecentMenu == nullptr)
		return;
	const VD_PathList& profiles = fStore->ExportProfiles();
	bool any = false;
	for (int32_t i = 0; i < ExportSettingsStore::kMaxExportProfiles; i++) {
		const int32_t code = ExporterWnd::kFirstRecentProfile + i;
		const VD_Path path(i < profiles.Count() ? profiles.StringAt(i) : "");
		if (!path.IsEmpty() && path.IsFile()) {
			fRecentMenu->SetItemLabel(code, VD_String(path.FileName()).Buffer());
			fRecentMenu->SetEnabled(code, true);
			any = true;
		} else {
			fRecentMenu->SetItemLabel(code, "-");
			fRecentMenu->SetEnabled(code, false);
		}
	}
	fRecentMenu->SetEnabled(ExporterWnd::kClearRecentProfiles, any);
}

void ExporterLayer::UpdateStartButton()
{
	VD_Button* button = fButtons[kStart];
	const char* tip = "/Windows/Exporter/Start=Start";
	const char* image = "play_queue";
	if (fRunState == 1) {
		tip = "/Windows/Exporter/Pause=Pause";
		image = "pause_queue";
	} else if (fRunState == 2) {
		tip = "/Windows/Exporter/Continue=Continue";
	}
	button->SetToolTip(Localize(tip));
	button->SetImage(GetResourceImage(image, false), 0, 0, false);
	button->Draw();
	button->UpdateScreen();
}

// #pragma mark - ExporterWnd

ExporterWnd::Choosers ExporterWnd::Choosers::System()
{
	Choosers choosers;
	choosers.openFiles = [](VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code,
	                         const char* description, const char* pattern) {
		(void)OpenFile(owner, title, reply, code, description, pattern, nullptr, true);
	};
	choosers.selectFolder = [](VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code) {
		(void)SelectFolder(owner, title, reply, code);
	};
	choosers.runSettings = [](ExportSettingsDlog& dialog) -> int32_t { return dialog.DoModal(); };
	return choosers;
}

ExporterWnd::ExporterWnd(const VD_Rect& frame, VD_Handler* owner, bool standalone)
    : VD_Wnd(Localize("/Windows/Exporter/Title=Kovo Exporter"), frame, true, 1, nullptr)
    , ExportProfileFlow(
          "/Windows/Exporter/", "ExportProfiles=Export Profiles", kOpenProfile, kSaveProfile)
    , fOwner(owner)
    , fStandalone(standalone)
    , fDefaultSettings(std::make_unique<ExportSettings>())
    , fWorkImage(std::make_unique<VD_BaseImage>())
    , fChoosers(Choosers::System())
    , fProblemDialogs(ExportProblemDialogs::System())
{
	ExporterWndList().push_back(this);
	SetLocationName(kWindowName);
	SetShapeName(kWindowName);
	SetTitleSuffix("");
	if (fStandalone) {
		(void)SetIcon(kIconResource);
		_StartReceiver();
	}
	ResetProgress();
	VD_Path settingsPath;
	if (VD_App* app = VD_App::Instance())
		settingsPath = app->GetExporterSettingsPath();
	fStore = std::make_unique<ExportSettingsStore>(settingsPath.Buffer());
	(void)fStore->Read();
	fDefaultSettings->Reset();
	fDefaultSettings->Assign(fStore->DefaultOptions());
	fDefaultSettings->startFrame = 1;
	fDefaultSettings->endFrame = 1;
	VD_NotificationCenter::Get()->AddObserver(this, kExporterDefaultOptionsChanged);
}

ExporterWnd::~ExporterWnd()
{
	// A window that goes without its close test (the process ending) still stops its worker.
	(void)WaitForWorker();
	std::erase(ExporterWndList(), this);
	fReceiver.reset();
	// The table keeps the store's folder list: it lets go before the store goes.
	if (fLayer != nullptr)
		fLayer->SetSettingsStore(nullptr);
	if (fStore != nullptr)
		fStore->Write();
	fOpened = false;
	VD_NotificationCenter::Get()->RemoveObserver(this);
	AllowSystemSleep();
}

const std::vector<ExporterWnd*>& ExporterWnd::LiveWindows()
{
	return ExporterWndList();
}

VD_Rect ExporterWnd::StandaloneFrame(const VD_Rect& workArea)
{
	const int32_t dx = (workArea.right - workArea.left + 1) / 2 - kExporterWndStandaloneWidth / 2;
	const int32_t dy = (workArea.bottom - workArea.top + 1) / 2 - kExporterWndStandaloneHeight / 2;
	return VD_Rect(
	    dx, dy, dx + kExporterWndStandaloneWidth - 1, dy + kExporterWndStandaloneHeight - 1);
}

ExporterWnd* ExporterWnd::OpenStandalone(VD_Handler* owner, const VD_StringList& paths)
{
	auto* window = new ExporterWnd(StandaloneFrame(ScreenWorkArea()), owner, true);
	window->Show();
	VD_StringList existing;
	for (int32_t i = 0; i < paths.Count(); i++) {
		VD_Path path(paths.StringAt(i));
		if (path.IsEmpty())
			continue;
		path.MakeAbsolute();
		if (path.IsFile())
			existing.Append(path.Buffer());
	}
	if (existing.Count() > 0) {
		const bool locked = window->Lock(-1);
		window->DropPaths(existing);
		if (locked)
			(void)window->Unlock();
	}
	return window;
}

void ExporterWnd::_StartReceiver()
{
	if (GetHWND() == nullptr || fReceiver != nullptr)
		return;
	fReceiver = ListenForInstanceMessages(*this, kExporterWndProperty);
	if (fReceiver == nullptr)
		std::fprintf(stderr,
		    "Documents handed over by another start of the exporter will open "
		    "a window of their own: this window cannot listen for them.\n");
}

const char* ExporterWnd::EndpointPath() const
{
	return fReceiver != nullptr ? fReceiver->Path().c_str() : "";
}

ExportQueueTable* ExporterWnd::Table() const
{
	return fLayer != nullptr ? fLayer->Table() : nullptr;
}

void ExporterWnd::WillOpen()
{
	if (fLayer != nullptr)
		return;
	bool savedPosition = false;
	if (VD_App* app = VD_App::Instance()) {
		VD_String saved;
		int32_t x = 0;
		int32_t y = 0;
		if (app->GetPrefs().FindString(VD_String("%s_location", kWindowName).Buffer(), saved)
		    && std::sscanf(saved.Buffer(), "%d %d", &x, &y) == 2)
			savedPosition = true;
	}
	const VD_Rect client = GetClientFrame();
	fLayer = new ExporterLayer(VD_Rect(0, 0, client.Width() - 1, client.Height() - 1), fStandalone);
	fLayer->SetSettingsStore(fStore.get());
	fLayer->FitTable();
	fLayer->UpdateProfilesMenu();
	AddLayer(fLayer, false, false, false);
	if (!savedPosition)
		CenterOnScreen(false);
	fOpened = true;
	fLayer->UpdateButtons();
}

void ExporterWnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum.x = fLayer != nullptr ? fLayer->MinimumWidth() : kExporterWndMinimumWidth;
	minimum.y = kExporterWndMinimumHeight;
	maximum.x = kExporterWndMaximumSide;
	maximum.y = kExporterWndMaximumSide;
}

void ExporterWnd::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if (key == kExporterWndDeleteKey || key == kExporterWndBackspaceKey) {
		if (fLayer != nullptr && fLayer->HasSelection())
			SendMessage(kRemove);
		return;
	}
	VD_Wnd::KeyDown(key, modifiers, extra);
}

// #pragma mark - Messages

void ExporterWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_Wnd::HandleMessage(message);
		return;
	}
	const int32_t code = message->fWhat;
	ExportQueueTable* table = Table();
	if (table != nullptr && table->IsPresetCode(code)) {
		SetFormatOfSelected(code);
		return;
	}
	if (code >= kFirstRecentProfile && code < kFirstRecentProfile + 10) {
		const VD_PathList& profiles = fStore->ExportProfiles();
		const int32_t index = code - kFirstRecentProfile;
		if (index < profiles.Count()) {
			VD_Message open(kOpenProfile);
			open.Set("path", profiles.StringAt(index));
			OpenProfile(&open);
		}
		return;
	}
	if (ExportQueueTable::IsRecentFolderCode(code)) {
		if (table != nullptr && _HasRowsAndSelection()) {
			const VD_Path folder = table->DestinationForCode(code);
			if (!folder.IsEmpty())
				SetFolderOfSelected(folder.Buffer());
		}
		return;
	}
	switch (code) {
	case kMannexNotFound:
		(void)VD_Alert(nullptr, VD_ALERT_WARNING,
		    Localize("/Windows/Exporter/MannexNotFound1=Unable to import Mannex object."),
		    Localize("/Windows/Exporter/MannexNotFound2=Mannex application either not found or "
		             "serialized."),
		    Localize("/Windows/Exporter/MannexNotFound3=Please use application preferences to "
		             "locate the Mannex application folder."),
		    Localize("/Strings/OK=OK"));
		return;
	case kOpenProfile:
		OpenProfile(message);
		return;
	case kClearRecentProfiles:
		fStore->ClearExportProfiles();
		if (fLayer != nullptr)
			fLayer->UpdateProfilesMenu();
		return;
	case kSaveProfile:
		SaveProfile(message);
		return;
	case kAddFiles:
		_AddFiles(message);
		return;
	case kRemove:
		RemoveSelected();
		return;
	case kDuplicate:
		if (_HasRowsAndSelection())
			DuplicateSelected();
		return;
	case kSplit:
		SplitSelectedByLayerComp();
		return;
	case kSettings:
		EditSettingsOfSelected();
		return;
	case kStartPause:
		if (RunState() == 0)
			StartQueue();
		else if (RunState() == 1)
			Pause();
		else
			Resume();
		return;
	case kStop:
		if (RunState() == 1 || RunState() == 2) {
			StopQueue();
			if (table != nullptr) {
				if (ExportQueueItem* first = table->ItemAt(0)) {
					first->status.Set("");
					_ReloadItem(first);
				}
			}
		}
		return;
	case kSameFolderAsProject:
		if (_HasRowsAndSelection())
			UseProjectFolderForSelected();
		return;
	case kChooseFolder:
		ChooseExportFolder(message);
		return;
	case kShowInExplorer:
		RevealSelectedDocuments();
		return;
	case ExportQueueTable::kMessage:
	case 5575:
	case 5600:
	case -1015:
		return;
	case ExportQueueTable::kSelectionChanged:
		if (fLayer != nullptr)
			fLayer->UpdateButtons();
		return;
	case ExportQueueTable::kDoubleClick:
		if (fLayer != nullptr && fLayer->HasSelection())
			SendMessage(kSettings);
		return;
	case kQueueFinished:
		_QueueFinished(message);
		return;
	case kHeadItemDone:
		_HeadItemDone(message);
		return;
	case kTitle:
		if (ExporterWndRunOf(message, fRun.load()) == fRun.load())
			SetTitle(message->GetString("Title").Buffer());
		return;
	case kProgress:
		_ShowProgress(message);
		return;
	case kShow:
		Show();
		return;
	case ExportQueueTable::kColumnsMessage:
		if (table != nullptr)
			table->ShowColumnsMenu(message);
		return;
	case kExporterDefaultOptionsChanged:
		fDefaultSettings->Assign(fStore->DefaultOptions());
		return;
	case kQuit:
		_Quit();
		return;
	case kTimerTick:
		_TimerTick();
		return;
	default:
		break;
	}
	if (code >= ExportQueueTable::kFirstColumnToggle
	    && code < ExportQueueTable::kFirstColumnToggle + ExportQueueTable::kColumnCount) {
		if (table != nullptr)
			table->ToggleColumn(code);
		return;
	}
	_UnhandledMessage(message);
}

void ExporterWnd::_UnhandledMessage(VD_Message* message)
{
	// The framework's own notifications (negative codes) go to the window's base.
	if (message->fWhat < 0 && message->fWhat != kQuit) {
		VD_Wnd::HandleMessage(message);
		return;
	}
	if (!fStandalone && fOwner != nullptr) {
		fOwner->HandleMessage(message);
		return;
	}
	std::fprintf(stderr, "Unhandled exporter queue message: %d\n", message->fWhat);
}

void ExporterWnd::_Quit()
{
	if (fStandalone && CanClose()) {
		SaveLocation();
		SaveShape();
		Close();
		return;
	}
	if (fStandalone)
		return;
	if (fOwner != nullptr) {
		VD_Message quit(kQuit);
		fOwner->HandleMessage(&quit);
		return;
	}
	std::fprintf(stderr, "Unhandled exporter queue MSG_QUIT message\n");
}

// #pragma mark - Run

bool ExporterWnd::HasQueuedItems()
{
	ExportQueueTable* table = Table();
	return table != nullptr && table->CountItems() > int32_t(fDoneItems.size());
}

void ExporterWnd::ResetProgress()
{
	fCurrentFileName.Set("");
	fPercent = 0;
	fElapsedSeconds = 0.0f;
}

void ExporterWnd::_SetRunState(int32_t state)
{
	fRunState = state;
	if (fLayer != nullptr) {
		fLayer->SetRunState(state);
		if (ExportQueueTable* table = fLayer->Table())
			table->SetLockedRowCount(state == 0 ? 0 : 1);
	}
}

void ExporterWnd::StartQueue()
{
	ExportQueueTable* table = Table();
	if (fWorker != nullptr || table == nullptr || table->RowCount() == 0)
		return;
	const ExportFormat& format = fDefaultSettings->outputFormat;
	if (format.kind == ExportFormat::kMovie
	    && (IsQuickTimeName(format.name.Buffer()) || IsAviFormatName(format.name.Buffer()))) {
		(void)VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/Exporter/IncompatibleCompression1=The compression method you "
		             "chose does not appear to be compatible"),
		    Localize("/Windows/Exporter/IncompatibleCompression2=with Kovo. Please choose another "
		             "type of movie compression."),
		    nullptr, Localize("/Strings/OK=OK"));
		return;
	}
	fRun++;
	_SetRunState(1);
	fLayer->UpdateStartButton();
	fLayer->UpdateButtons();
	ResetProgress();
	BeginTaskbarProgress(this);
	fDoneItems.clear();
	fWorker = std::make_unique<ExportQueueWorker>(*this);
	if (fFactory)
		fWorker->SetRenderManagerFactory(fFactory);
	if (!fWorker->Start()) {
		fWorker.reset();
		std::fprintf(stderr, "The exporter could not start its thread.\n");
		_SetRunState(0);
		fLayer->UpdateStartButton();
		fLayer->UpdateButtons();
		EndTaskbarProgress(this);
		return;
	}
	(void)KeepSystemAwake();
	fTimer = StartTimer(kExporterWndTimerSeconds, this, kTimerTick, nullptr);
}

void ExporterWnd::Pause()
{
	_SetRunState(2);
	fLayer->UpdateStartButton();
	PostProgress(fCurrentFileName.Buffer(), fPercent, static_cast<int32_t>(fElapsedSeconds));
}

void ExporterWnd::Resume()
{
	_SetRunState(1);
	fLayer->UpdateStartButton();
	PostProgress(fCurrentFileName.Buffer(), fPercent, static_cast<int32_t>(fElapsedSeconds));
}

bool ExporterWnd::WaitForWorker()
{
	// A wait already under way (its pumping delivered this call) finishes the job.
	if (fWorker == nullptr || fWaiting)
		return false;
	fWaiting = true;
	// The worker tries the window's lock for short times only and leaves once the stop is
	// asked, so waiting here with the lock held cannot block it; the render's sends to this
	// thread are answered meanwhile.
	fWorker->Stop();
	fLastOutputs = fWorker->Outputs();
	fWorker.reset();
	fWaiting = false;
	// The rows the worker finished before it left go now.
	_HeadItemDone(nullptr);
	return true;
}

void ExporterWnd::StopQueue()
{
	(void)WaitForWorker();
	fRun++;
	SetTitleSuffix("");
	ResetProgress();
	if (fLayer != nullptr)
		fLayer->UpdateStartButton();
	AllowSystemSleep();
	// The worker skips its own report once a stop is asked: the finish is sent here.
	SendMessage(kQueueFinished);
}

void ExporterWnd::_QueueFinished(VD_Message* message)
{
	if (message != nullptr && message->HasKey("run")) {
		// The worker's report: it is ending; a report of an earlier run changes nothing.
		if (ExporterWndRunOf(message, -1) != fRun.load() || fWaiting)
			return;
		(void)WaitForWorker();
	}
	EndTaskbarProgress(this);
	_SetRunState(0);
	if (fLayer != nullptr) {
		fLayer->UpdateStartButton();
		fLayer->UpdateButtons();
	}
	AllowSystemSleep();
}

void ExporterWnd::_TimerTick()
{
	switch (RunState()) {
	case 0:
		if (fTimer != 0)
			StopTimer(fTimer);
		fTimer = 0;
		break;
	case 1:
		(void)KeepSystemAwake();
		SetTaskbarProgress(fPercent, this);
		break;
	default:
		break;
	}
}

void ExporterWnd::_ShowProgress(VD_Message* message)
{
	ExportQueueTable* table = Table();
	if (table == nullptr || table->RowCount() == 0)
		return;
	if (ExporterWndRunOf(message, fRun.load()) != fRun.load())
		return;
	fCurrentFileName = message->GetString("exportFileName");
	int32_t percent = 0;
	float seconds = 0.0f;
	VD_String text;
	if (message->FindString("percent", text))
		(void)std::sscanf(text.Buffer(), "%d", &percent);
	if (message->FindString("elapsedSeconds", text))
		(void)std::sscanf(text.Buffer(), "%f", &seconds);
	fPercent = percent;
	fElapsedSeconds = seconds;
	const VD_String elapsed = ElapsedTimeText(static_cast<int64_t>(seconds));
	VD_String status;
	VD_String suffix;
	if (RunState() == 1) {
		status = VD_String("%d%% - %s", percent, elapsed.Buffer());
		suffix = VD_String("%s - %d%%", fCurrentFileName.Buffer(), percent);
	} else if (RunState() == 2) {
		const char* paused = Localize("/Windows/Exporter/Paused=(Paused)");
		status = VD_String("%d%% - %s - %s", percent, elapsed.Buffer(), paused);
		suffix = VD_String("%s - %d%% - %s", fCurrentFileName.Buffer(), percent, paused);
	}
	SetTitleSuffix(suffix.Buffer());
	// The row being exported: the first one the worker has not finished.
	ExportQueueItem* first = table->ItemAt(int32_t(fDoneItems.size()));
	if (first != nullptr) {
		first->status = status;
		_ReloadItem(first);
	}
}

// #pragma mark - Worker side

bool ExporterWnd::LockQueue(int32_t milliseconds)
{
	return Lock(milliseconds);
}

void ExporterWnd::UnlockQueue()
{
	(void)Unlock();
}

bool ExporterWnd::HeadItem(VD_String& documentPath, ExportSettings& settings)
{
	ExportQueueTable* table = Table();
	if (table == nullptr)
		return false;
	ExportQueueItem* head = table->ItemAt(int32_t(fDoneItems.size()));
	if (head == nullptr)
		return false;
	documentPath.Set(head->docPath.Buffer());
	settings.Assign(head->settings);
	return true;
}

void ExporterWnd::RemoveFirstItem()
{
	// The table is the interface thread's: the worker marks the head item done and the row
	// goes there; the next head is the first item not marked.
	ExportQueueTable* table = Table();
	if (table == nullptr)
		return;
	ExportQueueItem* head = table->ItemAt(int32_t(fDoneItems.size()));
	if (head == nullptr)
		return;
	fDoneItems.push_back(head);
	auto message = std::make_unique<VD_Message>(kHeadItemDone);
	_PostToSelf(std::move(message));
}

void ExporterWnd::_HeadItemDone(VD_Message*)
{
	ExportQueueTable* table = Table();
	if (table == nullptr || fDoneItems.empty())
		return;
	const std::vector<const ExportQueueItem*> done = std::move(fDoneItems);
	fDoneItems.clear();
	ResetProgress();
	for (const ExportQueueItem* item : done)
		table->RemoveRow(table->RowOfItem(item));
	if (fLayer != nullptr)
		fLayer->UpdateButtons();
}

void ExporterWnd::_ItemGone(const ExportQueueItem* item)
{
	std::erase(fDoneItems, item);
}

void ExporterWnd::PostStatus(const char* text)
{
	// The worker never shows an alert: its lines go to the console.
	std::fprintf(stderr, "%s\n", text != nullptr ? text : "");
}

void ExporterWnd::PostProgress(const char* fileName, int32_t percent, int32_t elapsedSeconds)
{
	auto message = std::make_unique<VD_Message>(kProgress);
	message->Set("exportFileName", fileName != nullptr ? fileName : "");
	message->Set("percent", VD_String("%d", percent).Buffer());
	message->Set("elapsedSeconds", VD_String("%f", double(elapsedSeconds)).Buffer());
	message->Set("run", fRun.load());
	_PostToSelf(std::move(message));
}

void ExporterWnd::SetTitleSuffix(const char* suffix)
{
	VD_String title(Localize("/Windows/Exporter/Title=Kovo Exporter"));
	if (suffix != nullptr && suffix[0] != '\0')
		title = VD_String("%s - %s", title.Buffer(), suffix);
	auto message = std::make_unique<VD_Message>(kTitle);
	message->Set("Title", title.Buffer());
	message->Set("run", fRun.load());
	_PostToSelf(std::move(message));
}

void ExporterWnd::FinishExport()
{
	auto message = std::make_unique<VD_Message>(kQueueFinished);
	message->Set("run", fRun.load());
	_PostToSelf(std::move(message));
}

void ExporterWnd::_PostToSelf(std::unique_ptr<VD_Message> message)
{
	if (GetHWND() == nullptr)
		return;
	(void)VD_Wnd::PostUserMessage(this, std::move(message), false);
}

// #pragma mark - Closing

bool ExporterWnd::CanClose()
{
	if (fInCloseTest || !VD_Wnd::CanClose())
		return false;
	fInCloseTest = true;
	struct Reset {
		bool& flag;
		~Reset() { flag = false; }
	} reset {fInCloseTest};
	if (fWorker != nullptr && !fWorker->Finished()) {
		const bool locked = Lock(-1);
		const int32_t answer = VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/Exporter/RenderingInProgress=Rendering in progress."),
		    Localize("/Windows/Exporter/AreYouSure=Are you sure you want to quit?"), nullptr,
		    Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"));
		if (locked)
			(void)Unlock();
		if (answer != 1)
			return false;
	}
	Hide();
	if (WaitForWorker())
		_QueueFinished(nullptr);
	return true;
}

void ExporterWnd::WindowDestroyed()
{
	Hide();
	if (WaitForWorker()) {
		EndTaskbarProgress(this);
		_SetRunState(0);
	}
	fReceiver.reset();
	if (!fStandalone) {
		if (fOwner != nullptr) {
			VD_Handler* owner = fOwner;
			fOwner = nullptr;
			if (auto* main = dynamic_cast<KovoWnd*>(owner))
				main->ForgetWindow(this);
		}
		return;
	}
	if (VD_App* app = VD_App::Instance())
		app->Quit(false);
	else
		vdp::PostQuit(0);
}

// #pragma mark - Documents in

void ExporterWnd::DropFiles(const VD_ArrayList& paths, VD_Point, int32_t)
{
	VD_StringList list;
	for (int32_t i = 0; i < paths.Count(); i++) {
		if (const auto* path = static_cast<const VD_String*>(paths.ItemAt(i)))
			list.Append(path->Buffer());
	}
	DropPaths(list);
}

void ExporterWnd::DropPaths(const VD_StringList& paths)
{
	std::optional<ExportQueueTable::AppendScope> appending;
	if (ExportQueueTable* table = Table())
		appending.emplace(*table);
	bool added = false;
	for (int32_t i = 0; i < paths.Count(); i++) {
		const char* path = paths.StringAt(i);
		if (ExporterWndIsProfile(path)) {
			OpenProfileAt(path);
			added = true;
			continue;
		}
		if (AddDocument(path)) {
			added = true;
			continue;
		}
		(void)VD_QuickAlert(this,
		    Localize("/Windows/Exporter/ProjectFileUnreadable=The project file listed below could "
		             "not be read. It may corrupt or unavailable due to access permissions."),
		    VD_ALERT_WARNING, path);
	}
	// The buttons follow the rows, which are made when the scope closes.
	appending.reset();
	if (added && fLayer != nullptr)
		fLayer->UpdateButtons();
}

void ExporterWnd::HandleCopyData(const void* bytes, int32_t length)
{
	VD_StringList paths;
	if (!ParseInstanceMessage(bytes, length, paths))
		return;
	// The sender cannot raise another process's window: it comes forward itself.
	if (GetHWND() != nullptr) {
		Show();
		Focus();
	}
	VD_StringList documents;
	for (int32_t i = 0; i < paths.Count(); i++) {
		if (ExporterWndIsProfile(paths.StringAt(i)))
			OpenProfileAt(paths.StringAt(i));
		else
			documents.Append(paths.StringAt(i));
	}
	if (documents.Count() > 0)
		DropPaths(documents);
}
