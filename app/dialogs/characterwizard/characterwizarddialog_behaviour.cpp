// What the Character Wizard does while it runs: its message stages, the live preview with its
// timer, loading and reading the controls, validation and what OK inserts.
#include "dialogs/characterwizard/characterwizarddialog.h"

#include <cmath>
#include <memory>
#include <vector>

#include "dialogs/previews/layerpreview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// The interface refresh messages of the main window.
constexpr int32_t kCwbCurrentLayerChanged = 1005;
constexpr int32_t kCwbPanelsUpdate = 1006;
constexpr int32_t kCwbRedrawAll = 1001;
// A preview without an action runs its walk this long.
constexpr int32_t kCwbWalkEndFrame = 32768;

const char* const kCwbViewNames[5] = {"/Dialogs/CharacterWizardDialog/Front=Front",
    "/Dialogs/CharacterWizardDialog/Front34=Front 3/4", "/Dialogs/CharacterWizardDialog/Side=Side",
    "/Dialogs/CharacterWizardDialog/Back34=Back 3/4", "/Dialogs/CharacterWizardDialog/Back=Back"};

} // namespace

void CharacterWizardDialog::_SendToSelf(int32_t code)
{
	VD_Message message(code);
	HandleMessage(&message);
}

void CharacterWizardDialog::_SendToWindow(int32_t code)
{
	VD_Message message(code);
	if (VD_Wnd* window = Window())
		window->HandleMessage(&message);
	else if (VD_Wnd* owner = Owner())
		owner->HandleMessage(&message);
}

void CharacterWizardDialog::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_Dialog::HandleMessage(message);
		return;
	}
	const int32_t what = message->fWhat;
	bool enabling = false;

	if (what >= kUserPresetFirst && what <= kUserPresetLast) {
		const int32_t index = what - kUserPresetFirst;
		if (index < int32_t(fPresets.size())) {
			_ApplyUserPreset(index);
			fClothing = fDescription.CharacterType != CharacterGenerator::kCreature
			    && fDescription.CharacterType != CharacterGenerator::kMannequin;
			enabling = true;
			UpdateValues(false);
			RebuildPreview();
		}
	}

	if (what >= kPartNone && what <= kPartLast) {
		_ReadPartMenus();
		RebuildPreview();
		_SendToSelf(kViewSlider);
		const bool generic = fPartMenus[kHeads]->Menu()->FirstCheckedMsg() == kPartNone;
		for (RangedValue* field : {&fDescription.TopHeadScale, &fDescription.MiddleHeadScale,
		         &fDescription.BottomHeadScale})
			if (VD_Slider* slider = SliderFor(field))
				slider->Enable(generic);
		const bool walk = fPartMenus[kActions]->Menu()->FirstCheckedMsg() == kPartNone;
		for (RangedValue* field : {&fDescription.StepsPerSecond, &fDescription.StepDistance,
		         &fDescription.StepHeight, &fDescription.ArmSwing, &fDescription.TorsoBend})
			if (VD_Slider* slider = SliderFor(field))
				slider->Enable(walk);
	}

	switch (what) {
	case kValueChanged:
		_ReadControls();
		RebuildPreview();
		_SendToSelf(kViewSlider);
		break;
	case kNewPreset:
		_NewPreset();
		break;
	case kDeletePreset:
		_DeletePreset();
		break;
	case kSetAsDefault: {
		KovoModelState::Instance().charWizLineWidth = fStrokeWidth->FloatValue();
		break;
	}
	case kBoySpiky:
	case kCreature:
	case kMannequin:
		_ApplyStockPreset(what);
		fClothing = what == kBoySpiky;
		enabling = true;
		UpdateValues(false);
		RebuildPreview();
		break;
	case kRandomize: {
		fDescription.Randomize();
		if (fDescription.CharacterType != CharacterGenerator::kMannequin) {
			fDescription.HandDoc = RandomPartDocument(fParts[kHands]);
			fDescription.FeetDoc = RandomPartDocument(fParts[kFeet]);
			fDescription.HeadDoc = RandomPartDocument(fParts[kHeads]);
			fDescription.MouthDoc = RandomPartDocument(fParts[kMouths]);
			fDescription.EyesDoc = RandomPartDocument(fParts[kEyes]);
			if (fDescription.CharacterType == CharacterGenerator::kCreature) {
				fDescription.NoseDoc = nullptr;
			} else {
				fDescription.NoseDoc = RandomPartDocument(fParts[kNoses]);
				fDescription.HeadPropDoc = nullptr;
			}
		}
		UpdateValues(false);
		RebuildPreview();
		break;
	}
	case kViewSlider: {
		if (fPreviewDocument->CountLayers() > 0)
			ShowCurrentView(fPreviewDocument->Layer(0));
		fPreview->UpdateScreen();
		const int32_t position = fViewSlider->Value();
		const bool turned = position == 1 || position == 2 || position == 6 || position == 7;
		if (VD_Slider* slider = SliderFor(&fDescription.NeckWidth))
			slider->Enable(turned);
		if (VD_Slider* slider = SliderFor(&fDescription.FacialHorizontalCorrection))
			slider->Enable(turned);
		break;
	}
	case kTimerTick:
		_TimerTick();
		break;
	default:
		VD_Dialog::HandleMessage(message);
		break;
	}
	if (enabling)
		_EnablingStage();
}

void CharacterWizardDialog::_ApplyStockPreset(int32_t code)
{
	CharacterGenerator& d = fDescription;
	d.ApplyStockPreset(code);
	d.HeadPropDoc = nullptr;
	if (code == kBoySpiky) {
		d.HandDoc = FindPartDocument("Cartoon Simple.zlto", fParts[kHands]);
		d.FeetDoc = FindPartDocument("Sneakers.zlto", fParts[kFeet]);
		d.HeadDoc = FindPartDocument("Boy Spiky.zlto", fParts[kHeads]);
		d.MouthDoc = FindPartDocument("Boy Simple Mouth.zlto", fParts[kMouths]);
		d.EyesDoc = FindPartDocument("Boy Cartoon Blue.zlto", fParts[kEyes]);
		d.NoseDoc = FindPartDocument("Zelto Basic Boy.zlto", fParts[kNoses]);
	} else if (code == kCreature) {
		d.HandDoc = FindPartDocument("Cartoon Simple.zlto", fParts[kHands]);
		d.FeetDoc = nullptr;
		d.HeadDoc = nullptr;
		d.MouthDoc = FindPartDocument("Cartoon Red.zlto", fParts[kMouths]);
		d.EyesDoc = FindPartDocument("Animated Toon.zlto", fParts[kEyes]);
		d.NoseDoc = nullptr;
	} else {
		d.HandDoc = d.FeetDoc = d.HeadDoc = d.MouthDoc = d.EyesDoc = d.NoseDoc = nullptr;
	}
}

void CharacterWizardDialog::_ApplyUserPreset(int32_t index)
{
	const VD_Message& preset = *fPresets[size_t(index)];
	fDescription.ReadDescription(preset);
	const struct {
		const char* key;
		KovoDoc* CharacterGenerator::*field;
		int32_t category;
	} parts[] = {{"HandDoc", &CharacterGenerator::HandDoc, kHands},
	    {"FeetDoc", &CharacterGenerator::FeetDoc, kFeet},
	    {"HeadDoc", &CharacterGenerator::HeadDoc, kHeads},
	    {"MouthDoc", &CharacterGenerator::MouthDoc, kMouths},
	    {"EyesDoc", &CharacterGenerator::EyesDoc, kEyes},
	    {"NoseDoc", &CharacterGenerator::NoseDoc, kNoses},
	    {"HeadPropDoc", &CharacterGenerator::HeadPropDoc, kHeadProps}};
	for (const auto& part : parts) {
		const VD_String name = preset.GetString(part.key);
		fDescription.*part.field = name.IsEmpty()
		    ? nullptr
		    : FindPartDocument(name.Buffer(), fParts[size_t(part.category)]);
	}
}

void CharacterWizardDialog::_ReadPartMenus()
{
	CharacterGenerator& d = fDescription;
	d.HandDoc = PartDocumentFromMenu(fPartMenus[kHands], fParts[kHands]);
	d.FeetDoc = PartDocumentFromMenu(fPartMenus[kFeet], fParts[kFeet]);
	d.HeadDoc = PartDocumentFromMenu(fPartMenus[kHeads], fParts[kHeads]);
	d.MouthDoc = PartDocumentFromMenu(fPartMenus[kMouths], fParts[kMouths]);
	d.EyesDoc = PartDocumentFromMenu(fPartMenus[kEyes], fParts[kEyes]);
	d.NoseDoc = PartDocumentFromMenu(fPartMenus[kNoses], fParts[kNoses]);
	d.HeadPropDoc = PartDocumentFromMenu(fPartMenus[kHeadProps], fParts[kHeadProps]);
	d.ActionDoc = PartDocumentFromMenu(fPartMenus[kActions], fParts[kActions]);
	const int32_t pants = fPantsType->Menu()->FirstCheckedMsg();
	const int32_t shirt = fShirtType->Menu()->FirstCheckedMsg();
	d.PantsType = pants > kPartNone ? pants - kPartNone : 0;
	d.ShirtType = shirt > kPartNone ? shirt - kPartNone : 0;
}

void CharacterWizardDialog::_ReadControls()
{
	for (int32_t i = 0; i < fSliderCount; i++)
		(fDescription.*fSliders[size_t(i)].field).value
		    = ValueFromSlider(fSliders[size_t(i)].slider);
	fDescription.SkinColor = fSkinColor->Value();
	fDescription.HairColor = fHairColor->Value();
	fDescription.LineColor = fLineColor->Value();
	fDescription.PantsColor = fPantsColor->Value();
	fDescription.ShirtColor = fShirtColor->Value();
	fDescription.LineWidth = fStrokeWidth->FloatValue();
	fDescription.RandomizeLineWidth = fRandomizeLineWidth->Value();
	fDescription.ScaleCompensation = fScaleCompensation->Value();
}

void CharacterWizardDialog::_EnablingStage()
{
	fPantsType->Enable(fClothing);
	fPantsColor->Enable(fClothing);
	fShirtType->Enable(fClothing);
	fShirtColor->Enable(fClothing);
	fPartMenus[kHeadProps]->Enable(true);
	if (VD_Slider* slider = SliderFor(&fDescription.HeadPropSize))
		slider->Enable(true);
	if (VD_Slider* slider = SliderFor(&fDescription.HeadPropHeight))
		slider->Enable(true);
	fPartMenus[kHeads]->Enable(fDescription.CharacterType != CharacterGenerator::kCreature);
}

// #pragma mark - the preview

int32_t CharacterWizardDialog::_MovementFrame()
{
	KovoDoc& preview = *fPreviewDocument;
	const float seconds = fStopwatch->ElapsedSeconds();
	const auto n = static_cast<int64_t>(std::lround(double(seconds) * double(preview.Fps())));
	int64_t end = preview.RawEndFrame() > 0 ? preview.RawEndFrame() : preview.AnimDuration();
	if (end <= 0)
		end = 1;
	return static_cast<int32_t>((n < 0 ? 0 : n) % end) + 1;
}

void CharacterWizardDialog::_TimerTick()
{
	const int32_t tab = fTabs->CurrentTab();
	if (tab != fLastTab) {
		if (tab == kTabFace || fLastTab == kTabFace)
			RebuildPreview();
		fLastTab = tab;
	}
	KovoDoc& preview = *fPreviewDocument;
	if (tab == kTabMovement) {
		preview.Refresh(_MovementFrame(), false, false);
		fPreview->UpdateScreen();
	} else if (preview.CurFrame() != 0) {
		preview.Refresh(0, false, false);
		fPreview->UpdateScreen();
	}
}

void CharacterWizardDialog::RebuildPreview()
{
	if (fMouseHeld)
		fRebuildPending = true;
	KovoDoc& preview = *fPreviewDocument;
	if (preview.CountLayers() > 0) {
		// The preview forgets the layer before it goes.
		fPreview->fLayer = nullptr;
		std::unique_ptr<KovoLayer> old = preview.RemoveLayer(preview.Layer(0));
		old.reset();
	}
	const int32_t position = fViewSlider->Value();
	const int32_t view = fMouseHeld ? ViewNumberOfPosition(position) : 0;
	KovoLayer* made = fDescription.BuildCharacter(&preview, false, view, true, true, true, nullptr);
	fPreviewBuilds++;
	preview.SetEndFrame(
	    fDescription.ActionDoc != nullptr ? preview.AnimDuration() + 1 : kCwbWalkEndFrame);
	if (made == nullptr || preview.CountLayers() == 0) {
		fPreview->SetLayer(&preview, nullptr);
		return;
	}
	KovoLayer* layer = preview.Layer(0);
	const float h = fDescription.HeadHeight.value;
	const float t = fDescription.TorsoHeight.value;
	const float l = fDescription.LegLength.value;
	const float total = h + t + l;
	const int32_t tab = fTabs->CurrentTab();
	float s = 0.0f;
	if (tab != kTabFace || fDescription.CharacterType == CharacterGenerator::kCreature) {
		layer->fTranslation.SetValue(0, VD_Vector3(0.0f, l / total - 0.7f, 0.0f));
		s = fDescription.Scale.value * 1.25f;
	} else {
		s = 0.9f / (h / total);
		const float y = l / total - (l + t + 0.75f * h) * s / total;
		if (fMouseHeld) {
			const float x = position == 2 ? -0.05f * s : position == 6 ? 0.05f * s : 0.0f;
			layer->fTranslation.SetValue(0, VD_Vector3(x, y, 0.0f));
		} else {
			layer->fTranslation.SetValue(0, VD_Vector3(0.0f, y, 0.0f));
			if (layer->IsGroupType()) {
				auto* group = static_cast<GroupLayer*>(layer);
				if (group->CountLayers() > 2)
					group->Layer(2)->fTranslation.SetValue(0, VD_Vector3(-0.05f, 0.0f, 0.0f));
			}
		}
	}
	layer->fScale.SetValue(0, VD_Vector3(s, s, s));
	preview.Refresh(tab == kTabMovement ? _MovementFrame() : 0, false, true);
	ShowCurrentView(layer);
	fPreview->SetLayer(&preview, layer);
}

void CharacterWizardDialog::ShowCurrentView(KovoLayer* layer)
{
	if (layer == nullptr)
		return;
	const int32_t position = fViewSlider->Value();
	layer->fFlipH.SetValue(0, ViewMirroredAtPosition(position));
	if (!layer->IsGroupType() || position < 0 || position > 8)
		return;
	auto* group = static_cast<GroupLayer*>(layer);
	if (group->CountLayers() < 5 || layer->LayerType() != LT_SWITCH)
		return;
	KovoLayer* child = group->Layer(ViewChildOfPosition(position));
	if (child == nullptr)
		return;
	static_cast<SwitchLayer*>(layer)->SetSwitchValue(0, child->Name());
	fViewName->SetValue(Localize(kCwbViewNames[ViewChildOfPosition(position)]), true, true);
}

// #pragma mark - the dialog protocol

void CharacterWizardDialog::AttachToWindow()
{
	VD_Dialog::AttachToWindow();
	VD_Wnd* window = Window();
	if (window == nullptr || fTimerId != 0)
		return;
	const float fps = fPreviewDocument->Fps() > 0.0f ? fPreviewDocument->Fps() : 24.0f;
	fTimerId = window->StartTimer(0.5f / fps, this, kTimerTick, nullptr);
	fTimerWindow = fTimerId != 0 ? window : nullptr;
}

void CharacterWizardDialog::DetachFromWindow()
{
	_StopTimer();
	VD_Dialog::DetachFromWindow();
}

void CharacterWizardDialog::_StopTimer()
{
	if (fTimerId != 0 && fTimerWindow != nullptr)
		fTimerWindow->StopTimer(fTimerId);
	fTimerId = 0;
	fTimerWindow = nullptr;
}

void CharacterWizardDialog::MouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fMouseHeld = true;
	fRebuildPending = false;
	VD_Dialog::MouseDown(point, button, modifiers, event);
}

void CharacterWizardDialog::MouseUp(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fMouseHeld = false;
	VD_Dialog::MouseUp(point, button, modifiers, event);
	if (fRebuildPending)
		_SendToSelf(kValueChanged);
}

bool CharacterWizardDialog::OnValidate()
{
	return Validate(fStrokeWidth, 0.0f, 255.0f);
}

void CharacterWizardDialog::UpdateValues(bool apply)
{
	if (apply) {
		_Apply();
		return;
	}
	for (int32_t i = 0; i < fSliderCount; i++)
		SetSliderFromValue(
		    (fDescription.*fSliders[size_t(i)].field).value, fSliders[size_t(i)].slider);
	const struct {
		KovoDoc* CharacterGenerator::*field;
		int32_t category;
	} parts[] = {{&CharacterGenerator::HandDoc, kHands}, {&CharacterGenerator::FeetDoc, kFeet},
	    {&CharacterGenerator::HeadDoc, kHeads}, {&CharacterGenerator::MouthDoc, kMouths},
	    {&CharacterGenerator::EyesDoc, kEyes}, {&CharacterGenerator::NoseDoc, kNoses},
	    {&CharacterGenerator::HeadPropDoc, kHeadProps}};
	for (const auto& part : parts)
		CheckPartMenuItem(fDescription.*part.field, fPartMenus[size_t(part.category)],
		    fParts[size_t(part.category)]);
	for (const auto& type :
	    {std::pair {fPantsType, fDescription.PantsType}, {fShirtType, fDescription.ShirtType}}) {
		type.first->Menu()->UncheckAll();
		if (type.second != 0)
			type.first->Menu()->SetChecked(kPartNone + type.second, true);
		type.first->Redraw(true);
	}
	fSkinColor->SetValue(fDescription.SkinColor, true, true);
	fHairColor->SetValue(fDescription.HairColor, true, true);
	fLineColor->SetValue(fDescription.LineColor, true, true);
	fPantsColor->SetValue(fDescription.PantsColor, true, true);
	fShirtColor->SetValue(fDescription.ShirtColor, true, true);
	fStrokeWidth->SetValue(fDescription.LineWidth, true, true);
	fRandomizeLineWidth->SetValue(fDescription.RandomizeLineWidth, true, true);
	fScaleCompensation->SetValue(fDescription.ScaleCompensation, true, true);
	const bool generic = fPartMenus[kHeads]->Menu()->FirstCheckedMsg() == kPartNone;
	for (RangedValue* field : {&fDescription.TopHeadScale, &fDescription.MiddleHeadScale,
	         &fDescription.BottomHeadScale})
		if (VD_Slider* slider = SliderFor(field))
			slider->Enable(generic);
}

void CharacterWizardDialog::_Apply()
{
	if (fTarget == nullptr)
		return;
	std::vector<KovoDoc*> actions;
	for (const std::unique_ptr<KovoDoc>& action : fParts[kActions])
		if (KovoDoc* loaded = LoadedPartDocument(action.get()))
			actions.push_back(loaded);
	fTarget->PrepUndo(nullptr);
	fTarget->SetDirty();
	fDescription.ActionDoc = nullptr;
	const int32_t position = fViewSlider->Value();
	if (fExportAllViews->Value()) {
		KovoLayer* made = fDescription.BuildCharacter(fTarget, true, 0, true, false, true, &actions);
		if (made != nullptr) {
			fTarget->SetSelLayer(made, false, false);
			ShowCurrentView(made);
		}
	} else {
		KovoLayer* made = fDescription.BuildCharacter(
		    fTarget, true, ViewNumberOfPosition(position), true, false, false, &actions);
		if (made != nullptr) {
			fTarget->SetSelLayer(made, false, false);
			made->fFlipH.SetValue(0, ViewMirroredAtPosition(position));
		}
	}
	_SendToWindow(kCwbCurrentLayerChanged);
	_SendToWindow(kCwbPanelsUpdate);
}

void RunCharacterWizard(KovoWnd& window)
{
	if (window.CurrentDocument() == nullptr)
		window.NewDocument();
	KovoDoc* document = window.CurrentDocument();
	if (document == nullptr)
		return;
	const int32_t result = MainLayer::RunDialog(new CharacterWizardDialog(document, &window));
	if (result == VD_Dialog::MSG_OK && window.CurrentDocument() == document)
		window.UpdatePanels(true);
	window.SendMessage(kCwbRedrawAll);
	window.SendMessage(kCwbPanelsUpdate);
}
