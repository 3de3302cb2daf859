#include "panels/timeline/keyframedlog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "lib_kovo/channels/interpsetting.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr const char* kKeyframeDlogTitle = "/Dialogs/Keyframe/Title=Keyframe";
constexpr int32_t kKeyframeDlogFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
// Groups out of sight.
constexpr int32_t kKeyframeDlogAway = 10000;
constexpr float kKeyframeDlogAdditive = -1000000.0f;
constexpr float kKeyframeDlogAdditiveLimit = -900000.0f;
constexpr int32_t kKeyframeDlogBackwards = 10000;

enum KeyframeDlogGroup : int32_t {
	kKeyframeDlogBlank = 0,
	kKeyframeDlogNoisy = 1,
	kKeyframeDlogCycle = 2,
	kKeyframeDlogBounce = 3,
	kKeyframeDlogElastic = 4,
};

struct KeyframeDlogModeItem {
	const char* label;
	int32_t message;
	int32_t mode;
};
constexpr KeyframeDlogModeItem kKeyframeDlogModeItems[] = {
    {"/Menus/Interpolation/Smooth=Smooth", 20918, INTERP_SMOOTH},
    {"/Menus/Interpolation/Linear=Linear", 20920, INTERP_LINEAR},
    {"/Menus/Interpolation/EaseInOut=Ease In/Out", 20919, INTERP_EASE},
    {"/Menus/Interpolation/EaseIn=Ease In", 20924, INTERP_EASE_IN},
    {"/Menus/Interpolation/EaseOut=Ease Out", 20925, INTERP_EASE_OUT},
    {"/Menus/Interpolation/Bezier=Bezier", 20926, INTERP_BEZIER},
    {"/Menus/Interpolation/Step=Step", 20921, INTERP_STEP},
    {"/Menus/Interpolation/Noisy=Noisy", 20922, INTERP_NOISY},
    {"/Menus/Interpolation/Cycle=Cycle", 20923, INTERP_CYCLE},
    {"/Menus/Interpolation/Bounce=Bounce", 20927, INTERP_BOUNCE},
    {"/Menus/Interpolation/Elastic=Elastic", 20928, INTERP_ELASTIC},
};

const KeyframeDlogModeItem* KeyframeDlogItemOfMessage(int32_t message)
{
	for (const KeyframeDlogModeItem& item : kKeyframeDlogModeItems) {
		if (item.message == message)
			return &item;
	}
	return nullptr;
}

VD_TextControl* KeyframeDlogField(int32_t width, const char* text, int32_t message, int32_t kind)
{
	return new VD_TextControl(width, text, message, kind, kKeyframeDlogFollow);
}

} // namespace

KeyframeDlog::KeyframeDlog(TimelineWnd& timeline, KovoDoc* document)
    : VD_DockingView(Localize(kKeyframeDlogTitle), VD_Rect(32, 32, 260, 298), true, kPaletteWindowKind,
        &timeline,
        "KeyframeWindow")
    , fDocument(document)
    , fTimeline(timeline)
{
	_BuildControls();
	Refresh();
	VD_NotificationCenter* centre = VD_NotificationCenter::Get();
	centre->AddObserver(this, kControlsUpdated);
	centre->AddObserver(this, kKeySelectionChanged);
	centre->AddObserver(this, kDocumentChanged);
}

KeyframeDlog::~KeyframeDlog()
{
	VD_NotificationCenter::ForgetHandler(this);
	// A docked panel is deleted with its tab group: the timeline must not keep its address.
	fTimeline.ForgetKeyframePanel(this);
}

const char* KeyframeDlog::ClassName() const
{
	return "KeyframeDlog";
}

bool KeyframeDlog::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "KeyframeDlog") == 0 || VD_DockingView::IsKindOf(name));
}

// #pragma mark - Building

VD_LayoutView* KeyframeDlog::_BuildGroup(int32_t index)
{
	auto* group = new VD_LayoutView(1, 8, VD_Point(8, 8), kKeyframeDlogFollow);
	const auto labelled = [group](const char* label, VD_View* control) {
		group->PushH(VD_View::ALIGN_LEFT, 8);
		group->AddChild(new VD_StaticText(Localize(label)), VD_View::ALIGN_CENTER, 0);
		group->AddChild(control, VD_View::ALIGN_CENTER, 0);
		group->Pop();
	};
	switch (index) {
	case kKeyframeDlogNoisy:
		fNoisyAmplitudeField = KeyframeDlogField(0, "000.0000", kNoisyAmplitude, FIELD_UFLOAT);
		fNoisyAmplitudeField->SetWheelInc(0.1f);
		fNoisyScaleField = KeyframeDlogField(0, "000.0000", kNoisyScale, FIELD_UFLOAT);
		fNoisyScaleField->SetWheelInc(0.1f);
		labelled("/Dialogs/Keyframe/NoisyInterpolation/Amplitude=Amplitude", fNoisyAmplitudeField);
		labelled("/Dialogs/Keyframe/NoisyInterpolation/Scale=Scale", fNoisyScaleField);
		break;
	case kKeyframeDlogCycle:
		fCycleAbsoluteRadio = new VD_RadioButton(
		    Localize("/Dialogs/Keyframe/CycleInterpolation/Absolute=Absolute"), kCycleAbsolute);
		fCycleAbsoluteRadio->SetToolTip(
		    Localize("/Dialogs/Keyframe/CycleBackToThisExactFrame=Cycle back to this exact frame"));
		fCycleExactFrameField = KeyframeDlogField(0, "0000", kCycleExactFrame, FIELD_UINT);
		group->PushH(VD_View::ALIGN_LEFT, 8);
		group->AddChild(fCycleAbsoluteRadio, VD_View::ALIGN_CENTER, 0);
		group->AddChild(fCycleExactFrameField, VD_View::ALIGN_CENTER, 0);
		group->Pop();
		fCycleRelativeRadio = new VD_RadioButton(
		    Localize("/Dialogs/Keyframe/CycleInterpolation/Relative=Relative"), kCycleRelative);
		fCycleRelativeRadio->SetToolTip(
		    Localize("/Dialogs/Keyframe/CycleBackThisManyFrames=Cycle back this many frames"));
		fCycleFramesBackField = KeyframeDlogField(0, "0000", kCycleFramesBack, FIELD_UINT);
		group->PushH(VD_View::ALIGN_LEFT, 8);
		group->AddChild(fCycleRelativeRadio, VD_View::ALIGN_CENTER, 0);
		group->AddChild(fCycleFramesBackField, VD_View::ALIGN_CENTER, 0);
		group->Pop();
		fAdditiveCycleCheck = new VD_CheckBox(
		    Localize("/Dialogs/Keyframe/CycleInterpolation/AdditiveCycle=Additive cycle"),
		    kAdditiveCycle, kKeyframeDlogFollow);
		group->AddChild(fAdditiveCycleCheck, VD_View::ALIGN_LEFT, 0);
		break;
	case kKeyframeDlogBounce:
		fBounceCountField = KeyframeDlogField(0, "000.0000", kBounceCount, FIELD_UINT);
		fBounceCountField->SetWheelInc(1.0f);
		fBounceScaleField = KeyframeDlogField(0, "000.0000", kBounceScale, FIELD_UFLOAT);
		fBounceScaleField->SetWheelInc(0.1f);
		labelled(
		    "/Dialogs/Keyframe/BounceInterpolation/BounceCount=Bounce count", fBounceCountField);
		labelled("/Dialogs/Keyframe/BounceInterpolation/Scale=Scale", fBounceScaleField);
		break;
	case kKeyframeDlogElastic:
		fElasticCountField = KeyframeDlogField(0, "000.0000", kElasticCount, FIELD_UINT);
		fElasticCountField->SetWheelInc(1.0f);
		fElasticScaleField = KeyframeDlogField(0, "000.0000", kElasticScale, FIELD_UFLOAT);
		fElasticScaleField->SetWheelInc(0.1f);
		labelled("/Dialogs/Keyframe/BounceCount=Bounce count", fElasticCountField);
		labelled("/Dialogs/Keyframe/BounceInterpolation/Scale=Scale", fElasticScaleField);
		fBackwardsCheck = new VD_CheckBox(
		    Localize("/Dialogs/Keyframe/Backwards=Backwards"), kBackwards, kKeyframeDlogFollow);
		group->AddChild(fBackwardsCheck, VD_View::ALIGN_LEFT, 0);
		break;
	default:
		break;
	}
	VD_Point size = group->PreferredSize();
	if (index == kKeyframeDlogBlank)
		size = VD_Point(5, 5);
	group->SetSize(size.x, size.y);
	group->Layout();
	return group;
}

void KeyframeDlog::_BuildControls()
{
	fKeyText = new VD_DynamicText("-", 80);
	fPreviousButton = new VD_Button(GetResourceImage("prev_key", true),
	    Localize("/Dialogs/Keyframe/PreviousKeyframe=Select previous keyframe"), false, kPrevious,
	    kKeyframeDlogFollow);
	fNextButton = new VD_Button(GetResourceImage("next_key", true),
	    Localize("/Dialogs/Keyframe/NextKeyframe=Select next keyframe"), false, kNext,
	    kKeyframeDlogFollow);

	fInterpolationPopup = new VD_PopupMenu(100, true, kKeyframeDlogFollow);
	fInterpolationMenu = new VD_Menu("Interpolation");
	fInterpolationMenu->AddItem("-", 0, kMixedItem);
	fInterpolationMenu->SetEnabled(kMixedItem, false);
	for (const KeyframeDlogModeItem& item : kKeyframeDlogModeItems)
		fInterpolationMenu->AddItem(Localize(item.label), 0, item.message);
	fInterpolationPopup->SetMenu(fInterpolationMenu);

	fIntervalPopup = new VD_PopupMenu(80, true, kKeyframeDlogFollow);
	fIntervalMenu = new VD_Menu("Interval");
	for (int32_t i = 1; i <= 6; i++)
		fIntervalMenu->AddItem(VD_String("%d", i).Buffer(), 0, kFirstInterval + i - 1);
	fIntervalMenu->AddItem(Localize("/Menus/Interval/Custom=Custom..."), 0, kCustomIntervalItem);
	fIntervalPopup->SetMenu(fIntervalMenu);

	fLabelPopup = new VD_PopupMenu(90, true, kKeyframeDlogFollow);
	fLabelMenu = new VD_Menu("Label");
	BuildLabelColorMenu(*fLabelMenu, kFirstLabel);
	fLabelPopup->SetMenu(fLabelMenu);

	fStaggerCheck = new VD_CheckBox(
	    Localize("/Dialogs/Keyframe/Stagger=Stagger"), kStagger, kKeyframeDlogFollow);
	fHoldField = KeyframeDlogField(48, "0000", kHold, FIELD_UINT);
	fCustomIntervalField = KeyframeDlogField(0, "0000", kCustomInterval, FIELD_UINT);

	fModeArea = new VD_View(kKeyframeDlogFollow);
	VD_Point largest(5, 5);
	for (int32_t i = 0; i < 5; i++) {
		fGroups[i] = _BuildGroup(i);
		largest.x = std::max(largest.x, fGroups[i]->Width());
		largest.y = std::max(largest.y, fGroups[i]->Height());
		fModeArea->AddChild(fGroups[i]);
		fGroups[i]->MoveTo(kKeyframeDlogAway, kKeyframeDlogAway);
	}
	fModeArea->SetSize(largest.x, largest.y);
	fModeArea->SetPreferredSize(largest.x, largest.y);

	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kKeyframeDlogFollow);
	layout->PushH(VD_View::ALIGN_FILL, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Keyframe/Keyframe=Keyframe:")),
	    VD_View::ALIGN_CENTER, 0);
	layout->AddChild(fKeyText, VD_View::ALIGN_CENTER, 0);
	layout->AddChild(fPreviousButton, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(fNextButton, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Keyframe/Interpolation=Interpolation:")),
	    VD_View::ALIGN_CENTER, 0);
	layout->AddChild(fInterpolationPopup, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->AddChild(fModeArea, VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Keyframe/HoldDuration=Hold duration")),
	    VD_View::ALIGN_CENTER, 0);
	layout->AddChild(fHoldField, VD_View::ALIGN_CENTER, 0);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Keyframe/Frames=(frames)")), VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Keyframe/Interval=Interval")),
	    VD_View::ALIGN_CENTER, 0);
	layout->AddChild(fIntervalPopup, VD_View::ALIGN_CENTER, 0);
	layout->AddChild(fCustomIntervalField, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(fStaggerCheck, VD_View::ALIGN_CENTER, 0);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/Keyframe/Label=Label")), VD_View::ALIGN_CENTER, 0);
	layout->AddChild(fLabelPopup, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	const VD_Point content = layout->PreferredSize();
	layout->SetSize(content.x, content.y);
	layout->Layout();

	const int32_t width = content.x + GetScrollBarThickness();
	const int32_t height = content.y + 4;
	fScroller = new VD_ScrollingView(width, height,
	    FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, VD_ScrollingView::kVerticalBar);
	fScroller->SetDocumentView(layout, false);
	AddChild(fScroller);
	SetSize(std::max(Width(), width), std::max(Height(), height));
	fScroller->SetSize(Width(), Height());
	SetPreferredSize(width, height);
}

// #pragma mark - Drawing and the window

void KeyframeDlog::AttachedToWindow()
{
	VD_DockingView::AttachedToWindow();
	Refresh();
}

void KeyframeDlog::Draw()
{
	if (VD_Graphics* graphics = GetGraphics()) {
		graphics->SetColor(VD_ThemeColors::WindowBackground);
		graphics->FillRect(LocalBounds());
	}
	VD_DockingView::Draw();
}

void KeyframeDlog::FloatingWindowClosed()
{
	fTimeline.ForgetKeyframePanel(this);
}

void KeyframeDlog::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum = VD_Point(228, 266);
	maximum = VD_Point(8192, 8192);
}

void KeyframeDlog::SetDocument(KovoDoc* document)
{
	fDocument = document;
	Refresh();
}

// #pragma mark - Refresh

int32_t KeyframeDlog::ItemOfMode(int32_t mode)
{
	if (mode == -1)
		return kMixedItem;
	for (const KeyframeDlogModeItem& item : kKeyframeDlogModeItems) {
		if (item.mode == mode)
			return item.message;
	}
	return 0;
}

int32_t KeyframeDlog::ShownGroup() const
{
	if (fDocument == nullptr)
		return kKeyframeDlogBlank;
	switch (fShownMode) {
	case INTERP_NOISY:
		return kKeyframeDlogNoisy;
	case INTERP_CYCLE:
		return kKeyframeDlogCycle;
	case INTERP_BOUNCE:
		return kKeyframeDlogBounce;
	case INTERP_ELASTIC:
		return kKeyframeDlogElastic;
	default:
		return kKeyframeDlogBlank;
	}
}

void KeyframeDlog::_ShowGroups()
{
	const int32_t shown = ShownGroup();
	for (int32_t i = 0; i < 5; i++) {
		if (i == shown)
			fGroups[i]->MoveTo(0, 0);
		else
			fGroups[i]->MoveTo(kKeyframeDlogAway, kKeyframeDlogAway);
	}
}

void KeyframeDlog::Refresh()
{
	fShownMode = fDocument != nullptr ? fTimeline.SelectedKeysInterpMode() : -1;
	_ShowGroups();
	if (FindLayer() != nullptr) {
		Draw();
		UpdateScreen();
	}
	_LoadControls();
}

int32_t KeyframeDlog::_FirstKeyFrame() const
{
	return fTimeline.FirstSelectedKeyFrame(-1);
}

void KeyframeDlog::_EnableControls(bool enable)
{
	for (VD_View* view :
	    std::initializer_list<VD_View*> {fInterpolationPopup, fIntervalPopup, fLabelPopup,
	        fCustomIntervalField, fHoldField, fStaggerCheck, fPreviousButton, fNextButton})
		view->Enable(enable);
}

void KeyframeDlog::_LoadControls()
{
	if (fDocument == nullptr || fTimeline.CountSelectedKeys() == 0) {
		fKeyText->SetValue("-", true, false);
		_EnableControls(false);
		return;
	}
	_EnableControls(true);
	const int32_t first = _FirstKeyFrame();
	const bool several = fTimeline.CountSelectedKeys() >= 2;
	fKeyText->SetValue(VD_String("%d%s", first, several ? "+" : "").Buffer(), true, false);

	fInterpolationMenu->UncheckAll();
	if (const int32_t item = ItemOfMode(fShownMode); item != 0)
		fInterpolationMenu->SetChecked(item, true);
	fInterpolationPopup->Redraw(true);

	if (fShownMode == INTERP_NOISY) {
		float amplitude = 0.1f;
		float scale = 2.0f;
		fTimeline.SelectedNoisySettings(amplitude, scale);
		fNoisyAmplitudeField->SetValue(amplitude, true, false);
		fNoisyScaleField->SetValue(scale, true, false);
	} else if (fShownMode == INTERP_CYCLE) {
		int32_t framesBack = -1;
		int32_t exactFrame = 2;
		fTimeline.SelectedCycleSettings(framesBack, exactFrame);
		fAdditiveCycleCheck->SetValue(false, true, false);
		if (exactFrame < 1) {
			fCycleRelativeRadio->SetValue(true, true, false);
			fCycleAbsoluteRadio->SetValue(false, true, false);
			fCycleFramesBackField->SetValue(framesBack, true, false);
			fAdditiveCycleCheck->SetValue(
			    float(exactFrame) < kKeyframeDlogAdditiveLimit, true, false);
			fCycleExactFrameField->SetValue(first - framesBack, true, false);
			fEditedCycleField = fCycleFramesBackField;
		} else {
			fCycleAbsoluteRadio->SetValue(true, true, false);
			fCycleRelativeRadio->SetValue(false, true, false);
			fCycleExactFrameField->SetValue(exactFrame, true, false);
			fAdditiveCycleCheck->SetValue(
			    float(framesBack) < kKeyframeDlogAdditiveLimit, true, false);
			fCycleFramesBackField->SetValue(first - exactFrame, true, false);
			fEditedCycleField = fCycleExactFrameField;
		}
		if (GetWnd() != nullptr)
			FocusField(fEditedCycleField);
	} else if (fShownMode == INTERP_BOUNCE) {
		float count = 3.0f;
		float scale = 0.5f;
		fTimeline.SelectedBounceSettings(count, scale);
		fBounceCountField->SetValue(int32_t(std::lround(count)), true, false);
		fBounceScaleField->SetValue(scale, true, false);
	} else if (fShownMode == INTERP_ELASTIC) {
		float count = 4.0f;
		float scale = 0.5f;
		fTimeline.SelectedElasticSettings(count, scale);
		int32_t shown = int32_t(std::lround(count));
		const bool backwards = shown > kKeyframeDlogBackwards;
		if (backwards)
			shown -= kKeyframeDlogBackwards;
		fBackwardsCheck->SetValue(backwards, true, false);
		fElasticCountField->SetValue(shown, true, false);
		fElasticScaleField->SetValue(scale, true, false);
	}

	fStaggerCheck->SetValue(fTimeline.AnySelectedKeyStaggered(), true, false);
	fHoldField->SetValue(fTimeline.SelectedKeysHold(), true, false);
	const int32_t interval = fTimeline.SelectedKeysInterval();
	fCustomIntervalField->SetValue(interval, true, false);
	fIntervalMenu->UncheckAll();
	fIntervalMenu->SetChecked(20940 + std::clamp(interval, 1, 7), true);
	fIntervalPopup->Redraw(true);
	fLabelMenu->UncheckAll();
	fLabelMenu->SetChecked(kFirstLabel + (fTimeline.SelectedKeysLabelCommand() - 7045), true);
	fLabelPopup->Redraw(true);
	_Validate();
}

// #pragma mark - Validation and typing

void KeyframeDlog::_Validate()
{
	(void)VD_Dialog::Validate(fCustomIntervalField, 1, 1000);
	(void)VD_Dialog::Validate(fCycleExactFrameField, 1, 1000000);
	(void)VD_Dialog::Validate(fCycleFramesBackField, 1, 1000000);
	(void)VD_Dialog::Validate(fBounceCountField, 1, 1000);
	(void)VD_Dialog::Validate(fElasticCountField, 1, 1000);
	(void)VD_Dialog::Validate(fBounceScaleField, 0.001f, 1000.0f);
	(void)VD_Dialog::Validate(fElasticScaleField, 0.001f, 1000.0f);
	if (fShownMode == INTERP_CYCLE)
		_ResyncCycleFields(fEditedCycleField != fCycleFramesBackField);
}

void KeyframeDlog::_ResyncCycleFields(bool fromExactFrame)
{
	const int32_t first = _FirstKeyFrame();
	if (fromExactFrame)
		fCycleFramesBackField->SetValue(first - fCycleExactFrameField->IntValue(), true, false);
	else
		fCycleExactFrameField->SetValue(first - fCycleFramesBackField->IntValue(), true, false);
}

void KeyframeDlog::_CommitPendingTyping()
{
	fHoldField->SendIfChanged();
	fCustomIntervalField->SendIfChanged();
	switch (fShownMode) {
	case INTERP_NOISY:
		fNoisyAmplitudeField->SendIfChanged();
		fNoisyScaleField->SendIfChanged();
		break;
	case INTERP_CYCLE:
		fCycleExactFrameField->SendIfChanged();
		fCycleFramesBackField->SendIfChanged();
		break;
	case INTERP_BOUNCE:
		fBounceCountField->SendIfChanged();
		fBounceScaleField->SendIfChanged();
		break;
	case INTERP_ELASTIC:
		fElasticCountField->SendIfChanged();
		fElasticScaleField->SendIfChanged();
		break;
	default:
		break;
	}
}

void KeyframeDlog::FocusField(VD_TextControl* field)
{
	if (field == nullptr)
		return;
	field->SetFocus(true);
	field->SelectAllAndFocus();
}

// #pragma mark - Applying

void KeyframeDlog::_ApplyExactFrame()
{
	fEditedCycleField = fCycleExactFrameField;
	fCycleAbsoluteRadio->SetValue(true, true, false);
	fCycleRelativeRadio->SetValue(false, true, false);
	const float additive = fAdditiveCycleCheck->Value() ? kKeyframeDlogAdditive : -1.0f;
	fTimeline.SetSelectedKeysInterp(
	    INTERP_CYCLE, additive, float(fCycleExactFrameField->IntValue()));
}

void KeyframeDlog::_ApplyFramesBack()
{
	fEditedCycleField = fCycleFramesBackField;
	fCycleRelativeRadio->SetValue(true, true, false);
	fCycleAbsoluteRadio->SetValue(false, true, false);
	const float additive = fAdditiveCycleCheck->Value() ? kKeyframeDlogAdditive : -1.0f;
	fTimeline.SetSelectedKeysInterp(
	    INTERP_CYCLE, float(std::max(fCycleFramesBackField->IntValue(), 1)), additive);
}

void KeyframeDlog::_ApplyElastic()
{
	if (fShownMode != INTERP_ELASTIC)
		return;
	int32_t count = std::clamp(fElasticCountField->IntValue(), 1, 1000);
	if (fBackwardsCheck->Value())
		count += kKeyframeDlogBackwards;
	const float scale = std::clamp(fElasticScaleField->FloatValue(), 0.001f, 1000.0f);
	fTimeline.SetSelectedKeysInterp(INTERP_ELASTIC, float(count), scale);
}

void KeyframeDlog::_ChooseMode(int32_t message)
{
	const KeyframeDlogModeItem* item = KeyframeDlogItemOfMessage(message);
	if (item == nullptr || fShownMode == item->mode) {
		// The popup checked the chosen item; the keys keep theirs.
		_LoadControls();
		return;
	}
	float first = -1.0f;
	float second = -1.0f;
	switch (item->mode) {
	case INTERP_NOISY:
		first = 0.1f;
		second = 2.0f;
		break;
	case INTERP_CYCLE:
		first = -1.0f;
		second = 2.0f;
		break;
	case INTERP_BOUNCE:
		fTimeline.SelectedBounceSettings(first, second);
		break;
	case INTERP_ELASTIC:
		fTimeline.SelectedElasticSettings(first, second);
		break;
	default:
		break;
	}
	fTimeline.SetSelectedKeysInterp(item->mode, first, second);
	Refresh();
}

void KeyframeDlog::HandleMessage(VD_Message* message)
{
	const int32_t code = message->fWhat;
	switch (code) {
	case kPrevious:
		fTimeline.SelectPreviousKeys();
		return;
	case kNext:
		fTimeline.SelectNextKeys();
		return;
	case kHold:
		_Validate();
		fTimeline.SetSelectedKeysHold(fHoldField->IntValue());
		return;
	case kCustomInterval:
		_Validate();
		fTimeline.SetSelectedKeysInterval(fCustomIntervalField->IntValue());
		return;
	case kNoisyAmplitude:
	case kNoisyScale:
		_Validate();
		if (fShownMode == INTERP_NOISY)
			fTimeline.SetSelectedKeysInterp(INTERP_NOISY, fNoisyAmplitudeField->FloatValue(),
			    1.0f / std::max(fNoisyScaleField->FloatValue(), 0.0001f));
		return;
	case kBounceCount:
	case kBounceScale:
		_Validate();
		if (fShownMode == INTERP_BOUNCE)
			fTimeline.SetSelectedKeysInterp(INTERP_BOUNCE, float(fBounceCountField->IntValue()),
			    fBounceScaleField->FloatValue());
		return;
	case kElasticCount:
	case kElasticScale:
		_Validate();
		_ApplyElastic();
		return;
	case kBackwards:
		_CommitPendingTyping();
		_Validate();
		_ApplyElastic();
		return;
	case kCycleExactFrame:
		_CommitPendingTyping();
		(void)VD_Dialog::Validate(fCycleExactFrameField, 1, 1000000);
		_ResyncCycleFields(true);
		_ApplyExactFrame();
		return;
	case kCycleFramesBack:
		_CommitPendingTyping();
		(void)VD_Dialog::Validate(fCycleFramesBackField, 1, 1000000);
		_ResyncCycleFields(false);
		_ApplyFramesBack();
		return;
	case kCycleAbsolute:
		_CommitPendingTyping();
		_ApplyExactFrame();
		return;
	case kCycleRelative:
		_CommitPendingTyping();
		_ApplyFramesBack();
		return;
	case kAdditiveCycle: {
		_CommitPendingTyping();
		VD_TextControl* focused = FocusedTextControl();
		if (focused == fCycleExactFrameField) {
			_ResyncCycleFields(true);
			_ApplyExactFrame();
		} else if (focused == fCycleFramesBackField) {
			_ResyncCycleFields(false);
			_ApplyFramesBack();
		} else if (fCycleAbsoluteRadio->Value()) {
			_ResyncCycleFields(true);
			_ApplyExactFrame();
		} else {
			_ResyncCycleFields(false);
			_ApplyFramesBack();
		}
		return;
	}
	case kStagger:
		_CommitPendingTyping();
		fTimeline.SetSelectedKeysStagger(!fTimeline.AnySelectedKeyStaggered());
		return;
	case kCustomIntervalItem:
		return;
	case kControlsUpdated:
	case kKeySelectionChanged:
		Refresh();
		return;
	case kDocumentChanged:
		SetDocument(message->HasKey("KovoDoc") ? static_cast<KovoDoc*>(message->GetPtr("KovoDoc"))
		                                       : nullptr);
		return;
	default:
		break;
	}
	if (code >= 20918 && code <= 20928) {
		_CommitPendingTyping();
		_ChooseMode(code);
		return;
	}
	if (code >= kFirstLabel && code <= kLastLabel) {
		_CommitPendingTyping();
		fTimeline.SetSelectedKeysLabel(code - 20930, true);
		Refresh();
		return;
	}
	if (code >= kFirstInterval && code <= kLastInterval) {
		_CommitPendingTyping();
		fTimeline.SetSelectedKeysInterval(code - 20940);
		Refresh();
		return;
	}
	VD_DockingView::HandleMessage(message);
}
