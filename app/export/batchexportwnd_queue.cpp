// The batch export window's queue entries and the settings panels that show and edit them, the
// render-option configurations, the folder text and the middle shortening of long paths.
#include "export/batchexportwnd.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "commandline/documentloader.h"
#include "export/animgifpopup.h"
#include "export/batchexporttextlist.h"
#include "export/exportformatmenu.h"
#include "export/exportpresetmenu.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/render/renderoptions.h"
#include "lib_kovo/render/renderoptionsprefs.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

constexpr int32_t kBewqPathLimit = 390;
constexpr int32_t kBewqFolderLimit = 392;
// The configuration menu: its first configuration's position.
constexpr int32_t kBewqFirstConfiguration = 3;
constexpr const char kBewqEllipsis[] = "\xE2\x80\xA6";

// The UTF-8 text split into its characters (code points), each kept as its bytes.
std::vector<std::string> BewqCharacters(const char* text)
{
	std::vector<std::string> characters;
	const auto* bytes = reinterpret_cast<const unsigned char*>(text);
	size_t i = 0;
	const size_t length = std::strlen(text);
	while (i < length) {
		size_t size = 1;
		if (bytes[i] >= 0xF0)
			size = 4;
		else if (bytes[i] >= 0xE0)
			size = 3;
		else if (bytes[i] >= 0xC0)
			size = 2;
		size = std::min(size, length - i);
		characters.emplace_back(text + i, size);
		i += size;
	}
	return characters;
}

} // namespace

// #pragma mark - Shortening and sorting

VD_String BatchMiddleShorten(
    const char* text, int32_t limit, const std::function<int32_t(const char*)>& measure)
{
	const char* full = text != nullptr ? text : "";
	if (measure(full) <= limit)
		return VD_String(full);
	const std::vector<std::string> characters = BewqCharacters(full);
	const int32_t n = int32_t(characters.size());
	int32_t k = n;
	for (;;) {
		const int32_t t = k - 2;
		const int32_t keep = t < 2 ? t : k - 3;
		const int32_t remove = std::clamp(n - keep, 0, n);
		int32_t start = n / 2 - remove / 2 + 1;
		if (start + remove > n)
			start--;
		start = std::clamp(start, 0, std::max(0, n - remove));
		std::string result;
		for (int32_t i = 0; i < start; i++)
			result += characters[size_t(i)];
		if (t > 1)
			result += kBewqEllipsis;
		for (int32_t i = start + remove; i < n; i++)
			result += characters[size_t(i)];
		if (measure(result.c_str()) <= limit || keep <= 0)
			return VD_String(result.c_str());
		k = t;
	}
}

int CompareConfigurationNames(const void* first, const void* second)
{
	const auto* a = static_cast<const RenderOptions*>(*static_cast<void* const*>(first));
	const auto* b = static_cast<const RenderOptions*>(*static_cast<void* const*>(second));
	const VD_String left = a != nullptr ? a->Name() : VD_String();
	const VD_String right = b != nullptr ? b->Name() : VD_String();
	const size_t leftLength = size_t(left.Length());
	const size_t rightLength = size_t(right.Length());
	const int order = std::memcmp(left.Buffer(), right.Buffer(), std::min(leftLength, rightLength));
	if (order != 0)
		return order;
	return leftLength < rightLength ? -1 : (leftLength > rightLength ? 1 : 0);
}

VD_String BatchExportWnd::ShortenToWidth(const char* text, int32_t limit)
{
	VD_Font* font = WidgetFont();
	return BatchMiddleShorten(text, limit, [font](const char* piece) {
		return font != nullptr ? font->StringWidth(piece) : 0;
	});
}

// #pragma mark - Entries

BatchQueueEntry* BatchExportWnd::EntryAt(int32_t index) const
{
	if (index < 0 || index >= CountEntries())
		return nullptr;
	return fEntries[size_t(index)].get();
}

int32_t BatchExportWnd::_SelectedRow() const
{
	return fList != nullptr ? fList->SelItem() : -1;
}

bool BatchExportWnd::HasSelection() const
{
	return _SelectedRow() >= 0;
}

ExportSettings& BatchExportWnd::_Target()
{
	const int32_t row = _SelectedRow();
	if (!fEntries.empty() && row >= 0 && row < CountEntries())
		return fEntries[size_t(row)]->settings;
	return fTemplate;
}

void BatchExportWnd::ReserveEntries(int32_t n)
{
	const int32_t count = CountEntries();
	if (fCapacity > 0 && fCapacity >= count + n)
		return;
	fCapacity = n < fCapacity ? fCapacity * 2 : fCapacity + n;
	fEntries.reserve(size_t(fCapacity));
}

VD_String BatchExportWnd::EntryLabel(const char* name, int32_t index) const
{
	VD_String label(name != nullptr ? name : "");
	const BatchQueueEntry* entry = EntryAt(index);
	if (entry == nullptr)
		return label;
	const int32_t comp = entry->settings.exportLayerCompIndex;
	if (comp == kAllLayerComps) {
		label.Append(" (");
		label.Append(Localize("/Windows/BatchExport/All=All"));
		label.Append(")");
	} else if (comp >= 0 && comp < entry->compNames.Count()) {
		label.Append(" (");
		label.Append(entry->compNames.StringAt(comp));
		label.Append(")");
	}
	return label;
}

bool BatchExportWnd::AddDocument(const char* path)
{
	if (path == nullptr || !VD_Path(path).IsFile())
		return false;
	bool damaged = false;
	std::string cause;
	std::unique_ptr<KovoDoc> document = LoadDocumentFile(path, damaged, cause);
	if (document == nullptr)
		return false;
	document->ResetLayerState();
	document->SetFilePath(path);
	ReserveEntries(1);
	auto entry = std::make_unique<BatchQueueEntry>();
	entry->documentPath = VD_Path(path);
	entry->documentFirstFrame = document->StartFrame();
	int32_t last = document->RawEndFrame();
	if (last < 1)
		last = document->AnimDuration();
	entry->documentLastFrame = std::max(last, entry->documentFirstFrame);

	ExportSettings& settings = entry->settings;
	settings.Reset();
	settings.outputFormat = fCurrentFormat.kind != ExportFormat::kNone
	    ? fCurrentFormat
	    : ExportFormat::ParseKey("Image|PNG");
	settings.startFrame = entry->documentFirstFrame;
	settings.endFrame = entry->documentLastFrame;
	const ExportSettings& from = fTemplate;
	settings.mediaPluginOptions = from.mediaPluginOptions;
	settings.enableMultithreading = from.enableMultithreading;
	settings.halfSize = from.halfSize;
	settings.halfFps = from.halfFps;
	settings.overwriteExistingFiles = from.overwriteExistingFiles;
	settings.antialiasing = from.antialiasing;
	settings.shapeEffects = from.shapeEffects;
	settings.layerEffects = from.layerEffects;
	settings.variableWidths = from.variableWidths;
	settings.renderMutedChannels = from.renderMutedChannels;
	settings.reducedParticles = from.reducedParticles;
	settings.extraImageQuality = from.extraImageQuality;
	settings.useNTSCColors = from.useNTSCColors;
	settings.dontPremultiply = from.dontPremultiply;
	settings.animGIF_numColors = from.animGIF_numColors;
	settings.animGIF_dithering = from.animGIF_dithering;
	settings.animGIF_transparency = from.animGIF_transparency;
	settings.animGIF_frameDifferencing = from.animGIF_frameDifferencing;
	for (int32_t i = 0; i < document->CountLayerComps(); i++) {
		const LayerComp* comp = document->GetLayerComp(i);
		entry->compNames.Append(comp != nullptr ? comp->Name() : "");
		entry->compIds.Append(comp != nullptr ? comp->UUID() : "");
	}
	document.reset();
	fEntries.push_back(std::move(entry));
	const int32_t index = CountEntries() - 1;
	if (fList != nullptr) {
		fList->AddItem(EntryLabel(VD_Path(path).FileName().Buffer(), index).Buffer());
		fList->SetSelItem(index);
	}
	return true;
}

void BatchExportWnd::DropFiles(const VD_StringList& paths)
{
	ReserveEntries(paths.Count());
	for (int32_t i = 0; i < paths.Count(); i++) {
		const char* path = paths.StringAt(i);
		const int32_t kind = DocumentKindForPath(path);
		if (kind == 5 || kind == 14) {
			(void)OpenProfileAt(path);
			continue;
		}
		if (AddDocument(path)) {
			if (fStartButton != nullptr)
				fStartButton->Enable(true);
			RebuildLayerCompMenu();
			continue;
		}
		(void)VD_QuickAlert(this,
		    Localize("/Windows/BatchExport/ProjectFileUnreadable=The project file listed below "
		             "could not be read. It may corrupt or unavailable due to access "
		             "permissions."),
		    VD_ALERT_WARNING, path);
	}
}

void BatchExportWnd::_RemoveEntryAt(int32_t index)
{
	if (index < 0 || index >= CountEntries())
		return;
	fEntries.erase(fEntries.begin() + index);
	if (fList != nullptr)
		fList->RemoveItem(index);
}

void BatchExportWnd::RemoveSelectedEntry()
{
	const int32_t row = _SelectedRow();
	if (row >= 0 && row < CountEntries()) {
		_RemoveEntryAt(row);
		if (fEntries.empty() && fStartButton != nullptr)
			fStartButton->Enable(false);
	}
	SyncSettingsPanel(false);
	RebuildLayerCompMenu();
}

void BatchExportWnd::RemoveFirstItem()
{
	if (fEntries.empty())
		return;
	// Called by the worker with the lock held: what this changes on the screen is copied there
	// on the interface thread.
	const bool worker = !vdp::MessagePump::Shared().IsPumpThread();
	if (worker)
		AdjustMessageDepth(true);
	fStatusLabel.Set("");
	_RemoveEntryAt(0);
	if (fContentReady)
		SyncSettingsPanel(false);
	if (worker) {
		AdjustMessageDepth(false);
		(void)VD_Wnd::PostUserMessage(this, std::make_unique<VD_Message>(-5460), false);
	}
}

void BatchExportWnd::SplitSelectedByLayerComp()
{
	const int32_t a = _SelectedRow();
	BatchQueueEntry* selected = EntryAt(a);
	if (selected == nullptr || selected->compNames.Count() < 1)
		return;
	const int32_t b = std::min(selected->compNames.Count(), kMaxListedLayerComps);
	selected->settings.exportLayerCompIndex = 0;
	if (b >= 2) {
		ReserveEntries(b - 1);
		const VD_String name = selected->documentPath.NameWithoutExtension();
		for (int32_t k = 1; k < b; k++) {
			auto copy = std::make_unique<BatchQueueEntry>();
			copy->documentPath = selected->documentPath;
			copy->documentFirstFrame = selected->documentFirstFrame;
			copy->documentLastFrame = selected->documentLastFrame;
			copy->settings.Assign(selected->settings);
			copy->settings.exportLayerCompIndex = k;
			copy->compNames = selected->compNames;
			copy->compIds = selected->compIds;
			fEntries.insert(fEntries.begin() + a + k, std::move(copy));
			// The entry pointer may have moved with the vector's storage.
			selected = fEntries[size_t(a)].get();
			if (fList != nullptr)
				fList->InsertItem(EntryLabel(name.Buffer(), a + k).Buffer(), a + k);
		}
	}
	if (fList != nullptr)
		fList->SetSelItem(a);
	SyncSettingsPanel(false);
}

// #pragma mark - The panels

void BatchExportWnd::_SetDynamicText(VD_DynamicText* text, const char* value)
{
	if (text == nullptr)
		return;
	text->SetValue(value, true, true);
}

void BatchExportWnd::_SetFormat(const ExportFormat* chosen)
{
	if (chosen != nullptr)
		fCurrentFormat = ExportFormat(chosen->kind, chosen->name.Buffer(), chosen->id);
	else
		fCurrentFormat = ExportFormat(ExportFormat::kImage, "PNG", 0);
	fTemplate.outputFormat = fCurrentFormat;
	AppPrefs().preferredExportFormat = fCurrentFormat.Key();
}

void BatchExportWnd::ApplyChosenPreset()
{
	if (fPresetMenu == nullptr)
		return;
	_SetFormat(fPresetMenu->FormatForCode(fPresetMenu->FirstCheckedMsg()));
	const int32_t row = _SelectedRow();
	if (!fEntries.empty() && row >= 0 && row < CountEntries()) {
		ExportSettings& settings = fEntries[size_t(row)]->settings;
		settings.outputFormat = fCurrentFormat;
		settings.videoCodec = LegacyQuickTimeCodec(fCurrentFormat.name.Buffer());
		settings.depth = LegacyQuickTimeDepth(fCurrentFormat.name.Buffer());
	}
}

void BatchExportWnd::RefillPresetMenu()
{
	if (fFormatMenu == nullptr)
		return;
	fFormatMenu->FillPresetMenu(fPresetMenu);
	fPresetPopup->Draw();
}

void BatchExportWnd::_EnableControls(bool enabled, bool framesToo)
{
	for (VD_CheckBox* box : fChecks)
		box->Enable(enabled);
	fGIFButton->Enable(enabled);
	fFormatPopup->Enable(enabled);
	fPresetPopup->Enable(enabled);
	fEntireBox->Enable(enabled);
	fDuplicateButton->Enable(enabled);
	fSplitButton->Enable(enabled);
	fLayerCompBox->Enable(enabled);
	fLayerCompPopup->Enable(enabled && fLayerCompBox->Value());
	fConfigPopup->Enable(enabled);
	fSelectFolderButton->Enable(enabled);
	fProjectFolderRadio->Enable(enabled);
	fStartField->Enable(framesToo);
	fEndField->Enable(framesToo);
}

void BatchExportWnd::SyncSettingsPanel(bool apply)
{
	if (fList == nullptr || fFormatMenu == nullptr)
		return;
	const int32_t h = _SelectedRow();
	BatchQueueEntry* entry = fEntries.empty() ? nullptr : EntryAt(h);
	int32_t compCount = 0;
	if (entry == nullptr) {
		fStartField->Enable(false);
		fEndField->Enable(false);
		fDuplicateButton->Enable(false);
		fSplitButton->Enable(false);
		fRemoveButton->Enable(false);
	} else {
		fStartField->Enable(!fEntireBox->Value());
		fEndField->Enable(!fEntireBox->Value());
		fDuplicateButton->Enable(true);
		fRemoveButton->Enable(true);
		fSplitButton->Enable(entry->compNames.Count() > 0);
		compCount = entry->compNames.Count();
	}
	ExportSettings& target = _Target();

	if (apply) {
		target.exportEntireAnimation = fEntireBox->Value();
		fStartField->Enable(!target.exportEntireAnimation && entry != nullptr);
		fEndField->Enable(!target.exportEntireAnimation && entry != nullptr);
		if (!target.exportEntireAnimation || entry == nullptr) {
			target.startFrame = fStartField->IntValue();
			target.endFrame = fEndField->IntValue();
		} else {
			target.startFrame = entry->documentFirstFrame;
			target.endFrame = entry->documentLastFrame;
		}
		target.startFrame = std::clamp(target.startFrame, 0, kMaxFrame);
		target.endFrame = std::clamp(target.endFrame, target.startFrame, kMaxFrame);
		fStartField->SetValue(target.startFrame, true, false);
		fEndField->SetValue(target.endFrame, true, false);

		_SetFormat(fPresetMenu->FormatForCode(fPresetMenu->FirstCheckedMsg()));
		if (entry != nullptr)
			target.outputFormat = fCurrentFormat;
		target.videoCodec = LegacyQuickTimeCodec(fCurrentFormat.name.Buffer());
		target.depth = LegacyQuickTimeDepth(fCurrentFormat.name.Buffer());
		target.mediaPluginOptions.Set("");

		target.enableMultithreading = fChecks[0]->Value();
		target.halfSize = fChecks[1]->Value();
		target.halfFps = fChecks[2]->Value();
		target.shapeEffects = fChecks[3]->Value();
		target.layerEffects = fChecks[4]->Value();
		target.reducedParticles = fChecks[5]->Value();
		target.antialiasing = fChecks[6]->Value();
		target.extraImageQuality = fChecks[7]->Value();
		target.dontPremultiply = fChecks[8]->Value();
		target.useNTSCColors = fChecks[9]->Value();
		target.renderMutedChannels = fChecks[10]->Value();
		target.overwriteExistingFiles = fChecks[11]->Value();
		fGIFPopup->UpdateValues(true);
		target.animGIF_numColors = fGIFPopup->numColors;
		target.animGIF_dithering = fGIFPopup->dithering;
		target.animGIF_transparency = fGIFPopup->transparency;
		target.animGIF_frameDifferencing = fGIFPopup->frameDifferencing;

		target.exportLayerCompIndex = -1;
		if (!fEntries.empty() && fLayerCompBox->Value()) {
			const int32_t message = fLayerCompPopup->Menu()->FirstCheckedMsg();
			if (message == kAllLayerCompsCode)
				target.exportLayerCompIndex = kAllLayerComps;
			else if (message >= kFirstLayerCompCode)
				target.exportLayerCompIndex = message - kFirstLayerCompCode;
		}
		fLayerCompPopup->Enable(fLayerCompBox->Value());
	}

	// Load the panel from the target.
	if (entry != nullptr) {
		VD_String path(entry->documentPath.Buffer());
		path.Replace("\\", "/");
		_SetDynamicText(fPathText, ShortenToWidth(path.Buffer(), kBewqPathLimit).Buffer());
	} else {
		_SetDynamicText(fPathText,
		    Localize("/Windows/BatchExport/NoProjectSelected=(No project selected)"));
	}
	fEntireBox->SetValue(target.exportEntireAnimation, true, false);
	if (target.exportEntireAnimation && entry != nullptr) {
		target.startFrame = entry->documentFirstFrame;
		target.endFrame = entry->documentLastFrame;
	}
	fStartField->SetValue(target.startFrame, true, false);
	fEndField->SetValue(target.endFrame, true, false);

	fFormatMenu->UncheckAll();
	fFormatMenu->SetChecked(fFormatMenu->GroupCodeForFormat(target.outputFormat.name.Buffer()), true);
	fFormatMenu->FillPresetMenu(fPresetMenu);
	fFormatPopup->Draw();
	fPresetMenu->UncheckAll();
	const VD_String key = target.outputFormat.Key();
	bool found = false;
	for (int32_t i = 0; i < fPresetMenu->Formats().Count(); i++) {
		const ExportFormat* format = fPresetMenu->Formats().FormatAt(i);
		if (format != nullptr && format->Key().Equals(key.Buffer())) {
			fPresetMenu->SetChecked(format->id, true);
			found = true;
			break;
		}
	}
	if (!found && fPresetMenu->Formats().Count() > 0) {
		if (const ExportFormat* first = fPresetMenu->Formats().FormatAt(0))
			fPresetMenu->SetChecked(first->id, true);
	}
	fPresetPopup->Draw();

	fChecks[0]->SetValue(target.enableMultithreading, true, false);
	fChecks[1]->SetValue(target.halfSize, true, false);
	fChecks[2]->SetValue(target.halfFps, true, false);
	fChecks[3]->SetValue(target.shapeEffects, true, false);
	fChecks[4]->SetValue(target.layerEffects, true, false);
	fChecks[5]->SetValue(target.reducedParticles, true, false);
	fChecks[6]->SetValue(target.antialiasing, true, false);
	fChecks[7]->SetValue(target.extraImageQuality, true, false);
	fChecks[8]->SetValue(target.dontPremultiply, true, false);
	fChecks[9]->SetValue(target.useNTSCColors, true, false);
	fChecks[10]->SetValue(target.renderMutedChannels, true, false);
	fChecks[11]->SetValue(target.overwriteExistingFiles, true, false);
	fGIFPopup->numColors = target.animGIF_numColors;
	fGIFPopup->dithering = target.animGIF_dithering;
	fGIFPopup->transparency = target.animGIF_transparency;
	fGIFPopup->frameDifferencing = target.animGIF_frameDifferencing;
	fGIFPopup->UpdateValues(false);
	fLayerCompBox->SetValue(target.exportLayerCompIndex >= 0, true, false);
	fLayerCompPopup->Enable(fLayerCompBox->Value());
	CheckLayerCompItem(target.exportLayerCompIndex, compCount);

	const int32_t state = fRunState.load();
	if (state != 0) {
		fSingleFolderRadio->Enable(false);
		const bool locked = h == 0;
		_EnableControls(!locked, !locked && !fEntireBox->Value() && entry != nullptr);
	} else {
		const ExportFormat* checked = fPresetMenu->FormatForCode(fPresetMenu->FirstCheckedMsg());
		if (checked != nullptr) {
			fSingleFolderRadio->Enable(true);
			fFormatPopup->Enable(true);
			fPresetPopup->Enable(true);
			for (VD_CheckBox* box : fChecks)
				box->Enable(true);
			fGIFButton->Enable(checked->Matches("Movie|Animated GIF"));
			fEntireBox->Enable(true);
			fStartField->Enable(!fEntireBox->Value() && entry != nullptr);
			fEndField->Enable(!fEntireBox->Value() && entry != nullptr);
			fLayerCompBox->Enable(compCount > 0);
			fLayerCompPopup->Enable(compCount > 0 && fLayerCompBox->Value());
			fConfigPopup->Enable(true);
			fSelectFolderButton->Enable(true);
			fProjectFolderRadio->Enable(true);
		}
	}
	fFormatPopup->Draw();
	fPresetPopup->Draw();

	if (entry != nullptr) {
		if (h == 0 && state != 0 && !fStatusLabel.IsEmpty())
			fList->SetItemLabel(0, fStatusLabel.Buffer());
		else
			fList->SetItemLabel(h, EntryLabel(entry->documentPath.FileName().Buffer(), h).Buffer());
	}
}

// #pragma mark - Layer compositions

void BatchExportWnd::RebuildLayerCompMenu()
{
	if (fLayerCompPopup == nullptr)
		return;
	VD_Menu* menu = fLayerCompPopup->Menu();
	menu->RemoveAllItems();
	const BatchQueueEntry* entry = fEntries.empty() ? nullptr : EntryAt(_SelectedRow());
	if (entry == nullptr)
		return;
	// Only so many fit below the "All" item's message.
	const int32_t listed = std::min(entry->compNames.Count(), kMaxListedLayerComps);
	if (listed > 0) {
		for (int32_t i = 0; i < listed; i++)
			menu->AddItem(entry->compNames.StringAt(i), 0, kFirstLayerCompCode + i);
		menu->AddSeparator();
		menu->AddItem(Localize("/Windows/BatchExport/AllIndepenently=All (Independently)"), 0,
		    kAllLayerCompsCode);
	}
	CheckLayerCompItem(entry->settings.exportLayerCompIndex, listed);
}

void BatchExportWnd::CheckLayerCompItem(int32_t index, int32_t count)
{
	if (fLayerCompPopup == nullptr)
		return;
	int32_t message = kFirstLayerCompCode;
	if (index == kAllLayerComps)
		message = kAllLayerCompsCode;
	else if (index >= 0 && index < std::min(count, kMaxListedLayerComps))
		message = kFirstLayerCompCode + index;
	VD_Menu* menu = fLayerCompPopup->Menu();
	menu->UncheckAll();
	if (menu->ContainsMessage(message))
		menu->SetChecked(message, true);
	fLayerCompPopup->Draw();
}

// #pragma mark - Configurations

void BatchExportWnd::LoadConfigurations()
{
	fConfigurations.DeleteAll();
	VD_Path folder = KovoModelState::Instance().editableFilesDir;
	if (folder.IsEmpty())
		return;
	folder.Append("Render Options");
	if (!folder.IsFolder())
		return;
	RenderOptions::LoadAll(folder.Buffer(), fConfigurations);
	fConfigurations.Sort(&CompareConfigurationNames);
}

void BatchExportWnd::RebuildConfigurationMenu()
{
	if (fConfigPopup == nullptr)
		return;
	VD_Menu* menu = fConfigPopup->Menu();
	menu->RemoveAllItems();
	menu->AddItem(Localize("/Windows/BatchExport/ChooseAConfigurationToApply=Choose a "
	                       "configuration to apply"),
	    0, 0);
	menu->SetItemEnabledAt(0, false);
	menu->AddItem(Localize("/Windows/BatchExport/ApplicationDefaults=Application Defaults"), 0,
	    kApplyConfiguration);
	if (fConfigurations.Count() > 0) {
		menu->AddSeparator();
		for (int32_t i = 0; i < fConfigurations.Count(); i++) {
			const auto* options = static_cast<const RenderOptions*>(fConfigurations.ItemAt(i));
			menu->AddItem(options->Name().Buffer(), 0, kApplyConfiguration);
		}
	}
	menu->AddSeparator();
	menu->AddItem(Localize("/Windows/BatchExport/EditConfigurations=Edit Configurations..."), 0,
	    kEditConfigurations);
	menu->UncheckAll();
	menu->CheckItemAt(0);
}

void BatchExportWnd::RedrawConfigurationControls()
{
	if (fConfigPopup != nullptr)
		fConfigPopup->Draw();
	if (fRenderBox != nullptr)
		fRenderBox->Draw();
}

void BatchExportWnd::ReloadConfigurations()
{
	LoadConfigurations();
	RebuildConfigurationMenu();
	RedrawConfigurationControls();
}

void BatchExportWnd::_ApplyFactoryDefaults(ExportSettings& target)
{
	const RenderOptions factory;
	factory.ApplyToSettings(&target, false, nullptr, nullptr);
	target.exportLayerCompIndex = -1;
	ExportFormat format = ExportFormat::ParseKey(AppPrefs().preferredExportFormat.Buffer());
	if (format.kind == ExportFormat::kNone)
		format = ExportFormat::ParseKey("Image|PNG");
	target.outputFormat = format;
	if (&target == &fTemplate)
		fCurrentFormat = format;
}

void BatchExportWnd::_ApplyOptions(const RenderOptions& options, ExportSettings& target)
{
	// The frames are the entry's own: a configuration never changes them.
	const int32_t start = target.startFrame;
	const int32_t end = target.endFrame;
	const bool entire = target.exportEntireAnimation;
	options.ApplyToSettings(&target, false, nullptr, nullptr);
	target.startFrame = start;
	target.endFrame = end;
	target.exportEntireAnimation = entire;
	if (&target == &fTemplate) {
		target.exportLayerCompIndex = -1;
		if (!options.outputFormatName.IsEmpty())
			fCurrentFormat = target.outputFormat;
	}
}

VD_String BatchExportWnd::_DefaultConfigurationName() const
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return VD_String();
	return RenderOptionsPrefs(app->UserPrefsDir().Buffer()).DefaultConfigurationName();
}

bool BatchExportWnd::_ApplyDefaultConfiguration(const VD_String& name)
{
	if (name.IsEmpty()) {
		_ApplyFactoryDefaults(fTemplate);
		return true;
	}
	for (int32_t i = 0; i < fConfigurations.Count(); i++) {
		const auto* options = static_cast<const RenderOptions*>(fConfigurations.ItemAt(i));
		if (options->Name().Equals(name)) {
			_ApplyOptions(*options, fTemplate);
			return true;
		}
	}
	return false;
}

void BatchExportWnd::ApplyConfiguration()
{
	if (fConfigPopup == nullptr)
		return;
	ExportSettings& target = _Target();
	const int32_t p = fConfigPopup->Menu()->FirstChecked();
	if (p >= 0 && p < kBewqFirstConfiguration) {
		_ApplyFactoryDefaults(target);
		fLayerCompBox->SetValue(false, true, true);
	} else if (p >= kBewqFirstConfiguration
	    && p - kBewqFirstConfiguration < fConfigurations.Count()) {
		_ApplyOptions(*static_cast<const RenderOptions*>(
		                  fConfigurations.ItemAt(p - kBewqFirstConfiguration)),
		    target);
	}
	fConfigPopup->Menu()->UncheckAll();
	fConfigPopup->Menu()->CheckItemAt(0);
	RedrawConfigurationControls();
	SyncSettingsPanel(false);
}

// #pragma mark - The destination folder

void BatchExportWnd::UpdateFolderText()
{
	const char* format = Localize("/Windows/BatchExport/SelectedFolder=Selected folder: %s");
	VD_Font* font = WidgetFont();
	const int32_t w = font != nullptr ? font->StringWidth(format) : 0;
	VD_String text;
	if (!fDestination.IsEmpty())
		text = VD_String(
		    format, ShortenToWidth(fDestination.Buffer(), kBewqFolderLimit - w).Buffer());
	else
		text = VD_String(format, Localize("/Windows/BatchExport/NoSelection=(No Selection)"));
	_SetDynamicText(fFolderText, text.Buffer());
}
