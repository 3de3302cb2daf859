#include "dialogs/export/exportsettingsdlog.h"
#include "dialogs/export/exportsettingsdlog_p.h"

#include <algorithm>
#include <memory>

#include "application/appprefs.h"
#include "dialogs/export/renderoptionsconfigsdlog.h"
#include "export/animgifpopup.h"
#include "export/exportdestinationmenu.h"
#include "export/exportformatmenu.h"
#include "export/exportpresetmenu.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "lib_kovo/render/renderoptions.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// The first configuration item's position in the configuration menu.
constexpr int32_t kEsdFirstConfigurationItem = 3;
constexpr const char* kEsdRenderOptionsFolder = "Render Options";
constexpr const char* kEsdRenderOptionsPref = "ExportAnimationRenderOptions";

struct EsdPrefFlag {
	const char* key;
	bool ExportSettings::*field;
};

constexpr EsdPrefFlag kEsdPrefFlags[] = {
    {"extraImageQuality", &ExportSettings::extraImageQuality},
    {"layerEffects", &ExportSettings::layerEffects},
    {"halfSize", &ExportSettings::halfSize},
    {"halfFps", &ExportSettings::halfFps},
    {"antialiasing", &ExportSettings::antialiasing},
    {"shapeEffects", &ExportSettings::shapeEffects},
    {"reducedParticles", &ExportSettings::reducedParticles},
    {"useNTSCColors", &ExportSettings::useNTSCColors},
    {"dontPremultiply", &ExportSettings::dontPremultiply},
    {"variableWidths", &ExportSettings::variableWidths},
    {"enableMultiThreading", &ExportSettings::enableMultithreading},
    {"overwriteExistingFiles", &ExportSettings::overwriteExistingFiles},
    {"renderMutedChannels", &ExportSettings::renderMutedChannels},
};

VD_Path EsdRenderOptionsFolder()
{
	VD_Path folder = KovoModelState::Instance().editableFilesDir;
	if (folder.IsEmpty())
		return folder;
	folder.Append(kEsdRenderOptionsFolder);
	return folder;
}

} // namespace

void ExportSettingsDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	const int32_t code = message->fWhat;
	if (fFormatMenu->IsGroupCode(code)) {
		fFormatMenu->FillPresetMenu(fPresetMenu);
		fPresetPopup->Draw();
		UpdateForFormat();
		UpdateNameExtension();
		return;
	}
	if (fPresetMenu->IsCode(code)) {
		UpdateForFormat();
		UpdateNameExtension();
		return;
	}
	if (code >= kFirstLayerCompCode && code <= kLastLayerCompCode)
		return;
	if (ExportDestinationMenu::IsRecentFolderCode(code)
	    || ExportDestinationMenu::IsDefaultCode(code)) {
		_DestinationItem(code);
		return;
	}
	if (ExportDestinationMenu::IsChooseFolderCode(code)) {
		_ChooseFolder();
		return;
	}
	if (ExportDestinationMenu::IsRemoveCode(code)) {
		_RemoveRecentFolder(code);
		return;
	}
	if (IsGIFColorsCode(code))
		return;
	switch (code) {
	case kApplyConfiguration:
		_ApplyConfiguration(ConfigurationMenu()->FirstChecked());
		return;
	case kEditConfigurations:
		_EditConfigurations();
		return;
	case kFolderPicked:
		if (message->HasKey("path"))
			_FolderPicked(message);
		else
			_ChooseFolder();
		return;
	case kEntireAnimation:
		_EntireAnimation();
		return;
	case kSaveAsDefaults:
		_SaveAsDefaults();
		return;
	case MSG_OK:
		UpdateValues(true);
		if (fCallerSettings != nullptr)
			fCallerSettings->Assign(*fSettings);
		break;
	default:
		break;
	}
	VD_Dialog::HandleMessage(message);
}

void ExportSettingsDlog::LoadConfigurations()
{
	fConfigurations.DeleteAll();
	const VD_Path folder = EsdRenderOptionsFolder();
	if (folder.IsEmpty() || !folder.IsFolder())
		return;
	RenderOptions::LoadAll(folder.Buffer(), fConfigurations);
	fConfigurations.Sort(&RenderOptions::CompareByName);
}

void ExportSettingsDlog::FillConfigurationMenu()
{
	VD_Menu* menu = ConfigurationMenu();
	menu->RemoveAllItems();
	menu->AddItem(Localize("/Dialogs/ExportSettings/ChooseAConfigurationToApply=Choose a "
	                       "configuration to apply"),
	    0, 0);
	menu->SetItemEnabledAt(0, false);
	menu->AddItem(Localize("/Dialogs/ExportSettings/FactoryDefaults=Factory Defaults"), 0,
	    kApplyConfiguration);
	if (fConfigurations.Count() > 0) {
		fConfigurations.Sort(&RenderOptions::CompareByName);
		menu->AddSeparator();
		for (int32_t i = 0; i < fConfigurations.Count(); i++) {
			auto* options = static_cast<RenderOptions*>(fConfigurations.ItemAt(i));
			menu->AddItem(options->Name().Buffer(), 0, kApplyConfiguration);
		}
	}
	menu->AddSeparator();
	menu->AddItem(Localize("/Dialogs/ExportSettings/EditConfigurations=Edit Configurations..."), 0,
	    kEditConfigurations);
	menu->UncheckAll();
	menu->CheckItemAt(0);
}

void ExportSettingsDlog::_ApplyConfiguration(int32_t position)
{
	VD_String formatKey;
	const RenderOptions* applied = nullptr;
	if (position == 1) {
		const RenderOptions factory;
		factory.ApplyToSettings(fSettings.get(), false, nullptr, nullptr);
		formatKey = fSettings->outputFormat.Key();
	} else if (position >= kEsdFirstConfigurationItem
	    && position - kEsdFirstConfigurationItem < fConfigurations.Count()) {
		applied = static_cast<RenderOptions*>(
		    fConfigurations.ItemAt(position - kEsdFirstConfigurationItem));
		applied->ApplyToSettings(fSettings.get(), false, nullptr, nullptr);
		fSettings->exportLayerCompIndex = -1;
		formatKey = applied->outputFormatName;
	} else {
		return;
	}
	if (!formatKey.IsEmpty()) {
		_SelectFormatInMenus(ExportFormat::ParseKey(formatKey.Buffer()));
		_TakeCheckedFormat();
	}
	VD_Menu* menu = ConfigurationMenu();
	menu->UncheckAll();
	menu->CheckItemAt(0);
	fConfigurationPopup->Draw();
	UpdateValues(false);
	if (applied != nullptr && applied->exportEntireAnimation) {
		int32_t start = 0;
		int32_t end = 0;
		_DocumentRange(start, end);
		fStartField->SetValue(start, true, false);
		fEndField->SetValue(std::max(start, end), true, false);
	}
}

void ExportSettingsDlog::_EditConfigurations()
{
	RenderOptionsConfigsDlog editor(Owner(), false);
	(void)editor.DoModal();
	LoadConfigurations();
	FillConfigurationMenu();
	fConfigurationPopup->Draw();
}

void ExportSettingsDlog::_EntireAnimation()
{
	_DocumentRange(fSettings->startFrame, fSettings->endFrame);
	UpdateFrameFields();
}

void ExportSettingsDlog::_SaveAsDefaults()
{
	UpdateValues(true);
	if (fStore == nullptr)
		return;
	// The store empties the path and the frames and tells its listeners.
	fStore->SetDefaultOptions(*fSettings);
	fStore->Write();
}

void ExportSettingsDlog::_DestinationItem(int32_t code)
{
	const VD_Path folder = fDestinationMenu->FolderForCode(code);
	fDestinationMenu->SetCurrentPath(folder.Buffer());
}

void ExportSettingsDlog::_ChooseFolder()
{
	fFolderChoicePending = true;
	_OpenFolderChooser();
	if (!fFolderChoicePending)
		return;
	// Cancelled, or refused and not replaced: the destination shown before comes back.
	fFolderChoicePending = false;
	const VD_Path current
	    = ExportDestinationMenu::FolderOfPath(fDestinationMenu->CurrentFolder().Buffer());
	fDestinationMenu->SelectFolder(current.Buffer());
	fDestinationPopup->Draw();
}

void ExportSettingsDlog::_OpenFolderChooser()
{
	// The chooser opens where the destination now points.
	const VD_Path start
	    = ExportDestinationMenu::FolderOfPath(fDestinationMenu->CurrentFolder().Buffer());
	EsdActiveFolderChooser()(Owner(),
	    Localize("/Windows/ExportSettings/SelectExportFolder=Select Export Folder"), this,
	    kFolderPicked, start.Buffer());
}

void ExportSettingsDlog::_FolderPicked(VD_Message* message)
{
	VD_Path folder;
	(void)message->GetPath("path", folder);
	if (!folder.IsEmpty() && folder.IsFolder() && folder.IsWritable()) {
		if (fStore != nullptr)
			fStore->AddExportFolder(folder.Buffer());
		fDestinationMenu->SelectFolder(folder.Buffer());
		fDestinationPopup->Draw();
		VD_Path savePath(folder);
		if (fNameField != nullptr) {
			const ExportFormat* format = CheckedFormat();
			savePath.Append(format != nullptr
			        ? format->FileNameWithExtension(fNameField->Value()).Buffer()
			        : fNameField->Value());
		}
		fSettings->savePath = savePath;
		if (!savePath.IsEmpty())
			fDestinationMenu->SetCurrentPath(
			    fNameField != nullptr ? savePath.ParentFolder().Buffer() : savePath.Buffer());
		fFolderChoicePending = false;
		return;
	}
	const int32_t answer = ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1,
	    Localize("/Windows/BatchExport/TheFolderSelectedCannotBeUsed=The folder you selected "
	             "cannot be used."),
	    Localize("/Windows/BatchExport/YouDoNotHavePermissionToWriteToThatFolder=You do not have "
	             "the required permission to write to that folder."),
	    Localize("/Windows/BatchExport/PleaseChooseAFolderYouCanAccess=Please choose a folder you "
	             "have permission to access."),
	    Localize("/Strings/OK=OK"), Localize("/Strings/Cancel=Cancel"));
	if (answer == 0)
		_OpenFolderChooser();
}

void ExportSettingsDlog::_RemoveRecentFolder(int32_t code)
{
	const VD_Path removed = fDestinationMenu->FolderForRemoveCode(code);
	if (fStore != nullptr && !removed.IsEmpty()
	    && fStore->ExportFolders().IndexOf(removed.Buffer()) >= 0)
		fStore->RemoveExportFolder(removed.Buffer());
	const VD_Path current
	    = ExportDestinationMenu::FolderOfPath(fDestinationMenu->CurrentFolder().Buffer());
	if (current.IsEmpty() || current.Equals(removed.Buffer())) {
		fDestinationMenu->SelectDefault();
	} else {
		fDestinationMenu->SelectFolder(current.Buffer());
		if (VD_Wnd* window = fDestinationPopup->GetWnd())
			fDestinationMenu->Popup(window,
			    fDestinationPopup->ViewToWindow(VD_Point(0, fDestinationPopup->Height() - 1)), 0);
	}
	fDestinationPopup->Draw();
}

void ExportSettingsDlog::SaveRenderOptionPrefs()
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return;
	auto flags = std::make_unique<VD_Message>(0);
	for (const EsdPrefFlag& flag : kEsdPrefFlags)
		flags->Set(flag.key, (*fSettings).*flag.field ? "TRUE" : "FALSE");
	app->GetPrefs().Set(kEsdRenderOptionsPref, std::move(flags));
	(void)app->SaveUserPrefs();
}
