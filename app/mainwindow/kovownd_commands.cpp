// The main window's command router: one table of codes and ranges, each with where it goes and,
// for the window's own commands, what it does. The file, window and help commands the window
// carries out itself live here too, with the close test.
#include "mainwindow/kovownd.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "application/productweblinks.h"
#include "application/updatechecker.h"
#include "developer/fileformatcommands.h"
#include "developer/markerfiles.h"
#include "export/animwnd.h"
#include "export/exporterwnd.h"
#include "export/batchexportwnd.h"
#include "developer/scriptingdocs.h"
#include "dialogs/characterwizard/characterwizarddialog.h"
#include "dialogs/import/insertlayerdlog.h"
#include "dialogs/document/projdlog.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "panels/smallpanels/poseblenddlog.h"
#include "scripting/aboutscripts.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/mainpanel.h"
#include "about/aboutwnd.h"
#include "welcome/welcomewnd.h"

namespace {

constexpr int32_t kOpen = 3111;
constexpr int32_t kCloseAllNotification = -100971;
// The panel keys the close test writes, in the order it writes them.
constexpr const char* kPanelKeys[] = {"KeyframeDlog_Open", "StyleWnd_Open",
    "LibraryDockingView_Open", "PoseBlendDlog_Open", "ActionWnd_Open", "LayerCompsView_Open",
    "SwitchWnd_Open"};

// The document kinds the Open dialog offers, in its order, then scripts and movies.
constexpr int32_t kOpenKinds[] = {1, 3, 10, 12, 20, 33, 43, 7, 13, 4};

// The message the window is handing to the main layer. The layer passes a code it does not carry
// out back to the window with the same message, which then goes on like any unknown code.
const VD_Message* sAtMainLayer = nullptr;

void HandToMainLayer(MainLayer& layer, VD_Message* message)
{
	const VD_Message* outer = sAtMainLayer;
	sAtMainLayer = message;
	layer.HandleMessage(message);
	sAtMainLayer = outer;
}

// Files handed to the window to insert: one "path", else "paths1", "paths2" ... up to the first
// missing one, taken in as if dropped on the document.
void InsertFiles(MainLayer& layer, const VD_Message& message)
{
	std::vector<VD_String> texts;
	if (message.HasKey("path")) {
		texts.push_back(message.GetString("path"));
	} else {
		for (int32_t i = 1; message.HasKey(VD_String("paths%d", i).Buffer()); i++)
			texts.push_back(message.GetString(VD_String("paths%d", i).Buffer()));
	}
	if (texts.empty())
		return;
	VD_ArrayList paths;
	for (VD_String& text : texts)
		paths.Append(&text);
	layer.DropFiles(paths, VD_Point(0, 0), 0);
}

VD_Message* UserPrefs()
{
	VD_App* app = VD_App::Instance();
	return app != nullptr ? &app->GetPrefs() : nullptr;
}

// The "KovoDoc" or "UserData" parameter: the address of a document as decimal text. Only an
// address that names an open document is ever used.
KovoDoc* NamedDocument(const VD_Message* message, const char* name)
{
	return static_cast<KovoDoc*>(message->GetPtr(name));
}

} // namespace

using Target = KovoWnd::CommandTarget;

struct KovoWnd::CommandRoute {
	int32_t first;
	int32_t last;
	Target target;
	// Commands on documents wait for an autosave and skip while another task runs.
	bool documentCommand;
	void (*action)(KovoWnd& window, VD_Message* message);
};

const KovoWnd::CommandRoute* KovoWnd::_FindRoute(int32_t code)
{
	// The routing order: the ranges first, then single codes; the first row that holds the code
	// wins. Rows whose target is not in the program yet pass the code on.
	static const CommandRoute kRoutes[] = {
	    {10000, 10134, Target::kTimeline, false, nullptr},
	    {21400, 21599, Target::kToolScript, false, nullptr},
	    {-40000, -30000, Target::kMainLayer, false, nullptr},
	    {3175, 3199, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) {
		        const size_t index = static_cast<size_t>(m->fWhat - 3175);
		        if (index < w.fRecentFiles.size() && !w.fRecentFiles[index].IsEmpty()) {
			        const VD_Path path = w.fRecentFiles[index];
			        w.OpenFile(path.Buffer(), false);
		        }
	        }},
	    // File
	    {3110, 3110, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w.NewDocument(); }},
	    {3157, 3157, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w.NewWorkspace(); }},
	    {kOpen, kOpen, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { w._OpenCommand(m); }},
	    {3200, 3200, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w._ClearRecentFiles(); }},
	    {3112, 3112, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w._CloseCommand(); }},
	    {3113, 3113, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w._CloseAll(); }},
	    {3114, 3114, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message*) { w.SaveDocument(false); }},
	    {3115, 3115, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { w.SaveDocumentAs(m); }},
	    {3116, 3116, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w.SaveAll(); }},
	    {kRevert, kRevert, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w._Revert(); }},
	    {3118, 3118, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w.GatherMedia(); }},
	    {3119, 3120, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { w._ExportOlderVersion(m); }},
	    {3161, 3161, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { w.ExportAsVersion11(m); }},
	    {3155, 3155, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message*) { w.StripCommentsAndTags(); }},
	    {3122, 3122, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message*) { RunProjectSettings(w); }},
	    {3141, 3141, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { ImportKovoObjects(w, m); }},
	    {3140, 3151, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { w._ImportCommand(m); }},
	    {3154, 3154, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { w._ImportCommand(m); }},
	    {3160, 3160, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { w._ImportCommand(m); }},
	    {3123, 3123, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w._ShowInExplorer(); }},
	    {3124, 3124, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) {
		        if (w.fCurrentDocument == nullptr)
			        return;
		        (void)w.fCurrentDocument->ReloadChangedMedia(true);
		        w.SendMessage(kRedrawAll);
	        }},
	    {3125, 3126, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w.PreviewFrame(m); }},
	    {3128, 3128, Target::kBase, false, nullptr},
	    {3127, 3127, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w._ExportAnimation(); }},
	    {3129, 3129, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message*) { w._ExportWithPreviousSettings(); }},
	    {3131, 3131, Target::kWindow, true, [](KovoWnd& w, VD_Message* m) { w._ExportFbx(m); }},
	    {3132, 3136, Target::kWindow, true, [](KovoWnd& w, VD_Message* m) { w._ExportFile(m); }},
	    {3139, 3139, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._StartExportTool(m); }},
	    {3153, 3153, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message* m) { w._ExportStylesCommand(m); }},
	    {3805, 3805, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._StartExportTool(m); }},
	    {3158, 3159, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._ExportToolWithPaths(m); }},
	    {3156, 3156, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) {
		        auto* app = dynamic_cast<Kovo*>(VD_App::Instance());
		        const VD_Path folder = app != nullptr ? app->UserContentPath(nullptr) : VD_Path();
		        if (!folder.IsEmpty() && folder.IsFolder())
			        OpenWithShell(folder.Buffer());
	        }},
	    {3152, 3152, Target::kWindow, true, [](KovoWnd& w, VD_Message*) { w._Relaunch(); }},
	    {kQuit, kQuit, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message*) {
		        if (!w.CanClose())
			        return;
		        VD_App* app = VD_App::Instance();
		        // The window goes once this message is done.
		        w.Close();
		        if (app != nullptr)
			        app->Quit(false);
	        }},
	    {-1012, -1012, Target::kMainLayer, false, nullptr},
	    // Scripts
	    {kInstallScriptCommand, kInstallScriptCommand, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w.InstallScript(m); }},
	    {3598, 3598, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) { (void)OpenProductWebPage("scripts", nullptr); }},
	    {3599, 3599, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) { (void)OpenProductWebPage("scripting_docs", nullptr); }},
	    // Window
	    {kShowDocumentTabs, kShowDocumentTabs, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w.ToggleDocumentTabs(); }},
	    {3677, 3677, Target::kIgnored, false, nullptr},
	    {3680, 3680, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { PoseBlendDlog::Open(w, w.fCurrentDocument); }},
	    {3676, 3676, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w.ToggleRecordingWindow(); }},
	    {3678, 3678, Target::kWindow, true,
	        [](KovoWnd& w, VD_Message*) { RunCharacterWizard(w); }},
	    {3683, 3683, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) {
		        if (w._ModalWindowOpen())
			        w.VD_Wnd::HandleMessage(m);
		        else
			        w.TogglePanels(m);
	        }},
	    {3670, 3692, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._PanelCommand(m); }},
	    {3870, 3870, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._PanelCommand(m); }},
	    // Layer alignment, asked by scripts.
	    {3860, 3865, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w.AlignLayers(m->fWhat); }},
	    // Help
	    {3720, 3720, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._OpenManual(m->fWhat); }},
	    {3732, 3732, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._OpenManual(m->fWhat); }},
	    {3725, 3725, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) { (void)OpenProductWebPage("tutorials", nullptr); }},
	    {3736, 3736, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) { (void)OpenProductWebPage("forum", nullptr); }},
	    {3734, 3734, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) { (void)OpenProductWebPage("support", nullptr); }},
	    {3730, 3730, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) { (void)OpenProductWebPage("gallery", nullptr); }},
	    {3729, 3729, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) { (void)OpenProductWebPage("free_content", nullptr); }},
	    {3722, 3722, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) { (void)OpenProductWebPage("buy_content", nullptr); }},
	    {3735, 3735, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w._ShowAutosaveFiles(); }},
	    {kCheckForUpdates, kCheckForUpdates, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w._CheckForUpdates(); }},
	    // The start screen on request, whatever "WelcomeScreen" says.
	    {3726, 3726, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { (void)ShowWelcomeWindow(&w); }},
	    {-1011, -1011, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { (void)OpenAboutWindow(&w); }},
	    {3721, 3721, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) {
		        auto* app = dynamic_cast<Kovo*>(VD_App::Instance());
		        if (app == nullptr)
			        return;
		        auto* dialog = new AboutScripts(&w, app->Scripts());
		        (void)dialog->DoModal();
	        }},
	    // Developer menu
	    {3731, 3731, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) {
		        if (m->HasKey("path")) {
			        BuildScriptingDocs(m->GetString("path").Buffer());
			        return;
		        }
		        (void)::OpenFile(&w, "Select Structure File", &w, 3731, nullptr, nullptr, nullptr,
		            false);
	        }},
	    {kTestRoundTripThisDocument, kTestRoundTripThisDocument, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w._TestThisDocument(false); }},
	    {kTestNewFormatThisDocument, kTestNewFormatThisDocument, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w._TestThisDocument(true); }},
	    {kTestRoundTrip, kTestRoundTrip, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { TestRoundTripDocument(&w, m); }},
	    {kTestNewFormat, kTestNewFormat, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { TestNewFormatDocument(&w, m); }},
	    {kTestRoundTripFolder, kTestRoundTripRecurseFolder, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { TestRoundTripFolder(&w, m); }},
	    {kTestNewFormatFolder, kTestNewFormatRecurseFolder, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { TestNewFormatFolder(&w, m); }},
	    {kConvertToKovoCompressed, kConvertJSONToKovoCompressed, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { ConvertDocumentsCommand(&w, m); }},
	    // The developer tests, only with the developer menu on.
	    {3803, 3803, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) {
		        if (IsDebugModeEnabled() && w.fCurrentDocument != nullptr)
			        w.fCurrentDocument->MarkModified();
	        }},
	    {kDebugDoTest, kDebugTableDemo, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) {
		        if (IsDebugModeEnabled())
			        RunDebugCommand(&w, m);
	        }},
	    {3840, 3840, Target::kLater, false, nullptr},
	    // A Mannex scene that could not be imported.
	    {3841, 3841, Target::kWindow, false,
	        [](KovoWnd&, VD_Message*) {
		        (void)VD_Alert(nullptr, VD_ALERT_WARNING,
		            Localize("/Layers/Mesh3DLayer/MannexNotFound1=Error importing Mannex object."),
		            Localize("/Layers/Mesh3DLayer/MannexNotFound2=Mannex application either not "
		                     "found or serialized."),
		            Localize("/Layers/Mesh3DLayer/MannexNotFound3=Please use application "
		                     "preferences to locate the Mannex application folder."),
		            Localize("/Strings/OK=OK"));
	        }},
	    {3842, 3842, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) {
		        (void)VD_Alert(&w, VD_ALERT_WARNING,
		            Localize("/Layers/Mesh3DLayer/VersionNotSupported=This version of Mannex is "
		                     "not supported by Kovo."),
		            nullptr, nullptr, Localize("/Strings/OK=OK"));
	        }},
	    // Refreshes and the document view
	    {1000, 1000, Target::kMainLayer, false, nullptr},
	    {kRedrawAll, kRedrawAll, Target::kMainLayer, false, nullptr},
	    {1003, 1005, Target::kMainLayer, false, nullptr},
	    {kPanelsUpdate, kPanelsUpdate, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w.UpdatePanels(false); }},
	    {1008, 1008, Target::kMainLayer, false, nullptr},
	    {1010, 1010, Target::kMainLayer, false, nullptr},
	    {kStopPlayback, kStopPlayback, Target::kMainLayer, false, nullptr},
	    {1105, 1105, Target::kMainLayer, false, nullptr},
	    {3385, 3385, Target::kMainLayer, false, nullptr},
	    {-1016, -1016, Target::kMainLayer, false, nullptr},
	    // Timers and workers
	    {kAutosaveCheck, kAutosaveCheck, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w.AutosaveCheck(); }},
	    {kRunPendingScript, kRunPendingScript, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message*) { w._RunPendingScript(); }},
	    {1503, 1503, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._FbxExportFinished(m); }},
	    {kWatchedFileChanged, kWatchedFileChanged, Target::kWindow, false,
	        [](KovoWnd& w, VD_Message* m) { w._WatchedFileChanged(m); }},
	    // Document notifications
	    {-100973, -100973, Target::kWindow, true, &KovoWnd::_DocumentNotification},
	    {-100971, -100969, Target::kWindow, true, &KovoWnd::_DocumentNotification},
	    {-100962, -100959, Target::kWindow, true, &KovoWnd::_DocumentNotification},
	    {KovoDoc::kFilePathChangedNotification, KovoDoc::kFilePathChangedNotification,
	        Target::kWindow, false, [](KovoWnd& w, VD_Message* m) { w.MoveDocumentWatch(m); }},
	    // A modeless dialog's end: registered, nothing to do yet.
	    {-100993, -100993, Target::kIgnored, false, nullptr},
	    {kDocFrameChangedNotification, kDocFrameChangedNotification, Target::kIgnored, false,
	        nullptr},
	    {3162, 3162, Target::kIgnored, false, nullptr},
	};
	for (const CommandRoute& route : kRoutes) {
		if (code >= route.first && code <= route.last)
			return &route;
	}
	return nullptr;
}

KovoWnd::CommandTarget KovoWnd::RouteOf(int32_t code)
{
	const CommandRoute* route = _FindRoute(code);
	return route != nullptr ? route->target : Target::kBase;
}

void KovoWnd::HandleMessage(VD_Message* message)
{
	const CommandRoute* route = message != nullptr ? _FindRoute(message->fWhat) : nullptr;
	if (route == nullptr) {
		VD_Wnd::HandleMessage(message);
		return;
	}
	switch (route->target) {
	case Target::kWindow:
		if (route->documentCommand && !_DocumentCommandsAllowed())
			return;
		route->action(*this, message);
		return;
	case Target::kIgnored:
		return;
	case Target::kMainLayer:
		if (_ToMainLayer(message))
			return;
		break;
	case Target::kToolScript:
		if (_ChooseTool(message->fWhat - MainLayer::kFirstToolCommand))
			return;
		break;
	case Target::kTimeline:
		// The channel id of keys just made: the Timeline panel shows them at once.
		if (auto* timeline = dynamic_cast<MainPanel*>(Panel(mainpanel::kTimeline))) {
			timeline->AddKeyframeToChannels(message->fWhat);
			return;
		}
		break;
	case Target::kBase:
	case Target::kLater:
		// The main layer, the Timeline panel, the tools and the later commands take these once
		// they are in the window; until then the code goes on like any other.
		break;
	}
	VD_Wnd::HandleMessage(message);
}

bool KovoWnd::_ChooseTool(int32_t index)
{
	ScriptManager* scripts = fMainLayer != nullptr ? fMainLayer->ToolScriptManager() : nullptr;
	// Tool commands number the shown tools.
	if (scripts == nullptr || index < 0 || size_t(index) >= scripts->VisibleTools().size())
		return false;
	ToolScript* tool = scripts->VisibleTools()[size_t(index)];
	// A spacer is no tool: nothing happens.
	if (tool != nullptr && tool->isSpacer)
		return true;
	if (tool == nullptr)
		return false;
	// A tool that acts at once is the main layer's to run.
	if (tool->noMouseHandler) {
		VD_Message command(MainLayer::kFirstToolCommand + index);
		fMainLayer->HandleMessage(&command);
		return true;
	}
	fMainLayer->SetCurrentTool(tool);
	return true;
}

bool KovoWnd::_ToMainLayer(VD_Message* message)
{
	if (fMainLayer == nullptr || message == sAtMainLayer)
		return false;
	switch (message->fWhat) {
	case kRedrawAll:
		fMainLayer->RedrawViewports();
		return true;
	case 1003: {
		fMainLayer->DrawViews();
		fMainLayer->RedrawViewports();
		// The controls follow what was redrawn: the display flags, the frame range.
		VD_Message update(MainLayer::kUpdatePanelsAndFocus);
		HandToMainLayer(*fMainLayer, &update);
		return true;
	}
	case 1004:
		// A panel moved the document to another frame: the views and the frame field follow.
		fMainLayer->FrameChanged();
		return true;
	case MainLayer::kCurrentLayerChanged:
		// Every open panel shows the new layer (its keys, its actions, its shape's style)
		// first: an undo that sends this has replaced the layers the panels' rows hold, and
		// a change of the relevant tools redraws the whole window at once.
		UpdatePanels(false);
		fMainLayer->UpdateRelevantTools();
		return true;
	case 1008:
		if (KovoView* view = fMainLayer->CurrentView())
			view->SetFocus(true);
		return true;
	case 1010:
		InsertFiles(*fMainLayer, *message);
		return true;
	default:
		// The refreshes, Preferences, the playback steps, touches and the widgets of the
		// tool-options bar: the main layer's message operation carries them out.
		HandToMainLayer(*fMainLayer, message);
		return true;
	}
}

void KovoWnd::_TestThisDocument(bool newFormat)
{
	if (fCurrentDocument == nullptr || !fCurrentDocument->HasFilePath())
		return;
	VD_Message message(kTestRoundTripThisDocument);
	message.Set("path", fCurrentDocument->FilePath());
	if (newFormat)
		TestNewFormatDocument(this, &message);
	else
		TestRoundTripDocument(this, &message);
}

bool KovoWnd::_DocumentCommandsAllowed()
{
	// An autosave works on a copy and ends soon: it is waited for. An open, a save or a gather
	// waits in its own loop, from which this command came: it is not run now.
	KovoDocController* controller = KovoDocController::Instance();
	controller->WaitWhileAutosaving();
	return !controller->IsTaskRunning();
}

// #pragma mark - File commands

void KovoWnd::_OpenCommand(VD_Message* message)
{
	if (const VD_Message* several = message->GetMessage("path")) {
		for (int32_t i = 0; i < several->CountKeys(); i++)
			OpenFile(several->GetKeyName(i), false);
		return;
	}
	if (message->HasKey("path")) {
		OpenFile(message->GetString("path").Buffer(), message->GetBool("template"));
		return;
	}
	VD_String patterns;
	for (int32_t kind : kOpenKinds) {
		patterns.Append(DocumentKindPattern(kind).Buffer());
		patterns.Append(";");
	}
	patterns.Append("*.lua;*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif;");
	patterns.Append(ImageFileFilter().Buffer());
	VD_String label(Kovo::ProductName(false));
	label.Append(" Files");
	(void)::OpenFile(this, Localize("/Windows/Main/Open=Open"), this, kOpen, label.Buffer(),
	    patterns.Buffer(), nullptr, true);
}

void KovoWnd::_CloseCommand()
{
	VD_Wnd* focus = GetFocusWindow();
	if (focus != nullptr && focus != this && focus->hasSystemMenu) {
		if (focus->CanClose())
			focus->Close();
		return;
	}
	(void)CloseDocument();
}

void KovoWnd::_CloseAll()
{
	std::vector<KovoDoc*> documents;
	for (const std::unique_ptr<KovoDoc>& document : fDocuments)
		documents.push_back(document.get());
	for (KovoDoc* document : documents) {
		VD_Message note(kCloseAllNotification);
		note.SetPtr("KovoDoc", document);
		VD_NotificationCenter::Get()->Notify(&note);
	}
}

void KovoWnd::_ClearRecentFiles()
{
	fRecentFiles.clear();
	fRecentAccess.clear();
	// With no entries left every "RecentFile" key and its "_sec" companion goes.
	SaveRecentFiles();
}

void KovoWnd::_Revert()
{
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr)
		return;
	KovoModelState& model = KovoModelState::Instance();
	if (model.confirmRevertDocument) {
		VD_AlertInfo info;
		info.fKind = VD_ALERT_WARNING;
		info.fMessage.Set(Localize("/Windows/Main/AreYouSureYouWantToRevert=Are you sure you want "
		                           "to revert the current document?"));
		info.fInformativeText.Set(
		    Localize("/Windows/Main/ThisOperationCannotBeUndone=This operation cannot be undone."));
		info.fButton1.Set(Localize("/Windows/Main/Revert=Revert"));
		info.fButton2.Set(Localize("/Strings/Cancel=Cancel"));
		info.fCheckBoxText.Set(Localize("/Windows/Main/DontAskAgain=Dont ask again"));
		if (VD_DoAlert(this, info) != 0)
			return;
		model.confirmRevertDocument = !info.fCheckBoxState;
	}
	const int32_t tab = fTabBar != nullptr ? TabPosition(fCurrentIndex) : -1;
	const VD_Path path(document->FilePath());
	document->ClearDirty();
	if (!CloseDocument())
		return;
	if (path.IsFile())
		OpenFile(path.Buffer(), false);
	else
		NewDocument();
	if (fTabBar != nullptr && tab >= 0 && fCurrentDocument != nullptr) {
		const int32_t now = TabPosition(fCurrentIndex);
		if (now >= 0 && now != tab)
			fTabBar->MoveTab(now, tab);
	}
}

void KovoWnd::_ShowInExplorer()
{
	if (fCurrentDocument == nullptr)
		return;
	if (!fCurrentDocument->HasFilePath() || !RevealInExplorer(fCurrentDocument->FilePath())) {
		(void)VD_QuickAlert(this,
		    Localize("/Windows/Main/DocumentNotRevealedBecauseFileNotFound=The document could not "
		             "be revealed because the file was not found."),
		    VD_ALERT_WARNING);
	}
}

void KovoWnd::_Relaunch()
{
	if (!_MayClose())
		return;
	RetireAutosaveFiles(false);
	// No 32-bit installation exists on this platform: the start always fails as it does on a
	// system where that installation is missing.
	AutosavePath();
	(void)VD_Alert(this, VD_ALERT_WARNING,
	    Localize("/Windows/Main/CouldNotRelaunch=An error occurred while trying to relaunch."),
	    Localize("/Windows/Main/ApplicationMayBeMissing=The required application may be missing "
	             "or moved."));
}

// #pragma mark - Help commands

void KovoWnd::_OpenManual(int32_t command)
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return;
	std::unique_ptr<VD_PathList> folders = app->SupportFolders("Manuals", "Vantor");
	const VD_Path folder(folders != nullptr && folders->Count() > 0 ? folders->StringAt(0) : "");
	const bool users = command == 3720;
	VD_Path path = folder;
	path.Append(GetUILanguageName());
	path.Append(users ? Localize("/Application/Manual=Kovo Users Manual.pdf")
	                  : Localize("/Application/QuickStart=Kovo Tutorial Manual.pdf"));
	if (!path.IsFile()) {
		path = folder;
		path.Append("English");
		path.Append(users ? "Kovo Users Manual.pdf" : "Kovo Tutorial Manual.pdf");
	}
	(void)OpenProductManual(path);
}

void KovoWnd::_CheckForUpdates()
{
	// The update checker reads its feed from a setting; no feed is built into the program.
	UpdaterCheckUpdateWithUI();
}

// #pragma mark - Timers, workers and notifications

void KovoWnd::_RunPendingScript()
{
	VD_Path& pending = PendingScriptPath();
	if (pending.IsEmpty() || fCurrentDocument == nullptr) {
		// Nothing left to run: the timer has done its work.
		if (pending.IsEmpty() && fScriptTimer != 0) {
			StopTimer(fScriptTimer);
			fScriptTimer = 0;
		}
		return;
	}
	const VD_Path script = pending;
	pending.Set("");
	if (fScriptTimer != 0) {
		StopTimer(fScriptTimer);
		fScriptTimer = 0;
	}
	auto* app = dynamic_cast<Kovo*>(VD_App::Instance());
	if (app == nullptr)
		return;
	ScriptInterface scriptInterface(
	    fCurrentDocument, fMainLayer != nullptr ? fMainLayer->CurrentView() : nullptr);
	app->Scripts().RunScriptFile(script.Buffer(), scriptInterface);
}

void KovoWnd::_WatchedFileChanged(VD_Message* message)
{
	const VD_Path path(message->GetString("path"));
	if (path.MimeType().Equals("image/x-photoshop") && GetFocusWindow() != this)
		return;
	KovoDoc* named = NamedDocument(message, "UserData");
	const int32_t index = IndexOfDocument(named);
	if (index < 0)
		return;
	KovoDoc* document = DocumentAt(index);
	document->OnFileChanged(path.Buffer());
	if (auto* library = dynamic_cast<MainPanel*>(Panel(mainpanel::kLibrary)))
		library->RefreshDocumentFile(document, path.Buffer());
	if (document == fCurrentDocument) {
		SendMessage(kRedrawAll);
		UpdatePanels(false);
	}
}

void KovoWnd::_DocumentNotification(KovoWnd& window, VD_Message* message)
{
	window._HandleDocumentNotification(message);
}

void KovoWnd::_HandleDocumentNotification(VD_Message* message)
{
	// The address is compared with the open documents before anything is done with it: a late
	// notice about a document already closed names nothing.
	const int32_t index = IndexOfDocument(NamedDocument(message, "KovoDoc"));
	if (index < 0)
		return;
	KovoDoc* document = DocumentAt(index);
	const int32_t before = fCurrentIndex;
	if (index != fCurrentIndex)
		SetCurrentDocument(index, false);
	if (document != fCurrentDocument)
		return;
	switch (message->fWhat) {
	case DocumentTabWnd::kCloseDocument: {
		if (!CloseDocument())
			return;
		int32_t next = before;
		if (next >= index)
			next--;
		if (next >= 0)
			SetCurrentDocument(next, false);
		return;
	}
	case DocumentTabWnd::kSaveDocument:
		SaveDocument(false);
		return;
	case DocumentTabWnd::kRevertDocument:
		SendMessage(kRevert);
		return;
	case DocumentTabWnd::kExportAnimation:
		SendMessage(3127);
		return;
	case DocumentTabWnd::kExportWithPrevious:
		SendMessage(3129);
		return;
	case DocumentTabWnd::kAddToExporter:
		SendMessage(3159);
		return;
	case -100959:
		SendMessage(3158);
		return;
	default:
		// -100973: selecting was the action.
		return;
	}
}

// #pragma mark - Closing

bool KovoWnd::_MayClose()
{
	// A running FBX export keeps the window open.
	if (!VD_Wnd::CanClose() || fFbxBusy != nullptr)
		return false;
	// An export window still rendering asks whether to stop, before anything else closes; No
	// keeps everything open, Yes stops its export and it closes. A copy of the list, as a
	// window may go while it is asked.
	const std::vector<AnimWnd*> exports = fExportWindows;
	for (AnimWnd* window : exports) {
		if (std::find(fExportWindows.begin(), fExportWindows.end(), window) == fExportWindows.end())
			continue;
		if (!window->CanClose())
			return false;
		window->Close();
	}
	if (fExporterWnd != nullptr) {
		if (!fExporterWnd->CanClose())
			return false;
		fExporterWnd->Close();
	}
	const std::vector<BatchExportWnd*> batches = BatchExportWnd::LiveWindows();
	for (BatchExportWnd* window : batches) {
		const auto& live = BatchExportWnd::LiveWindows();
		if (std::find(live.begin(), live.end(), window) == live.end() || window->IsStandalone())
			continue;
		if (!window->CanClose())
			return false;
		window->Close();
	}
	if (VD_Message* prefs = UserPrefs()) {
		// Each panel's "_Open" key says whether it is open now.
		const auto held = [this](int32_t kind) {
			const auto* hooks = dynamic_cast<const MainPanel*>(Panel(kind));
			return hooks != nullptr && hooks->HeldPanel() != nullptr;
		};
		for (const char* key : kPanelKeys) {
			bool open = false;
			if (std::strcmp(key, "LayerCompsView_Open") == 0)
				open = held(mainpanel::kLayers);
			else if (std::strcmp(key, "KeyframeDlog_Open") == 0)
				open = held(mainpanel::kTimeline);
			else if (std::strcmp(key, "SwitchWnd_Open") == 0)
				open = Panel(mainpanel::kSwitchSelection) != nullptr;
			else if (std::strcmp(key, "ActionWnd_Open") == 0)
				open = Panel(mainpanel::kActions) != nullptr;
			else if (std::strcmp(key, "StyleWnd_Open") == 0)
				open = Panel(mainpanel::kStyle) != nullptr;
			else if (std::strcmp(key, "LibraryDockingView_Open") == 0)
				open = Panel(mainpanel::kLibrary) != nullptr;
			else if (std::strcmp(key, "PoseBlendDlog_Open") == 0)
				open = PoseBlendDlog::Instance() != nullptr
				    && PoseBlendDlog::Instance()->IsShown();
			prefs->Set(key, open ? "TRUE" : "FALSE");
		}
	}
	while (CountDocuments() > 0) {
		if (fCurrentDocument == nullptr)
			SetCurrentDocument(0, false);
		if (!CloseDocument()) {
			if (fCurrentDocument != nullptr)
				return false;
			break;
		}
	}
	return true;
}
