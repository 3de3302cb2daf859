#include "dialogs/export/exportsettingsdlog.h"
#include "dialogs/export/exportsettingsdlog_p.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "application/appprefs.h"
#include "export/animgifpopup.h"
#include "export/exportdestinationmenu.h"
#include "export/exportformatmenu.h"
#include "export/exportpresetmenu.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "lib_kovo/render/renderoptions.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kEsdFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kEsdVertical = 1;
constexpr int32_t kEsdButtonWidth = 64;
constexpr int32_t kEsdPathWidth = 330;
constexpr int32_t kEsdFrameFieldWidth = 44;
constexpr int32_t kEsdFormatPopupWidth = 250;
constexpr int32_t kEsdLayerCompPopupWidth = 150;
constexpr int32_t kEsdDestinationPopupWidth = 400;
constexpr int32_t kEsdNameFieldWidth = 250;
constexpr int32_t kEsdConfigurationPopupWidth = 230;
// The size limits of the animated GIF writer and of the legacy QuickTime exporter.
constexpr int32_t kEsdMaxGIFWidth = 1920;
constexpr int32_t kEsdMaxGIFHeight = 1080;
constexpr int32_t kEsdMaxQuickTimeSize = 4000;

ExportSettingsDlog::FolderChooser sEsdFolderChooser = nullptr;
int32_t sEsdProcessorCount = 0;

void EsdSystemFolderChooser(
    VD_Wnd* owner, const char* title, VD_Handler* reply, int32_t code, const char* startFolder)
{
	(void)SelectFolder(owner, title, reply, code, startFolder);
}

int32_t EsdProcessorCount()
{
	return sEsdProcessorCount > 0 ? sEsdProcessorCount : std::max(ProcessorCount(), 1);
}

VD_Box* EsdBox(const char* title, VD_LayoutView*& content)
{
	auto* box = new VD_Box(Localize(title));
	content = new VD_LayoutView(kEsdVertical, 8, VD_Point(8, 8), kEsdFollow);
	box->AddChild(content);
	return box;
}

VD_CheckBox* EsdCheckBox(VD_LayoutView* layout, const char* label, int32_t message = 0)
{
	auto* box = new VD_CheckBox(Localize(label), message, kEsdFollow);
	layout->AddChild(box, VD_View::ALIGN_LEFT, 0);
	return box;
}

} // namespace

ExportSettingsDlog::FolderChooser EsdActiveFolderChooser()
{
	return sEsdFolderChooser != nullptr ? sEsdFolderChooser : &EsdSystemFolderChooser;
}

void ExportSettingsDlog::SetFolderChooser(FolderChooser chooser)
{
	sEsdFolderChooser = chooser;
}

void ExportSettingsDlog::SetProcessorCountForTesting(int32_t count)
{
	sEsdProcessorCount = count;
}

ExportSettingsDlog::ExportSettingsDlog(const std::vector<KovoDoc*>& documents,
    ExportSettings* settings, ExportSettingsStore* store, VD_Wnd* parent,
    bool legacyQuickTimeAllowed)
    : VD_Dialog(Localize("/Dialogs/ExportSettings/Title=Export Settings"), parent)
    , fDocuments(documents)
    , fCallerSettings(settings)
    , fSettings(std::make_unique<ExportSettings>())
    , fStore(store)
    , fLegacyAllowed(legacyQuickTimeAllowed)
{
	fDocuments.erase(std::remove(fDocuments.begin(), fDocuments.end(), nullptr), fDocuments.end());
	SetWindowName("ExportSettingsDlog");
	LoadConfigurations();
	if (fCallerSettings != nullptr)
		fSettings->Assign(*fCallerSettings);
	else
		fSettings->Reset();

	auto* layout = new VD_LayoutView(kEsdVertical, 4, VD_Point(8, 8), kEsdFollow);
	layout->AddChild(_BuildProjectBox(), VD_View::ALIGN_FILL, 0);
	layout->AddChild(_BuildOutputBox(), VD_View::ALIGN_FILL, 0);
	layout->AddChild(_BuildRenderOptionsBox(), VD_View::ALIGN_FILL, 0);
	layout->AddChild(_BuildDestinationBox(), VD_View::ALIGN_FILL, 0);

	fConfigurationPopup = new VD_PopupMenu(kEsdConfigurationPopupWidth, true, kEsdFollow);
	fConfigurationPopup->SetMenu(new VD_Menu(Localize(
	    "/Dialogs/ExportSettings/RenderOptionsConfig=Render Options Configuration")));
	FillConfigurationMenu();
	// Wide enough for the prompt it shows until a configuration is applied.
	const int32_t configurationWidth = std::max(kEsdConfigurationPopupWidth,
	    fConfigurationPopup->WidthForLabel(fConfigurationPopup->CurrentLabel().Buffer()));
	fConfigurationPopup->SetSize(configurationWidth, fConfigurationPopup->Height());
	fConfigurationPopup->SetPreferredSize(configurationWidth, fConfigurationPopup->Height());
	layout->AddChild(fConfigurationPopup, VD_View::ALIGN_CENTER, 0);

	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	layout->AddChild(new VD_Button(Localize("/Dialogs/ExportSettings/SaveAsDefaults=Save As Defaults"),
	                     kSaveAsDefaults, kEsdButtonWidth, false),
	    VD_View::ALIGN_CENTER, 0);
	// A square gap of the standard control height between the two groups.
	auto* spacer = new VD_StaticText("");
	spacer->SetSize(StandardButtonHeight(), StandardButtonHeight());
	layout->AddChild(spacer, VD_View::ALIGN_CENTER, 0);
	fOKButton = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kEsdButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kEsdButtonWidth, false);
	layout->AddChild(fOKButton, VD_View::ALIGN_CENTER, 0);
	layout->AddChild(cancel, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	SetDefaultButtons(fOKButton, cancel);
	AddView(layout);

	UpdateFrameFields();
	_ChooseInitialDestination();
}

ExportSettingsDlog::~ExportSettingsDlog()
{
	fConfigurations.DeleteAll();
}

KovoDoc* ExportSettingsDlog::_FirstDocument() const
{
	return fDocuments.empty() ? nullptr : fDocuments.front();
}

VD_Menu* ExportSettingsDlog::LayerCompMenu() const
{
	return fLayerCompPopup->Menu();
}

VD_Menu* ExportSettingsDlog::ConfigurationMenu() const
{
	return fConfigurationPopup->Menu();
}

VD_View* ExportSettingsDlog::_BuildProjectBox()
{
	VD_LayoutView* content = nullptr;
	VD_Box* box = EsdBox("/Windows/ExportSettings/Project=Project", content);
	content->PushH(VD_View::ALIGN_LEFT, 8);
	content->AddChild(
	    new VD_StaticText(Localize("/Windows/ExportSettings/Path=Path:")), VD_View::ALIGN_CENTER, 0);
	fPathText = new VD_DynamicText("", kEsdPathWidth);
	content->AddChild(fPathText, VD_View::ALIGN_CENTER, 0);
	content->Pop();

	content->PushH(VD_View::ALIGN_CENTER, 8);
	if (IsMultiMode()) {
		fEntireAnimationBox = new VD_CheckBox(
		    Localize("/Windows/ExportSettings/ExportEntireAnimation=Export Entire Animation"),
		    kEntireAnimation, kEsdFollow);
		fEntireAnimationBox->SetValue(true, false, false);
		content->AddChild(fEntireAnimationBox, VD_View::ALIGN_CENTER, 0);
	}
	content->AddChild(new VD_StaticText(Localize("/Windows/BatchExport/StartFrame=Start frame:")),
	    VD_View::ALIGN_CENTER, 0);
	fStartField = new VD_TextControl(kEsdFrameFieldWidth, "0", 0, FIELD_UINT);
	content->AddChild(fStartField, VD_View::ALIGN_CENTER, 0);
	content->AddChild(new VD_StaticText(Localize("/Windows/BatchExport/EndFrame=End frame:")),
	    VD_View::ALIGN_CENTER, 0);
	fEndField = new VD_TextControl(kEsdFrameFieldWidth, "0", 0, FIELD_UINT);
	content->AddChild(fEndField, VD_View::ALIGN_CENTER, 0);
	if (!IsMultiMode()) {
		fEntireAnimationButton = new VD_ShortButton(
		    Localize("/Dialogs/Animation/EntireAnimation=Entire Animation"), kEntireAnimation,
		    kEsdFollow);
		content->AddChild(fEntireAnimationButton, VD_View::ALIGN_CENTER, 0);
	}
	content->Pop();
	return box;
}

VD_View* ExportSettingsDlog::_BuildOutputBox()
{
	VD_LayoutView* content = nullptr;
	VD_Box* box = EsdBox("/Dialogs/ExportSettings/Output=Output", content);
	content->PushH(VD_View::ALIGN_CENTER, 8);
	content->PushV(VD_View::ALIGN_CENTER, 8);
	content->AddChild(new VD_StaticText(Localize("/Dialogs/ExportSettings/Format=Format:")),
	    VD_View::ALIGN_RIGHT, 0);
	content->AddChild(new VD_StaticText(Localize("/Dialogs/ExportSettings/Preset=Preset:")),
	    VD_View::ALIGN_RIGHT, 0);
	content->Pop();
	content->PushV(VD_View::ALIGN_CENTER, 8);
	fFormatPopup = new VD_PopupMenu(kEsdFormatPopupWidth, true, kEsdFollow);
	fFormatMenu = new ExportFormatMenu("Format", kFirstFormatCode, fLegacyAllowed);
	fFormatPopup->SetMenu(fFormatMenu);
	content->AddChild(fFormatPopup, VD_View::ALIGN_LEFT, 0);
	fPresetPopup = new VD_PopupMenu(kEsdFormatPopupWidth, true, kEsdFollow);
	fPresetMenu = new ExportPresetMenu("Presets", kFirstPresetCode, true);
	fPresetPopup->SetMenu(fPresetMenu);
	content->AddChild(fPresetPopup, VD_View::ALIGN_LEFT, 0);
	content->Pop();
	content->Pop();
	fFormatMenu->UncheckAll();
	fFormatMenu->CheckItemAt(0);
	fFormatMenu->FillPresetMenu(fPresetMenu);
	return box;
}

VD_View* ExportSettingsDlog::_BuildRenderOptionsBox()
{
	VD_LayoutView* content = nullptr;
	VD_Box* box = EsdBox("/Dialogs/ExportSettings/RenderOptions=Render Options", content);
	content->PushH(VD_View::ALIGN_LEFT, 16);
	VD_LayoutView* left = content->PushV(VD_View::ALIGN_TOP, 4);
	fMultiThreading = EsdCheckBox(left,
	    "/Dialogs/ExportSettings/EnableMultithreadedRendering=Enable multi-threaded rendering");
	// Built with the widest numbers, so that the relabelled box keeps room for its text.
	const VD_String halfLabel(Localize("/Dialogs/ExportSettings/RenderHalfDimensions=Render at half "
	                                   "dimensions (%dx%d)"),
	    9999, 9999);
	fHalfSize = new VD_CheckBox(halfLabel.Buffer(), 0, kEsdFollow);
	left->AddChild(fHalfSize, VD_View::ALIGN_LEFT, 0);
	fHalfFps = EsdCheckBox(left, "/Dialogs/ExportSettings/RenderHalfFrameRate=Render at half frame rate");
	fShapeEffects = EsdCheckBox(left, "/Dialogs/ExportSettings/ApplyShapeEffects=Apply shape effects");
	fLayerEffects = EsdCheckBox(left, "/Dialogs/ExportSettings/ApplyLayerEffects=Apply layer effects");
	fReducedParticles = EsdCheckBox(left, "/Dialogs/ExportSettings/ReducedParticles=Reduced particles");
	left->PushH(VD_View::ALIGN_LEFT, 4);
	fLayerCompBox = new VD_CheckBox(
	    Localize("/Dialogs/ExportSettings/RenderLayerComp=Render layer comp:"), 0, kEsdFollow);
	left->AddChild(fLayerCompBox, VD_View::ALIGN_CENTER, 0);
	fLayerCompPopup = new VD_PopupMenu(kEsdLayerCompPopupWidth, true, kEsdFollow);
	auto* comps = new VD_Menu("Layer Comps");
	KovoDoc* document = _FirstDocument();
	const int32_t compCount = document != nullptr ? document->CountLayerComps() : 0;
	for (int32_t i = 0; i < compCount && i <= kLastLayerCompCode - kFirstLayerCompCode; i++)
		comps->AddItem(document->GetLayerComp(i)->Name(), 0, kFirstLayerCompCode + i);
	fLayerCompPopup->SetMenu(comps);
	left->AddChild(fLayerCompPopup, VD_View::ALIGN_CENTER, 0);
	left->Pop();
	fLayerCompBox->Enable(compCount > 0);
	fLayerCompPopup->Enable(compCount > 0);
	if (compCount > 0)
		comps->CheckItemAt(0);
	content->Pop();

	VD_LayoutView* right = content->PushV(VD_View::ALIGN_TOP, 4);
	fAntialiasing = EsdCheckBox(right, "/Dialogs/ExportSettings/AntialiasedEdges=Antialiased edges");
	fExtraSmooth = EsdCheckBox(right, "/Dialogs/ExportSettings/ExtraSmoothImages=Extra-smooth images");
	fNoPremultiply = EsdCheckBox(
	    right, "/Dialogs/ExportSettings/NonPremultipliedAlpha=Do not premultiply alpha channel");
	fNTSCSafe = EsdCheckBox(right, "/Dialogs/ExportSettings/NTSCSafe=Use NTSC-safe colors");
	fMutedChannels
	    = EsdCheckBox(right, "/Dialogs/ExportSettings/RenderMutedChannels=Render muted channels");
	auto* gifControl = new VD_PopupDialog(
	    Localize("/Dialogs/ExportSettings/AnimatedGIFOptions=Animated GIF Options"), false, 0,
	    kEsdFollow);
	fGIFPopup = new AnimGIFPopup(this);
	gifControl->SetDialog(fGIFPopup);
	fGIFControl = gifControl;
	right->AddChild(gifControl, VD_View::ALIGN_LEFT, 0);
	fOverwrite
	    = EsdCheckBox(right, "/Windows/ExportSettings/OverwriteExistingFiles=Overwrite existing files");
	content->Pop();
	content->Pop();
	return box;
}

VD_View* ExportSettingsDlog::_BuildDestinationBox()
{
	VD_LayoutView* content = nullptr;
	VD_Box* box = EsdBox("/Windows/BatchExport/Destination=Destination", content);
	content->PushH(VD_View::ALIGN_LEFT, 8);
	content->PushV(VD_View::ALIGN_CENTER, 8);
	content->AddChild(new VD_StaticText(Localize("/Dialogs/ExportSettings/ExportTo=Export to:")),
	    VD_View::ALIGN_RIGHT, 0);
	if (!IsMultiMode()) {
		content->AddChild(new VD_StaticText(Localize("/Dialogs/ExportSettings/ExportToName=Name:")),
		    VD_View::ALIGN_RIGHT, 0);
	}
	content->Pop();
	content->PushV(VD_View::ALIGN_CENTER, 8);
	KovoDoc* document = _FirstDocument();
	const bool sameFolder = IsMultiMode()
	    || (document != nullptr && document->HasFilePath() && VD_Path(document->FilePath()).Exists());
	fDestinationPopup = new VD_PopupMenu(kEsdDestinationPopupWidth, true, kEsdFollow);
	fDestinationMenu = new ExportDestinationMenu(
	    Localize("/Dialogs/ExportSettings/Destination=Destination"), fStore, sameFolder);
	fDestinationPopup->SetMenu(fDestinationMenu);
	content->AddChild(fDestinationPopup, VD_View::ALIGN_LEFT, 0);
	if (!IsMultiMode()) {
		fNameField = new VD_TextControl(kEsdNameFieldWidth, "", 0, FIELD_TEXT);
		content->AddChild(fNameField, VD_View::ALIGN_LEFT, 0);
	}
	content->Pop();
	content->Pop();
	return box;
}

void ExportSettingsDlog::_ChooseInitialDestination()
{
	const VD_Path folder = fSettings->savePath.ParentFolder();
	if (folder.IsEmpty()) {
		fDestinationMenu->Reset();
	} else {
		bool allThere = true;
		for (KovoDoc* document : fDocuments) {
			if (!VD_Path(document->FilePath()).ParentFolder().Equals(folder.Buffer()))
				allThere = false;
		}
		if (allThere)
			fDestinationMenu->SelectDefault();
		else
			fDestinationMenu->SelectFolder(folder.Buffer());
	}
	fDestinationPopup->Draw();
}

void ExportSettingsDlog::DisableOKWhileRendering()
{
	fOKButton->Enable(false);
	fOKButton->SetToolTip(Localize("/Dialogs/ExportSettings/ButtonDisabledBecauseOfRendering=This "
	                               "button is disabled because the item is currently being "
	                               "rendered."));
}

const ExportFormat* ExportSettingsDlog::CheckedFormat() const
{
	return fPresetMenu->FormatForCode(fPresetMenu->FirstCheckedMsg());
}

void ExportSettingsDlog::_DocumentRange(int32_t& start, int32_t& end) const
{
	start = 0;
	end = 0;
	KovoDoc* document = _FirstDocument();
	if (document == nullptr)
		return;
	start = document->StartFrame();
	end = document->RawEndFrame() > 0 ? document->RawEndFrame() : document->AnimDuration();
}

void ExportSettingsDlog::_SelectFormatInMenus(const ExportFormat& format)
{
	fFormatMenu->UncheckAll();
	fFormatMenu->SetChecked(fFormatMenu->GroupCodeForFormat(format.name.Buffer()), true);
	fFormatMenu->FillPresetMenu(fPresetMenu);
	fPresetMenu->UncheckAll();
	const ExportFormat* preset = FindFormatByName(fPresetMenu->Formats(), format.name.Buffer());
	if (preset == nullptr && fPresetMenu->Formats().Count() > 0)
		preset = fPresetMenu->Formats().FormatAt(0);
	if (preset != nullptr)
		fPresetMenu->SetChecked(preset->id, true);
	if (fPresetMenu->FirstChecked() < 0 && fPresetMenu->CountItems() > 0)
		fPresetMenu->CheckItemAt(0);
	fFormatPopup->Draw();
	fPresetPopup->Draw();
}

void ExportSettingsDlog::_TakeCheckedFormat()
{
	const ExportFormat* checked = CheckedFormat();
	fSettings->outputFormat = checked != nullptr ? *checked
	                                             : ExportFormat(ExportFormat::kImage, "PNG", 0);
	fSettings->videoCodec = LegacyQuickTimeCodec(fSettings->outputFormat.name.Buffer());
	fSettings->depth = LegacyQuickTimeDepth(fSettings->outputFormat.name.Buffer());
	AppPrefs().preferredExportFormat = fSettings->outputFormat.Key();
}

void ExportSettingsDlog::UpdateValues(bool store)
{
	KovoDoc* document = _FirstDocument();
	if (!store) {
		const VD_String pathText = IsMultiMode()
		    ? VD_String(Localize("/Dialogs/ExportSettings/MultipleProjects=(Multiple Projects)"))
		    : VD_Path(document != nullptr ? document->FilePath() : "").FileName();
		fPathText->SetValue(pathText.Buffer(), true, false);
		fPathText->SetToolTip(pathText.Buffer());
		fStartField->SetValue(fSettings->startFrame, true, false);
		fEndField->SetValue(fSettings->endFrame, true, false);
		_SelectFormatInMenus(fSettings->outputFormat);

		fAntialiasing->SetValue(fSettings->antialiasing, true, false);
		fShapeEffects->SetValue(fSettings->shapeEffects, true, false);
		fMutedChannels->SetValue(fSettings->renderMutedChannels, true, false);
		fReducedParticles->SetValue(fSettings->reducedParticles, true, false);
		fLayerEffects->SetValue(fSettings->layerEffects, true, false);
		fHalfSize->SetValue(fSettings->halfSize, true, false);
		fHalfFps->SetValue(fSettings->halfFps, true, false);
		fExtraSmooth->SetValue(fSettings->extraImageQuality, true, false);
		fNTSCSafe->SetValue(fSettings->useNTSCColors, true, false);
		fNoPremultiply->SetValue(fSettings->dontPremultiply, true, false);
		fGIFPopup->numColors = fSettings->animGIF_numColors;
		fGIFPopup->dithering = fSettings->animGIF_dithering;
		fGIFPopup->transparency = fSettings->animGIF_transparency;
		fGIFPopup->frameDifferencing = fSettings->animGIF_frameDifferencing;
		fGIFPopup->UpdateValues(false);
		fOverwrite->SetValue(fSettings->overwriteExistingFiles, true, false);

		const int32_t index = fSettings->exportLayerCompIndex;
		VD_Menu* comps = LayerCompMenu();
		fLayerCompBox->SetValue(index >= 0 && comps->CountItems() > 0, true, false);
		comps->UncheckAll();
		if (index >= 0 && comps->ContainsMessage(kFirstLayerCompCode + index))
			comps->SetChecked(kFirstLayerCompCode + index, true);
		else if (comps->CountItems() > 0)
			comps->CheckItemAt(0);
		fLayerCompPopup->Draw();
		// All compositions show as the first; the choice stays "all" until the user changes it.
		fLoadedAllLayerComps = index == kAllLayerComps && comps->CountItems() > 0;
		fLoadedLayerCompCode = comps->FirstCheckedMsg();

		if (EsdProcessorCount() < 2) {
			fMultiThreading->SetValue(false, true, false);
			fMultiThreading->Enable(false);
		} else {
			fMultiThreading->SetValue(fSettings->enableMultithreading, true, false);
		}

		if (fNameField != nullptr) {
			VD_String name;
			if (!fSettings->savePath.IsEmpty()) {
				name = fSettings->savePath.NameWithoutExtension();
				const VD_String extension = fSettings->outputFormat.FileExtension();
				if (!extension.IsEmpty()) {
					name.AppendChar('.');
					name.Append(extension);
				}
			} else if (document != nullptr) {
				name = fSettings->outputFormat.FileNameWithExtension(
				    VD_Path(document->FilePath()).FileName().Buffer());
			}
			fNameField->SetValue(name.Buffer(), true, false);
		}
		UpdateForFormat();
		if (!IsMultiMode())
			fStartField->SelectAllAndFocus();
		return;
	}

	fSettings->startFrame = fStartField->IntValue();
	fSettings->endFrame = fEndField->IntValue();
	fSettings->exportEntireAnimation
	    = fEntireAnimationBox != nullptr && fEntireAnimationBox->Value();
	_TakeCheckedFormat();
	fSettings->mediaPluginOptions.Set("");
	fSettings->antialiasing = fAntialiasing->Value();
	fSettings->shapeEffects = fShapeEffects->Value();
	fSettings->renderMutedChannels = fMutedChannels->Value();
	fSettings->reducedParticles = fReducedParticles->Value();
	fSettings->layerEffects = fLayerEffects->Value();
	fSettings->halfSize = fHalfSize->Value();
	fSettings->halfFps = fHalfFps->Value();
	fSettings->extraImageQuality = fExtraSmooth->Value();
	fSettings->useNTSCColors = fNTSCSafe->Value();
	fSettings->dontPremultiply = fNoPremultiply->Value();
	fSettings->enableMultithreading = fMultiThreading->Value();
	fSettings->overwriteExistingFiles = fOverwrite->Value();
	fSettings->animGIF_numColors = fGIFPopup->numColors;
	fSettings->animGIF_dithering = fGIFPopup->dithering;
	fSettings->animGIF_transparency = fGIFPopup->transparency;
	fSettings->animGIF_frameDifferencing = fGIFPopup->frameDifferencing;
	fSettings->exportLayersIndividually = false;

	const int32_t compCode = LayerCompMenu()->FirstCheckedMsg();
	if (!fLayerCompBox->Value())
		fSettings->exportLayerCompIndex = -1;
	else if (fLoadedAllLayerComps && compCode == fLoadedLayerCompCode)
		fSettings->exportLayerCompIndex = kAllLayerComps;
	else
		fSettings->exportLayerCompIndex = compCode >= 0 ? compCode - kFirstLayerCompCode : -1;

	const VD_Path folder = _DestinationFolder();
	if (fNameField != nullptr) {
		VD_String name(fNameField->Value());
		if (name.IsEmpty() && document != nullptr)
			name = VD_Path(document->FilePath()).FileName();
		VD_Path path(folder);
		path.Append(fSettings->outputFormat.FileNameWithExtension(name.Buffer()));
		fSettings->savePath = path;
	} else {
		fSettings->savePath = folder;
	}
	SaveRenderOptionPrefs();
}

VD_Path ExportSettingsDlog::_DestinationFolder() const
{
	const int32_t code = fDestinationMenu->FirstCheckedMsg();
	if (ExportDestinationMenu::IsRecentFolderCode(code)) {
		const VD_Path folder = fDestinationMenu->FolderForCode(code);
		if (!folder.IsEmpty())
			return folder;
	}
	KovoDoc* document = _FirstDocument();
	if (document != nullptr && document->HasFilePath())
		return VD_Path(document->FilePath()).ParentFolder();
	VD_Path desktop = GetDesktopFolder();
	if (desktop.IsEmpty() || !desktop.IsFolder())
		desktop = GetTempFolder();
	return desktop;
}

void ExportSettingsDlog::UpdateForFormat()
{
	const ExportFormat* format = CheckedFormat();
	if (format == nullptr)
		return;
	KovoDoc* document = _FirstDocument();
	const int32_t width = document != nullptr ? document->Width() / 2 : 0;
	const int32_t height = document != nullptr ? document->Height() / 2 : 0;
	fHalfSize->SetLabel(VD_String(Localize("/Dialogs/ExportSettings/RenderHalfDimensions=Render at "
	                                       "half dimensions (%dx%d)"),
	    width, height)
	                        .Buffer());
	for (VD_CheckBox* box : {fHalfSize, fAntialiasing, fShapeEffects, fMutedChannels, fLayerEffects,
	         fExtraSmooth, fNTSCSafe, fNoPremultiply})
		box->Enable(true);
	fMultiThreading->Enable(EsdProcessorCount() >= 2);
	fGIFControl->Enable(format->Matches("Movie|Animated GIF"));
	fHalfSize->Draw();
}

void ExportSettingsDlog::UpdateNameExtension()
{
	const ExportFormat* format = CheckedFormat();
	if (fNameField == nullptr || format == nullptr)
		return;
	fNameField->SetValue(format->FileNameWithExtension(fNameField->Value()).Buffer(), true, false);
}

void ExportSettingsDlog::UpdateFrameFields()
{
	if (IsMultiMode()) {
		const bool enabled = !fEntireAnimationBox->Value();
		fStartField->Enable(enabled);
		fEndField->Enable(enabled);
		if (enabled)
			fStartField->SelectAllAndFocus();
		return;
	}
	int32_t start = fSettings->startFrame;
	int32_t end = fSettings->endFrame;
	if (start == 0 && end == 0)
		_DocumentRange(start, end);
	fStartField->SetValue(start, true, false);
	fEndField->SetValue(std::max(start, end), true, false);
	fStartField->SelectAllAndFocus();
}

bool ExportSettingsDlog::OnValidate()
{
	const bool startOK = Validate(fStartField, 0, kMaxFrame);
	const bool endOK = Validate(fEndField, fStartField->IntValue(), kMaxFrame);
	const ExportFormat* format = CheckedFormat();
	if (format == nullptr)
		return false;
	KovoDoc* document = _FirstDocument();
	int32_t width = document != nullptr ? document->Width() : 0;
	int32_t height = document != nullptr ? document->Height() : 0;
	if (fHalfSize->Value()) {
		width /= 2;
		height /= 2;
	}
	const char* name = format->name.Buffer();
	const char* question = nullptr;
	if (IsLegacyQuickTimeFormat(name) && (width > kEsdMaxQuickTimeSize || height > kEsdMaxQuickTimeSize)) {
		question = "/Dialogs/ExportSettings/ProjectDimensionsTooLargeQuickTime=Project dimensions "
		           "are too large for QuickTime (Max: 4000x4000)";
	} else if ((strcasecmp(name, "Animated GIF") == 0 || strcasecmp(name, "gif") == 0)
	    && (width > kEsdMaxGIFWidth || height > kEsdMaxGIFHeight)) {
		question = "/Dialogs/ExportSettings/ProjectDimensionsTooLargeGIF=Project dimensions are too "
		           "large for Animated GIF (Max: 1920x1080)";
	}
	if (question != nullptr) {
		const int32_t answer = ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 2,
		    Localize(question),
		    Localize("/Dialogs/ExportSettings/AutomaticallyReduceRenderedSize=Would you like to "
		             "automatically reduce the rendered size?"),
		    nullptr, Localize("/Strings/OK=OK"), Localize("/Strings/Cancel=Cancel"));
		if (answer != 0)
			return false;
	}
	return startOK && endOK;
}

void ExportSettingsDlog::Ended(int32_t result)
{
	if (result == MSG_OK && fCallerSettings != nullptr)
		fCallerSettings->Assign(*fSettings);
	VD_Dialog::Ended(result);
}
