#include "panels/smallpanels/poseblenddlog.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kPoseBlendFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kPoseBlendButtonWidth = 64;
constexpr int32_t kPoseBlendFieldWidth = 40;
constexpr int32_t kPoseBlendScrollBars = 3;
constexpr int32_t kPoseBlendTicks = 4;
constexpr int32_t kPoseBlendReturnKey = -1;
constexpr int32_t kPoseBlendEscapeKey = -2;
constexpr int32_t kPoseBlendPeriodKey = 46;
constexpr int32_t kPoseBlendControl = 2;
// A weight this small blends nothing.
constexpr float kPoseBlendNoWeight = 1e-6f;

int32_t sPoseBlendMode = PoseBlendDlog::kRelativeMode;
PoseBlendDlog* sPoseBlendInstance = nullptr;

} // namespace

PoseBlendDlog::PoseBlendDlog(VD_Handler* owner, KovoDoc* document)
    : VD_DockingView(Localize("/Dialogs/PoseBlendDlog/Title=Blend Morphs"),
        VD_Rect(32, 32, 700, 300), false, 0, owner, "PoseBlendDlog")
    , fOwner(owner)
    , fDoc(document)
{
	_Rebuild();
	VD_NotificationCenter* center = VD_NotificationCenter::Get();
	for (int32_t code :
	    {kLayersChanged, kFrameChanged, kDocumentSwitched, kLockChanged, kWindowActivated})
		center->AddObserver(this, code);
	sPoseBlendInstance = this;
}

PoseBlendDlog::~PoseBlendDlog()
{
	if (sPoseBlendInstance == this)
		sPoseBlendInstance = nullptr;
	VD_NotificationCenter::Get()->RemoveObserver(this);
	_FreeRows();
}

int32_t PoseBlendDlog::BlendMode()
{
	return sPoseBlendMode;
}

void PoseBlendDlog::SetBlendMode(int32_t mode)
{
	sPoseBlendMode = mode == kAbsoluteMode ? kAbsoluteMode : kRelativeMode;
}

PoseBlendDlog* PoseBlendDlog::Instance()
{
	return sPoseBlendInstance;
}

int32_t PoseBlendDlog::RowHeight()
{
	return StandardWidgetHeight();
}

void PoseBlendDlog::Open(KovoWnd& window, KovoDoc* document)
{
	if (document == nullptr)
		return;
	if (PoseBlendDlog* panel = sPoseBlendInstance) {
		if (panel->fHidden) {
			// Shown again for the window's document, as a new panel would be.
			panel->fHidden = false;
			panel->fDoc = document;
			panel->_Rebuild();
			if (VD_Wnd* shown = panel->GetWnd())
				shown->Show();
			window.SendMessage(kPanelsUpdate);
		}
		if (VD_Wnd* shown = panel->GetWnd())
			shown->Focus();
		return;
	}
	auto* panel = new PoseBlendDlog(&window, document);
	panel->Float();
	window.SendMessage(kPanelsUpdate);
}

void PoseBlendDlog::_Tell(int32_t code)
{
	VD_Message message(code);
	if (fOwner != nullptr)
		fOwner->HandleMessage(&message);
}

void PoseBlendDlog::_RestorePreview()
{
	if (fPreviewPending && fDoc != nullptr)
		fDoc->RestoreTempState(false);
	fPreviewPending = false;
}

void PoseBlendDlog::_FreeRows()
{
	_RestorePreview();
	fNames.clear();
	fWeights.clear();
	fSliders.clear();
	fFields.clear();
}

void PoseBlendDlog::FloatingWindowClosed()
{
	_RestorePreview();
	fHidden = true;
	_Tell(kRedrawAll);
}

void PoseBlendDlog::Close()
{
	_RestorePreview();
	fDoc = nullptr;
	fLayer = nullptr;
	VD_DockingView::Close();
}

void PoseBlendDlog::_Rebuild()
{
	_RestorePreview();
	fRangeMax = sPoseBlendMode == kAbsoluteMode ? 100 : 200;
	fRangeMin = sPoseBlendMode == kAbsoluteMode ? 0 : -200;
	_FreeRows();
	if (fContent != nullptr) {
		RemoveChild(fContent);
		delete fContent;
		fContent = nullptr;
		fScroller = nullptr;
		UpdateScreen();
	}
	fRowCount = 0;
	fLayer = nullptr;
	fApplyButton = nullptr;
	fResetButton = nullptr;

	auto* root = new VD_LayoutView(1, 8, VD_Point(8, 8), kPoseBlendFollow);
	fContent = root;
	root->PushH(VD_View::ALIGN_LEFT, 8);
	root->AddChild(new VD_StaticText(Localize("/Dialogs/PoseBlendDlog/Blend:=Blend:")),
	    VD_View::ALIGN_CENTER, 0);
	fAbsoluteButton = new VD_RadioButton(
	    Localize("/Dialogs/PoseBlendDlog/AbsoluteBlend=Absolute"), kAbsoluteMessage);
	fRelativeButton = new VD_RadioButton(
	    Localize("/Dialogs/PoseBlendDlog/RelativeToCurrent=Relative to current"), kRelativeMessage);
	root->AddChild(fAbsoluteButton, VD_View::ALIGN_CENTER, 0);
	root->AddChild(fRelativeButton, VD_View::ALIGN_CENTER, 0);
	root->Pop();
	auto* divider = new VD_View(kPoseBlendFollow);
	divider->SetPreferredSize(2, 2);
	root->AddChild(divider, VD_View::ALIGN_FILL, 0);

	auto buttons = [this, root](bool isDefault) {
		root->PushH(VD_View::ALIGN_RIGHT, 8);
		fApplyButton = new VD_Button(Localize("/Dialogs/PoseBlendDlog/Apply=Apply"), kApplyMessage,
		    kPoseBlendButtonWidth, isDefault);
		fResetButton = new VD_Button(Localize("/Dialogs/PoseBlendDlog/Reset=Reset"), kResetMessage,
		    kPoseBlendButtonWidth, false);
		root->AddChild(fApplyButton, VD_View::ALIGN_RIGHT, 0);
		root->AddChild(fResetButton, VD_View::ALIGN_RIGHT, 0);
		root->Pop();
	};
	auto disableAll = [this] {
		for (VD_View* view :
		    {static_cast<VD_View*>(fApplyButton), static_cast<VD_View*>(fResetButton),
		        static_cast<VD_View*>(fAbsoluteButton), static_cast<VD_View*>(fRelativeButton)})
			view->Enable(false);
	};

	if (fDoc == nullptr) {
		buttons(false);
		disableAll();
	} else {
		fLayer = fDoc->CurrentLayer();
		fLayerLocked = fLayer != nullptr && fLayer->IsLocked();
		std::vector<VD_String> morphs;
		if (fLayer != nullptr) {
			const VD_String editing(fLayer->CurrentAction());
			for (int32_t i = 0; i < fLayer->CountActions(); i++) {
				const char* name = fLayer->ActionName(i);
				if (name == nullptr || fLayer->ActionDuration(name) != 1 || editing == name
				    || fLayer->IsSmartBoneAction(name))
					continue;
				morphs.emplace_back(name);
			}
		}
		fRowCount = 1 + int32_t(morphs.size());
		if (fRowCount == 1) {
			root->AddChild(
			    new VD_StaticText(Localize("/Dialogs/PoseBlendDlog/NoBlendableMorphs="
			                               "There are no blendable morphs for this layer.")),
			    VD_View::ALIGN_LEFT, 0);
			buttons(true);
			disableAll();
		} else {
			const int32_t height = RowHeight();
			fScroller = new VD_ScrollingView(kScrollerWidth,
			    (std::min(fRowCount, kVisibleRows) + 1) * (height + 8) + 8, kPoseBlendFollow,
			    kPoseBlendScrollBars);
			fNames.resize(size_t(fRowCount));
			fWeights.assign(size_t(fRowCount), 0.0f);
			fSliders.assign(size_t(fRowCount), nullptr);
			fFields.assign(size_t(fRowCount), nullptr);
			auto* rows = new VD_LayoutView(0, 8, VD_Point(8, 8), kPoseBlendFollow);
			rows->PushV(VD_View::ALIGN_TOP, 8, VD_Point(0, 0));
			auto label = [rows, height](const char* text) {
				auto* name = new VD_StaticText(text);
				name->SetPreferredSize(name->PreferredSize().x + 4, height);
				rows->AddChild(name, VD_View::ALIGN_LEFT, 0);
			};
			label(Localize("/Dialogs/PoseBlendDlog/Default=Default"));
			for (size_t i = 0; i < morphs.size(); i++) {
				fNames[i + 1] = morphs[i];
				label(morphs[i].Buffer());
			}
			rows->Pop();
			rows->PushV(VD_View::ALIGN_TOP, 8, VD_Point(0, 0));
			for (int32_t row = 0; row < fRowCount; row++) {
				rows->PushH(VD_View::ALIGN_LEFT, 8);
				auto* slider
				    = new VD_Slider(kSliderLength, false, true, kSliderMessage, kPoseBlendFollow);
				slider->SetRange(fRangeMin, fRangeMax, false);
				slider->SetNumTicks(kPoseBlendTicks);
				slider->SetValue(0, false, false);
				slider->SetPreferredSize(kSliderLength, height);
				auto* field = new VD_TextControl(
				    kPoseBlendFieldWidth, "0", kFieldMessage, FIELD_INT, kPoseBlendFollow);
				auto* percent = new VD_StaticText("%");
				percent->SetPreferredSize(percent->PreferredSize().x + 4, height);
				rows->AddChild(slider, VD_View::ALIGN_CENTER, 0);
				rows->AddChild(field, VD_View::ALIGN_CENTER, 0);
				rows->AddChild(percent, VD_View::ALIGN_CENTER, 0);
				rows->Pop();
				fSliders[size_t(row)] = slider;
				fFields[size_t(row)] = field;
			}
			rows->Pop();
			rows->Layout();
			fScroller->SetDocumentView(rows, false);
			root->AddChild(fScroller, VD_View::ALIGN_LEFT, 0);
			buttons(true);
			SetControlsEnabled(fDoc->CurrentFrame() != 0);
		}
	}
	AddChild(root);
	root->Layout();
	const VD_Point size = root->PreferredSize();
	root->SetSize(size.x, size.y);
	if (fScroller != nullptr)
		fScroller->UpdateScrollBars();
	if (IsFloating()) {
		if (VD_Wnd* shown = GetWnd())
			shown->SetContentSize(size.x, size.y);
	}
	SetSize(size.x, size.y);
	if (fDoc != nullptr) {
		(sPoseBlendMode == kRelativeMode ? fRelativeButton : fAbsoluteButton)
		    ->SetValue(true, false, false);
		if (fRowCount >= 2 && fSliders[1]->IsEnabled()) {
			fSliders[0]->Enable(sPoseBlendMode == kAbsoluteMode);
			fFields[0]->Enable(sPoseBlendMode == kAbsoluteMode);
		}
	}
	UpdateScreen();
}

void PoseBlendDlog::SetControlsEnabled(bool enable)
{
	const bool effective = enable && !fLayerLocked;
	if (fRowCount < 2)
		return;
	for (int32_t row = 0; row < fRowCount; row++) {
		const bool on = effective && (row != 0 || sPoseBlendMode == kAbsoluteMode);
		for (VD_View* view : {static_cast<VD_View*>(fSliders[size_t(row)]),
		         static_cast<VD_View*>(fFields[size_t(row)])}) {
			view->Enable(on);
			if (!on && view->HasFocus())
				view->SetFocus(false);
			view->UpdateScreen();
		}
	}
	for (VD_View* view : {static_cast<VD_View*>(fApplyButton), static_cast<VD_View*>(fResetButton),
	         static_cast<VD_View*>(fAbsoluteButton), static_cast<VD_View*>(fRelativeButton)})
		view->Enable(effective);
}

KovoLayer* PoseBlendDlog::_LiveLayer()
{
	if (fLayer != nullptr && (fDoc == nullptr || !fDoc->IsLayerValid(fLayer)))
		fLayer = nullptr;
	return fLayer;
}

void PoseBlendDlog::ApplyBlend()
{
	if (fDoc == nullptr || _LiveLayer() == nullptr || fRowCount < 2 || !fSliders[1]->IsEnabled())
		return;
	for (int32_t row = 0; row < fRowCount; row++) {
		float weight = float(fSliders[size_t(row)]->Value()) / 100.0f;
		weight = sPoseBlendMode == kAbsoluteMode ? std::clamp(weight, 0.0f, 1.0f)
		                                         : std::clamp(weight, -2.0f, 2.0f);
		fWeights[size_t(row)] = weight;
	}
	fDoc->MarkModified();
	_RestorePreview();
	const int32_t depth = fDoc->TempStateDepth();
	fDoc->PushTempState(fLayer);
	// A refused snapshot (the stack is full) is no snapshot of ours: nothing shows live then,
	// and Apply blends once as its own undo step.
	if (fDoc->TempStateDepth() <= depth)
		return;
	fPreviewPending = true;
	std::vector<const char*> names;
	for (const VD_String& name : fNames)
		names.push_back(name.Buffer());
	const int32_t frame = fDoc->CurrentFrame();
	(void)fLayer->BlendActions(
	    frame, sPoseBlendMode, fRowCount, names.data(), fWeights.data(), nullptr);
	fDoc->Refresh(0, true, false);
	fDoc->Refresh(frame, true, false);
}

void PoseBlendDlog::_ZeroRows()
{
	for (int32_t row = 0; row < fRowCount; row++) {
		fSliders[size_t(row)]->SetValue(0, true, false);
		fFields[size_t(row)]->SetValue("0", true, false);
	}
}

void PoseBlendDlog::_SetMode(int32_t mode)
{
	if (fRowCount >= 2) {
		fSliders[0]->Enable(mode == kAbsoluteMode);
		fFields[0]->Enable(mode == kAbsoluteMode);
	}
	sPoseBlendMode = mode;
	fRangeMin = mode == kAbsoluteMode ? 0 : -200;
	fRangeMax = mode == kAbsoluteMode ? 100 : 200;
	for (int32_t row = 0; row < fRowCount; row++) {
		fSliders[size_t(row)]->SetValue(0, false, false);
		fSliders[size_t(row)]->SetRange(fRangeMin, fRangeMax, true);
	}
	_ZeroRows();
	ApplyBlend();
	_Tell(kRedrawAll);
}

void PoseBlendDlog::_ReadFields()
{
	for (int32_t row = 0; row < fRowCount; row++) {
		VD_TextControl* field = fFields[size_t(row)];
		int32_t value = field->IntValue();
		if (value < fRangeMin || value > fRangeMax) {
			value = std::clamp(value, fRangeMin, fRangeMax);
			field->SetValue(VD_String("%d", value).Buffer(), true, false);
		}
		fSliders[size_t(row)]->SetValue(value, true, false);
	}
	ApplyBlend();
	_Tell(kRedrawAll);
}

void PoseBlendDlog::_Reset()
{
	_ZeroRows();
	ApplyBlend();
	_Tell(kRedrawAll);
	_RestorePreview();
}

void PoseBlendDlog::_Apply()
{
	if (fRowCount < 2)
		return;
	for (VD_TextControl* field : fFields)
		field->SendIfChanged();
	VD_Message moved(kSliderMessage);
	HandleMessage(&moved);
	if (fPreviewPending) {
		fDoc->MarkModified();
		fDoc->CommitTempState();
		fPreviewPending = false;
	} else if (fDoc != nullptr && _LiveLayer() != nullptr && fSliders[1]->IsEnabled()) {
		// No snapshot of our own: the blend goes in now, as one step.
		bool any = false;
		for (float weight : fWeights)
			any = any || weight > kPoseBlendNoWeight || weight < -kPoseBlendNoWeight;
		if (any) {
			fDoc->PrepUndo(fLayer);
			fDoc->MarkModified();
			std::vector<const char*> names;
			for (const VD_String& name : fNames)
				names.push_back(name.Buffer());
			const int32_t frame = fDoc->CurrentFrame();
			(void)fLayer->BlendActions(
			    frame, sPoseBlendMode, fRowCount, names.data(), fWeights.data(), nullptr);
			fDoc->Refresh(0, true, false);
			fDoc->Refresh(frame, true, false);
		}
	}
	_Tell(kPanelsUpdate);
	_Reset();
}

bool PoseBlendDlog::_IsOwnDocument(const VD_Message* message) const
{
	return fDoc != nullptr && message->GetPtr("KovoDoc") == static_cast<void*>(fDoc);
}

void PoseBlendDlog::HandleMessage(VD_Message* message)
{
	const int32_t code = message != nullptr ? message->fWhat : 0;
	switch (code) {
	case kRelativeMessage:
	case kAbsoluteMessage:
		_SetMode(code == kAbsoluteMessage ? kAbsoluteMode : kRelativeMode);
		return;
	case kSliderMessage:
		for (int32_t row = 0; row < fRowCount; row++) {
			fFields[size_t(row)]->SetValue(
			    VD_String("%d", fSliders[size_t(row)]->Value()).Buffer(), true, false);
		}
		ApplyBlend();
		_Tell(kRedrawAll);
		return;
	case kResetMessage:
		_Reset();
		return;
	case kApplyMessage:
		_Apply();
		return;
	case kFieldMessage:
		_ReadFields();
		return;
	case kDocumentSwitched:
		_RestorePreview();
		fDoc = message->HasKey("KovoDoc") ? static_cast<KovoDoc*>(message->GetPtr("KovoDoc"))
		                                  : nullptr;
		_Rebuild();
		return;
	case kLayersChanged:
		if (_IsOwnDocument(message))
			_Rebuild();
		return;
	case kLockChanged:
		if (_LiveLayer() != nullptr && message->GetPtr("KovoLayer") == static_cast<void*>(fLayer)) {
			fLayerLocked = fLayer->IsLocked();
			SetControlsEnabled(!fLayerLocked);
		}
		return;
	case kFrameChanged:
		if (_IsOwnDocument(message))
			SetControlsEnabled(fDoc->CurrentFrame() != 0);
		return;
	case kWindowActivated: {
		VD_Wnd* shown = GetWnd();
		if (shown == nullptr || message->GetPtr("Window") != static_cast<void*>(shown))
			return;
		if (!message->GetBool("Activate")) {
			if (fPreviewPending && fDoc != nullptr)
				fDoc->RestoreTempState(false);
			fPreviewPending = false;
			_Tell(kRedrawAll);
		} else if (fRowCount >= 2) {
			VD_Message moved(kSliderMessage);
			HandleMessage(&moved);
		}
		return;
	}
	default:
		break;
	}
	VD_DockingView::HandleMessage(message);
}

void PoseBlendDlog::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if (key == kPoseBlendReturnKey && fApplyButton != nullptr && fApplyButton->IsEnabled()) {
		fApplyButton->Click(false);
		return;
	}
	if ((key == kPoseBlendEscapeKey
	        || (key == kPoseBlendPeriodKey && modifiers == kPoseBlendControl))
	    && fResetButton != nullptr && fResetButton->IsEnabled()) {
		fResetButton->Click(false);
		return;
	}
}

void PoseBlendDlog::Draw()
{
	if (VD_Graphics* graphics = GetGraphics()) {
		graphics->SetColor(VD_ThemeColors::WindowBackground);
		graphics->FillRect(LocalBounds());
	}
	VD_DockingView::Draw();
}
