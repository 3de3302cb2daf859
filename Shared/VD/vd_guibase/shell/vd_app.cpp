#include "vd_guibase/shell/vd_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_guibase/shell/vd_apphooks.h"
#include "vd_guibase/shell/vd_colortheme.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/fs/vdp_folders.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_platform/window/vdp_sessionend.h"
#include "vd_platform/window/vdp_taskbar.h"
#include "vd_platform/window/vdp_windowloop.h"

namespace {

constexpr char kMakerFolder[] = "Vardel";
constexpr char kVersion[] = "13.5.4";
constexpr char kCustomResources[] = "Custom App Resources";

VD_App* sInstance = nullptr;

// The shipped data of the installation: its share folder beside the program's folder, then the
// XDG data folders. Each holds "Vardel/<application>/<major version>".
std::vector<std::string> _SharedDataBases()
{
	std::vector<std::string> bases;
	VD_Path installation = GetApplicationFolder().ParentFolder();
	installation.Append("share");
	bases.emplace_back(installation.Buffer());
	const char* dirs = std::getenv("XDG_DATA_DIRS");
	std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
	size_t start = 0;
	while (start <= list.size()) {
		size_t end = list.find(':', start);
		if (end == std::string::npos)
			end = list.size();
		std::string dir = list.substr(start, end - start);
		// Relative entries are ignored, as the XDG rules ask.
		if (!dir.empty() && dir[0] == '/')
			bases.push_back(dir);
		start = end + 1;
	}
	return bases;
}

} // namespace

VD_App::VD_App(const char* name)
    : fName(name)
    , fFolderName(name)
    , fName2(name)
    , fVersion(kVersion)
    , fStringTable(std::make_unique<VD_StringTable>())
    , fResourceImages(std::make_unique<VD_ResourceImages>())
    , fAppMutex(vdp::NewMutex())
{
	sInstance = this;
	SetCurrentStringTable(fStringTable.get());
	SetCurrentResourceImages(fResourceImages.get());
	CreateStandardCursors();
	(void)VD_NotificationCenter::Get();
}

VD_App::~VD_App()
{
	CloseInstanceMutex();
	if (fAppMutex != 0)
		(void)vdp::CloseHandle(fAppMutex);
	fAppMutex = 0;
	if (CurrentStringTable() == fStringTable.get())
		SetCurrentStringTable(nullptr);
	if (sInstance == this) {
		SetCurrentResourceImages(nullptr);
		sInstance = nullptr;
	}
}

VD_App* VD_App::Instance()
{
	return sInstance;
}

VD_ArgumentList& VD_App::ProgramArguments()
{
	static VD_ArgumentList* sArguments = new VD_ArgumentList;
	return *sArguments;
}

VD_PathList& VD_App::DocumentsToOpen()
{
	static VD_PathList* sDocuments = new VD_PathList;
	return *sDocuments;
}

VD_String& VD_App::FirstDocumentPath()
{
	static VD_String* sFirst = new VD_String;
	return *sFirst;
}

// #pragma mark - virtual operations

VD_Path VD_App::SupportFolder()
{
	VD_Path folder = GetApplicationFolder();
	folder.Append("Resources");
	folder.Append("Support");
	return folder;
}

std::unique_ptr<VD_PathList> VD_App::ScriptFolders(const char* subFolder, const char* variant)
{
	return ResourceFoldersIn(SupportFolder(), subFolder, variant, false);
}

std::unique_ptr<VD_PathList> VD_App::ResourceFoldersIn(const VD_Path& supportFolder,
    const char* name, const char* edition, bool commonWithoutEdition)
{
	const bool hasName = name != nullptr && name[0] != '\0';
	const bool hasEdition = edition != nullptr && edition[0] != '\0';
	VD_Path first = supportFolder;
	VD_Path second;
	if (hasName && (strcmp(name, "Scripts") == 0 || strcmp(name, "Tools") == 0)) {
		first.Append(name);
	} else {
		if (hasEdition || commonWithoutEdition)
			first.Append("Common");
		if (hasName)
			first.Append(name);
		if (hasEdition) {
			second = supportFolder;
			second.Append(edition);
			if (hasName)
				second.Append(name);
		}
	}
	// The edition's folder alone is no answer: the first must be there.
	if (!first.IsFolder())
		return nullptr;
	auto folders = std::make_unique<VD_PathList>();
	folders->Append(first.Buffer());
	if (!second.IsEmpty() && second.IsFolder())
		folders->Append(second.Buffer());
	return folders;
}

std::unique_ptr<VD_PathList> VD_App::SupportFolders(const char* subFolder, const char* extraFolder)
{
	return SupportFoldersIn(SupportFolder(), subFolder, extraFolder);
}

std::unique_ptr<VD_PathList> VD_App::SupportFoldersIn(
    const VD_Path& supportFolder, const char* subFolder, const char* extraFolder)
{
	VD_Path common = supportFolder;
	common.Append("Common");
	if (subFolder != nullptr && subFolder[0] != '\0')
		common.Append(subFolder);
	if (!common.IsFolder())
		return nullptr;
	auto folders = std::make_unique<VD_PathList>();
	folders->Append(common.Buffer());
	if (extraFolder != nullptr && extraFolder[0] != '\0') {
		VD_Path extra = supportFolder;
		extra.Append(extraFolder);
		if (extra.IsFolder())
			folders->Append(extra.Buffer());
	}
	return folders;
}

VD_Path VD_App::CustomFolder(const char*)
{
	return VD_Path();
}

bool VD_App::KeyDownHook(int32_t, int32_t)
{
	return false;
}

bool VD_App::KeyUpHook(int32_t, int32_t)
{
	return false;
}

void VD_App::CreateInstanceMutex()
{
	fInstanceMutexName = VD_String(fVersion, fName);
	VD_String compact;
	for (int32_t i = 0; i < fInstanceMutexName.Length(); i++) {
		if (fInstanceMutexName.Buffer()[i] != ' ')
			compact.AppendChar(fInstanceMutexName.Buffer()[i]);
	}
	CreateNamedInstanceMutex(compact.Buffer());
}

void VD_App::CreateNamedInstanceMutex(const char* name)
{
	fInstanceMutexName = name;
	CloseInstanceMutex();
	bool alreadyExists = false;
	fInstanceMutex = vdp::NewNamedMutex(fInstanceMutexName.Buffer(), &alreadyExists);
	fAnotherInstanceRunning = alreadyExists;
}

void VD_App::Start(const char*)
{
}

void VD_App::OnQuit()
{
}

void VD_App::LoadPreferences()
{
	VD_Path user = UserPrefsFile();
	if (!user.IsFile())
		(void)fPrefs.LoadFromFile(DefaultSettingsFile().Buffer());
	else
		(void)fPrefs.LoadFromFile(user.Buffer());
	fPrefs.Set("prefs_path", user.Buffer());
}

void VD_App::LoadAppSettings()
{
	// The user's copy once one was saved, else the one the installation ships.
	VD_Path user = AppSettingsFile();
	if (user.IsFile())
		(void)fAppSettings.LoadFromFile(user.Buffer());
	else
		(void)fAppSettings.LoadFromFile(SharedAppSettingsFile().Buffer());
}

VD_Wnd* VD_App::MainWindow()
{
	return nullptr;
}

VD_Wnd* VD_App::FrontWindow()
{
	return nullptr;
}

void VD_App::LoadKeyBindings()
{
}

void VD_App::LoadColorTheme()
{
	ApplyColorTheme(fPrefs);
}

void VD_App::SaveColorTheme()
{
	StoreColorTheme(fPrefs);
}

// #pragma mark - run

int32_t VD_App::Run()
{
	vdp::MessagePump::Shared().BindToCurrentThread();
	CreateInstanceMutex();
	LoadPreferences();
	VD_ThemeColors::DeriveThemeShades();
	LoadAppSettings();
	if (!fPrefs.HasKey("Locale")) {
		VD_String code = InstallerLanguageCode(fName.Buffer(), fVersion.Buffer());
		fPrefs.Set("Locale", code.IsEmpty() ? "EN" : code.Buffer());
	}
	if (fLoadStringTable)
		LoadStringTable();
	SetUpUIFonts();
	LoadColorTheme();
	{
		// A log-out asks the front window before the process ends, from the start on: the start
		// screen runs modally inside Start.
		vdp::SessionEndWatch sessionEnd;
		Start(FirstDocumentPath().Buffer());
		if (!fQuitting) {
			while (vdp::NextMessage()) { }
		} else {
			// The start ended the program; its quit is not for a later loop.
			vdp::ClearQuit();
		}
	}
	OnQuit();
	if (fSaveAtQuit) {
		SaveColorTheme();
		(void)SaveUserPrefs();
		(void)SaveAppSettings();
	}
	return vdp::QuitCode();
}

void VD_App::StartTouchInput()
{
	::StartTouchInput();
}

void VD_App::StopTouchInput()
{
	::StopTouchInput();
}

namespace {
void (*sQuitHook)() = nullptr;
} // namespace

void SetAppQuitHook(void (*hook)())
{
	sQuitHook = hook;
}

void VD_App::Quit(bool callOnQuit)
{
	if (sQuitHook != nullptr)
		sQuitHook();
	fQuitting = true;
	if (callOnQuit)
		OnQuit();
	else
		vdp::PostQuit(0);
}

bool VD_App::LockApp()
{
	if (fAppMutex == 0)
		return false;
	vdp::LockResult result = vdp::LockMutex(fAppMutex, -1);
	return result == vdp::LockResult::kTaken || result == vdp::LockResult::kAbandoned;
}

void VD_App::UnlockApp()
{
	if (fAppMutex != 0)
		(void)vdp::UnlockMutex(fAppMutex);
}

void VD_App::HandleMessageLocked(VD_Message* message)
{
	if (!LockApp())
		return;
	HandleMessage(message);
	UnlockApp();
}

void VD_App::CloseInstanceMutex()
{
	if (fInstanceMutex != 0)
		(void)vdp::CloseHandle(fInstanceMutex);
	fInstanceMutex = 0;
}

VD_String VD_App::MajorVersion() const
{
	const char* dot = strchr(fVersion.Buffer(), '.');
	if (dot == nullptr)
		return fVersion;
	VD_String major;
	major.AppendBytes(fVersion.Buffer(), int32_t(dot - fVersion.Buffer()));
	return major;
}

// #pragma mark - settings files and folders

VD_Path VD_App::GetSharedDataFolder()
{
	// Read only: the installation's own folder, never created or written by the program.
	std::vector<std::string> bases = _SharedDataBases();
	VD_Path first;
	for (const std::string& base : bases) {
		VD_Path folder(base.c_str());
		folder.Append(kMakerFolder);
		folder.Append(fFolderName);
		folder.Append(MajorVersion());
		if (folder.IsFolder())
			return folder;
		if (first.IsEmpty())
			first = folder;
	}
	return first;
}

VD_Path VD_App::UserPrefsParentFolder()
{
	std::string config = vdp::ConfigHome();
	if (config.empty())
		return GetApplicationFolder();
	VD_Path folder(config.c_str());
	folder.Append(kMakerFolder);
	folder.Append(fFolderName);
	return folder;
}

VD_Path VD_App::UserPrefsDir()
{
	if (vdp::ConfigHome().empty())
		return GetApplicationFolder();
	VD_Path folder = UserPrefsParentFolder();
	folder.Append(MajorVersion());
	// A folder that cannot be made is still the answer: the writes under it then fail and are
	// reported.
	(void)folder.CreateFolder(false, true);
	return folder;
}

VD_Path VD_App::UserPrefsFile()
{
	return _SettingsFile(UserPrefsDir(), ".user.settings");
}

VD_Path VD_App::GetExporterSettingsPath()
{
	return _SettingsFile(UserPrefsDir(), ".exporter.settings");
}

VD_Path VD_App::AppSettingsFile()
{
	return _SettingsFile(UserPrefsDir(), ".app.settings");
}

VD_Path VD_App::SharedAppSettingsFile()
{
	return _SettingsFile(GetSharedDataFolder(), ".app.settings");
}

VD_Path VD_App::DefaultSettingsFile()
{
	return _SettingsFile(GetSharedDataFolder(), ".default.settings");
}

VD_Path VD_App::_SettingsFile(VD_Path folder, const char* suffix) const
{
	// The folder name immediately followed by the major version, so every 13.x shares a file.
	folder.Append(VD_String(fFolderName, VD_String(MajorVersion(), suffix)));
	return folder;
}

namespace {

bool _SaveReported(const VD_Message& message, const VD_Path& path)
{
	if (message.SaveToFile(path.Buffer())) {
		// Settings may hold logins and paths: readable by their owner only.
		(void)chmod(path.Buffer(), 0600);
		return true;
	}
	fprintf(stderr, "Could not save the settings file %s; it was left as it was.\n", path.Buffer());
	return false;
}

} // namespace

bool VD_App::SaveUserPrefs()
{
	return _SaveReported(fPrefs, UserPrefsFile());
}

bool VD_App::SaveAppSettings()
{
	return _SaveReported(fAppSettings, AppSettingsFile());
}

void VD_App::SetPrefColor(const char* key, const rgb_color& color)
{
	fPrefs.Set(key, color);
}

bool VD_App::GetPrefColor(const char* key, rgb_color& color)
{
	if (!fPrefs.FindColor(key, color))
		return false;
	color.a = 255;
	return true;
}

// #pragma mark - strings and fonts

const char* VD_App::LookupString(const char* path) const
{
	return fStringTable->LookupString(path);
}

void VD_App::LoadStringTable()
{
	VD_Path resources = GetApplicationFolder();
	resources.Append("Resources");
	VD_String locale = fPrefs.GetString("Locale");
	(void)fStringTable->Load(CustomFolder(kCustomResources), resources, locale.Buffer());
}

bool VD_App::FindResourceImage(
    const char* name, bool tint, VD_BaseImage& image, const rgb_color* tintColor)
{
	return fResourceImages->Find(name, tint, image, tintColor);
}

void VD_App::SetUpUIFonts()
{
	// "FontDir" redirects the scan of installed fonts and the loading of system font files.
	const char* fontDir = nullptr;
	SetFontsFolder(fPrefs.FindString("FontDir", fontDir) ? fontDir : nullptr);
	UIFontMetrics metrics;
	bool haveMetrics = ReadSystemFontMetrics(metrics);
	UIFontPlan plan = PlanUIFonts(Localize("/Strings/Locale=EN"), haveMetrics ? &metrics : nullptr);
	SetUpUIFontSlots(plan, fPrefs.HasKey("UseLargeFonts") && fPrefs.GetBool("UseLargeFonts"));
}

VD_Path VD_App::GetFontsFolder()
{
	return ::GetFontsFolder(fPrefs);
}

std::unique_ptr<VD_Font> VD_App::LoadSystemFont(const char* fileName)
{
	return LoadSystemFontFile(fileName);
}

void BeginTaskbarProgress(VD_Wnd* window)
{
	vdp::NativeWindow* native = window != nullptr ? window->GetHWND() : nullptr;
	vdp::SetTaskbarState(native, vdp::TaskbarState::kNone);
	vdp::SetTaskbarState(native, vdp::TaskbarState::kNormal);
	vdp::SetTaskbarValue(native, 0, 100);
}

void SetTaskbarProgress(int32_t percent, VD_Wnd* window)
{
	vdp::SetTaskbarValue(window != nullptr ? window->GetHWND() : nullptr, percent, 100);
}

void EndTaskbarProgress(VD_Wnd* window)
{
	vdp::NativeWindow* native = window != nullptr ? window->GetHWND() : nullptr;
	vdp::SetTaskbarValue(native, 0, 100);
	vdp::SetTaskbarState(native, vdp::TaskbarState::kNone);
}
