#include "application/kovo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <strings.h>
#include <unistd.h>

#include "application/appprefs.h"
#include "application/brushlibrary.h"
#include "application/instancemessages.h"
#include "application/kovo_unsupportedmedia_p.h"
#include "application/updatechecker.h"
#include "mainlayer/kovoview_binding.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/kovoview_scripting.h"
#include "panels/actions/actionwnd.h"
#include "panels/library/librarydockingview.h"
#include "panels/smallpanels/switchwnd.h"
#include "panels/timeline/timelinewnd.h"
#include "panels/style/stylewnd.h"
#include "panels/tools/toolwnd.h"
#include "commandline/commandlinefileformat.h"
#include "commandline/commandlinerenderer.h"
#include "developer/fileformatcommands.h"
#include "dialogs/keys/audioleveldlog.h"
#include "dialogs/document/genericprogress.h"
#include "dialogs/keys/motiontrackingdlog.h"
#include "dialogs/keys/nudgedlog.h"
#include "dialogs/keys/randomthickness.h"
#include "dialogs/keys/scalekeysdlog.h"
#include "dialogs/keys/smartdialdlog.h"
#include "dialogs/import/synclayerrefdlog.h"
#include "dialogs/trace/tracedlog.h"
#include "dialogs/text/textdlog.h"
#include "document/kovodoccontroller.h"
#include "export/animwnd.h"
#include "export/exporterwnd.h"
#include "export/batchexportwnd.h"
#include "export/rendercache.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/import/genericprogress.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "lib_kovo/layers/referencesource.h"
#include "scripting/interface/insertedtext.h"
#include "scripting/layerscripts.h"
#include "scripting/scriptfolderinstaller.h"
#include "scripting/scriptfolders.h"
#include "scripting/scriptinstaller.h"
#include "scripting/scripthost.h"
#include "scripting/scriptmanager.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_media/media/vd_unloadablemedia.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_platform/process/vdp_process.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_platform/window/vdp_sessionend.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_progresswnd.h"
#include "vd_widgets/widgets/vd_tooltip.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "panels/layers/layerwnd.h"
#include "about/aboutwnd.h"
#include "welcome/welcomewnd.h"

namespace {

constexpr int32_t kMajorVersion = 13;
// The quit waits for a rendering export window this many times this long.
constexpr int32_t kKovoQuitExportWaits = 600;
constexpr int32_t kKovoQuitExportWaitMs = 100;
// The modifier bit of the Control key.
constexpr int32_t kControlBit = 2;

// The lock names: the version followed by the application name, or by "ExporterQueue" for the
// two export windows, blanks removed.
constexpr char kInterfaceLock[] = "13.5.4KovoVantor";
constexpr char kExporterLock[] = "13.5.4ExporterQueue";

// The main window's main layer, where scripts' editing requests and questions go; null without.
MainLayer* CurrentMainLayer()
{
	VD_App* app = VD_App::Instance();
	auto* window = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
	return window != nullptr ? window->GetMainLayer() : nullptr;
}

// The first argument, lower-cased, to its mode. Rows with a null word match any argument that
// begins with the prefix.
struct ModeRow {
	const char* word;
	const char* prefix;
	Kovo::ModeInfo info;
};
using Mode = Kovo::StartMode;
constexpr ModeRow kModeTable[] = {
    {"-exporter", nullptr, {Mode::kExporter, true, true, kExporterLock}},
    {"-batchexport", nullptr, {Mode::kBatchExport, true, true, kExporterLock}},
    {"-rui", nullptr, {Mode::kRenderWithWindow, true, false, ""}},
    {"-renderui", nullptr, {Mode::kRenderWithWindow, true, false, ""}},
    {"-render-with-ui", nullptr, {Mode::kRenderWithWindow, true, false, ""}},
    {"-r", nullptr, {Mode::kCommandLineRender, false, false, ""}},
    {"-render", nullptr, {Mode::kCommandLineRender, false, false, ""}},
    {"-i", nullptr, {Mode::kInformation, false, false, ""}},
    {"-info", nullptr, {Mode::kInformation, false, false, ""}},
    {"-ff-roundtrip", nullptr, {Mode::kFileFormatTools, false, false, ""}},
    {"-ff-newformat", nullptr, {Mode::kFileFormatTools, false, false, ""}},
    {"-ff-convert", nullptr, {Mode::kFileFormatTools, false, false, ""}},
    {nullptr, "-fileformat", {Mode::kFileFormatTools, false, false, ""}},
};
constexpr Kovo::ModeInfo kFullInterfaceInfo = {Mode::kFullInterface, true, true, kInterfaceLock};

// The documents' format table: display-name key, kind, whether it becomes current.
struct FormatRow {
	const char* nameKey;
	int32_t kind;
	bool makeCurrent;
};
constexpr FormatRow kFormatRows[] = {
    {"/Strings/KovoCompressed=Kovo (Compressed)", 1, true},
    {"/Strings/KovoProject=Kovo (Project)", 3, false},
    {"/Strings/ZeltoStudioCompressed=Zelto Studio (Compressed)", 10, true},
    {"/Strings/ZeltoStudioProject=Zelto Studio (Project)", 12, false},
    {"/Strings/ZeltoStudioLegacy=Zelto Studio (Legacy)", 20, false},
};

bool IsClipboardLetter(int32_t key)
{
	return key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'a' || key == 'c'
	    || key == 'v' || key == 'x';
}

} // namespace

Kovo::Kovo(int32_t& exitStatus)
    : VD_App(ProductName(true).Buffer())
    , fExitStatus(exitStatus)
{
	fName = ProductName(false);
	SetDefaultPrefs();
	fUnsupportedMedia = std::make_unique<UnsupportedMedia>();
	SetUnloadableMediaHook(&_UnsupportedMediaReported);
	// The model's long imports report to the progress panel over the main window.
	SetGenericProgressHook(&GenericProgress::Update);
	// Views ask the widget set for their tool-tip bubbles; without it no tip ever shows.
	VD_ToolTip::RegisterFactory();
	// The document view's script class comes from this layer: in place before any engine.
	RegisterKovoViewBinding();
	RegisterKovoViewScripting();
	fScriptManager = std::make_unique<ScriptManager>();
	// Install Script copies script folders with the program's own installer.
	SetScriptFolderInstaller(&RunScriptInstaller);
	fScriptManager->SetToolsLoadedHook(
	    [](void* app) { RegisterToolNameStrings(*static_cast<Kovo*>(app)); }, this);
	SetLayerScriptHost(&fScriptManager->LayerScripts());
	(void)VD_FolderWatcher::Instance();
	// Documents scripts load find their files through the roots of the program's documents.
	SetSourceRootsHook([](KovoDoc& document) {
		document.SetSearchRoots(KovoDocController::Instance()->SourceRoots());
	});
	// External references read their files as the program's documents are read, and read an
	// open document of that file as it stands.
	static const ReferenceSourceHooks referenceSources {
	    []() -> KovoDoc* {
		    VD_App* app = VD_App::Instance();
		    auto* window = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
		    return window != nullptr ? window->CurrentDocument() : nullptr;
	    },
	    [] {
		    std::unique_ptr<KovoDoc> document;
		    KovoDocController::Instance()->NewDocument(document);
		    return document;
	    },
	};
	SetReferenceSourceHooks(&referenceSources);
	// Scripts' copy and paste go to the main window's main layer.
	SetMainLayerHook([]() -> VD_Handler* { return CurrentMainLayer(); });
	// A script's text keeps the drawing it is added to, balloon and all, as Insert Text does.
	SetTextBalloonAppender(&MainLayer::AppendTextBalloon);
	// Scripts' view switches are those of the document the main window shows.
	KovoModelState::Instance().viewDocument = []() -> KovoDoc* {
		VD_App* app = VD_App::Instance();
		auto* window = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
		return window != nullptr ? window->CurrentDocument() : nullptr;
	};
	// The choosers open in the folder of the document being worked on.
	SetChooserFolderHook([]() -> VD_String {
		const KovoDoc* document = KovoModelState::Instance().ViewDocument();
		if (document == nullptr || !document->HasFilePath())
			return VD_String();
		return VD_String(VD_Path(document->FilePath()).ParentFolder().Buffer());
	});
	static const MainLayerQueries queries {
	    [] {
		    MainLayer* main = CurrentMainLayer();
		    return main != nullptr && main->IsCopyable();
	    },
	    [] {
		    MainLayer* main = CurrentMainLayer();
		    return main != nullptr && main->IsPasteable(false);
	    },
	    [] {
		    MainLayer* main = CurrentMainLayer();
		    return main != nullptr && main->IsPlaying();
	    },
	    []() -> VD_AudioMixer* {
		    MainLayer* main = CurrentMainLayer();
		    return main != nullptr ? main->AudioMixer() : nullptr;
	    },
	    [] {
		    MainLayer* main = CurrentMainLayer();
		    return main != nullptr ? main->CurrentToolName() : "";
	    },
	    [] {
		    if (MainLayer* main = CurrentMainLayer())
			    main->BuildSoundtrack();
	    },
	    [] {
		    if (MainLayer* main = CurrentMainLayer())
			    main->UpdateTimelineSelectedChannels();
	    },
	    []() -> VD_Handler* {
		    VD_App* app = VD_App::Instance();
		    auto* window = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
		    return window != nullptr ? window->Panel(mainpanel::kLayers) : nullptr;
	    },
	};
	SetMainLayerQueries(&queries);
}

Kovo::~Kovo()
{
	// A check still running is stopped before anything it reports to goes.
	fUpdateChecker.reset();
	SetUnloadableMediaHook(nullptr);
	SetGenericProgressHook(nullptr);
	VD_NotificationCenter::ForgetHandler(this);
	VD_FolderWatcher::Instance()->RemoveHandler(this);
	ClearBrushList();
	// The manager removes its layer-script host as it goes.
	SetSourceRootsHook(nullptr);
	SetReferenceSourceHooks(nullptr);
	SetMainLayerHook(nullptr);
	SetTextBalloonAppender(nullptr);
	SetChooserFolderHook(nullptr);
	KovoModelState::Instance().viewDocument = nullptr;
	SetMainLayerQueries(nullptr);
	fScriptManager.reset();
	FreePrefs();
}

void Kovo::LoadPreferences()
{
	// Only the runs that save their settings keep logins in the desktop's keyring.
	const VD_ArgumentList& all = ProgramArguments();
	SetCredentialStoreUse(ModeInfoFor(all.Count() > 1 ? all.StringAt(1) : nullptr).savesSettings);
	VD_App::LoadPreferences();
	VD_Message& prefs = GetPrefs();
	ReadPrefs(prefs);
	fScriptManager->SetAutoUpdateToolList(AppPrefs().autoUpdateToolList);
	if (!prefs.HasKey("NoShowLayerKindColumn"))
		prefs.Set("NoShowLayerKindColumn", "TRUE");
}

void Kovo::LoadAppSettings()
{
	VD_App::LoadAppSettings();
	VD_Path folder;
	if (GetAppSettings().GetPath("EditableFilesDir", folder))
		KovoModelState::Instance().editableFilesDir = folder;
}

void Kovo::CreateInstanceMutex()
{
	const VD_ArgumentList& all = ProgramArguments();
	const ModeInfo info = ModeInfoFor(all.Count() > 1 ? all.StringAt(1) : nullptr);
	// An export rendering beside the interface leaves the processor to the window in use.
	if (info.mode == StartMode::kRenderWithWindow)
		LowerProcessPriority();
	// A command-line render never keeps the interface from starting.
	if (info.lockName[0] == '\0')
		return;
	CreateNamedInstanceMutex(info.lockName);
}

void Kovo::OnQuit()
{
	if (fMainWindow != nullptr) {
		KovoWnd* window = fMainWindow;
		fMainWindow = nullptr;
		window->Close();
	}
	// An export still rendering is given up to a minute to end before its window closes.
	const std::vector<AnimWnd*> exports = AnimWnd::LiveWindows();
	for (AnimWnd* window : exports) {
		const auto& live = AnimWnd::LiveWindows();
		if (std::find(live.begin(), live.end(), window) == live.end())
			continue;
		for (int32_t i = 0; i < kKovoQuitExportWaits && !window->IsDone(); i++)
			(void)window->WaitUntilDone(kKovoQuitExportWaitMs);
		window->Close();
	}
	// The exporter's worker is stopped and joined before its window goes.
	const std::vector<ExporterWnd*> exporters = ExporterWnd::LiveWindows();
	for (ExporterWnd* window : exporters) {
		const auto& live = ExporterWnd::LiveWindows();
		if (std::find(live.begin(), live.end(), window) == live.end())
			continue;
		(void)window->WaitForWorker();
		window->Close();
	}
	// A batch export still running stops before its window goes.
	const std::vector<BatchExportWnd*> batches = BatchExportWnd::LiveWindows();
	for (BatchExportWnd* window : batches) {
		const auto& live = BatchExportWnd::LiveWindows();
		if (std::find(live.begin(), live.end(), window) == live.end())
			continue;
		window->WaitForWorker();
		window->Close();
	}
	// Its window gone, the renderer deletes the copy it rendered when asked to.
	if (fWindowRenderer != nullptr && fExitStatus == 0 && AnimWnd::StandAloneFailed())
		fExitStatus = kRenderFailed;
	fWindowRenderer.reset();
	if (fScriptManager)
		fScriptManager->SaveScriptPrefs();
	// The values go back into the message in every mode; the framework writes the file only
	// when the mode keeps the save-settings flag.
	VD_Message& prefs = GetPrefs();
	WritePrefs(prefs);
	std::vector<char> folder(4096);
	if (getcwd(folder.data(), folder.size()) != nullptr) {
		std::string text(folder.data());
		if (text.size() > 2047)
			text.resize(2047);
		prefs.Set("CurrentDirectory", text.c_str());
	}
	VD_App::OnQuit();
}

VD_Wnd* Kovo::MainWindow()
{
	return fMainWindow;
}

VD_Wnd* Kovo::FrontWindow()
{
	if (fMainWindow != nullptr)
		return fMainWindow;
	if (const std::vector<BatchExportWnd*>& batches = BatchExportWnd::LiveWindows();
	    !batches.empty())
		return batches.front();
	// The render progress window exists only in the render-with-window mode.
	if (const std::vector<AnimWnd*>& renders = AnimWnd::LiveWindows();
	    fWindowRenderer != nullptr && !renders.empty())
		return renders.front();
	return nullptr;
}

VD_Path Kovo::CustomFolder(const char* folderName)
{
	if (folderName == nullptr || folderName[0] == '\0')
		return VD_Path();
	return FindChildNoCase(UserContentPath(nullptr), folderName);
}

void Kovo::MainWindowClosed(KovoWnd* window)
{
	if (fMainWindow == window)
		fMainWindow = nullptr;
	fQuitting = true;
}

bool Kovo::KeyDownHook(int32_t key, int32_t modifiers)
{
	if (NativeEditingControl() != nullptr) {
		if ((modifiers & kControlBit) == 0 || IsClipboardLetter(key))
			return false;
	}
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	return bindings != nullptr && bindings->HandleKeyDown(key, static_cast<uint32_t>(modifiers));
}

bool Kovo::KeyUpHook(int32_t key, int32_t modifiers)
{
	if (NativeEditingControl() != nullptr) {
		if ((modifiers & kControlBit) == 0 || IsClipboardLetter(key))
			return false;
	}
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	return bindings != nullptr && bindings->HandleKeyUp(key, static_cast<uint32_t>(modifiers));
}

void Kovo::LoadKeyBindings()
{
	LoadShortcuts();
}

VD_Path Kovo::FactoryShortcutsPath()
{
	VD_Path path = GetApplicationFolder();
	path.Append("Resources");
	path.Append("Text");
	path.Append("KeyBindings.json");
	return path;
}

void Kovo::LoadShortcuts()
{
	const VD_Path path = FactoryShortcutsPath();
	const int32_t version = ReadKeyBindingsFileVersion(path.Buffer());
	if (VD_KeyBindings::Create(path.Buffer(), version))
		return;
	const char* message = Localize(
	    "/Strings/AFatalErrorOccurredLoadingTheApplication=A fatal error occurred loading the "
	    "application.");
	const char* informative = Localize(
	    "/Strings/YouMayNeedToReinstallThisApplication=Reinstall this application to correct the "
	    "problem.");
	std::fprintf(stderr, "%s %s (The keyboard shortcuts file %s could not be read.)\n", message,
	    informative, path.Buffer());
	VD_AlertInfo info;
	info.fKind = VD_ALERT_INFO;
	info.fMessage.Set(message);
	info.fInformativeText.Set(informative);
	info.fButton1.Set(Localize("/Strings/Quit=Quit"));
	(void)VD_DoAlert(nullptr, info);
	std::fflush(stdout);
	std::fflush(stderr);
	std::_Exit(kStartFailed);
}

VD_Path Kovo::UserContentPath(const char* subFolder) const
{
	VD_Path path = KovoModelState::Instance().editableFilesDir;
	if (!path.IsEmpty() && subFolder != nullptr && subFolder[0] != '\0')
		path.Append(subFolder);
	return path;
}

VD_String Kovo::ProductName(bool withVersion)
{
	if (withVersion)
		return VD_String("Kovo Vantor %d", kMajorVersion);
	return VD_String("Kovo Vantor");
}

Kovo::ModeInfo Kovo::ModeInfoFor(const char* firstArgument)
{
	VD_String word(firstArgument != nullptr ? firstArgument : "");
	word.ToLower();
	for (const ModeRow& row : kModeTable) {
		if (row.word != nullptr ? word.Equals(row.word) : word.StartsWith(row.prefix))
			return row.info;
	}
	return kFullInterfaceInfo;
}

Kovo::StartMode Kovo::ModeForArgument(const char* firstArgument)
{
	return ModeInfoFor(firstArgument).mode;
}

bool Kovo::EndsAtOnce(StartMode mode)
{
	return mode == StartMode::kCommandLineRender || mode == StartMode::kInformation
	    || mode == StartMode::kFileFormatTools;
}

void Kovo::_ModeArguments(VD_StringList& list)
{
	list.AppendList(ProgramArguments());
	if (list.Count() > 0)
		list.RemoveAt(0);
}

void Kovo::_EndProcess()
{
	Quit(false);
}

void Kovo::_RegisterFormats()
{
	KovoDocController* controller = KovoDocController::Instance();
	for (const FormatRow& row : kFormatRows) {
		const VD_String extension = DocumentKindExtension(row.kind, false);
		controller->RegisterFormat(
		    Localize(row.nameKey), extension.Buffer(), row.kind, row.makeCurrent);
	}
}

void Kovo::CheckPreferencesFormat(VD_Message& prefs)
{
	const VD_String locale = prefs.GetString("Locale");
	if (!prefs.HasKey(kPrefsVersionKey))
		prefs.ClearKeys();
	if (!locale.IsEmpty())
		prefs.Set("Locale", locale.Buffer());
	prefs.Set(kPrefsVersionKey, kPrefsVersion);
}

bool Kovo::_RelaunchAsExporter()
{
	const VD_ArgumentList& all = ProgramArguments();
	if (all.Count() < 2)
		return false;
	std::vector<std::string> argv = {GetApplicationPath().Buffer(), "-exporter"};
	for (int32_t i = 1; i < all.Count(); i++) {
		const int32_t kind = DocumentKindForPath(all.StringAt(i));
		if (kind != 5 && kind != 14)
			return false;
		argv.emplace_back(all.StringAt(i));
	}
	// An argument vector, never a command line: no file name can become a switch of a shell.
	// The child is reaped in the background.
	if (!vdp::StartProgram(argv))
		std::fprintf(stderr, "Could not start the exporter for the export profiles.\n");
	return true;
}

bool Kovo::_HandToRunningInstance()
{
	InstanceForward forward = InstanceForward::kNoWindow;
	if (fMode == StartMode::kExporter)
		forward = FindExporterWndProc();
	else if (fMode == StartMode::kBatchExport)
		forward = FindBatchExportWndProc();
	else if (fMode == StartMode::kFullInterface)
		forward = FindMainWndProc();
	// The lock is held but no window listens (a run still starting, or one that holds the
	// lock without a window): this start becomes the first.
	if (forward == InstanceForward::kNoWindow)
		return false;
	if (forward == InstanceForward::kNotTaken)
		std::fprintf(stderr, "%s is running but did not take the documents.\n", fName.Buffer());
	// Paths that name no file are not handed over: say which, and fail when none was.
	const VD_ArgumentList& arguments = ProgramArguments();
	int32_t given = 0;
	int32_t missing = 0;
	for (int32_t i = 1; i < arguments.Count(); i++) {
		const char* text = arguments.StringAt(i);
		if (text == nullptr || text[0] == '\0' || text[0] == '-')
			continue;
		given++;
		const VD_Path path(text);
		if (path.IsFolder()) {
			missing++;
			std::fprintf(stderr, "%s: %s: %s\n", fName.Buffer(), text,
			    Localize("/Windows/Main/IsAFolder=It is a folder."));
		} else if (!path.IsFile()) {
			missing++;
			std::fprintf(stderr, "%s: no such file: %s\n", fName.Buffer(), text);
		}
	}
	if (given > 0 && missing == given)
		fExitStatus = kStartFailed;
	return true;
}

void Kovo::_StartTouchSupport()
{
	VD_Message& prefs = GetPrefs();
	const bool disabled = prefs.HasKey("DisableMultiTouchSupport")
	    && strcasecmp(prefs.GetString("DisableMultiTouchSupport").Buffer(), "true") == 0;
	AppPrefs().allowMultitouch = !disabled;
	if (!disabled) {
		if (!prefs.HasKey("WacomDriverCrashed")) {
			// Left in the file should the start of touch input end the process.
			prefs.Set("WacomDriverCrashed", "TRUE");
			(void)SaveUserPrefs();
			StartTouchInput();
		} else {
			VD_String message(Localize("/Application/WacomDriverProblem=The application "
			                           "encountered a problem initializing the Wacom driver for "
			                           "touch support when it was last launched."));
			message.Append(" ");
			message.Append(Localize("/Application/DisableTouchSupport=Do you want to disable "
			                        "touch support until this issue is resolved?"));
			VD_String informative(Localize("/Application/DriverIncompatability=There may be an "
			                               "driver incompatibility issue on your system."));
			informative.Append(" ");
			informative.Append(Localize("/Application/ContactWacom=If this issue persists "
			                            "contact Wacom technical support for a resolution."));
			informative.Append(" ");
			informative.Append(Localize("/Application/TouchSupportCanBeReenabled=Touch support "
			                            "can be reenabled in the application preferences."));
			const int32_t answer = VD_QuickAlert(nullptr, message.Buffer(), VD_ALERT_WARNING,
			    informative.Buffer(), Localize("/Application/Disable=Disable"),
			    Localize("/Application/LeaveEnabled=Leave Enabled"));
			if (answer == 1) {
				StartTouchInput();
			} else {
				MultitouchEnabled = false;
				prefs.Set("DisableMultiTouchSupport", "TRUE");
			}
		}
	}
	prefs.Remove("WacomDriverCrashed");
	(void)SaveUserPrefs();
}

void Kovo::Start(const char* firstDocumentPath)
{
	_RegisterFormats();
	// The Test menu's commands run the file-format tool.
	SetFileFormatRunMaker(&MakeFileFormatRun);

	const VD_ArgumentList& all = ProgramArguments();
	const char* first = all.Count() > 1 ? all.StringAt(1) : nullptr;
	const ModeInfo info = ModeInfoFor(first);
	fMode = info.mode;
	if (!info.savesSettings)
		fSaveAtQuit = false;

	if (fMode == StartMode::kFullInterface && _RelaunchAsExporter()) {
		_EndProcess();
		return;
	}

	fFullInterface = fMode == StartMode::kFullInterface;
	if (!fFullInterface)
		VD_FolderWatcher::Instance()->Suspend();
	VD_String lowered(first != nullptr ? first : "");
	lowered.ToLower();
	if (std::strstr(lowered.Buffer(), ".lua") != nullptr)
		SetScriptOutputToStdStreams(true);

	// The modes that end without a message loop have nobody to ask at a signal: the render
	// stops itself, the others end as any command does.
	std::optional<vdp::SessionEndWatchPause> noQuestion;
	if (EndsAtOnce(fMode))
		noQuestion.emplace();

	if (fMode == StartMode::kCommandLineRender) {
		// No console window: what layer scripts print goes to the standard streams.
		SetScriptOutputToStdStreams(true);
		VD_StringList list;
		_ModeArguments(list);
		RescanSharedResources();
		LoadBrushLibrary(*this);
		auto renderer = std::make_unique<CommandLineRenderer>(list, false);
		fExitStatus = renderer->Run();
		renderer.reset();
		ClearBrushList();
		_EndProcess();
		return;
	}

	if (fMode == StartMode::kInformation || fMode == StartMode::kFileFormatTools) {
		VD_StringList list;
		_ModeArguments(list);
		int32_t result = 0;
		if (fMode == StartMode::kInformation) {
			CommandLineBase information(list);
			result = CommandLineFileFormat::RunInfoMode(information);
		} else {
			RescanSharedResources();
			CommandLineFileFormat tool(list);
			result = tool.Run();
		}
		// An error line means a failed run, for scripts that look at the status.
		fExitStatus = CommandLineFileFormat::ExitStatus(result);
		_EndProcess();
		return;
	}

	if (fMode == StartMode::kRenderWithWindow) {
		_StartRenderWithWindow();
		return;
	}

	if (fAnotherInstanceRunning && _HandToRunningInstance()) {
		_EndProcess();
		return;
	}

	// The full interface needs a display; without one it says so and ends, nothing saved.
	// SDL falls back to a window system without a screen by itself when no display answers.
	vdp::WindowSystem* windows = vdp::WindowSystem::Current();
	auto* sdl = dynamic_cast<vdp::SdlWindowSystem*>(windows);
	if (windows == nullptr || (sdl != nullptr && !vdp::SdlWindowSystem::HasRealDisplay())) {
		std::fprintf(stderr,
		    "%s cannot open its window: no display could be opened (is DISPLAY set?).\n"
		    "To render without a display use: kovo -render [options] document...\n",
		    fName.Buffer());
		fSaveAtQuit = false;
		fExitStatus = kStartFailed;
		_EndProcess();
		return;
	}

	// From here on the lower layers' alerts (a failed save, a missing image) and progress
	// windows (the content folder's copy, a file operation) show as windows.
	InstallWidgetAlertHook();
	InstallWidgetProgressHook();
	if (fMode == StartMode::kBatchExport) {
		RescanSharedResources();
		LoadBrushLibrary(*this);
		VD_StringList documents;
		_ModeArguments(documents);
		(void)BatchExportWnd::OpenStandalone(documents);
		return;
	}
	CheckPreferencesFormat(GetPrefs());
	// Only the full interface asks about the content folder; the exporter takes it as it is.
	if (fFullInterface)
		CheckContentFolder();
	else
		RescanSharedResources();
	_StartTouchSupport();
	LoadBrushLibrary(*this);
	VD_NotificationCenter::Get()->AddObserver(this, kShortcutSetChanged);
	LoadShortcuts();
	// The installed fonts are collected in advance; nothing waits for it.
	if (vdp::StartThread([](void*) { ScanFonts(false); }, nullptr, vdp::kPriorityBelowNormal)
	    == 0)
		std::fprintf(stderr, "Could not start the font scan; fonts are listed when first used.\n");
	VD_Message& prefs = GetPrefs();
	const char* currentDirectory = nullptr;
	if (prefs.FindString("CurrentDirectory", currentDirectory) && currentDirectory != nullptr
	    && currentDirectory[0] != '\0')
		(void)chdir(currentDirectory);
	SeedRand15(static_cast<uint32_t>(std::time(nullptr)));
	if (fMode == StartMode::kExporter) {
		_StartExporter();
		return;
	}
	// The update checker exists in the full interface only, made before the main window.
	fUpdateChecker = std::make_unique<UpdateChecker>();
	fUpdateChecker->Start();
	_StartFullInterface(firstDocumentPath);
}

void Kovo::_StartRenderWithWindow()
{
	SetScriptOutputToStdStreams(true);
	VD_StringList list;
	_ModeArguments(list);
	RescanSharedResources();
	LoadBrushLibrary(*this);
	// On a screen the renderer's alerts are windows; without one they go to the console, as
	// nobody could press their button.
	if (vdp::SdlWindowSystem::HasRealDisplay())
		InstallWidgetAlertHook();
	fWindowRenderer = std::make_unique<CommandLineRenderer>(list, true);
	const int32_t result = fWindowRenderer->Run();
	if (result != 0) {
		// No window: the error line said why, and the status says it failed. The renderer
		// stays until the quit, which deletes the copy it was given when asked to.
		fExitStatus = result;
		fSaveAtQuit = false;
		_EndProcess();
		return;
	}
	// The window's render ends the loop: it quits the program when it goes.
}

void Kovo::_StartExporter()
{
	// The arguments after the switch; the window takes the existing files among them.
	VD_StringList list;
	_ModeArguments(list);
	if (list.Count() > 0)
		list.RemoveAt(0);
	ExporterWnd* window = ExporterWnd::OpenStandalone(this, list);
	if (window->GetHWND() == nullptr) {
		std::fprintf(stderr, "%s could not open the exporter window.\n", fName.Buffer());
		delete window;
		fSaveAtQuit = false;
		fExitStatus = kStartFailed;
		_EndProcess();
	}
}

void Kovo::_StartFullInterface(const char* firstDocumentPath)
{
	LayerWnd::RegisterMaker();
	RegisterToolsPanel();
	RegisterStylePanel();
	GroupLayerSelectionWindow::RegisterMaker();
	TraceDlog::RegisterMaker();
	TextDlog::RegisterMaker();
	ScaleKeysDlog::RegisterMaker();
	RandomThickness::RegisterMaker();
	SmartDialDlog::RegisterMaker();
	AudioLevelDlog::RegisterMaker();
	NudgeDlog::RegisterMaker();
	// Update Layer Reference asks for its options before it updates.
	LayerWnd::SetReferenceOptionsRunner(
	    [](LayerWnd& panel, KovoLayer*, KovoLayerRefSyncOptions& options) {
		    return MainLayer::RunDialog(new SyncLayerRefDlog(&options, panel.GetWnd()))
		        == VD_Dialog::MSG_OK;
	    });
	MotionTrackingDlog::RegisterMakers();
	ActionWnd::RegisterMaker();
	LibraryDockingView::RegisterMaker();
	TimelineWnd::RegisterMaker();
	RegisterRenderCacheHooks();
	auto* window = new KovoWnd(firstDocumentPath);
	if (window->GetHWND() == nullptr) {
		std::fprintf(stderr, "%s could not open its main window.\n", fName.Buffer());
		delete window;
		fSaveAtQuit = false;
		fExitStatus = kStartFailed;
		_EndProcess();
		return;
	}
	fMainWindow = window;
	window->Show();
	window->Focus();
	// The start-up splash over the main window: it closes by itself, sooner on a click or a key.
	(void)RunStartupSplash(window);
	// The window closed meanwhile (a close request while the splash or an alert ran its loop):
	// the run ends, and nothing more is done to the window.
	const auto closed = [this, window] { return fMainWindow != window; };
	if (closed())
		return;
	// The splash covers the brush previews' loading; what follows finds them loaded.
	window->WaitForBrushPreviews();

	// The tab bar opens whatever the stored "ShowDocumentTabs" says; then the documents.
	window->SendMessage(KovoWnd::kShowDocumentTabs);
	window->OpenStartupDocuments(firstDocumentPath);
	if (closed())
		return;
	VD_PathList& more = DocumentsToOpen();
	if (more.Count() > 1) {
		for (int32_t i = 1; i < more.Count(); i++)
			window->OpenFile(more.StringAt(i), false);
		more.RemoveAll();
	}
	// The Tools, Layers and Timeline panels; a kind without a maker opens nothing.
	for (int32_t command : {3684, 3685, 3686})
		window->SendMessage(command);
	bool styleOpen = true;
	if (!GetPrefs().FindBool("StyleWnd_Open", styleOpen) || styleOpen)
		window->SendMessage(3687);
	// The panels just opened and the views show the current frame.
	constexpr int32_t kCurrentFrameChanged = 1004;
	window->SendMessage(kCurrentFrameChanged);
	// The panels that were open when the program last closed.
	if (GetPrefs().GetBool("PoseBlendDlog_Open"))
		window->SendMessage(3680);
	// The Library opens unless it was closed when the program last quit.
	bool libraryOpen = true;
	if (!GetPrefs().FindBool("LibraryDockingView_Open", libraryOpen) || libraryOpen)
		window->SendMessage(3675);
	if (GetPrefs().GetBool("ActionWnd_Open"))
		window->SendMessage(3692);
	if (GetPrefs().GetBool("SwitchWnd_Open"))
		window->SendMessage(3688);
	if (GetPrefs().GetBool("KeyframeDlog_Open"))
		window->SendMessage(3689);
	if (GetPrefs().GetBool("LayerCompsView_Open")) {
		// A docked Layer Comps panel is not brought to the front of its tab group.
		VD_Message comps(3691);
		comps.Set("no_tab_restore", "TRUE");
		window->SendMessage(&comps);
	}
	// Documents were given but none opened: an untitled one, not an empty window.
	if (firstDocumentPath != nullptr && firstDocumentPath[0] != '\0' && window->CountDocuments() == 0)
		window->NewDocument();
	LoadUserShortcuts();
	// A floating panel takes the keys as it shows; the start ends with them on the main window,
	// and the start screen, which runs over it, hands them back to it.
	window->Focus();

	// A script given first is run, not welcomed: no start screen, now or later.
	const VD_String extension = LowercaseExtension(firstDocumentPath);
	if (extension.Equals("lua") || extension.Equals(".lua"))
		AppPrefs().welcomeScreen = false;
	else if (AppPrefs().welcomeScreen)
		(void)ShowWelcomeWindow(window);
}
