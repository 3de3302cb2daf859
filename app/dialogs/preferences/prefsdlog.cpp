#include "dialogs/preferences/prefsdlog.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "application/updatechecker.h"
#include "developer/markerfiles.h"
#include "panels/library/librarydockingview.h"
#include "scripting/scripthost.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "scripting/scriptmanager.h"
#include "scripting/toollistfile.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "panels/layers/layerwnd.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kPrefsFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kPrefsSpacing = 8;
constexpr int32_t kPrefsVertical = 1;
constexpr int32_t kPrefsHorizontal = 0;
constexpr int32_t kPrefsKeyTab = -3;
constexpr int32_t kPrefsAlt = 4;
constexpr int32_t kPrefsAltShift = 5;
// Window > Tools.
constexpr int32_t kPrefsToolsPanelCommand = 3684;

struct PrefsStartupItem {
	const char* label;
	int32_t message;
	const char* stored;
};
const PrefsStartupItem kPrefsStartupItems[] = {
    {"/Dialogs/Preferences/StartupFileMenu/DefaultStartupFile=Default Startup File",
        PrefsDlog::kStartupDefault, "Startup"},
    {"/Dialogs/Preferences/StartupFileMenu/EmptyDocument=Empty Document", PrefsDlog::kStartupEmpty,
        ""},
    {"/Dialogs/Preferences/StartupFileMenu/NoDocument=No Document", PrefsDlog::kStartupNone,
        "NoDocument"},
    {"/Dialogs/Preferences/StartupFileMenu/LastDocument=Last Saved Document",
        PrefsDlog::kStartupLastSaved, "LastSaved"},
    {"/Dialogs/Preferences/StartupFileMenu/OtherFile=Other File...", PrefsDlog::kStartupOther,
        nullptr},
};

struct PrefsLanguageName {
	const char* code;
	const char* name;
};
const PrefsLanguageName kPrefsLanguageNames[] = {{"FR",
                                                     "Fran\xc3\xa7"
                                                     "ais"},
    {"DE", "Deutsch"}, {"ES", "Espa\xc3\xb1ol"}, {"JA", "Japanese"},
    {"ZH_CN", "Chinese (simplified)"}, {"ZH_HK", "Chinese (traditional)"}, {"RU", "Russian"}};

struct PrefsPasteItem {
	const char* label;
	int32_t message;
	const char* stored;
};
const PrefsPasteItem kPrefsPasteItems[] = {
    {"/Dialogs/Preferences/SaveLocations/Ask=Ask", PrefsDlog::kPasteAsk, ""},
    {"/Dialogs/Preferences/SaveLocations/SharedResources=Shared Resources", PrefsDlog::kPasteShared,
        "SharedResources"},
    {"/Dialogs/Preferences/SaveLocations/ProjectFolder=Project Folder", PrefsDlog::kPasteProject,
        "ProjectFolder"},
    {"/Dialogs/Preferences/SaveLocations/LibraryPastedImages=Library Pasted Images Folder",
        PrefsDlog::kPasteLibrary, "LibraryPastedImages"},
    {"/Dialogs/Preferences/SaveLocations/SelectedFolder=Selected Folder", PrefsDlog::kPasteSelected,
        "CustomFolder"},
};

struct PrefsThumbItem {
	const char* label;
	int32_t pixels;
};
const PrefsThumbItem kPrefsThumbItems[] = {
    {"/Dialogs/Preferences/ThumbnailSizeMenu/NoThumbnails=No Thumbnails", 0},
    {"/Dialogs/Preferences/ThumbnailSizeMenu/128x128=128x128 max", 128},
    {"/Dialogs/Preferences/ThumbnailSizeMenu/256x256=256x256 max", 256},
    {"/Dialogs/Preferences/ThumbnailSizeMenu/512x512=512x512 max", 512},
    {"/Dialogs/Preferences/ThumbnailSizeMenu/1024x1024=1024x1024 max", 1024},
};
constexpr int32_t kPrefsThumbDefault = 512;

struct PrefsFormatItem {
	const char* label;
	int32_t message;
	int32_t kind;
};
const PrefsFormatItem kPrefsFormatItems[] = {
    {"/Dialogs/Preferences/DocumentFileFormatMenu/KovoCompressed=Kovo Compressed (.kovo)",
        PrefsDlog::kFormatCompressed, 1},
    {"/Dialogs/Preferences/DocumentFileFormatMenu/Kovo=Kovo Project (.kovoproj)",
        PrefsDlog::kFormatProject, 3},
    {"/Dialogs/Preferences/DocumentFileFormatMenu/KovoLegacy=Kovo (Legacy) (.zlto)",
        PrefsDlog::kFormatLegacy, 21},
};

const char* const kPrefsPageLabels[PrefsDlog::kPageCount] = {
    "/Dialogs/Preferences/General=General",
    "/Dialogs/Preferences/Documents=Documents",
    "/Dialogs/Preferences/LayersAndObjects=Layers/Objects",
    "/Dialogs/Preferences/Timeline=Timeline",
    "/Dialogs/Preferences/Tools=Tools",
    "/Dialogs/Preferences/ToolLayout=Tool Layout",
    "/Dialogs/Preferences/EditorColors=Editor Colors",
    "/Dialogs/Preferences/Appearance=Appearance",
};

const char* const kPrefsTabImages[PrefsDlog::kPageCount]
    = {"General_Pref", "Documents_Pref", "LayersObjects_Pref", "Timeline_Pref", "Tools_Pref",
        "ToolLayout_Pref", "EditorColors_Pref", "GUIColors_Pref"};

const PrefsDlog::ColumnBox kPrefsColumnBoxes[PrefsDlog::kColumnBoxCount] = {
    {"/Dialogs/Preferences/LayerWndShowTimelineVisibilityColumn=Show Timeline Visibility column",
        "NoShowTimelineVisibilityColumn", "TimelineVisibility", false},
    // Absent, the key hides the column, as the Layers panel reads it.
    {"/Dialogs/Preferences/LayerWndShowLabelColumn=Show Label column", "NoShowLayerLabelColumn",
        "Label", true},
    {"/Dialogs/Preferences/LayerWndShowVisibilityColumn=Show Visibility column",
        "NoShowLayerVisibilityColumn", "Visibility", false},
    {"/Dialogs/Preferences/LayerWndShowKindColumn=Show Kind column", "NoShowLayerKindColumn",
        "Kind", false},
    {"/Dialogs/Preferences/LayerWndShowQuickSettingsColumn=Show Quick Settings column",
        "NoShowLayerQuickSettingsColumn", "QuickSettings", false},
    {"/Dialogs/Preferences/LayerWndShowTagsColumn=Show Tags column", "NoShowLayerTagsColumn",
        "Tags", true},
    {"/Dialogs/Preferences/LayerWndShowCommentsColumn=Show Comments column",
        "NoShowLayerCommentsColumn", "Comments", true},
};
// The order the Layers panel's columns are shown or hidden in after OK.
const char* const kPrefsColumnOrder[]
    = {"Label", "Kind", "Visibility", "QuickSettings", "Tags", "Comments", "TimelineVisibility"};
constexpr int32_t kPrefsColorTableLimit = 256;

VD_LayoutView* PrefsPage()
{
	return new VD_LayoutView(
	    kPrefsVertical, kPrefsSpacing, VD_Point(kPrefsSpacing, kPrefsSpacing), kPrefsFollow);
}

VD_CheckBox* AddCheckBoxRow(const char* label, VD_LayoutView* layout)
{
	auto* box = new VD_CheckBox(label, 0, kPrefsFollow);
	layout->AddChild(box, VD_View::ALIGN_LEFT, 0);
	return box;
}

VD_PopupMenu* PrefsPopup(const char* menuName, int32_t width)
{
	auto* popup = new VD_PopupMenu(width, true, kPrefsFollow);
	popup->SetMenu(new VD_Menu(menuName));
	return popup;
}

void PrefsCheckOnly(VD_PopupMenu* popup, int32_t message)
{
	popup->Menu()->UncheckAll();
	popup->Menu()->SetChecked(message, true);
	popup->Redraw(true);
}

VD_App* PrefsApp()
{
	return VD_App::Instance();
}

VD_Message* PrefsStore()
{
	VD_App* app = PrefsApp();
	return app != nullptr ? &app->GetPrefs() : nullptr;
}

bool PrefsFlag(const char* key, bool fallback)
{
	bool value = fallback;
	if (VD_Message* prefs = PrefsStore(); prefs != nullptr)
		(void)prefs->FindBool(key, value);
	return value;
}

void PrefsSetFlag(const char* key, bool value)
{
	if (VD_Message* prefs = PrefsStore(); prefs != nullptr)
		prefs->Set(key, value);
}

VD_String PrefsText(const char* key)
{
	VD_Message* prefs = PrefsStore();
	return prefs != nullptr ? prefs->GetString(key) : VD_String();
}

void PrefsSetText(const char* key, const char* text)
{
	if (VD_Message* prefs = PrefsStore(); prefs != nullptr)
		prefs->Set(key, text);
}

// Whether the text names the folder itself or something inside it, by whole components.
bool PrefsPathWithin(const std::string& path, std::string folder)
{
	while (folder.size() > 1 && folder.back() == '/')
		folder.pop_back();
	if (folder.empty())
		return false;
	if (path.compare(0, folder.size(), folder) != 0)
		return false;
	return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

bool PrefsWritable(const VD_Path& folder)
{
	bool isFolder = false;
	if (folder.Exists(&isFolder)) {
		if (isFolder) {
			VD_Path probe(folder);
			probe.Append(NewUuidString());
			FILE* file = std::fopen(probe.Buffer(), "w");
			if (file == nullptr)
				return false;
			std::fclose(file);
			std::remove(probe.Buffer());
			return true;
		}
		FILE* file = std::fopen(folder.Buffer(), "r+");
		if (file == nullptr)
			return false;
		std::fclose(file);
		return true;
	}
	FILE* file = std::fopen(folder.Buffer(), "w");
	if (file == nullptr)
		return false;
	std::fclose(file);
	std::remove(folder.Buffer());
	return true;
}

} // namespace

bool PrefsDlog::ContentFolderUsable(const VD_Path& folder, const VD_Path& applicationFolder)
{
	const std::string path(folder.Buffer());
	if (path.size() < 3 || folder.IsRelative())
		return false;
	if (!applicationFolder.IsEmpty() && PrefsPathWithin(path, applicationFolder.Buffer()))
		return false;
	return PrefsWritable(folder);
}

VD_String PrefsDlog::ContentFolderShown(const VD_Path& folder, const char* applicationName)
{
	VD_Path shown(folder);
	const char* name = applicationName != nullptr ? applicationName : "";
	if (name[0] != '\0' && std::strcmp(folder.FileName().Buffer(), name) != 0)
		shown.Append(name);
	return VD_String(shown.Buffer());
}

VD_String PrefsDlog::CleanGeneralTags(const char* text)
{
	std::string tags(text != nullptr ? text : "");
	size_t start = 0;
	while (start < tags.size() && std::isspace(static_cast<unsigned char>(tags[start])))
		start++;
	size_t end = tags.size();
	while (end > start && std::isspace(static_cast<unsigned char>(tags[end - 1])))
		end--;
	tags = tags.substr(start, end - start);
	std::string cleaned;
	cleaned.reserve(tags.size());
	for (size_t i = 0; i < tags.size(); i++) {
		cleaned.push_back(tags[i]);
		if (tags[i] == ',' && i + 1 < tags.size() && tags[i + 1] == ' ')
			i++;
	}
	return VD_String(cleaned.c_str());
}

int32_t PrefsDlog::ClampRenderThreads(int32_t value, int32_t processors)
{
	return std::clamp(value, 1, std::max(1, processors));
}

int32_t PrefsDlog::ProcessorCount()
{
	static const int32_t count
	    = std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
	return count;
}

VD_String PrefsDlog::LanguageCodeOfEntry(const char* entryName)
{
	const char* dot = entryName != nullptr ? std::strchr(entryName, '.') : nullptr;
	if (dot == nullptr)
		return VD_String();
	const char* next = std::strchr(dot + 1, '.');
	const std::string code = next != nullptr ? std::string(dot + 1, next) : std::string(dot + 1);
	return VD_String(code.c_str());
}

const PrefsDlog::ColumnBox& PrefsDlog::ColumnBoxAt(int32_t index)
{
	return kPrefsColumnBoxes[std::clamp(index, 0, kColumnBoxCount - 1)];
}

PrefsDlog::PrefsDlog(VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/Preferences/Title=Preferences"), parent)
{
	SetWindowName("PrefsDlog");
	// Entries are handed out by reference while the pages are built.
	fColors.reserve(kPrefsColorTableLimit);
	fTabs = new VD_TabView(kPrefsFollow, VD_TabView::kImageTabs, 0);
	VD_LayoutView* pages[kPageCount] = {BuildGeneralPage(), BuildDocumentsPage(),
	    BuildLayersObjectsPage(), BuildTimelinePage(), BuildToolsPage(), BuildToolLayoutPage(),
	    BuildEditorColorsPage(), BuildAppearancePage()};
	for (int32_t i = 0; i < kPageCount; i++) {
		(void)fTabs->AddTab(
		    Localize(kPrefsPageLabels[i]), pages[i], GetResourceImage(kPrefsTabImages[i], false));
	}

	auto* content = PrefsPage();
	content->AddChild(fTabs, VD_View::ALIGN_LEFT, 0);
	content->PushH(VD_View::ALIGN_RIGHT, kPrefsSpacing);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, 64, true);
	auto* cancel = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, 64, false);
	content->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	content->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	content->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(content);
}

PrefsDlog::~PrefsDlog() = default;

const VD_String& PrefsDlog::LanguageCode(int32_t index) const
{
	return fLanguages[size_t(std::clamp(index, 0, kLanguageLimit - 1))];
}

void PrefsDlog::SelectTab(int32_t index)
{
	if (fTabs != nullptr)
		fTabs->SelectTab(std::clamp(index, 0, fTabs->TabCount() - 1));
}

int32_t PrefsDlog::CurrentTab() const
{
	return fTabs != nullptr ? fTabs->CurrentTab() : -1;
}

// ---- General ----

VD_LayoutView* PrefsDlog::BuildGeneralPage()
{
	VD_LayoutView* page = PrefsPage();
	fAutoUpdates = AddCheckBoxRow(
	    Localize(
	        "/Dialogs/Preferences/AutomaticallyCheckForUpdates=Automatically check for updates"),
	    page);
	fLargeFonts = AddCheckBoxRow(
	    Localize(
	        "/Dialogs/Preferences/UseLargeFontsMustRestart=Use large fonts (restart required)"),
	    page);
	fFactoryContent = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                          "IncludeFactoryContentInLibrary=Include factory "
	                                          "content in the Library"),
	    page);
	{
		std::string label(Localize("/Dialogs/Preferences/ConfirmMoveToTrashInLibrary=Confirm "
		                           "before moving Library items to the %s"));
		const size_t at = label.find("%s");
		if (at != std::string::npos)
			label.replace(at, 2, Localize("/Strings/RecycleBin=Recycle Bin"));
		fConfirmTrash = AddCheckBoxRow(label.c_str(), page);
	}
	fEnableGPU = AddCheckBoxRow(Localize("/Dialogs/Preferences/EnableGPU=Enable GPU"), page);
	fEnableTouch = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/EnableTouchSupport=Enable touch support"), page);
	if (IsDebugModeEnabled()) {
		fLaunchExporter = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
		                                          "LaunchExporterInThisProcess=Launch exporter in "
		                                          "this process"),
		    page);
	}

	fStartup = PrefsPopup("Startup", 200);
	for (const PrefsStartupItem& item : kPrefsStartupItems)
		fStartup->Menu()->AddItem(Localize(item.label), 0, item.message);
	fCacheSize = new VD_TextControl(50, "100", 0, FIELD_UINT, kPrefsFollow);
	fOverwriteRenders = new VD_CheckBox(Localize("/Dialogs/Preferences/"
	                                             "OverwritePreviewAnimationVideos=Overwrite "
	                                             "Preview Animation renders"),
	    0, kPrefsFollow);
	fThreads = new VD_TextControl(50, "4", 0, FIELD_UINT, kPrefsFollow);
	const VD_String range(
	    "%s 1-%d", Localize("/Dialogs/Preferences/Range=Range:"), int(ProcessorCount()));

	fContentButton
	    = new VD_Button(Localize("/Dialogs/Preferences/CustomContentFolder=Custom Content Folder:"),
	        kContentFolder, 0, false);
	VD_TextControlSettings folderSettings;
	folderSettings.width = 400;
	folderSettings.text = "";
	folderSettings.editable = false;
	fContentText = new VD_TextControl(folderSettings, kPrefsFollow);
	VD_App* app = PrefsApp();
	if (app != nullptr && app->GetAppSettings().HasKey("EditableFilesDir") && !IsUserAdmin()) {
		fContentButton->Enable(false);
		fContentButton->SetToolTip(Localize("/Dialogs/Preferences/SettingRequiresAdminToChange="
		                                    "This setting is configured to require admin "
		                                    "privileges to change."));
	} else {
		fContentButton->SetToolTip(Localize("/Dialogs/Preferences/"
		                                    "ClickToSelectACustomContentFolder=Click to select a "
		                                    "Custom Content Folder"));
	}

	fLanguage = PrefsPopup("Language", 200);
	_ListLanguages();

	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->PushV(VD_View::ALIGN_RIGHT, kPrefsSpacing);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/Preferences/StartupFile=Startup file:")),
	    VD_View::ALIGN_RIGHT, 0);
	page->AddChild(new VD_StaticText(
	                   Localize("/Dialogs/Preferences/MaxRenderCacheSize=Max render cache size:")),
	    VD_View::ALIGN_RIGHT, 0);
	page->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Preferences/MaxRenderThreads=Max render threads:")),
	    VD_View::ALIGN_RIGHT, 0);
	page->AddChild(fContentButton, VD_View::ALIGN_RIGHT, 0);
	page->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Preferences/Language=Language (restart required):")),
	    VD_View::ALIGN_RIGHT, 0);
	page->Pop();
	page->PushV(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(fStartup, VD_View::ALIGN_LEFT, 0);
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(fCacheSize, VD_View::ALIGN_CENTER, 0);
	page->AddChild(fOverwriteRenders, VD_View::ALIGN_CENTER, 0);
	page->Pop();
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(fThreads, VD_View::ALIGN_CENTER, 0);
	page->AddChild(new VD_StaticText(range.Buffer()), VD_View::ALIGN_CENTER, 0);
	page->Pop();
	page->AddChild(fContentText, VD_View::ALIGN_LEFT, 0);
	page->AddChild(fLanguage, VD_View::ALIGN_LEFT, 0);
	page->Pop();
	page->Pop();
	return page;
}

std::vector<VD_String> PrefsDlog::LanguageCodes(const VD_Path& stringsFolder)
{
	std::vector<VD_String> codes {VD_String("EN")};
	if (!stringsFolder.IsFolder())
		return codes;
	VD_DirIterator entries(stringsFolder.Buffer(), false);
	while (codes.size() < size_t(kLanguageLimit)) {
		const char* name = entries.Next();
		if (name == nullptr)
			break;
		const VD_String code = LanguageCodeOfEntry(name);
		if (!code.IsEmpty() && code != "EN")
			codes.push_back(code);
	}
	return codes;
}

const char* PrefsDlog::LanguageName(const VD_String& code)
{
	if (code == "EN")
		return "English";
	for (const PrefsLanguageName& known : kPrefsLanguageNames) {
		if (code == known.code)
			return known.name;
	}
	return code.Buffer();
}

void PrefsDlog::_ListLanguages()
{
	VD_Path folder = GetApplicationFolder();
	folder.Append("Resources");
	folder.Append("Strings");
	const std::vector<VD_String> codes = LanguageCodes(folder);
	fLanguageCount = 0;
	for (const VD_String& code : codes) {
		fLanguages[size_t(fLanguageCount)] = code;
		fLanguage->Menu()->AddItem(
		    LanguageName(fLanguages[size_t(fLanguageCount)]), 0, kLanguageFirst + fLanguageCount);
		fLanguageCount++;
	}
}

void PrefsDlog::_LoadGeneral()
{
	AppPreferences& prefs = AppPrefs();
	KovoModelState& model = KovoModelState::Instance();
	fAutoUpdates->SetValue(UpdaterGetAutomaticCheckForUpdates() != 0, true, true);
	fLargeFonts->SetValue(PrefsFlag("UseLargeFonts", false), true, true);
	fFactoryContent->SetValue(PrefsFlag("LibraryShowsFactoryContent", true), true, true);
	fConfirmTrash->SetValue(PrefsFlag("Library_ConfirmMoveToTrash", true), true, true);
	fEnableGPU->SetValue(!prefs.disableAllOpenGL, true, true);
	fEnableTouch->SetValue(!PrefsFlag("DisableMultiTouchSupport", false), true, true);
	if (fLaunchExporter != nullptr)
		fLaunchExporter->SetValue(prefs.launchExporterInSameProcessAsApp, true, true);

	const char* startup = prefs.startupFile.Buffer();
	int32_t checked = kStartupOther;
	for (const PrefsStartupItem& item : kPrefsStartupItems) {
		if (item.stored != nullptr && std::strcmp(item.stored, startup) == 0)
			checked = item.message;
	}
	if (checked == kStartupOther)
		fStartupPath = startup;
	PrefsCheckOnly(fStartup, checked);

	fCacheSize->SetValue(prefs.maxRenderCacheFiles, true, true);
	fOverwriteRenders->SetValue(prefs.overwritePreviewAnimationRenders, true, true);
	fThreads->SetValue(model.maxRenderThreads, true, true);
	fContentText->SetValue(model.editableFilesDir.Buffer(), true, true);

	VD_String locale = PrefsText("Locale");
	if (locale.IsEmpty())
		locale = "EN";
	int32_t language = -1;
	for (int32_t i = 0; i < fLanguageCount; i++) {
		if (fLanguages[size_t(i)] == locale)
			language = i;
	}
	if (language < 0) {
		PrefsSetText("Locale", "EN");
		language = 0;
	}
	PrefsCheckOnly(fLanguage, kLanguageFirst + language);
}

void PrefsDlog::_ApplyGeneral()
{
	AppPreferences& prefs = AppPrefs();
	KovoModelState& model = KovoModelState::Instance();
	UpdaterSetAutomaticCheckForUpdates(fAutoUpdates->Value() ? 1 : 0);
	PrefsSetFlag("UseLargeFonts", fLargeFonts->Value());
	prefs.disableAllOpenGL = !fEnableGPU->Value();
	PrefsSetFlag("DisableMultiTouchSupport", !fEnableTouch->Value());
	prefs.allowMultitouch = fEnableTouch->Value();
	if (fLaunchExporter != nullptr)
		prefs.launchExporterInSameProcessAsApp = fLaunchExporter->Value();
	PrefsSetFlag("Library_ConfirmMoveToTrash", fConfirmTrash->Value());

	const int32_t startup = fStartup->Menu()->FirstCheckedMsg();
	for (const PrefsStartupItem& item : kPrefsStartupItems) {
		if (item.message != startup)
			continue;
		prefs.startupFile = item.stored != nullptr ? item.stored : fStartupPath.Buffer();
	}
	prefs.maxRenderCacheFiles = fCacheSize->IntValue();
	prefs.overwritePreviewAnimationRenders = fOverwriteRenders->Value();
	model.maxRenderThreads = ClampRenderThreads(fThreads->IntValue(), ProcessorCount());

	const int32_t language = fLanguage->Menu()->FirstCheckedMsg() - kLanguageFirst;
	if (language >= 0 && language < fLanguageCount) {
		PrefsSetText("Locale", fLanguages[size_t(language)].Buffer());
		PrefsSetFlag("UseSysLocale", false);
	}
}

void PrefsDlog::_HandleStartupOther(VD_Message* message)
{
	VD_String path;
	if (message->FindString("path", path)) {
		fStartupPath = path;
		PrefsCheckOnly(fStartup, kStartupOther);
		return;
	}
	std::string patterns;
	for (const char* pattern : {"*.kovo", "*.kovoproj", "*.zeltoproj", "*.zelto", "*.zlto",
	         "*.brvx", "*.flecko", "*.kovobrush"}) {
		patterns += pattern;
		patterns += ";";
	}
	patterns += "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";
	PrefsCheckOnly(fStartup, kStartupEmpty);
	VD_App* app = PrefsApp();
	const VD_String description("%s Files", app != nullptr ? app->AppName() : "");
	(void)OpenFile(DialogWindow(), Localize("/Windows/Main/Open=Open"), this, kStartupOther,
	    description.Buffer(), patterns.c_str(), nullptr, false);
}

void PrefsDlog::_HandleContentFolder(VD_Message* message)
{
	VD_String chosen;
	if (!message->FindString("path", chosen)) {
		(void)SelectFolder(DialogWindow(),
		    Localize("/Dialogs/FindEditableContent/ChooseWhereToInstallKovoContent=Choose a "
		             "Folder For Your Kovo Content"),
		    this, kContentFolder);
		return;
	}
	const VD_Path folder(chosen);
	if (!ContentFolderUsable(folder, GetApplicationFolder())) {
		VD_AlertInfo alert;
		alert.fMessage = Localize("/Dialogs/FindEditableContent/YouDoNotHaveWriteAccess=You do "
		                          "not have permission to write files to the folder you "
		                          "selected.");
		alert.fButton1 = Localize("/Strings/OK=OK");
		(void)VD_DoAlert(DialogWindow(), alert);
		return;
	}
	const VD_String shown = ContentFolderShown(folder, Kovo::kContentFolderName);
	fContentText->SetValue(shown.Buffer(), true, true);
}

// ---- Documents ----

VD_LayoutView* PrefsDlog::BuildDocumentsPage()
{
	VD_LayoutView* page = PrefsPage();
	if (IsFileFormatSelectionModeEnabled()) {
		fFileFormat = PrefsPopup("Document File Format", 275);
		for (const PrefsFormatItem& item : kPrefsFormatItems)
			fFileFormat->Menu()->AddItem(Localize(item.label), 0, item.message);
		page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
		page->AddChild(new VD_StaticText(Localize(
		                   "/Dialogs/Preferences/DocumentFileFormat=Document file format:")),
		    VD_View::ALIGN_CENTER, 0);
		page->AddChild(fFileFormat, VD_View::ALIGN_CENTER, 0);
		page->Pop();
	}
	fAutoSave = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/AutoSaveForCrashRecovery=Auto save for crash recovery"),
	    page);
	fOpenGathers = AddCheckBoxRow(Localize("/Dialogs/Preferences/OpenNewGathers=Open and switch "
	                                       "to new file after Gather"),
	    page);
	fConfirmRevert = AddCheckBoxRow(Localize("/Dialogs/Preferences/ConfirmBeforeReverting=Confirm "
	                                         "before reverting a document"),
	    page);
	fWarnReferences = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                          "WarnWhenFileReferencesChange=Warn when file "
	                                          "references change on document open"),
	    page);
	fWarnConversion = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                          "WarnWhenFileConversionNewFormat=Warn when a "
	                                          "document is converted to the new file format"),
	    page);
	fSaveOnionSkins = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                          "SaveOnionSkinSettingsInDocument=Save onion skin "
	                                          "settings in document"),
	    page);
	fSaveViewport = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                        "SaveViewportStateInDocument=Save and restore "
	                                        "viewport settings in document"),
	    page);

	fPasteLocation = PrefsPopup("Save Locations", 160);
	for (const PrefsPasteItem& item : kPrefsPasteItems)
		fPasteLocation->Menu()->AddItem(Localize(item.label), 0, item.message);
	page->PushV(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Preferences/SavePastedImages=Save pasted images to:")),
	    VD_View::ALIGN_CENTER, 0);
	page->AddChild(fPasteLocation, VD_View::ALIGN_CENTER, 0);
	page->Pop();
	fNamePasted = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                      "AutomaticallyNamePastedImages=Automatically name "
	                                      "pasted images"),
	    page);
	page->AddPadding(kPrefsSpacing);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/Preferences/GeneralTags=General Tags:")),
	    VD_View::ALIGN_LEFT, 0);
	fTags = new VD_TextControl(200, "", 0, FIELD_MULTILINE, kPrefsFollow);
	fTags->ResizeTo(200, fTags->Frame().Height() * 4);
	fTags->SetToolTip(Localize("/Dialogs/Preferences/GeneralTagsTooltip=General tags are made "
	                           "available for quick selection when adding tags to layers and "
	                           "project settings"));
	page->AddChild(fTags, VD_View::ALIGN_LEFT, 0);
	page->Pop();

	fThumbnail = PrefsPopup("Thumbnail", 200);
	for (int32_t i = 0; i < int32_t(std::size(kPrefsThumbItems)); i++)
		fThumbnail->Menu()->AddItem(Localize(kPrefsThumbItems[i].label), 0, kThumbNone + i);
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/Preferences/"
	                                          "DocumentPreviewThumbnailSize=Document preview "
	                                          "thumbnail size:")),
	    VD_View::ALIGN_CENTER, 0);
	page->AddChild(fThumbnail, VD_View::ALIGN_CENTER, 0);
	page->Pop();
	return page;
}

void PrefsDlog::_LoadDocuments()
{
	AppPreferences& prefs = AppPrefs();
	KovoModelState& model = KovoModelState::Instance();
	if (fFileFormat != nullptr) {
		int32_t checked = 0;
		for (const PrefsFormatItem& item : kPrefsFormatItems) {
			if (item.kind == prefs.documentFileFormat)
				checked = item.message;
		}
		PrefsCheckOnly(fFileFormat, checked);
	}
	fAutoSave->SetValue(prefs.autoSave, true, true);
	fOpenGathers->SetValue(std::atoi(PrefsText("OpenNewGathers").Buffer()) == 1, true, true);
	fConfirmRevert->SetValue(model.confirmRevertDocument, true, true);
	fWarnReferences->SetValue(prefs.showFileReferencesChangeAlert, true, true);
	fWarnConversion->SetValue(prefs.showDocumentConversionAlert, true, true);
	fSaveOnionSkins->SetValue(model.saveOnionSkins, true, true);
	fSaveViewport->SetValue(PrefsFlag("SaveViewportState", false), true, true);

	const VD_String location = PrefsText("ImagePasteSaveLocation");
	fLastPasteChoice = kPasteAsk;
	for (const PrefsPasteItem& item : kPrefsPasteItems) {
		if (item.stored[0] != '\0' && location == item.stored)
			fLastPasteChoice = item.message;
	}
	fPastedFolder = PrefsText("PastedImagesFolderPath");
	PrefsCheckOnly(fPasteLocation, fLastPasteChoice);
	fPasteLocation->SetToolTip(fLastPasteChoice == kPasteSelected ? fPastedFolder.Buffer() : "");
	fNamePasted->SetValue(PrefsFlag("PasteImageWithDefaultName", false), true, true);
	fTags->SetValue(PrefsText("AppGeneralTags").Buffer(), true, true);

	int32_t thumb = -1;
	for (int32_t i = 0; i < int32_t(std::size(kPrefsThumbItems)); i++) {
		if (kPrefsThumbItems[i].pixels == model.documentThumbnailSize)
			thumb = i;
	}
	if (thumb < 0) {
		model.documentThumbnailSize = kPrefsThumbDefault;
		thumb = 3;
	}
	PrefsCheckOnly(fThumbnail, kThumbNone + thumb);
}

void PrefsDlog::_ApplyDocuments()
{
	AppPreferences& prefs = AppPrefs();
	KovoModelState& model = KovoModelState::Instance();
	if (fFileFormat != nullptr) {
		const int32_t checked = fFileFormat->Menu()->FirstCheckedMsg();
		for (const PrefsFormatItem& item : kPrefsFormatItems) {
			if (item.message == checked)
				prefs.documentFileFormat = item.kind;
		}
	}
	prefs.autoSave = fAutoSave->Value();
	PrefsSetText("OpenNewGathers", fOpenGathers->Value() ? "1" : "0");
	model.confirmRevertDocument = fConfirmRevert->Value();
	prefs.showFileReferencesChangeAlert = fWarnReferences->Value();
	prefs.showDocumentConversionAlert = fWarnConversion->Value();
	model.saveOnionSkins = fSaveOnionSkins->Value();
	PrefsSetFlag("SaveViewportState", fSaveViewport->Value());

	const int32_t paste = fPasteLocation->Menu()->FirstCheckedMsg();
	const char* location = "";
	const char* folder = "";
	for (const PrefsPasteItem& item : kPrefsPasteItems) {
		if (item.message == paste)
			location = item.stored;
	}
	if (paste == kPasteSelected)
		folder = fPastedFolder.Buffer();
	PrefsSetText("ImagePasteSaveLocation", location);
	PrefsSetText("PastedImagesFolderPath", folder);
	PrefsSetFlag("PasteImageWithDefaultName", fNamePasted->Value());
	PrefsSetText("AppGeneralTags", CleanGeneralTags(fTags->Value()).Buffer());

	const int32_t thumb = fThumbnail->Menu()->FirstCheckedMsg() - kThumbNone;
	model.documentThumbnailSize = thumb >= 0 && thumb < int32_t(std::size(kPrefsThumbItems))
	    ? kPrefsThumbItems[thumb].pixels
	    : kPrefsThumbDefault;
}

void PrefsDlog::_HandlePasteLocation(VD_Message* message)
{
	const int32_t code = message->fWhat;
	if (code != kPasteSelected) {
		fLastPasteChoice = code;
		fPasteLocation->SetToolTip("");
		return;
	}
	VD_String path;
	if (message->FindString("path", path)) {
		fPastedFolder = path;
		fLastPasteChoice = kPasteSelected;
		PrefsCheckOnly(fPasteLocation, kPasteSelected);
		fPasteLocation->SetToolTip(fPastedFolder.Buffer());
		return;
	}
	const bool chose = SelectFolder(DialogWindow(),
	    Localize("/Dialogs/Preferences/ChooseAFolder=Choose a folder:"), this, kPasteSelected);
	if (!chose)
		PrefsCheckOnly(fPasteLocation, fLastPasteChoice);
}

// ---- Layers/Objects ----

PrefsDlog::ColorEntry& PrefsDlog::AddColorRow(
    VD_LayoutView* layout, const char* label, rgb_color* setting, bool alpha)
{
	if (label != nullptr && label[0] != '\0')
		layout->AddChild(new VD_StaticText(label), VD_View::ALIGN_CENTER, 0);
	auto* swatch = new VD_ColorSwatch(rgb_color {255, 255, 255, 255}, fColorRowMessage, alpha);
	layout->AddChild(swatch, VD_View::ALIGN_CENTER, 0);
	ColorEntry entry;
	entry.swatch = swatch;
	entry.setting = setting;
	entry.saved = *setting;
	if (fColors.size() < size_t(kPrefsColorTableLimit))
		fColors.push_back(entry);
	return fColors.back();
}

PrefsDlog::ColorEntry& PrefsDlog::AddColorRow(
    VD_LayoutView* layout, const char* label, uint8_t* setting, bool alpha)
{
	rgb_color placeholder {};
	ColorEntry& entry = AddColorRow(layout, label, &placeholder, alpha);
	entry.setting = nullptr;
	entry.bytes = setting;
	entry.saved = entry.Get();
	return entry;
}

rgb_color PrefsDlog::ColorEntry::Get() const
{
	if (setting != nullptr)
		return *setting;
	if (bytes != nullptr)
		return rgb_color {bytes[0], bytes[1], bytes[2], bytes[3]};
	return rgb_color {};
}

void PrefsDlog::ColorEntry::Put(rgb_color color) const
{
	if (setting != nullptr)
		*setting = color;
	if (bytes != nullptr) {
		bytes[0] = color.r;
		bytes[1] = color.g;
		bytes[2] = color.b;
		bytes[3] = color.a;
	}
}

const PrefsDlog::ColorEntry* PrefsDlog::ColorEntryOf(const void* setting) const
{
	for (const ColorEntry& entry : fColors) {
		if (entry.setting == setting || (entry.bytes != nullptr && entry.bytes == setting))
			return &entry;
	}
	return nullptr;
}

VD_LayoutView* PrefsDlog::BuildLayersObjectsPage()
{
	KovoModelState& model = KovoModelState::Instance();
	VD_LayoutView* page = PrefsPage();
	page->PushH(VD_View::ALIGN_TOP, kPrefsSpacing);
	page->PushV(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(new VD_StaticText(""), VD_View::ALIGN_LEFT, 0);
	fAutoCenter = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/AutoCenterNewLayers=Auto center new layers"), page);
	fShowPaths = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/ShowPathsForNewLayers=Show paths for new layers"), page);
	fLegacyCurves = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/LegacyCurvesForNewLayers=Legacy curves for new layers"),
	    page);
	fNearest = AddCheckBoxRow(Localize("/Dialogs/Preferences/NearestNeighborSampling=Nearest "
	                                   "neighbor sampling for new image layers"),
	    page);
	fAutoLock = AddCheckBoxRow(Localize("/Dialogs/Preferences/AutoAssistBoneLocking=Auto-assist "
	                                    "with bone locking keyframes"),
	    page);
	fAutoName = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/AutoNameNewShapes=Auto-name new shapes"), page);
	fAutoScaleVectors = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/AutoScaleImportedVectors=Auto-scale imported vectors"),
	    page);
	fScaleCompensation = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/ScaleCompensation=Scale compensation for new layers"), page);
	fNoteScaling = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/EnableNoteLayerScaling= Enable note layer scaling"), page);
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(new VD_StaticText(
	                   Localize("/Dialogs/Preferences/DefaultStrokeWidth=Default stroke width:")),
	    VD_View::ALIGN_CENTER, 0);
	fStrokeWidth = new VD_TextControl(0, "100.00", 0, FIELD_UFLOAT, kPrefsFollow);
	page->AddChild(fStrokeWidth, VD_View::ALIGN_CENTER, 0);
	page->Pop();
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	(void)AddColorRow(
	    page, Localize("/Dialogs/Preferences/DefaultFill=Default fill"), &model.fillCol, false);
	(void)AddColorRow(
	    page, Localize("/Dialogs/Preferences/DefaultStroke=Default stroke"), &model.lineCol, false);
	page->Pop();
	fBoneWidth = PrefsPopup("BoneWidth", 128);
	fBoneWidth->Menu()->AddItem(
	    Localize("/Dialogs/Preferences/StartupFileMenu/Narrow=Narrow"), 0, kBoneNarrow);
	fBoneWidth->Menu()->AddItem(
	    Localize("/Dialogs/Preferences/StartupFileMenu/Medium=Medium"), 0, kBoneMedium);
	fBoneWidth->Menu()->AddItem(
	    Localize("/Dialogs/Preferences/StartupFileMenu/Wide=Wide"), 0, kBoneWide);
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Preferences/BoneDisplayWidth=Bone display width:")),
	    VD_View::ALIGN_CENTER, 0);
	page->AddChild(fBoneWidth, VD_View::ALIGN_CENTER, 0);
	page->Pop();
	fCompsChildren = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                         "NewCompsIncludeSwitchChildren=New layer comps "
	                                         "automatically include children of comp Switch "
	                                         "layers"),
	    page);
	page->Pop();

	page->PushV(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/Preferences/LayersWindow=Layers Window:")),
	    VD_View::ALIGN_LEFT, 0);
	fAutosizeName = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/AutosizeNameAColumn=Auto-size Name column"), page);
	fInlineNaming = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/InlineLayerNaming=Enable inline layer naming"), page);
	fParentsOfMatches = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                            "LayerWindowSearchFilterShowsMatchingParentLayers="
	                                            "Search filter always shows parent layers of "
	                                            "matching items"),
	    page);
	for (int32_t i = 0; i < kColumnBoxCount; i++)
		fColumns[size_t(i)] = AddCheckBoxRow(Localize(kPrefsColumnBoxes[i].label), page);
	fNameToolTips = new VD_CheckBox(Localize("/Dialogs/Preferences/EnableNameColumnTooltips="
	                                         "Enable Name column tooltips for layers"),
	    kNameToolTips, kPrefsFollow);
	page->AddChild(fNameToolTips, VD_View::ALIGN_LEFT, 0);
	page->AddPadding(kPrefsSpacing);
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	fShowTags = new VD_RadioButton(Localize("/Dialogs/Preferences/ShowTags=Show layer tags"), 0);
	fShowComments
	    = new VD_RadioButton(Localize("/Dialogs/Preferences/ShowComments=Show layer comments"), 0);
	page->AddChild(fShowTags, VD_View::ALIGN_CENTER, 8);
	page->AddChild(fShowComments, VD_View::ALIGN_CENTER, 0);
	page->Pop();
	fTagsToolTips = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/EnableTagsColumnTooltips=Enable Tags column tooltips"),
	    page);
	fCommentsToolTips = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                            "EnableCommentsColumnTooltips=Enable Comments "
	                                            "column tooltips"),
	    page);
	page->Pop();
	page->Pop();
	return page;
}

void PrefsDlog::_LoadLayersObjects()
{
	KovoModelState& model = KovoModelState::Instance();
	fAutoCenter->SetValue(model.autoCenterNewLayers, true, true);
	fShowPaths->SetValue(model.constructionCurves, true, true);
	fLegacyCurves->SetValue(model.curveInterpretation == 0, true, true);
	fNearest->SetValue(model.imageSamplingMode == 0, true, true);
	fAutoLock->SetValue(model.autoLockKeys, true, true);
	fAutoName->SetValue(K_Mesh::AutoNaming(), true, true);
	fAutoScaleVectors->SetValue(model.autoScaleVectorImport, true, true);
	fScaleCompensation->SetValue(model.scaleCompensation, true, true);
	fNoteScaling->SetValue(model.enableNoteLayerScaling, true, true);
	const VD_String width("%.2f", double(float(model.projHeight) * model.kovoLineWidth));
	fStrokeWidth->SetValue(width.Buffer(), true, true);
	_SwatchesFromSettings();
	const int32_t bone = model.boneDisplayWidth;
	PrefsCheckOnly(fBoneWidth, bone == 1 ? kBoneMedium : bone == 2 ? kBoneWide : kBoneNarrow);
	fCompsChildren->SetValue(PrefsFlag("NewCompsAutoIncludeSwitchChildren", false), true, true);

	fAutosizeName->SetValue(PrefsFlag("NameColumnAutosizes", false), true, true);
	fInlineNaming->SetValue(model.inlineLayerNaming, true, true);
	fParentsOfMatches->SetValue(
	    !PrefsFlag("LayerWndSearchFilterShowMatchingOnly", true), true, true);
	for (int32_t i = 0; i < kColumnBoxCount; i++) {
		const ColumnBox& box = kPrefsColumnBoxes[i];
		fColumns[size_t(i)]->SetValue(!PrefsFlag(box.hidingKey, box.hiddenByDefault), true, true);
	}
	VD_String tips;
	VD_Message* prefs = PrefsStore();
	const bool stored
	    = prefs != nullptr && prefs->FindString("LayerNameColumnToolTipDisplay", tips);
	const bool comments = stored && tips == "Comments";
	fNameToolTips->SetValue(!stored || tips == "Tags" || comments, true, true);
	fShowTags->SetValue(!comments, true, true);
	fShowComments->SetValue(comments, true, true);
	VD_Message follow(kNameToolTips);
	HandleMessage(&follow);
	fTagsToolTips->SetValue(PrefsFlag("LayerTagsColumnDisplaysTooltip", true), true, true);
	fCommentsToolTips->SetValue(PrefsFlag("LayerCommentsColumnDisplaysTooltip", true), true, true);
}

bool PrefsDlog::_ApplyLayersObjects()
{
	KovoModelState& model = KovoModelState::Instance();
	model.autoCenterNewLayers = fAutoCenter->Value();
	model.constructionCurves = fShowPaths->Value();
	model.curveInterpretation = fLegacyCurves->Value() ? 0 : 1;
	model.imageSamplingMode = fNearest->Value() ? 0 : 1;
	model.autoLockKeys = fAutoLock->Value();
	K_Mesh::SetAutoNaming(fAutoName->Value());
	model.autoScaleVectorImport = fAutoScaleVectors->Value();
	model.scaleCompensation = fScaleCompensation->Value();
	model.enableNoteLayerScaling = fNoteScaling->Value();
	const int32_t height = model.projHeight;
	if (height > 0)
		model.kovoLineWidth = fStrokeWidth->FloatValue() / float(height);
	switch (fBoneWidth->Menu()->FirstCheckedMsg()) {
	case kBoneNarrow:
		model.boneDisplayWidth = 0;
		break;
	case kBoneMedium:
		model.boneDisplayWidth = 1;
		break;
	case kBoneWide:
		model.boneDisplayWidth = 2;
		break;
	default:
		break;
	}
	PrefsSetFlag("NewCompsAutoIncludeSwitchChildren", fCompsChildren->Value());

	PrefsSetFlag("NameColumnAutosizes", fAutosizeName->Value());
	model.inlineLayerNaming = fInlineNaming->Value();
	PrefsSetFlag("LayerWndSearchFilterShowMatchingOnly", !fParentsOfMatches->Value());
	bool columnsChanged = false;
	for (int32_t i = 0; i < kColumnBoxCount; i++) {
		const ColumnBox& box = kPrefsColumnBoxes[i];
		const bool hidden = !fColumns[size_t(i)]->Value();
		if (hidden != PrefsFlag(box.hidingKey, box.hiddenByDefault))
			columnsChanged = true;
		PrefsSetFlag(box.hidingKey, hidden);
	}
	if (!fNameToolTips->Value())
		PrefsSetText("LayerNameColumnToolTipDisplay", "None");
	else if (fShowTags->Value())
		PrefsSetText("LayerNameColumnToolTipDisplay", "Tags");
	else if (fShowComments->Value())
		PrefsSetText("LayerNameColumnToolTipDisplay", "Comments");
	PrefsSetFlag("LayerTagsColumnDisplaysTooltip", fTagsToolTips->Value());
	PrefsSetFlag("LayerCommentsColumnDisplaysTooltip", fCommentsToolTips->Value());
	return columnsChanged;
}

void PrefsDlog::_ApplyToLayersPanel(bool columnsChanged)
{
	Kovo* app = Kovo::Instance();
	auto* main = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
	// Docked or floating.
	auto* panel
	    = main != nullptr ? dynamic_cast<LayerWnd*>(main->Panel(mainpanel::kLayers)) : nullptr;
	if (panel == nullptr)
		return;
	if (panel->Table() != nullptr) {
		panel->Table()->SetShowsAncestorsOfMatches(
		    !PrefsFlag("LayerWndSearchFilterShowMatchingOnly", true));
		panel->ReloadLayers();
	}
	if (!columnsChanged)
		return;
	for (const char* column : kPrefsColumnOrder) {
		for (const ColumnBox& box : kPrefsColumnBoxes) {
			if (std::strcmp(box.column, column) == 0)
				panel->ShowColumn(column, !PrefsFlag(box.hidingKey, box.hiddenByDefault));
		}
	}
}

// ---- Timeline and Tools ----

VD_LayoutView* PrefsDlog::BuildTimelinePage()
{
	VD_LayoutView* page = PrefsPage();
	fConsolidate = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/ConsolidateChannels=Consolidate timeline channels"), page);
	fMarkZero
	    = AddCheckBoxRow(Localize("/Dialogs/Preferences/HighlightFrame0=Highlight frame 0"), page);
	fSMPTE = AddCheckBoxRow(Localize("/Dialogs/Preferences/SMPTE=Use SMPTE timecode"), page);
	fDegrees = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/AnglesInDegrees=Show angles in degrees in timeline"), page);
	fInterval = new VD_TextControl(50, "100", 0, FIELD_UINT, kPrefsFollow);
	fIntervalStart = PrefsPopup("IntervalStart", 200);
	fIntervalStart->Menu()->AddItem(
	    Localize("/Dialogs/Preferences/StartupFileMenu/StartAtFrameZero=Start at frame 0"), 0,
	    kIntervalFrameZero);
	fIntervalStart->Menu()->AddItem(
	    Localize("/Dialogs/Preferences/StartupFileMenu/StartAtFrameOne=Start at frame 1"), 0,
	    kIntervalFrameOne);
	fIntervalStart->Menu()->AddItem(
	    Localize("/Dialogs/Preferences/StartupFileMenu/StartAtFirstFrame=Start at first frame"), 0,
	    kIntervalFirstFrame);
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(new VD_StaticText(Localize(
	                   "/Dialogs/Preferences/FrameIntervalDisplay=Frame interval display:")),
	    VD_View::ALIGN_CENTER, 0);
	page->AddChild(fInterval, VD_View::ALIGN_CENTER, 0);
	page->AddChild(fIntervalStart, VD_View::ALIGN_CENTER, 0);
	page->Pop();
	fMaxLayers = new VD_TextControl(50, "100", 0, FIELD_UINT, kPrefsFollow);
	page->PushH(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Preferences/MaxSelectedLayers=Max selected layers:")),
	    VD_View::ALIGN_CENTER, 0);
	page->AddChild(fMaxLayers, VD_View::ALIGN_CENTER, 0);
	page->Pop();
	return page;
}

VD_LayoutView* PrefsDlog::BuildToolsPage()
{
	VD_LayoutView* page = PrefsPage();
	fTopStatusBar = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/StatusAtTopOfWindow=Status bar at top of window"), page);
	fZoomBox = AddCheckBoxRow(Localize("/Dialogs/Preferences/BoxZoom=Zoom with drag box"), page);
	fFrameZeroTools = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                          "EnableDrawingToolsOnlyOnFrame0=Enable drawing "
	                                          "tools only on frame 0"),
	    page);
	fClassicKeys = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
	                                       "ClassicPointEditingKeyboardShortcuts=Classic point "
	                                       "editing keyboard shortcuts"),
	    page);
	fCustomCursors = AddCheckBoxRow(
	    Localize("/Dialogs/Preferences/AllowCustomCursors=Allow custom tool cursors"), page);
	fAudioFeedback
	    = AddCheckBoxRow(Localize("/Dialogs/Preferences/EnableAudio=Enable audio feedback"), page);
	if (MultitouchEnabled && IsTouchInputRunning()) {
		fTouchNavigation = AddCheckBoxRow(Localize("/Dialogs/Preferences/"
		                                           "MultitouchForNavigationOnly=Multitouch for "
		                                           "navigation only"),
		    page);
	}
	return page;
}

void PrefsDlog::_LoadTimelineAndTools()
{
	AppPreferences& prefs = AppPrefs();
	KovoModelState& model = KovoModelState::Instance();
	fConsolidate->SetValue(model.useMasterAnimChannel, true, true);
	fMarkZero->SetValue(model.markZero, true, true);
	fSMPTE->SetValue(model.useSMPTE, true, true);
	fDegrees->SetValue(model.useDegreesInTimeline, true, true);
	fInterval->SetValue(prefs.timelineFrameInterval, true, true);
	const int32_t start = prefs.timelineIntervalStartFrame;
	PrefsCheckOnly(fIntervalStart,
	    start == 0       ? kIntervalFrameZero
	        : start == 1 ? kIntervalFrameOne
	                     : kIntervalFirstFrame);
	fMaxLayers->SetValue(prefs.maxTimelineLayers, true, true);

	fTopStatusBar->SetValue(model.topStatusBar, true, true);
	fZoomBox->SetValue(model.zoomBox, true, true);
	fFrameZeroTools->SetValue(model.disableDrawingToolsNonZero, true, true);
	fClassicKeys->SetValue(ClassicPointEditingKeys(), true, true);
	fCustomCursors->SetValue(!VD_Wnd::CursorsDisabled, true, true);
	fAudioFeedback->SetValue(!model.disableAudioFeedback, true, true);
	if (fTouchNavigation != nullptr) {
		fTouchNavigation->SetValue(prefs.multitouchForNavigationOnly, true, true);
		fTouchNavigation->Enable(MultitouchEnabled && IsTouchInputRunning());
	}
}

void PrefsDlog::_ApplyTimelineAndTools()
{
	AppPreferences& prefs = AppPrefs();
	KovoModelState& model = KovoModelState::Instance();
	model.useMasterAnimChannel = fConsolidate->Value();
	model.markZero = fMarkZero->Value();
	model.useSMPTE = fSMPTE->Value();
	model.useDegreesInTimeline = fDegrees->Value();
	prefs.timelineFrameInterval = fInterval->IntValue();
	switch (fIntervalStart->Menu()->FirstCheckedMsg()) {
	case kIntervalFrameZero:
		prefs.timelineIntervalStartFrame = 0;
		break;
	case kIntervalFrameOne:
		prefs.timelineIntervalStartFrame = 1;
		break;
	case kIntervalFirstFrame:
		prefs.timelineIntervalStartFrame = -1;
		break;
	default:
		break;
	}
	prefs.maxTimelineLayers = std::max(2, fMaxLayers->IntValue());

	model.topStatusBar = fTopStatusBar->Value();
	model.zoomBox = fZoomBox->Value();
	model.disableDrawingToolsNonZero = fFrameZeroTools->Value();
	ClassicPointEditingKeys() = fClassicKeys->Value();
	VD_Wnd::CursorsDisabled = !fCustomCursors->Value();
	model.disableAudioFeedback = !fAudioFeedback->Value();
	if (fTouchNavigation != nullptr)
		prefs.multitouchForNavigationOnly = fTouchNavigation->Value();
}

// ---- Editor Colors and Appearance ----

namespace {

struct PrefsEditorColor {
	const char* label;
	const char* key;
	bool alpha;
};
const PrefsEditorColor kPrefsEditorColumns[3][4] = {
    {{"/Dialogs/Preferences/Background=Background", "KovoColBack", false},
        {"/Dialogs/Preferences/ViewOutputOnly=View output only", "KovoColOutputMask", true},
        {nullptr, nullptr, false}, {nullptr, nullptr, false}},
    {{"/Dialogs/Preferences/Object=Object", "KovoColObj", false},
        {"/Dialogs/Preferences/Selection=Selection", "KovoColSel", false},
        {"/Dialogs/Preferences/Inactive=Inactive", "KovoColInac", false},
        {"/Dialogs/Preferences/Handles=Handles", "KovoColHandle", false}},
    {{"/Dialogs/Preferences/ActionTimeline=Action timeline", "KovoActionCol", false},
        {"/Dialogs/Preferences/SmartBoneTimeline=Smart bone timeline", "KovoSmartBoneActionCol",
            false},
        {"/Dialogs/Preferences/MorphTimeline=Morph timeline", "KovoMorphActionCol", false},
        {"/Dialogs/Preferences/SelectedKeyframes=Selected keyframes", "KovoColKeySel", false}},
};

// The interface colours in debug mode: the row label and the theme key, five columns.
const char* const kPrefsThemeColumns[5][7][2] = {
    {{"WindowBackground", "WindowBackground"}, {"TabBackground", "TabBackground"},
        {"TabGradient1", "TabGradient1"}, {"TabGradient2", "TabGradient2"},
        {"BoxOutline", "BoxOutline"}, {"BoxGradient1", "BoxGradient1"},
        {"BoxGradient2", "BoxGradient2"}},
    {{"Text", "Text"}, {"DisabledText", "DisabledText"}, {"EditableText", "EditableText"},
        {"SelectedText", "SelectedText"}, {"TextBackground", "TextBackground"},
        {"TextHighlight", "TextHighlight"}, {"DisabledTextBackground", "DisabledTextBackground"}},
    {{"WidgetFill", "WidgetFill"}, {"WidgetOutline", "WidgetOutline"},
        {"WidgetHighlight", "WidgetHighlight"}, {"WidgetShadow", "WidgetShadow"},
        {"WidgetMark", "WidgetMark"}, {"ButtonGradient1", "ButtonGradient1"},
        {"ButtonGradient2", "ButtonGradient2"}},
    {{"ScrollGradient1", "ThumbGradient1"}, {"ScrollGradient2", "ThumbGradient2"},
        {"ProgressBackground1", "ProgressBackground1"},
        {"ProgressBackground2", "ProgressBackground2"}, {"ProgressGradient1", "ProgressGradient1"},
        {"ProgressGradient2", "ProgressGradient2"}, {nullptr, nullptr}},
    {{"ToolTipBackground", "ToolTipBackground"}, {"HighlightColor", "HighlightColor"},
        {"Selection", "Selection"}, {"ListSelectionHighlight", "ListSelectionText"},
        {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}},
};

rgb_color* PrefsThemeColor(const char* key)
{
	const VD_ThemeColors::Key* keys = VD_ThemeColors::Keys();
	for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++) {
		if (std::strcmp(keys[i].name, key) == 0)
			return keys[i].color;
	}
	return nullptr;
}

} // namespace

VD_LayoutView* PrefsDlog::BuildEditorColorsPage()
{
	KovoModelState& model = KovoModelState::Instance();
	AppPreferences& prefs = AppPrefs();
	VD_LayoutView* page = PrefsPage();
	page->PushV(VD_View::ALIGN_CENTER, kPrefsSpacing);
	page->PushH(VD_View::ALIGN_TOP, kPrefsSpacing);
	for (const auto& column : kPrefsEditorColumns) {
		page->PushV(VD_View::ALIGN_LEFT, 0);
		for (const PrefsEditorColor& row : column) {
			if (row.key == nullptr)
				continue;
			const std::string key(row.key);
			if (key == "KovoColBack")
				(void)AddColorRow(page, Localize(row.label), &model.viewBackColor, row.alpha);
			else if (key == "KovoColOutputMask")
				(void)AddColorRow(page, Localize(row.label), &prefs.colOutputMask, row.alpha);
			else if (key == "KovoColObj")
				(void)AddColorRow(page, Localize(row.label), model.elementColor, row.alpha);
			else if (key == "KovoColSel")
				(void)AddColorRow(page, Localize(row.label), model.selectionColor, row.alpha);
			else if (key == "KovoColInac")
				(void)AddColorRow(page, Localize(row.label), model.inactiveColor, row.alpha);
			else if (key == "KovoColHandle")
				(void)AddColorRow(page, Localize(row.label), model.handleColor, row.alpha);
			else if (key == "KovoActionCol")
				(void)AddColorRow(page, Localize(row.label), &prefs.actionCol, row.alpha);
			else if (key == "KovoSmartBoneActionCol")
				(void)AddColorRow(page, Localize(row.label), &prefs.smartBoneActionCol, row.alpha);
			else if (key == "KovoMorphActionCol")
				(void)AddColorRow(page, Localize(row.label), &prefs.morphActionCol, row.alpha);
			else if (key == "KovoColKeySel")
				(void)AddColorRow(page, Localize(row.label), &prefs.colKeySel, row.alpha);
		}
		page->Pop();
	}
	page->Pop();
	page->AddChild(
	    new VD_Button(Localize("/Dialogs/Preferences/Reset=Reset"), kEditorColorsReset, 64, false),
	    VD_View::ALIGN_CENTER, 0);
	page->Pop();
	return page;
}

VD_LayoutView* PrefsDlog::BuildAppearancePage()
{
	const bool debug = IsDebugModeEnabled();
	VD_LayoutView* page = PrefsPage();
	if (!debug)
		page->PushH(VD_View::ALIGN_TOP, kPrefsSpacing);
	page->PushV(VD_View::ALIGN_LEFT, kPrefsSpacing);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/Preferences/Brightness=Brightness")),
	    VD_View::ALIGN_LEFT, 0);
	fBrightness = new VD_Slider(400, false, false, kBrightnessSlider, kPrefsFollow);
	fBrightness->SetRange(0, 1000, false);
	page->AddChild(fBrightness, VD_View::ALIGN_CENTER, 0);
	page->AddChild(new VD_Button(Localize("/Dialogs/Preferences/Default=Default"),
	                   kBrightnessDefault, 64, false),
	    VD_View::ALIGN_CENTER, 0);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/Preferences/Highlights=Highlights")),
	    VD_View::ALIGN_LEFT, 0);
	fSavedDarkHighlight = VD_ThemeColors::DarkHighlight;
	fSavedLightHighlight = VD_ThemeColors::LightHighlight;
	fColorRowMessage = kHighlightSwatch;
	ColorEntry& highlight = AddColorRow(page, "", &VD_ThemeColors::DarkHighlight, false);
	fColorRowMessage = kColorRow;
	fHighlight = highlight.swatch;
	fHighlightEntry = int32_t(fColors.size()) - 1;
	page->AddChild(new VD_Button(Localize("/Dialogs/Preferences/Default=Default"),
	                   kHighlightsDefault, 64, false),
	    VD_View::ALIGN_CENTER, 0);
	if (debug) {
		fDontColorize = AddCheckBoxRow(
		    Localize("/Dialogs/Preferences/DontColorizeIcons=Don't colorize icons"), page);
	}
	page->Pop();
	if (debug) {
		fTheme = PrefsPopup(Localize("/Dialogs/Preferences/ColorTheme=Color Theme"), 128);
		fTheme->SetShowsTitleWhenNoneChecked(true);
		const char* const themes[] = {"/Dialogs/Preferences/LightGray=Light Gray",
		    "/Dialogs/Preferences/DarkGray=Dark Gray", "/Dialogs/Preferences/BlueGray=Blue Gray",
		    "/Dialogs/Preferences/LightGreen=Light Green", "/Dialogs/Preferences/Brvx=Brvx"};
		for (int32_t i = 0; i < 5; i++)
			fTheme->Menu()->AddItem(Localize(themes[i]), 0, kThemeLightGray + i);
		page->AddChild(fTheme, VD_View::ALIGN_LEFT, 0);
		page->PushH(VD_View::ALIGN_TOP, kPrefsSpacing);
		for (const auto& column : kPrefsThemeColumns) {
			page->PushV(VD_View::ALIGN_LEFT, 0);
			for (const auto& row : column) {
				if (row[0] == nullptr)
					continue;
				rgb_color* color = PrefsThemeColor(row[1]);
				if (color == nullptr)
					continue;
				const VD_String label("/Dialogs/Preferences/Colors/%s=%s", row[0], row[0]);
				(void)AddColorRow(page, Localize(label.Buffer()), color, false);
			}
			page->Pop();
		}
	}
	page->PushV(VD_View::ALIGN_CENTER, kPrefsSpacing);
	page->AddChild(new VD_StaticText(Localize("/Dialogs/Preferences/SampleWidgets=Sample Widgets")),
	    VD_View::ALIGN_LEFT, 0);
	page->AddChild(new VD_Button(Localize("/Dialogs/Preferences/Button1=Button 1"), 0, 0, false),
	    VD_View::ALIGN_LEFT, 0);
	auto* disabled = new VD_Button(Localize("/Dialogs/Preferences/Disabled=Disabled"), 0, 0, false);
	disabled->Enable(false);
	page->AddChild(disabled, VD_View::ALIGN_LEFT, 0);
	(void)AddCheckBoxRow(Localize("/Dialogs/Preferences/Checkbox=Checkbox"), page);
	page->AddChild(new VD_RadioButton(Localize("/Dialogs/Preferences/RadioButton=Radio button"), 0),
	    VD_View::ALIGN_LEFT, 0);
	page->AddChild(new VD_TextControl(64, Localize("/Dialogs/Preferences/TextControl=Text control"),
	                   0, FIELD_TEXT, kPrefsFollow),
	    VD_View::ALIGN_LEFT, 0);
	auto* disabledText = new VD_TextControl(
	    64, Localize("/Dialogs/Preferences/TextControl=Text control"), 0, FIELD_TEXT, kPrefsFollow);
	disabledText->Enable(false);
	page->AddChild(disabledText, VD_View::ALIGN_LEFT, 0);
	page->Pop();
	if (debug)
		page->Pop();
	else
		page->Pop();
	return page;
}

void PrefsDlog::_SwatchesFromSettings()
{
	for (const ColorEntry& entry : fColors) {
		rgb_color color = entry.Get();
		entry.swatch->SetValue(color, true, true);
	}
}

void PrefsDlog::_BindHighlight()
{
	if (fHighlightEntry < 0)
		return;
	ColorEntry& entry = fColors[size_t(fHighlightEntry)];
	const bool dark = AppPrefs().uiLightness < 0.5f;
	entry.setting = dark ? &VD_ThemeColors::DarkHighlight : &VD_ThemeColors::LightHighlight;
	entry.saved = dark ? fSavedDarkHighlight : fSavedLightHighlight;
	entry.swatch->SetValue(*entry.setting, true, true);
}

void PrefsDlog::_ReloadToolIcons()
{
	fToolIconReloads++;
	Kovo* app = Kovo::Instance();
	if (app == nullptr)
		return;
	app->Scripts().ReloadToolImages();
	// The Tools panel is closed and opened again with the new icons.
	auto* main = dynamic_cast<KovoWnd*>(app->MainWindow());
	if (main == nullptr || main->Panel(mainpanel::kTools) == nullptr)
		return;
	for (int32_t i = 0; i < 2; i++) {
		VD_Message tools(kPrefsToolsPanelCommand);
		main->HandleMessage(&tools);
	}
}

void PrefsDlog::_ReloadTints()
{
	fTintReloads++;
	RefreshTintedResourceImages();
}

void PrefsDlog::_BrightnessMoved()
{
	const float before = AppPrefs().uiLightness;
	const float lightness = float(fBrightness->Value()) / 1000.0f;
	AppPrefs().uiLightness = lightness;
	_BindHighlight();
	VD_ThemeColors::SetThemeBrightness(lightness);
	if ((before < 0.5f) != (lightness < 0.5f))
		_ReloadTints();
	const float remembered = fSavedLightness;
	UpdateValues(false);
	fSavedLightness = remembered;
	fAppearanceChanged = true;
}

void PrefsDlog::_ResetEditorColors()
{
	KovoModelState& model = KovoModelState::Instance();
	AppPreferences& prefs = AppPrefs();
	model.viewBackColor = {241, 242, 228, 255};
	const uint8_t object[4] = {35, 199, 187, 255};
	const uint8_t selection[4] = {255, 0, 0, 255};
	const uint8_t inactive[4] = {203, 152, 152, 255};
	const uint8_t handles[4] = {63, 77, 76, 255};
	std::copy(std::begin(object), std::end(object), model.elementColor);
	std::copy(std::begin(selection), std::end(selection), model.selectionColor);
	std::copy(std::begin(inactive), std::end(inactive), model.inactiveColor);
	std::copy(std::begin(handles), std::end(handles), model.handleColor);
	prefs.colKeySel = {255, 0, 0, 255};
	model.fillCol = {255, 255, 255, 255};
	model.lineCol = {0, 0, 0, 255};
	prefs.colOutputMask = {0, 0, 0, 255};
	prefs.actionCol = {207, 169, 169, 255};
	prefs.morphActionCol = {180, 200, 166, 255};
	prefs.smartBoneActionCol = {160, 180, 210, 255};
	const int32_t height = model.projHeight;
	model.kovoLineWidth = 4.0f / float(height > 0 ? height : 720);
	fAppearanceChanged = true;
	const float remembered = fSavedLightness;
	UpdateValues(false);
	fSavedLightness = remembered;
}

void PrefsDlog::_LoadAppearance()
{
	const float lightness = AppPrefs().uiLightness;
	fBrightness->SetValue(int32_t(std::lround(lightness * 1000.0f)), true, true);
	_BindHighlight();
	if (fDontColorize != nullptr)
		fDontColorize->SetValue(!VD_ThemeColors::ColorizeIcons, true, true);
}

void PrefsDlog::_ApplyAppearance()
{
	AppPrefs().uiLightness = float(fBrightness->Value()) / 1000.0f;
	if (fDontColorize != nullptr) {
		const bool colorize = !fDontColorize->Value();
		if (colorize != VD_ThemeColors::ColorizeIcons)
			fAppearanceChanged = true;
		VD_ThemeColors::ColorizeIcons = colorize;
	}
}

// ---- The frame ----

void PrefsDlog::UpdateValues(bool apply)
{
	if (!apply) {
		fSavedLightness = AppPrefs().uiLightness;
		_LoadGeneral();
		_LoadDocuments();
		_LoadLayersObjects();
		_LoadTimelineAndTools();
		_LoadAppearance();
		SyncToolLayout(false);
		return;
	}
	SyncToolLayout(true);
	_ApplyGeneral();
	_ApplyDocuments();
	const bool columnsChanged = _ApplyLayersObjects();
	_ApplyTimelineAndTools();
	_ApplyToLayersPanel(columnsChanged);
	_ApplyAppearance();

	VD_App* app = PrefsApp();
	const bool factory = fFactoryContent->Value();
	if (factory != PrefsFlag("LibraryShowsFactoryContent", true)) {
		PrefsSetFlag("LibraryShowsFactoryContent", factory);
		Kovo* kovo = Kovo::Instance();
		auto* main = kovo != nullptr ? dynamic_cast<KovoWnd*>(kovo->MainWindow()) : nullptr;
		if (auto* library = main != nullptr
		        ? dynamic_cast<LibraryDockingView*>(main->Panel(mainpanel::kLibrary))
		        : nullptr)
			library->ShowFactoryContent(factory);
	}

	const VD_Path shown(fContentText->Value());
	KovoModelState& model = KovoModelState::Instance();
	if (!shown.IsEmpty() && std::strcmp(shown.Buffer(), model.editableFilesDir.Buffer()) != 0) {
		VD_Message move(Kovo::kContentFolderMessage);
		move.Set("path", shown.ParentFolder().Buffer());
		// The application object moves the folder; the modal window would not pass it on.
		if (app != nullptr)
			app->HandleMessage(&move);
		if (app != nullptr && app->GetAppSettings().HasKey("EditableFilesDir") && IsUserAdmin())
			app->GetAppSettings().Set("EditableFilesDir", model.editableFilesDir.Buffer());
	}
}

void PrefsDlog::Ended(int32_t result)
{
	if (result == MSG_OK) {
		if (Kovo* app = Kovo::Instance(); app != nullptr)
			app->SavePreferences();
		VD_ThemeColors::SetThemeBrightness(AppPrefs().uiLightness);
		if (fAppearanceChanged) {
			_ReloadTints();
			_ReloadToolIcons();
		}
	} else if (result == MSG_CANCEL) {
		VD_ThemeColors::DarkHighlight = fSavedDarkHighlight;
		VD_ThemeColors::LightHighlight = fSavedLightHighlight;
		AppPrefs().uiLightness = fSavedLightness;
		VD_ThemeColors::SetThemeBrightness(fSavedLightness);
		// After the brightness, which derives the theme's greys: colours of the theme the user
		// had set by hand come back as they were.
		for (const ColorEntry& entry : fColors)
			entry.Put(entry.saved);
		VD_ThemeColors::DeriveThemeShades();
		_ReloadTints();
	}
	VD_Dialog::Ended(result);
}

void PrefsDlog::HandleMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kStartupOther:
		_HandleStartupOther(message);
		return;
	case kStartupLastSaved:
		return;
	case kColorRow:
		for (const ColorEntry& entry : fColors)
			entry.Put(entry.swatch->Value());
		fAppearanceChanged = true;
		return;
	case kHighlightSwatch:
		for (const ColorEntry& entry : fColors)
			entry.Put(entry.swatch->Value());
		_BrightnessMoved();
		fAppearanceChanged = true;
		return;
	case kBrightnessSlider:
		_BrightnessMoved();
		return;
	case kBrightnessDefault:
	case kThemeLightGray:
		VD_ThemeColors::SetThemeColors(0);
		VD_ThemeColors::SetThemeBrightness(VD_ThemeColors::kDefaultLightness);
		AppPrefs().uiLightness = VD_ThemeColors::kDefaultLightness;
		fBrightness->SetValue(88, true, true);
		_BindHighlight();
		_ReloadTints();
		fAppearanceChanged = true;
		_SwatchesFromSettings();
		return;
	case kHighlightsDefault:
		VD_ThemeColors::DarkHighlight = {105, 169, 161, 255};
		VD_ThemeColors::LightHighlight = {34, 124, 175, 255};
		_BrightnessMoved();
		fAppearanceChanged = true;
		return;
	case kEditorColorsReset:
		_ResetEditorColors();
		return;
	case kToolLayoutList:
	case kToolMoveUp:
	case kToolMoveDown:
	case kToolAddGroup:
	case kToolRestore:
	case kToolRemove:
	case kToolAddSpacer:
	case kToolAutoUpdate:
	case kToolRename:
		HandleToolLayoutMessage(message);
		return;
	case kNameToolTips:
		fShowTags->Enable(fNameToolTips->Value());
		fShowComments->Enable(fNameToolTips->Value());
		return;
	case kContentFolder:
		_HandleContentFolder(message);
		return;
	case kPasteAsk:
	case kPasteShared:
	case kPasteProject:
	case kPasteLibrary:
	case kPasteSelected:
		_HandlePasteLocation(message);
		return;
	default:
		break;
	}
	if (message->fWhat > kThemeLightGray && message->fWhat <= kThemeLast) {
		VD_ThemeColors::SetThemeColors(message->fWhat - kThemeLightGray);
		_SwatchesFromSettings();
		return;
	}
	if (message->fWhat >= kStartupDefault && message->fWhat <= kThumbLast
	    && message->fWhat != MSG_OK && message->fWhat != MSG_CANCEL)
		return;
	VD_Dialog::HandleMessage(message);
}

void PrefsDlog::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if (fTabs != nullptr && key == kPrefsKeyTab && fTabs->TabCount() > 0) {
		const int32_t count = fTabs->TabCount();
		if (modifiers == kPrefsAlt) {
			fTabs->SelectTab((fTabs->CurrentTab() + 1) % count);
			return;
		}
		if (modifiers == kPrefsAltShift) {
			fTabs->SelectTab((fTabs->CurrentTab() + count - 1) % count);
			return;
		}
	}
	VD_Dialog::KeyDown(key, modifiers, extra);
}
