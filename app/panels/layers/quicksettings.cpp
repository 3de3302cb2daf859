// The two quick-settings pop-ups: one for the current layer (and, through Apply, the selected
// layers), one for every layer of a layer comp with mixed states where they disagree.
#include "panels/layers/quicksettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/controls/vd_tristatecheckbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kQuickFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kQuickRedrawAll = 1001;
constexpr int32_t kQuickPanelsUpdate = 1006;
constexpr uint32_t kQuickColorCount = 12;

constexpr const char* kQuickBoxTexts[4] = {"/Popups/Layer/Visible=Visible",
    "/Popups/Layer/HideInEditing=Hidden in editing view",
    "/Popups/Layer/DontRender=Don't render this layer",
    "/Popups/Layer/IgnoredByLayerSelector=Ignored by layer selector"};

constexpr const char* kQuickDetailTexts[kQuickDetailCount] = {"/Popups/Layer/Paths=Paths",
    "/Popups/Layer/Fills=Fills", "/Popups/Layer/Strokes=Strokes",
    "/Popups/Layer/ShapeEffects=Shape effects", "/Popups/Layer/Images=Images",
    "/Popups/Layer/SmoothImages=Smooth images", "/Popups/Layer/Masking=Masking",
    "/Popups/Layer/Transparency=Transparency", "/Popups/Layer/Brushes=Brushes",
    "/Popups/Layer/Labels=Labels", "/Popups/Layer/Antialiasing=Antialiasing"};

// The colour menu control: its menu filled by the label colours from the base.
VD_PopupMenu* QuickColorMenu(int32_t base)
{
	auto* menu = new VD_Menu(Localize("/Popups/Layer/LayerColorMenu=Layer Color"));
	BuildLabelColorMenu(*menu, base);
	auto* popup = new VD_PopupMenu(96, true, kQuickFollow);
	popup->SetMenu(menu);
	return popup;
}

// The Details box with its two columns of boxes, made by the maker in the table's order.
template <class Box, class Maker>
void QuickDetailsBox(VD_LayoutView* layout, Box* (&boxes)[kQuickDetailCount], Maker make)
{
	layout->AddPadding(8);
	auto* box = new VD_Box(Localize("/Popups/Layer/Details=Details:"));
	auto* columns = new VD_LayoutView(0, 8, VD_Point(8, 8), kQuickFollow);
	for (int32_t column = 0; column < 2; column++) {
		columns->PushV(VD_View::ALIGN_TOP, 4);
		for (int32_t i = column == 0 ? 0 : 6; i < (column == 0 ? 6 : kQuickDetailCount); i++) {
			boxes[i] = make(Localize(kQuickDetailTexts[i]));
			columns->AddChild(boxes[i], VD_View::ALIGN_LEFT, 0);
		}
		columns->Pop();
	}
	box->AddChild(columns);
	layout->AddChild(box, VD_View::ALIGN_FILL, 0);
	layout->AddPadding(8);
}

int32_t QuickCheckedColor(VD_PopupMenu* control, int32_t base)
{
	const int32_t message = control->Menu() != nullptr ? control->Menu()->FirstCheckedMsg() : 0;
	return message >= base + 1 && message <= base + 11 ? message - base : 0;
}

void QuickCheckColor(VD_PopupMenu* control, int32_t message)
{
	if (VD_Menu* menu = control->Menu()) {
		menu->UncheckAll();
		if (message != 0)
			menu->SetChecked(message, true);
	}
	control->Redraw(control->GetWnd() != nullptr);
}

bool QuickVisible(KovoLayer* layer)
{
	return layer->fVisibility.CurValue();
}

void QuickSetVisible(KovoLayer* layer, bool visible)
{
	layer->fVisibility.SetCurValue(visible);
	layer->fVisibility.StoreValue();
}

// The layers of the comp found in the document, through a list sorted by uuid.
std::vector<KovoLayer*> QuickCompLayers(KovoDoc* document, LayerComp* comp)
{
	VD_ArrayList all;
	document->FlattenLayers(all);
	std::vector<KovoLayer*> sorted;
	for (int32_t i = 0; i < all.Count(); i++)
		sorted.push_back(static_cast<KovoLayer*>(all.ItemAt(i)));
	std::sort(sorted.begin(), sorted.end(), LayerPopupComps::CompareLayersByUuid);
	std::vector<KovoLayer*> found;
	for (int32_t i = 0; i < comp->CountLayers(); i++) {
		const char* uuid = comp->LayerID(i);
		if (uuid == nullptr)
			continue;
		auto at = std::lower_bound(sorted.begin(), sorted.end(), uuid,
		    [](const KovoLayer* layer, const char* key) {
			    return layer == nullptr || std::strcmp(layer->UUID(), key) < 0;
		    });
		if (at != sorted.end() && *at != nullptr && std::strcmp((*at)->UUID(), uuid) == 0)
			found.push_back(*at);
	}
	return found;
}

} // namespace

// #pragma mark - LayerPopup

LayerPopup::LayerPopup()
    : VD_Dialog(Localize("/Popups/Layer/Title=Layer Settings"), nullptr)
{
	auto* layout = new VD_LayoutView(1, 4, VD_Point(8, 8), kQuickFollow);
	layout->AddChild(new VD_StaticText(Localize("/Popups/Layer/Name=Name:")), VD_View::ALIGN_LEFT, 0);
	fName = new VD_TextControl(32, "", 0, 0, kQuickFollow);
	layout->AddChild(fName, VD_View::ALIGN_FILL, 0);
	layout->Indent(32);
	layout->AddPadding(4);
	for (int32_t i = 0; i < kBoxCount; i++) {
		fBoxes[i] = new VD_CheckBox(Localize(kQuickBoxTexts[i]), 0, kQuickFollow);
		layout->AddChild(fBoxes[i], VD_View::ALIGN_LEFT, 0);
	}
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Popups/Layer/LayerColor=Layer color")),
	    VD_View::ALIGN_CENTER, 0);
	fColor = QuickColorMenu(kFirstColor);
	layout->AddChild(fColor, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->Unindent(32);
	QuickDetailsBox(layout, fDetails,
	    [](const char* text) { return new VD_CheckBox(text, 0, kQuickFollow); });
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize(
	                     "/Popups/Layers/ApplyChangesToAllLayers=Apply changes to all selected layers:")),
	    VD_View::ALIGN_CENTER, 0);
	layout->AddChild(
	    new VD_Button(Localize("/Popups/Layers/Apply=Apply"), kApply, 0, false), VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	AddView(layout);
	SetInitialFocus(fName);
	VD_NotificationCenter::Get()->AddObserver(this, kLayerNameChanged);
}

LayerPopup::~LayerPopup()
{
	VD_NotificationCenter::Get()->RemoveObserver(this);
}

void LayerPopup::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	switch (message->fWhat) {
	case kLayerNameChanged: {
		KovoLayer* current = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
		if (current != nullptr && message->GetPtr("KovoDoc") == fDoc
		    && message->GetPtr("KovoLayer") == current)
			fName->SetValue(current->Name(), true, false);
		return;
	}
	case kApply:
		fApplyToAll = true;
		UpdateValues(true);
		fApplyToAll = false;
		return;
	default:
		VD_Dialog::HandleMessage(message);
		return;
	}
}

void LayerPopup::UpdateValues(bool apply)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (!apply) {
		if (layer == nullptr) {
			fName->SetValue("", true, false);
			for (VD_CheckBox* box : fBoxes)
				box->SetValue(false, true, false);
			for (VD_CheckBox* box : fDetails)
				box->SetValue(false, true, false);
			return;
		}
		fName->SetValue(layer->Name(), true, true);
		if (layer->LayerType() == LT_PATCH) {
			fName->Enable(false);
			SetInitialFocus(nullptr);
		} else {
			fName->Enable(true);
			SetInitialFocus(fName);
			if (IsPopup() && fName->GetWnd() != nullptr)
				fName->SelectAllAndFocus();
		}
		fBoxes[kVisible]->SetValue(QuickVisible(layer), true, false);
		fBoxes[kHiddenInEditing]->SetValue(layer->IsRenderOnly(), true, false);
		fBoxes[kDontRender]->SetValue(layer->IsEditOnly(), true, false);
		fBoxes[kIgnoredByPicker]->SetValue(layer->IsIgnoredByLayerPicker(), true, false);
		const int32_t color = layer->LabelColor();
		QuickCheckColor(fColor, color >= 0 && color < int32_t(kQuickColorCount) ? kFirstColor + color : 0);
		for (int32_t i = 0; i < kQuickDetailCount; i++)
			fDetails[i]->SetValue((layer->QualityFlags() & kQuickDetailBits[i]) != 0, true, false);
		return;
	}
	if (layer == nullptr)
		return;
	const VD_String name(fName->Value());
	const bool visible = fBoxes[kVisible]->Value();
	const bool renderOnly = fBoxes[kHiddenInEditing]->Value();
	const bool editOnly = fBoxes[kDontRender]->Value();
	const bool ignored = fBoxes[kIgnoredByPicker]->Value();
	const int32_t color = QuickCheckedColor(fColor, kFirstColor);
	uint32_t flags = 0;
	for (int32_t i = 0; i < kQuickDetailCount; i++)
		flags |= fDetails[i]->Value() ? kQuickDetailBits[i] : 0;

	const bool nameChanged = std::strcmp(name.Buffer(), layer->Name()) != 0;
	const bool oldVisible = QuickVisible(layer);
	const bool oldRenderOnly = layer->IsRenderOnly();
	const bool oldEditOnly = layer->IsEditOnly();
	const bool oldIgnored = layer->IsIgnoredByLayerPicker();
	const int32_t oldColor = layer->LabelColor();
	const uint32_t oldFlags = layer->QualityFlags();
	if (nameChanged || visible != oldVisible || renderOnly != oldRenderOnly
	    || editOnly != oldEditOnly || ignored != oldIgnored || color != oldColor
	    || flags != oldFlags) {
		fDoc->MarkModified();
		const int32_t count = fDoc->CountSelectedLayers();
		if (fApplyToAll && count > 1) {
			fDoc->PrepMultiUndo(true);
			for (int32_t i = 0; i < count; i++) {
				KovoLayer* other = fDoc->GetSelectedLayer(i);
				if (other == nullptr || other == layer)
					continue;
				if (nameChanged)
					other->SetName(name.Buffer());
				if (QuickVisible(other) != visible)
					QuickSetVisible(other, visible);
				if (renderOnly != oldRenderOnly)
					other->SetRenderOnly(renderOnly);
				if (editOnly != oldEditOnly)
					other->SetEditOnly(editOnly);
				if (ignored != oldIgnored)
					other->SetIgnoredByLayerPicker(ignored);
				if (flags != oldFlags) {
					const uint32_t changed = flags ^ oldFlags;
					other->SetQualityFlags((other->QualityFlags() & ~changed) | (flags & changed));
				}
				if (color != oldColor)
					other->SetLabelColor(color);
			}
		} else {
			fDoc->PrepUndo(layer, false);
		}
		if (nameChanged)
			layer->SetName(name.Buffer());
		if (visible != oldVisible)
			QuickSetVisible(layer, visible);
		layer->SetRenderOnly(renderOnly);
		layer->SetEditOnly(editOnly);
		layer->SetIgnoredByLayerPicker(ignored);
		// The details replace the whole word: other bits are cleared.
		layer->SetQualityFlags(flags);
		layer->SetLabelColor(color);
	}
	VD_Message redraw(kQuickRedrawAll);
	HandleMessage(&redraw);
	VD_Message update(kQuickPanelsUpdate);
	HandleMessage(&update);
}

// #pragma mark - LayerPopupComps

LayerPopupComps::LayerPopupComps()
    : VD_Dialog(Localize("/Popups/LayerPopupComps/Title=Layer Settings"), nullptr)
{
	auto* layout = new VD_LayoutView(1, 4, VD_Point(8, 8), kQuickFollow);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Popups/LayerPopupComps/Name=Layer comp name:")),
	    VD_View::ALIGN_CENTER, 0);
	fName = new VD_TextControl(120, "", 0, 0, kQuickFollow);
	fName->Enable(false);
	layout->AddChild(fName, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->AddPadding(4);
	for (int32_t i = 0; i < kBoxCount; i++) {
		fBoxes[i] = new VD_TriStateCheckbox(Localize(kQuickBoxTexts[i]));
		layout->AddChild(fBoxes[i], VD_View::ALIGN_LEFT, 0);
	}
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Popups/Layer/LayerColor=Layer color")),
	    VD_View::ALIGN_CENTER, 0);
	fColor = QuickColorMenu(kFirstColor);
	fColor->Menu()->InsertItem(0,
	    Localize("/Popups/LayerPopupComps/MultipleColorsSelected=Multiple colors selected"), 0,
	    kMixedColors);
	fColor->Menu()->SetEnabled(kMixedColors, false);
	layout->AddChild(fColor, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	QuickDetailsBox(
	    layout, fDetails, [](const char* text) { return new VD_TriStateCheckbox(text); });
	auto* done = new VD_Button(Localize("/Popups/LayerPopupComps/Done=Done"), MSG_OK, 0, true);
	layout->AddChild(done, VD_View::ALIGN_RIGHT, 0);
	SetDefaultButtons(done, nullptr);
	AddView(layout);
}

LayerPopupComps::~LayerPopupComps() = default;

bool LayerPopupComps::CompareLayersByUuid(const KovoLayer* a, const KovoLayer* b)
{
	if (a == nullptr || b == nullptr)
		return a == nullptr && b != nullptr;
	return std::strcmp(a->UUID(), b->UUID()) < 0;
}

uint32_t LayerPopupComps::ComputeQualityFlags(const KovoLayer* layer) const
{
	uint32_t flags = 0;
	for (int32_t i = 0; i < kQuickDetailCount; i++) {
		const int32_t state = fDetails[i]->Value();
		if (state == kOn || (state == kMixed && layer != nullptr
		        && (layer->QualityFlags() & kQuickDetailBits[i]) != 0))
			flags |= kQuickDetailBits[i];
	}
	return flags;
}

void LayerPopupComps::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == MSG_OK && !IsModal()) {
		if (!OnValidate()) {
			vdp::Beep(0);
			return;
		}
		UpdateValues(true);
		Ended(MSG_OK);
		ClosePopup();
		return;
	}
	VD_Dialog::HandleMessage(message);
}

void LayerPopupComps::UpdateValues(bool apply)
{
	if (fDoc == nullptr || fComp == nullptr)
		return;
	const std::vector<KovoLayer*> layers = QuickCompLayers(fDoc, fComp);
	auto property = [](KovoLayer* layer, int32_t index) {
		switch (index) {
		case kVisible:
			return QuickVisible(layer);
		case kHiddenInEditing:
			return layer->IsRenderOnly();
		default:
			return layer->IsEditOnly();
		}
	};
	if (!apply) {
		fName->SetValue(fComp->Name(), true, false);
		for (int32_t b = 0; b < kBoxCount; b++) {
			int32_t state = kOff;
			for (size_t i = 0; i < layers.size(); i++) {
				const int32_t one = property(layers[i], b) ? kOn : kOff;
				state = i == 0 ? one : (state == one ? state : kMixed);
			}
			fBoxes[b]->SetValue(state, true, false);
		}
		for (int32_t d = 0; d < kQuickDetailCount; d++) {
			int32_t state = kOff;
			for (size_t i = 0; i < layers.size(); i++) {
				const int32_t one
				    = (layers[i]->QualityFlags() & kQuickDetailBits[d]) != 0 ? kOn : kOff;
				state = i == 0 ? one : (state == one ? state : kMixed);
			}
			fDetails[d]->SetValue(state, true, false);
		}
		int32_t checked = 0;
		for (size_t i = 0; i < layers.size(); i++) {
			const int32_t one = kFirstColor + layers[i]->LabelColor();
			checked = i == 0 ? one : (checked == one ? checked : kMixedColors);
		}
		QuickCheckColor(fColor, checked);
		return;
	}
	const int32_t checked = fColor->Menu() != nullptr ? fColor->Menu()->FirstCheckedMsg() : 0;
	const bool keepColors = checked == kMixedColors;
	const int32_t color
	    = checked >= kFirstColor && checked <= kFirstColor + 11 ? checked - kFirstColor : 0;
	auto differs = [&](KovoLayer* layer) {
		for (int32_t b = 0; b < kBoxCount; b++) {
			const int32_t state = fBoxes[b]->Value();
			if (state != kMixed && (state == kOn) != property(layer, b))
				return true;
		}
		return (!keepColors && layer->LabelColor() != color)
		    || ComputeQualityFlags(layer) != layer->QualityFlags();
	};
	if (std::none_of(layers.begin(), layers.end(), differs))
		return;
	fDoc->MarkModified();
	if (fComp->CountLayers() < 2)
		fDoc->PrepUndo(layers.front(), false);
	else
		fDoc->PrepMultiUndo(true);
	for (KovoLayer* layer : layers) {
		const int32_t visible = fBoxes[kVisible]->Value();
		if (visible != kMixed && (visible == kOn) != QuickVisible(layer))
			QuickSetVisible(layer, visible == kOn);
		const int32_t renderOnly = fBoxes[kHiddenInEditing]->Value();
		if (renderOnly != kMixed && (renderOnly == kOn) != layer->IsRenderOnly())
			layer->SetRenderOnly(renderOnly == kOn);
		const int32_t editOnly = fBoxes[kDontRender]->Value();
		if (editOnly != kMixed && (editOnly == kOn) != layer->IsEditOnly())
			layer->SetEditOnly(editOnly == kOn);
		const uint32_t flags = ComputeQualityFlags(layer);
		if (flags != layer->QualityFlags())
			layer->SetQualityFlags(flags);
		if (!keepColors && layer->LabelColor() != color)
			layer->SetLabelColor(color);
	}
	VD_Message redraw(kQuickRedrawAll);
	VD_Dialog::HandleMessage(&redraw);
	VD_Message update(kQuickPanelsUpdate);
	VD_Dialog::HandleMessage(&update);
}
