// The Layers panel's import of files: one layer of a picture or movie, or a layered Photoshop
// file rebuilt as a tree of groups, switches and image layers.
#include "panels/layers/layerwnd.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdreader.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

constexpr char kLayerImportPhotoshopType[] = "image/x-photoshop";
constexpr uint8_t kLayerImportHiddenFlag = 2;
// The main window's Import command, which lets the user pick layers.
constexpr int32_t kLayerImportSelectLayers = 3141;

bool LayerImportHidden(const VD_PsdReader& reader, int32_t index)
{
	return index < reader.LayerCount() && (reader.LayerFlags(index) & kLayerImportHiddenFlag) != 0;
}

int32_t LayerImportSection(const VD_PsdReader& reader, int32_t index)
{
	return index < reader.LayerCount() ? reader.LayerSectionType(index) : 0;
}

// Takes the layer out of wherever it is and puts it in the group.
void LayerImportMoveInto(KovoDoc* document, KovoLayer* layer, GroupLayer* group)
{
	if (layer->Parent() == group)
		return;
	std::unique_ptr<KovoLayer> owned;
	if (auto* parent = static_cast<GroupLayer*>(layer->Parent()))
		owned = parent->RemoveLayer(layer, true);
	else
		owned = document->RemoveLayer(layer, true);
	if (owned != nullptr)
		(void)group->AddLayer(std::move(owned), true);
}

} // namespace

bool LayerWnd::ImportFile(const char* path, int32_t* remembered)
{
	if (fDoc == nullptr || path == nullptr || path[0] == '\0')
		return false;
	const VD_Path file(path);
	if (!file.MimeType().Equals(kLayerImportPhotoshopType)
	    || (remembered != nullptr && *remembered == 2)) {
		_ImportComposite(path);
		return true;
	}
	VD_PsdReader reader;
	if (reader.Open(path) != 0 || reader.LayerCount() < 2) {
		reader.Close();
		_ImportComposite(path);
		return true;
	}
	int32_t choice = remembered != nullptr ? *remembered : 0;
	if (choice == 0) {
		VD_AlertInfo info;
		info.fKind = 2;
		info.fMessage
		    = Localize("/Windows/Layers/ImportLayersIndividually=Import layers individually?");
		info.fInformativeText = Localize("/Windows/Layers/OrAsAComposite=Or as a composite?");
		info.fButton1 = Localize("/Windows/Layers/Individually=Individually");
		info.fButton2 = Localize("/Windows/Layers/Composite=Composite");
		info.fButton3 = Localize("/Windows/Layers/SelectLayers=Select Layers");
		if (remembered != nullptr)
			info.fCheckBoxText = Localize("/Windows/Layers/ApplyToAll=Apply to all");
		const int32_t pressed = VD_DoAlert(GetWnd(), info);
		// The buttons answer 0 to 2.
		choice = pressed >= 0 && pressed <= 2 ? pressed + 1 : 0;
		if (choice != 0 && remembered != nullptr && info.fCheckBoxState)
			*remembered = choice;
	}
	if (choice == 1) {
		_ImportIndividually(reader);
	} else if (choice == 3) {
		reader.Close();
		VD_Message message(kLayerImportSelectLayers);
		message.Set("path", path);
		if (VD_Wnd* window = GetWnd())
			window->HandleMessage(&message);
	} else {
		reader.Close();
		_ImportComposite(path);
	}
	reader.Close();
	return true;
}

void LayerWnd::_ImportComposite(const char* path)
{
	VD_Message message(kImageLayer);
	message.Set("path", path);
	message.Set("DontAskPSD", "TRUE");
	fUndoPrepared = true;
	HandleMessage(&message);
	fUndoPrepared = false;
}

KovoLayer* LayerWnd::_ImportNewLayer(int32_t command, const char* path)
{
	KovoLayer* before = fDoc->CurrentLayer();
	fUndoPrepared = true;
	if (command == kImageLayer) {
		VD_Message message(kImageLayer);
		message.Set("path", path);
		message.Set("DontAskPSD", "TRUE");
		HandleMessage(&message);
	} else {
		// Groups and switches are made at any frame so that the file's tree stays whole.
		NewLayer(command, nullptr);
	}
	fUndoPrepared = false;
	KovoLayer* made = fDoc->CurrentLayer();
	return made != before ? made : nullptr;
}

void LayerWnd::_ImportIndividually(VD_PsdReader& reader)
{
	const VD_Path file = reader.Path();
	SetNewLayerFlags(false, false);
	auto* outer = static_cast<GroupLayer*>(_ImportNewLayer(kGroupLayer, nullptr));
	if (outer == nullptr) {
		SetNewLayerFlags(true, true);
		return;
	}
	bool first = true;
	GroupLayer* current = nullptr;
	std::vector<GroupLayer*> open;
	// Group records opened past the nesting cap, whose layers go into the deepest group.
	int32_t skippedDepth = 0;
	VD_String switchChild;
	VD_String descriptions;

	auto place = [&](KovoLayer* layer) {
		if (first) {
			first = false;
			LayerImportMoveInto(fDoc, layer, outer);
		}
		if (current != nullptr)
			LayerImportMoveInto(fDoc, layer, current);
		// The next layer is made next to this one, inside the same group.
		fDoc->SetSelLayer(layer, false, false);
	};

	const int32_t count = reader.LayerCount();
	for (int32_t i = 0; i < count; i++) {
		VD_PsdLayerInfo info;
		reader.DescribeLayer(i, info);
		if (!descriptions.IsEmpty())
			descriptions.Append("~");
		descriptions.Append(info.Encode().Buffer());
		const int32_t section = LayerImportSection(reader, i);
		const bool hidden = LayerImportHidden(reader, i);
		if (section == 3) {
			if (open.size() >= kImportMaxGroupDepth) {
				skippedDepth++;
				continue;
			}
			int32_t n = 0;
			int32_t visible = 0;
			for (int32_t j = i + 1; j < count && LayerImportSection(reader, j) == 0; j++) {
				n++;
				if (!LayerImportHidden(reader, j))
					visible++;
			}
			const bool asSwitch = visible == 1 && n > 1;
			auto* group = static_cast<GroupLayer*>(
			    _ImportNewLayer(asSwitch ? kSwitchLayer : kGroupLayer, nullptr));
			if (group == nullptr)
				continue;
			if (asSwitch)
				switchChild.Set("");
			place(group);
			current = group;
			open.push_back(group);
		} else if (section == 1 || section == 2) {
			if (skippedDepth > 0) {
				skippedDepth--;
				continue;
			}
			if (current == nullptr)
				continue;
			current->Expand(section == 1);
			current->SetName(reader.LayerName(i).Buffer());
			fDoc->SetSelLayer(current, false, false);
			if (current->LayerType() == LT_SWITCH) {
				auto* switchLayer = static_cast<SwitchLayer*>(current);
				switchLayer->SwitchValues()->SetValue(0, switchChild.Buffer());
				switchLayer->SetCurFrame(fDoc->CurrentFrame(), false, false);
				switchChild.Set("");
			}
			open.pop_back();
			if (hidden)
				current->SetVisible(false);
			current = open.empty() ? nullptr : open.back();
		} else {
			VD_String layerPath(file.Buffer());
			layerPath.Append("*");
			layerPath.Append(VD_String("%d", i).Buffer());
			layerPath.Append("*");
			KovoLayer* layer = _ImportNewLayer(kImageLayer, layerPath.Buffer());
			if (layer == nullptr)
				continue;
			layer->SetName("");
			if (hidden)
				layer->SetVisible(false);
			place(layer);
			if (current != nullptr && current->LayerType() == LT_SWITCH) {
				layer->SetVisible(true);
				if (!hidden)
					switchChild.Set(layer->Name());
			}
			layer->SetBlendingMode(KovoLayer::BlendModeFromPSDKey(reader.LayerBlendKey(i)));
		}
	}

	fDoc->SetSelLayer(outer, false, false);
	outer->SetName(file.FileName().Buffer());
	if (KovoModelState::Instance().autoCenterNewLayers)
		outer->AlignWithCamera(fDoc->CurrentFrame(), fDoc, false);
	outer->ApplicationData().Set("psd_layers", descriptions.Buffer());
	outer->RefreshFromPsd(false, false);

	fRefreshAfterNewLayer = true;
	fLayerChange = true;
	_SendToPanel(kCurrentLayerChanged);
	fLayerChange = false;
	_SendToPanel(kRedrawAll);
	_SendToPanel(kPanelsUpdate);
	fAlignNewLayers = true;
}
