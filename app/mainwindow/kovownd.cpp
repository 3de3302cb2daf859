#include "mainwindow/kovownd.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "application/appprefs.h"
#include "application/brushlibrary.h"
#include "application/kovo.h"
#include "document/kovodoccontroller.h"
#include "export/animwnd.h"
#include "export/exporterwnd.h"
#include "export/batchexportwnd.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/mainpanel.h"
#include "scripting/scriptmanager.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/process/vdp_instancechannel.h"
#include "vd_platform/window/vdp_sessionend.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "mainwindow/documentviewstate.h"

namespace {

// The notifications the window carries out for a named document.
constexpr int32_t kObservedCodes[] = {-100973, -100970, -100969, -100971, -100963, -100993,
    -100962, -100961, -100960, -100959, -100996};

// The window's own shortcut actions and the File commands they run, the commands of the File
// menu's items of the same names.
struct KovoWndAction {
	const char* identifier;
	int32_t command;
};
constexpr KovoWndAction kKovoWndActions[] = {{"/Windows/Main/New", 3110},
    {"/Windows/Main/Open", 3111}, {"/Windows/Main/Close", 3112}, {"/Windows/Main/Save", 3114},
    {"/Windows/Main/SaveAs", 3115}};

} // namespace

KovoWnd::KovoWnd(const char* firstDocumentPath)
    : VD_Wnd(Kovo::ProductName(false).Buffer(), InitialFrame(ScreenWorkArea()), true,
          kMainWindowKind, nullptr)
    , fStartDocumentPath(firstDocumentPath != nullptr ? firstDocumentPath : "")
	, fUntitledWord(Localize("/Windows/Main/Untitled=Untitled"))
{
	// The documents themselves are opened by the start-up sequence.
	VD_App* app = VD_App::Instance();
	if (app != nullptr) {
		const VD_Path prefsFolder = app->UserPrefsDir();
		fOldAutosaveFile = prefsFolder;
		fOldAutosaveFile.Append("Autosave");
		fOldAutosaveFile.AppendExtension(
		    DocumentKindExtension(AppPrefs().documentFileFormat, false).Buffer());
		fAutosaveFolder = prefsFolder;
		fAutosaveFolder.Append("Autosave");
		// The autosave task makes the folder again when it is missing.
		if (!fAutosaveFolder.IsFolder())
			(void)fAutosaveFolder.CreateFolder(false, true);
		fExportSettings
		    = std::make_unique<ExportSettingsStore>(app->GetExporterSettingsPath().Buffer());
		(void)fExportSettings->Read();
	}
	AutosavePath();
	SetShapeName("KovoWnd");
	SetLocationName("KovoWnd");
	LoadRecentFiles();

	// The main layer fills the client area; the window owns it.
	const VD_Rect client = GetClientFrame();
	fMainLayer = new MainLayer(VD_Rect(0, 0, client.Width() - 1, client.Height() - 1));
	AddLayer(fMainLayer, false, false, false);
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance()) {
		for (const KovoWndAction& action : kKovoWndActions)
			bindings->SetActionCommand(action.identifier, action.command);
	}
	fMainLayer->UpdateMenuShortcuts();

	// Notifications from other threads reach the interface thread through this window.
	frameworkMainWindow = this;
	SetMessageTargetWindow(this);
	for (int32_t code : kObservedCodes)
		VD_NotificationCenter::Get()->AddObserver(this, code);
	_StartInstanceReceiver();
	SetLocateFileHandler(&KovoWnd::_LocateFileRequested, this);
	// An end the program hears of before it may ask (a signal, the display's end) keeps the
	// changed documents for the next start.
	vdp::SetKeepWorkHook([this] { KeepChangedDocuments(); });
}

KovoWnd::~KovoWnd()
{
	WaitForBrushPreviews();
	// An export window still open no longer tells this window when it goes.
	for (AnimWnd* window : fExportWindows)
		window->ForgetOwner();
	fExportWindows.clear();
	if (fExporterWnd != nullptr)
		fExporterWnd->ForgetOwner();
	fExporterWnd = nullptr;
	BatchExportWnd::ForgetOwner(this);
	_StopInstanceReceiver();
	SetLocateFileHandler(nullptr, nullptr);
	vdp::SetKeepWorkHook({});
	VD_NotificationCenter::Get()->RemoveObserver(this);
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance())
		bindings->RemoveHandler(this);
	if (frameworkMainWindow == this) {
		frameworkMainWindow = nullptr;
		SetMessageTargetWindow(nullptr);
	}
	VD_FolderWatcher::Instance()->RemoveHandler(this);
	// A panel held by a docked panel closes while every tab group is still whole (floating
	// panels went with their windows, before this body, and closed theirs then).
	if (fMainLayer != nullptr) {
		for (const char* owner : {"LayerWnd", "TimelineWnd"}) {
			if (auto* hooks = dynamic_cast<MainPanel*>(fMainLayer->DockedPalette(owner)))
				hooks->CloseHeldPanel();
		}
	}
	// A normal end leaves no autosave file behind; a task still writing one finishes first.
	KovoDocController::Instance()->WaitWhileAutosaving();
	RetireAutosaveFiles(false);
	// The views let go of their document before the documents go (the layers are detached
	// after this body, by the base window). The floating panels went with their windows: the
	// main layer's refresh that follows finds only the docked ones, in their tab groups.
	std::fill(std::begin(fPanels), std::end(fPanels), nullptr);
	if (fMainLayer != nullptr && fMainLayer->Document() != nullptr)
		fMainLayer->ClearDocument();
	// Documents still open when the window goes leave the controller's list with it.
	KovoDocController* controller = KovoDocController::Instance();
	for (const std::unique_ptr<KovoDoc>& document : fDocuments)
		controller->ForgetDocument(document.get());
	fCurrentDocument = nullptr;
	fDocumentStates.clear();
	fRecentAccess.clear();
}

const char* KovoWnd::ClassName() const
{
	return "KovoWnd";
}

VD_Rect KovoWnd::InitialFrame(const VD_Rect& workArea)
{
	VD_Rect frame = workArea;
	frame.Normalize();
	// A work area too small to be usable still gives a window that can be resized.
	if (frame.Width() < 320 || frame.Height() < 240)
		frame = VD_Rect(frame.left, frame.top, frame.left + 1023, frame.top + 767);
	return frame;
}

void KovoWnd::Show()
{
	VD_Wnd::Show();
	if (AppPrefs().launchInFullScreenMode && GetHWND() != nullptr && !IsMaximized())
		Maximize();
}

void KovoWnd::WillOpen()
{
	VD_Wnd::WillOpen();
	FitToScreen();
	if (auto* app = dynamic_cast<Kovo*>(VD_App::Instance()))
		app->Scripts().LoadScripts();
	// The brushes' previews load meanwhile; each brush loads under its own lock.
	if (!fBrushPreviews.joinable()) {
		try {
			fBrushPreviews = std::thread(PreloadBrushPreviews);
		} catch (const std::system_error&) {
			PreloadBrushPreviews();
		}
	}
}

void KovoWnd::WaitForBrushPreviews()
{
	if (fBrushPreviews.joinable())
		fBrushPreviews.join();
}

void KovoWnd::FitToScreen()
{
	const VD_Rect area = ScreenWorkArea();
	const VD_Rect client = GetClientFrame();
	const int32_t areaWidth = area.right - area.left + 1;
	const int32_t areaHeight = area.bottom - area.top + 1;
	const int32_t width = client.right - client.left + 1;
	const int32_t height = client.bottom - client.top + 1;
	const bool tooWide = width > areaWidth;
	const bool tooTall = height > areaHeight;
	if (!tooWide && !tooTall)
		return;
	SetContentSize(tooWide ? areaWidth : width, tooTall ? areaHeight : height);
	const VD_Point position = GetPosition();
	MoveTo(tooWide ? 0 : position.x, tooTall ? 0 : position.y);
}

bool KovoWnd::PreviewRunning() const
{
	return fRenderWindowRunning || (fMainLayer != nullptr && fMainLayer->PreviewRendering());
}

void KovoWnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	constexpr int32_t kMaxSide = 8192;
	minimum = fMainLayer != nullptr ? fMainLayer->MinimumSize() : VD_Point(300, 200);
	maximum = VD_Point(kMaxSide, kMaxSide);
}

VD_View* KovoWnd::GetTouchTarget()
{
	if (fMainLayer == nullptr || fCurrentDocument == nullptr)
		return nullptr;
	return fMainLayer->CurrentView();
}

void KovoWnd::Activated()
{
	VD_Wnd::Activated();
	if (fCurrentDocument == nullptr)
		return;
	// A changed file brings the panels up to date; otherwise the Layers panel refreshes itself a
	// moment later and brings the current row into view.
	constexpr int32_t kExternalFilesUnchanged = 1014;
	if (fCurrentDocument->ReloadChangedMedia(false))
		SendMessage(kPanelsUpdate);
	else if (VD_DockingView* layers = Panel(mainpanel::kLayers))
		layers->SendMessage(kExternalFilesUnchanged);
	SendMessage(kRedrawAll);
}

void KovoWnd::AddLayer(VD_Layer* layer, bool ownWindow, bool showWithoutActivating, bool layered)
{
	VD_Wnd::AddLayer(layer, ownWindow, showWithoutActivating, layered);
	if (fMainLayer != nullptr)
		fMainLayer->RefreshViewportsUnderLayers();
}

bool KovoWnd::CanClose()
{
	if (!_MayClose())
		return false;
	CloseRequested();
	return true;
}

void KovoWnd::CloseRequested()
{
	AppPrefs().launchInFullScreenMode = GetHWND() != nullptr && IsMaximized();
	// From now on no other start hands its documents to this window.
	_StopInstanceReceiver();
	// The panels keep their shapes for the next start: the Layers panel after the Layer Comps
	// panel it holds, the Timeline after its Keyframe panel, then Style, Actions and Library.
	// Each leaves its place directly; none is remembered as closed.
	for (int32_t kind : {mainpanel::kLayers, mainpanel::kTimeline, mainpanel::kStyle,
	         mainpanel::kActions, mainpanel::kLibrary}) {
		VD_DockingView* panel = fPanels[kind];
		if (panel == nullptr)
			continue;
		if (auto* hooks = dynamic_cast<MainPanel*>(panel)) {
			hooks->CloseHeldPanel();
			hooks->StopWorker();
		}
		fPanels[kind] = nullptr;
		panel->SaveShape();
		panel->Close();
	}
	if (DocumentTabWnd* bar = fTabBar) {
		fTabBar = nullptr;
		bar->SaveShape();
		bar->Close();
	}
	// The export windows were asked by the close test; they close with this window. The panels,
	// the modeless windows and the document tab bar close here once the main window holds
	// them.
	// The modeless windows close from the newest.
	while (!fModelessWindows.empty()) {
		VD_Wnd* window = fModelessWindows.back();
		fModelessWindows.pop_back();
		window->Close();
	}
	const std::vector<AnimWnd*> exports = fExportWindows;
	for (AnimWnd* window : exports) {
		if (std::find(fExportWindows.begin(), fExportWindows.end(), window) != fExportWindows.end())
			window->Close();
	}
	if (fExporterWnd != nullptr)
		fExporterWnd->Close();
	Hide();
	if (auto* app = dynamic_cast<Kovo*>(VD_App::Instance()))
		app->MainWindowClosed(this);
	vdp::PostQuit(0);
}
