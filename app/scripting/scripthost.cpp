#include "scripting/scripthost.h"

#include <atomic>

#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

std::atomic<ScriptHost*> sInstalledHost {nullptr};
std::atomic<SourceRootsHook> sSourceRootsHook {nullptr};
std::atomic<MainLayerHook> sMainLayerHook {nullptr};
std::atomic<const MainLayerQueries*> sMainLayerQueries {nullptr};

const MainLayerQueries* Queries()
{
	return sMainLayerQueries.load(std::memory_order_acquire);
}

bool AskMainLayer(bool (*MainLayerQueries::*query)())
{
	const MainLayerQueries* queries = Queries();
	return queries != nullptr && queries->*query != nullptr && (queries->*query)();
}

} // namespace

ScriptHost::~ScriptHost() = default;

VD_Path ScriptHost::ApplicationScriptsFolder()
{
	VD_Path folder;
	if (VD_App* app = VD_App::Instance(); app != nullptr) {
		folder = app->SupportFolder();
	} else {
		folder = GetApplicationFolder();
		folder.Append("Resources");
		folder.Append("Support");
	}
	folder.Append("Scripts");
	return folder;
}

std::unique_ptr<VD_PathList> ScriptHost::SupportFolders(const char* subFolder, const char* extra)
{
	if (VD_App* app = VD_App::Instance(); app != nullptr)
		return app->SupportFolders(subFolder, extra);
	VD_Path support = GetApplicationFolder();
	support.Append("Resources");
	support.Append("Support");
	return VD_App::SupportFoldersIn(support, subFolder, extra);
}

VD_Path ScriptHost::UserContentFolder(const char* subFolder)
{
	VD_Path folder = KovoModelState::Instance().editableFilesDir;
	if (folder.IsEmpty())
		return folder;
	if (subFolder != nullptr && subFolder[0] != '\0')
		folder.Append(subFolder);
	return folder;
}

VD_Message& ScriptHost::Prefs()
{
	if (VD_App* app = VD_App::Instance(); app != nullptr)
		return app->GetPrefs();
	static VD_Message sOwnPrefs;
	return sOwnPrefs;
}

VD_Handler* ScriptHost::MainWindow()
{
	VD_App* app = VD_App::Instance();
	return app != nullptr ? app->MainWindow() : nullptr;
}

void SendToMainWindow(int32_t code)
{
	ScriptHost& host = CurrentScriptHost();
	if (!host.OnInterfaceThread())
		return;
	if (VD_Handler* window = host.MainWindow(); window != nullptr)
		window->SendMessage(code);
}

void SendToMainWindow(VD_Message& message)
{
	ScriptHost& host = CurrentScriptHost();
	if (!host.OnInterfaceThread())
		return;
	if (VD_Handler* window = host.MainWindow(); window != nullptr)
		window->SendMessage(&message);
}

void SetSourceRootsHook(SourceRootsHook hook)
{
	sSourceRootsHook.store(hook, std::memory_order_release);
}

void ScriptHost::ShowLockedAlert()
{
	VD_AlertInfo info;
	info.fKind = VD_ALERT_WARNING;
	info.fMessage.Set(
	    Localize("/Scripting/ObjectIsLocked=The object is locked and cannot be modified."));
	info.fButton1.Set(Localize("/Strings/OK=OK"));
	VD_App* app = VD_App::Instance();
	(void)VD_DoAlert(app != nullptr ? app->MainWindow() : nullptr, info);
}

bool ScriptHost::AskToStopScript(const char* who)
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr || !OnInterfaceThread())
		return true;
	VD_AlertInfo info;
	info.fKind = VD_ALERT_WARNING;
	info.fMessage.Set(Localize("/Scripting/ScriptRunsLong=The script has been running for a long "
	                           "time. Stop it?"));
	info.fInformativeText.Set(who != nullptr ? who : "");
	info.fButton1.Set(Localize("/Scripting/StopScript=Stop Script"));
	info.fButton2.Set(Localize("/Scripting/ContinueScript=Continue"));
	return VD_DoAlert(app->MainWindow(), info) != 1;
}

void ScriptHost::WarningBeep()
{
	vdp::Beep(1);
}

bool ScriptHost::OnInterfaceThread()
{
	return IsMainThread();
}

VD_Handler* ScriptHost::MainLayerHandler()
{
	const MainLayerHook hook = sMainLayerHook.load(std::memory_order_acquire);
	return hook != nullptr ? hook() : nullptr;
}

void SetMainLayerHook(MainLayerHook hook)
{
	sMainLayerHook.store(hook, std::memory_order_release);
}

void SetMainLayerQueries(const MainLayerQueries* queries)
{
	sMainLayerQueries.store(queries, std::memory_order_release);
}

bool ScriptHost::IsCopyable()
{
	return AskMainLayer(&MainLayerQueries::isCopyable);
}

bool ScriptHost::IsPasteable()
{
	return AskMainLayer(&MainLayerQueries::isPasteable);
}

bool ScriptHost::IsPlaying()
{
	return AskMainLayer(&MainLayerQueries::isPlaying);
}

const char* ScriptHost::CurrentToolName()
{
	const MainLayerQueries* queries = Queries();
	return queries != nullptr && queries->currentToolName != nullptr ? queries->currentToolName()
	                                                                 : "";
}

VD_AudioMixer* ScriptHost::AudioMixer()
{
	const MainLayerQueries* queries = Queries();
	if (queries == nullptr || queries->audioMixer == nullptr || !OnInterfaceThread())
		return nullptr;
	return queries->audioMixer();
}

void ScriptHost::BuildSoundtrack()
{
	const MainLayerQueries* queries = Queries();
	if (queries != nullptr && queries->buildSoundtrack != nullptr && OnInterfaceThread())
		queries->buildSoundtrack();
}

bool ScriptHost::HasLayersPanel()
{
	return LayersPanel() != nullptr;
}

VD_Handler* ScriptHost::LayersPanel()
{
	const MainLayerQueries* queries = Queries();
	if (queries == nullptr || queries->layersPanel == nullptr || !OnInterfaceThread())
		return nullptr;
	return queries->layersPanel();
}

void ScriptHost::UpdateSelectedChannels()
{
	const MainLayerQueries* queries = Queries();
	if (queries != nullptr && queries->updateSelectedChannels != nullptr && OnInterfaceThread())
		queries->updateSelectedChannels();
}

bool ScriptHost::PostToMainWindow(std::unique_ptr<VD_Message> message)
{
	VD_App* app = VD_App::Instance();
	VD_Wnd* window = app != nullptr ? app->MainWindow() : nullptr;
	return window != nullptr && VD_Wnd::PostUserMessage(window, std::move(message), false);
}

void ScriptHost::GiveSourceRoots(KovoDoc& document)
{
	if (SourceRootsHook hook = sSourceRootsHook.load(std::memory_order_acquire); hook != nullptr)
		hook(document);
}

ScriptHost& CurrentScriptHost()
{
	if (ScriptHost* host = sInstalledHost.load(std::memory_order_acquire); host != nullptr)
		return *host;
	static ScriptHost sApplicationHost;
	return sApplicationHost;
}

void SetScriptHost(ScriptHost* host)
{
	sInstalledHost.store(host, std::memory_order_release);
}

bool& ClassicPointEditingKeys()
{
	static bool sClassic = false;
	return sClassic;
}
