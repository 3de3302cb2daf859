#include "dialogs/export/renderoptionsconfigsdlog.h"

#include <algorithm>
#include <cstring>

#include "application/appprefs.h"
#include "export/exportpresetmenu.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/renderoptionsprefs.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kRocFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kRocVertical = 1;
constexpr int32_t kRocMenuWidth = 140;
constexpr int32_t kRocNameWidth = 150;
constexpr int32_t kRocPresetWidth = 250;
constexpr int32_t kRocButtonWidth = 64;
// The configuration items start after "Factory Defaults" and a separator.
constexpr int32_t kRocFirstConfigurationItem = 2;
constexpr const char* kRocFactoryDefaults
    = "/Dialogs/RenderOptionsConfigs/FactoryDefaults=Factory Defaults";
constexpr const char* kRocPleaseEnterAnother
    = "/Dialogs/RenderOptionsConfigs/PleaseEnterAnotherName=Please enter a different name.";
constexpr const char* kRocValidFileName = "/Dialogs/RenderOptionsConfigs/"
                                          "TheConfigrationNameMustBeValidFileName=The configuration "
                                          "name must be a valid file name.";

struct RocCheckBox {
	const char* label;
	bool RenderOptions::*field;
};

// In table order; the last box (all layer compositions) edits the index, not a flag.
constexpr RocCheckBox kRocCheckBoxes[RenderOptionsConfigsDlog::kCheckBoxCount - 1] = {
    {"/Dialogs/RenderOptionsConfigs/EnableMultithreadedRendering=Enable multi-threaded rendering",
        &RenderOptions::enableMultiThreading},
    {"/Dialogs/RenderOptionsConfigs/RenderHalfSize=Render at half dimensions",
        &RenderOptions::halfSize},
    {"/Dialogs/RenderOptionsConfigs/RenderHalfFrameRate=Render at half frame rate",
        &RenderOptions::halfFps},
    {"/Dialogs/RenderOptionsConfigs/ApplyShapeEffects=Apply shape effects",
        &RenderOptions::shapeEffects},
    {"/Dialogs/RenderOptionsConfigs/ApplyLayerEffects=Apply layer effects",
        &RenderOptions::layerEffects},
    {"/Dialogs/RenderOptionsConfigs/ReducedParticles=Reduced particles",
        &RenderOptions::reducedParticles},
    {"/Dialogs/RenderOptionsConfigs/AntialiasedEdges=Antialiased edges",
        &RenderOptions::antialiasing},
    {"/Dialogs/RenderOptionsConfigs/ExtraSmoothImages=Extra-smooth images",
        &RenderOptions::extraImageQuality},
    {"/Dialogs/RenderOptionsConfigs/NonPremultipliedAlpha=Do not premultiply alpha",
        &RenderOptions::dontPremultiply},
    {"/Dialogs/RenderOptionsConfigs/NTSCSafe=Use NTSC-safe colors", &RenderOptions::useNTSCColors},
    {"/Dialogs/RenderOptionsConfigs/RenderMutedChannels=Render muted channels",
        &RenderOptions::renderMutedChannels},
    {"/Dialogs/RenderOptionsConfigs/OverwriteExistingFiles=Overwrite existing files",
        &RenderOptions::overwriteExistingFiles},
    {"/Dialogs/RenderOptionsConfigs/ExportEntireAnimation=Export Entire Animation",
        &RenderOptions::exportEntireAnimation},
};
constexpr const char* kRocAllLayerCompsLabel = "/Dialogs/RenderOptionsConfigs/"
                                               "RenderAllLayerCompsExporterOnly=Render all layer "
                                               "comps independently (Exporter Only)";
constexpr int32_t kRocLayerCompsBox = RenderOptionsConfigsDlog::kCheckBoxCount - 1;

RenderOptionsConfigsDlog::NamePrompt sRocNamePrompt = nullptr;
VD_String sRocPrefsFolder;

bool RocSystemNamePrompt(VD_Wnd* owner, const char*, const char* prompt, VD_String& text)
{
	return VD_DoTextEntryAlert(owner, prompt, text, false);
}

// Null, and so no preferences file, without an application to ask.
const char* RocPrefsFolder()
{
	static VD_Path sFolder;
	if (!sRocPrefsFolder.IsEmpty())
		return sRocPrefsFolder.Buffer();
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return nullptr;
	sFolder = app->UserPrefsDir();
	return sFolder.Buffer();
}

bool RocIsAsciiSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

void RenderOptionsConfigsDlog::SetNamePrompt(NamePrompt prompt)
{
	sRocNamePrompt = prompt;
}

void RenderOptionsConfigsDlog::SetPrefsFolderForTesting(const char* folder)
{
	sRocPrefsFolder.Set(folder != nullptr ? folder : "");
}

VD_String RenderOptionsConfigsDlog::CleanName(const char* name)
{
	std::string text(name != nullptr ? name : "");
	for (char& c : text) {
		if (std::strchr("<>:\"/\\|?*^", c) != nullptr && c != '\0')
			c = '_';
	}
	size_t first = 0;
	while (first < text.size() && RocIsAsciiSpace(text[first]))
		first++;
	size_t last = text.size();
	while (last > first && RocIsAsciiSpace(text[last - 1]))
		last--;
	return VD_String(text.substr(first, last - first).c_str());
}

VD_Path RenderOptionsConfigsDlog::_Folder()
{
	VD_Path folder = KovoModelState::Instance().editableFilesDir;
	if (folder.IsEmpty())
		return folder;
	folder.Append("Render Options");
	return folder;
}

RenderOptionsConfigsDlog::RenderOptionsConfigsDlog(VD_Wnd* parent, bool defaultMode)
    : VD_Dialog(Localize("/Dialogs/RenderOptionsConfigs/Title=Render Options Configurations"),
          parent)
    , fDefaultMode(defaultMode)
{
	SetWindowName("RenderOptionsConfigsDlog");
	LoadConfigurations();

	auto* layout = new VD_LayoutView(kRocVertical, 8, VD_Point(8, 8), kRocFollow);
	if (fDefaultMode) {
		layout->AddChild(new VD_StaticText(Localize(
		                     "/Dialogs/RenderOptionsConfigs/TheSelectedConfigurationIsAppliedByDefault="
		                     "The selected configuration is applied by default to new exporter "
		                     "items.")),
		    VD_View::ALIGN_LEFT, 0);
	}
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(
	                     Localize("/Dialogs/RenderOptionsConfigs/Configuration=Configuration:")),
	    VD_View::ALIGN_CENTER, 0);
	fConfigurationPopup = new VD_PopupMenu(kRocMenuWidth, true, kRocFollow);
	fConfigurationPopup->SetMenu(new VD_Menu(Localize(
	    "/Dialogs/RenderOptionsConfigs/RenderOptionsConfig=Render Options Configuration")));
	layout->AddChild(fConfigurationPopup, VD_View::ALIGN_CENTER, 0);
	fDeleteButton = new VD_Button(
	    Localize("/Dialogs/RenderOptionsConfigs/Delete=Delete"), kDelete, kRocButtonWidth, false);
	layout->AddChild(fDeleteButton, VD_View::ALIGN_CENTER, 0);
	layout->Pop();

	auto* box = new VD_Box(Localize("/Dialogs/RenderOptionsConfigs/RenderOptions=Render Options"));
	auto* content = new VD_LayoutView(kRocVertical, 8, VD_Point(8, 8), kRocFollow);
	box->AddChild(content);
	content->PushH(VD_View::ALIGN_LEFT, 8);
	content->AddChild(new VD_StaticText(Localize("/Dialogs/RenderOptionsConfigs/Name=Name:")),
	    VD_View::ALIGN_CENTER, 0);
	fNameField = new VD_TextControl(kRocNameWidth, "", kNameChanged, FIELD_TEXT);
	content->AddChild(fNameField, VD_View::ALIGN_CENTER, 0);
	content->Pop();
	content->AddChild(new VD_Divider(false), VD_View::ALIGN_FILL, 0);
	content->PushH(VD_View::ALIGN_LEFT, 16);
	for (int32_t column = 0; column < 2; column++) {
		VD_LayoutView* boxes = content->PushV(VD_View::ALIGN_TOP, 4);
		for (int32_t row = 0; row < 6; row++) {
			const int32_t i = column * 6 + row;
			fCheckBoxes[i]
			    = new VD_CheckBox(Localize(kRocCheckBoxes[i].label), kOptionChanged, kRocFollow);
			boxes->AddChild(fCheckBoxes[i], VD_View::ALIGN_LEFT, 0);
		}
		content->Pop();
	}
	content->Pop();
	fCheckBoxes[12] = new VD_CheckBox(Localize(kRocCheckBoxes[12].label), kOptionChanged, kRocFollow);
	content->AddChild(fCheckBoxes[12], VD_View::ALIGN_LEFT, 0);
	content->AddChild(new VD_StaticText(Localize(
	                      "/Dialogs/RenderOptionsConfigs/TheseOptionsAreAppliedOnlyIfSelected=These "
	                      "options are applied only if selected:")),
	    VD_View::ALIGN_LEFT, 0);
	content->PushH(VD_View::ALIGN_LEFT, 8);
	fPresetBox = new VD_CheckBox(
	    Localize("/Windows/RenderOptionsConfigs/Preset=Preset:"), kPresetToggled, kRocFollow);
	content->AddChild(fPresetBox, VD_View::ALIGN_CENTER, 0);
	fPresetPopup = new VD_PopupMenu(kRocPresetWidth, true, kRocFollow);
	fPresetMenu = new ExportPresetMenu("Preset", kFirstPresetCode, true);
	fPresetMenu->Fill(ExportPresetMenu::kFillEverything);
	fPresetPopup->SetMenu(fPresetMenu);
	content->AddChild(fPresetPopup, VD_View::ALIGN_CENTER, 0);
	content->Pop();
	fCheckBoxes[kRocLayerCompsBox]
	    = new VD_CheckBox(Localize(kRocAllLayerCompsLabel), kOptionChanged, kRocFollow);
	content->AddChild(fCheckBoxes[kRocLayerCompsBox], VD_View::ALIGN_LEFT, 0);
	layout->AddChild(box, VD_View::ALIGN_FILL, 0);

	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kRocButtonWidth, true);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	SetDefaultButtons(ok, nullptr);
	AddView(layout);

	BuildConfigurationMenu();
	SelectConfiguration(fSelected);
	EnableControls(fSelected >= 0);
}

RenderOptionsConfigsDlog::~RenderOptionsConfigsDlog()
{
	fConfigurations.DeleteAll();
}

RenderOptions* RenderOptionsConfigsDlog::ConfigurationAt(int32_t index) const
{
	return static_cast<RenderOptions*>(fConfigurations.ItemAt(index));
}

VD_Menu* RenderOptionsConfigsDlog::ConfigurationMenu() const
{
	return fConfigurationPopup->Menu();
}

void RenderOptionsConfigsDlog::LoadConfigurations()
{
	fConfigurations.DeleteAll();
	fSelected = -1;
	const VD_Path folder = _Folder();
	if (folder.IsEmpty() || !folder.IsFolder())
		return;
	RenderOptions::LoadAll(folder.Buffer(), fConfigurations);
	fConfigurations.Sort(&RenderOptions::CompareByName);
	const VD_String name = RenderOptionsPrefs(RocPrefsFolder()).DefaultConfigurationName();
	if (name.IsEmpty())
		return;
	for (int32_t i = 0; i < fConfigurations.Count(); i++) {
		if (ConfigurationAt(i)->Name().Equals(name)) {
			fSelected = i;
			return;
		}
	}
}

void RenderOptionsConfigsDlog::BuildConfigurationMenu()
{
	const RenderOptions* selected = fSelected >= 0 ? ConfigurationAt(fSelected) : nullptr;
	VD_Menu* menu = ConfigurationMenu();
	menu->RemoveAllItems();
	menu->AddItem(Localize(kRocFactoryDefaults), 0, kSelect);
	if (fConfigurations.Count() > 0) {
		fConfigurations.Sort(&RenderOptions::CompareByName);
		menu->AddSeparator();
		for (int32_t i = 0; i < fConfigurations.Count(); i++)
			menu->AddItem(ConfigurationAt(i)->Name().Buffer(), 0, kSelect);
	}
	menu->AddSeparator();
	menu->AddItem(Localize("/Dialogs/RenderOptionsConfigs/MakeNewConfiguration=Make New "
	                       "Configuration"),
	    0, kMakeNew);
	menu->UncheckAll();
	fSelected = selected != nullptr ? fConfigurations.IndexOf(selected) : -1;
	menu->CheckItemAt(fSelected >= 0 ? fSelected + kRocFirstConfigurationItem : 0);
}

void RenderOptionsConfigsDlog::SelectConfiguration(int32_t index)
{
	if (index < 0 || index >= fConfigurations.Count()) {
		fWorking = RenderOptions();
		fSelected = -1;
		fNameField->SetValue(Localize(kRocFactoryDefaults), true, false);
		return;
	}
	fWorking = *ConfigurationAt(index);
	fSelected = index;
	fNameField->SetValue(fWorking.Name().Buffer(), true, false);
}

void RenderOptionsConfigsDlog::EnableControls(bool on)
{
	fDeleteButton->Enable(on);
	fNameField->Enable(on);
	for (VD_CheckBox* box : fCheckBoxes)
		box->Enable(on);
	fPresetBox->Enable(on);
	fPresetPopup->Enable(on && fPresetBox->Value());
}

void RenderOptionsConfigsDlog::UpdateValues(bool store)
{
	if (store) {
		_OnOK();
		return;
	}
	for (int32_t i = 0; i < kRocLayerCompsBox; i++)
		fCheckBoxes[i]->SetValue(fWorking.*kRocCheckBoxes[i].field, true, false);
	fCheckBoxes[kRocLayerCompsBox]->SetValue(
	    fWorking.exportLayerCompIndex == RenderOptions::kAllLayerComps, true, false);
	fPresetBox->SetValue(!fWorking.outputFormatName.IsEmpty(), true, false);
	fPresetMenu->UncheckAll();
	VD_String key = fWorking.outputFormatName;
	if (key.IsEmpty())
		key = AppPrefs().preferredExportFormat;
	const ExportFormat format = ExportFormat::ParseKey(key.Buffer());
	const ExportFormat* item = FindFormatByName(fPresetMenu->Formats(), format.name.Buffer());
	if (item == nullptr) {
		// The group's default: PNG for images, the first preset otherwise.
		const char* fallback = format.kind == ExportFormat::kImage ? "PNG" : nullptr;
		for (int32_t i = 0; item == nullptr && i < fPresetMenu->Formats().Count(); i++) {
			const ExportFormat* candidate = fPresetMenu->Formats().FormatAt(i);
			if (fallback != nullptr ? candidate->name.Equals(fallback)
			                        : candidate->kind == format.kind)
				item = candidate;
		}
	}
	if (item != nullptr)
		fPresetMenu->SetChecked(item->id, true);
	else if (fPresetMenu->CountItems() > 0)
		fPresetMenu->CheckItemAt(0);
	fPresetPopup->Enable(fPresetBox->IsEnabled() && fPresetBox->Value());
	fPresetPopup->Draw();
}

void RenderOptionsConfigsDlog::_OnOK()
{
	if (fSelected < 0)
		return;
	RenderOptions* selected = ConfigurationAt(fSelected);
	for (int32_t i = 0; i < kRocLayerCompsBox; i++)
		selected->*kRocCheckBoxes[i].field = fCheckBoxes[i]->Value();
	selected->exportLayerCompIndex
	    = fCheckBoxes[kRocLayerCompsBox]->Value() ? RenderOptions::kAllLayerComps : -1;
	selected->exportLayerCompID.Set("");
	selected->exportLayerCompName.Set("");
	const ExportFormat* format
	    = fPresetBox->Value() ? fPresetMenu->FormatForCode(fPresetMenu->FirstCheckedMsg()) : nullptr;
	selected->outputFormatName = format != nullptr ? format->Key() : VD_String();
	fWorking = *selected;
	SaveSelection(true);
}

void RenderOptionsConfigsDlog::SaveSelection(bool saveConfigurationFile)
{
	RenderOptionsPrefs prefs(RocPrefsFolder());
	VD_Message message;
	(void)prefs.Load(message);
	if (fSelected >= 0) {
		RenderOptions* selected = ConfigurationAt(fSelected);
		if (saveConfigurationFile)
			(void)selected->Save();
		if (fDefaultMode)
			message.Set(RenderOptionsPrefs::kDefaultConfigKey, selected->Name().Buffer());
	} else if (fDefaultMode) {
		message.Set(RenderOptionsPrefs::kDefaultConfigKey, "");
	}
	(void)prefs.Save(message);
}

void RenderOptionsConfigsDlog::Relayout()
{
	fConfigurationPopup->Draw();
	RelayoutWindow();
}

void RenderOptionsConfigsDlog::_WarnAlert(const char* message, const char* informative)
{
	(void)ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1, message, informative, nullptr,
	    Localize("/Strings/OK=OK"));
}

void RenderOptionsConfigsDlog::_SelectItem(int32_t position)
{
	VD_Menu* menu = ConfigurationMenu();
	menu->UncheckAll();
	menu->CheckItemAt(position);
	if (position == 0) {
		SelectConfiguration(-1);
		EnableControls(false);
	} else {
		SelectConfiguration(position - kRocFirstConfigurationItem);
		EnableControls(fSelected >= 0);
	}
	UpdateValues(false);
	Relayout();
	SaveSelection(false);
}

void RenderOptionsConfigsDlog::MakeNewConfiguration()
{
	const VD_Path folder = _Folder();
	VD_Menu* menu = ConfigurationMenu();
	const bool usable = !folder.IsEmpty() && folder.ParentFolder().IsFolder()
	    && (folder.IsFolder() || folder.CreateFolder(false, false));
	if (!usable) {
		_WarnAlert(Localize("/Dialogs/RenderOptionsConfigs/NeedUserContentFolderToSaveRenderOptions="
		                    "This feature requires that you specify a custom content folder where "
		                    "render options configuration files may be saved."),
		    Localize("/Windows/BatchExport/SelectSetCustomContentFolder=Select Set Custom Content "
		             "Folder from the Help menu to specify this folder"));
		menu->UncheckAll();
		menu->CheckItemAt(0);
		SaveSelection(false);
		return;
	}
	NamePrompt prompt = sRocNamePrompt != nullptr ? sRocNamePrompt : &RocSystemNamePrompt;
	while (true) {
		VD_String entry = fLastEntry;
		if (!prompt(Owner(),
		        Localize("/Dialogs/RenderOptionsConfigs/MakeNewConfiguration=Make New Configuration"),
		        Localize("/Window/BatchExport/EnterNameForNewOptionSet=Enter a name for your new "
		                 "render options configuration:"),
		        entry)) {
			menu->UncheckAll();
			menu->CheckItemAt(fSelected >= 0 ? fSelected + kRocFirstConfigurationItem : 0);
			break;
		}
		fLastEntry = entry;
		if (entry.IsEmpty())
			continue;
		const VD_String name = CleanName(entry.Buffer());
		if (name.IsEmpty()) {
			_WarnAlert(Localize(kRocValidFileName), Localize(kRocPleaseEnterAnother));
			fLastEntry.Set("");
			continue;
		}
		VD_Path path(folder);
		path.Append(VD_String("%s.json", name.Buffer()));
		if (path.Exists()) {
			_WarnAlert(VD_String(Localize("/Dialogs/RenderOptionsConfigs/"
			                              "ThereIsAlreadyAConfiguraionNamed=There is already a "
			                              "configuration named %s."),
			               name.Buffer())
			               .Buffer(),
			    Localize(kRocPleaseEnterAnother));
			fLastEntry.Set("");
			continue;
		}
		auto* created = new RenderOptions();
		created->CopyFromSettings(nullptr, path.Buffer(), nullptr, nullptr);
		if (created->Save() != 0) {
			delete created;
			_WarnAlert(Localize("/Dialogs/RenderOptionsConfigs/"
			                    "AFileErrorPreventedSavingRenderConfigFile=A file system error "
			                    "prevented saving the new configuation file!"),
			    nullptr);
			break;
		}
		fConfigurations.Append(created);
		fSelected = fConfigurations.Count() - 1;
		fWorking = *created;
		BuildConfigurationMenu();
		UpdateValues(false);
		break;
	}
	Relayout();
	EnableControls(fSelected >= 0);
	fNameField->SetValue(
	    fSelected >= 0 ? fWorking.Name().Buffer() : Localize(kRocFactoryDefaults), true, false);
	SaveSelection(false);
}

void RenderOptionsConfigsDlog::DeleteConfiguration()
{
	if (fSelected < 0) {
		Beep(0);
		return;
	}
	RenderOptions* selected = ConfigurationAt(fSelected);
	const int32_t answer = ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1,
	    VD_String(Localize("/Dialogs/RenderOptionsConfigs/AreYouSureYouWantToDelete=Are you sure "
	                       "you want to delete the configuration named '%s'?"),
	        selected->Name().Buffer())
	        .Buffer(),
	    "", nullptr, Localize("/Strings/Continue=Continue"), Localize("/Strings/Cancel=Cancel"));
	if (answer != 0)
		return;
	if (selected->IsFile()) {
		if (!selected->Delete()) {
			_WarnAlert(Localize("/Dialogs/RenderOptionsConfigs/FailedDeletingRenderConfig=An system "
			                    "error prevented deleting the selected configuration file!"),
			    nullptr);
			return;
		}
		selected->Set("");
	}
	const int32_t old = fSelected;
	delete static_cast<RenderOptions*>(fConfigurations.RemoveAt(old));
	fSelected = -1;
	if (fConfigurations.Count() > 0)
		SelectConfiguration(std::min(old + 1, fConfigurations.Count() - 1));
	else
		SelectConfiguration(-1);
	BuildConfigurationMenu();
	Relayout();
	EnableControls(fSelected >= 0);
	UpdateValues(false);
	SaveSelection(false);
}

bool RenderOptionsConfigsDlog::RenameConfiguration()
{
	RenderOptions* selected = ConfigurationAt(fSelected);
	if (selected == nullptr)
		return true;
	const VD_String name = CleanName(fNameField->Value());
	if (name.IsEmpty()) {
		_WarnAlert(Localize(kRocValidFileName), Localize(kRocPleaseEnterAnother));
		fNameField->SetValue(selected->Name().Buffer(), true, false);
		return false;
	}
	const int32_t result = selected->Rename(VD_String("%s.json", name.Buffer()).Buffer());
	if (result == 0) {
		SelectConfiguration(fSelected);
		BuildConfigurationMenu();
		Relayout();
		EnableControls(fSelected >= 0);
		UpdateValues(false);
		SaveSelection(true);
		return true;
	}
	VD_String informative;
	if (result == RenderOptions::kNameExists) {
		informative = Localize("/Dialogs/RenderOptionsConfigs/AnItemWithThatNameAlreadyExists=An "
		                       "item with that name already exists.");
	} else {
		informative = Localize("/Dialogs/RenderOptionsConfigs/"
		                       "TheSystemWontLetUsRenameTheConfiguration=The file may be missing, in "
		                       "use outside of this application, or otherwise protected from being "
		                       "renamed by the system at this time");
		informative.AppendChar(' ');
		informative.Append(Localize("/Dialogs/RenderOptionsConfigs/"
		                            "AdditionallyTheConfigrationNameMustBeValidFileName=Additionally, "
		                            "the configuration name must be a valid file name."));
	}
	_WarnAlert(Localize("/Dialogs/RenderOptionsConfigs/AnErrorPreventedRenamingOptionsConfig=An "
	                    "error prevented renaming the configuration file on disk"),
	    informative.Buffer());
	return false;
}

bool RenderOptionsConfigsDlog::OnValidate()
{
	if (fSelected < 0)
		return true;
	if (!VD_String(fNameField->Value()).Equals(ConfigurationMenu()->FirstCheckedLabel()))
		return RenameConfiguration();
	return true;
}

void RenderOptionsConfigsDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	const int32_t code = message->fWhat;
	switch (code) {
	case kSelect:
		_SelectItem(ConfigurationMenu()->FirstChecked());
		return;
	case kMakeNew:
		MakeNewConfiguration();
		return;
	case kDelete:
		DeleteConfiguration();
		return;
	case kOptionChanged:
		if (OnValidate())
			_OnOK();
		return;
	case kNameChanged:
		if (fSelected >= 0)
			(void)OnValidate();
		return;
	case kPresetToggled:
		fPresetPopup->Enable(fPresetBox->Value());
		return;
	default:
		break;
	}
	if (fPresetMenu->IsCode(code)) {
		_OnOK();
		return;
	}
	VD_Dialog::HandleMessage(message);
}
