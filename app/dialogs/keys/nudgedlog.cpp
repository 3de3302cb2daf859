#include "dialogs/keys/nudgedlog.h"

#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kNudgeFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kNudgeButtonWidth = 64;
constexpr int32_t kNudgeFieldWidth = 64;

float sNudgeDirection = NudgeDlog::kFirstDirection;
float sNudgeAmount = NudgeDlog::kFirstAmount;

} // namespace

NudgeDlog::NudgeDlog(KovoDoc* document, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/NudgeDlog/Title=Physics Nudge"), parent)
    , fDoc(document)
{
	SetWindowName("NudgeDlog");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kNudgeFollow);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/NudgeDlog/Direction=Direction")),
	    VD_View::ALIGN_CENTER, 0);
	fDirection = new VD_AngleWidget(0, true);
	layout->AddChild(fDirection, VD_View::ALIGN_CENTER, 0);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/NudgeDlog/Amount=Amount")), VD_View::ALIGN_CENTER, 0);
	fAmount = new VD_TextControl(kNudgeFieldWidth, "1000.00", 0, FIELD_FLOAT, kNudgeFollow);
	layout->AddChild(fAmount, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kNudgeButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kNudgeButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fAmount);
	AddView(layout);
}

NudgeDlog::~NudgeDlog() = default;

void NudgeDlog::UpdateValues(bool store)
{
	if (!store) {
		fDirection->SetValue(sNudgeDirection, true, true);
		fAmount->SetValue(sNudgeAmount, true, true);
		fAmount->SelectAllAndFocus();
		return;
	}
	const float direction = fDirection->Value();
	const float amount = fAmount->FloatValue();
	// Validation keeps the amount in range; a field that is no number writes nothing.
	if (!std::isfinite(direction) || !std::isfinite(amount))
		return;
	sNudgeDirection = direction;
	sNudgeAmount = amount;
	if (fDoc == nullptr)
		return;
	fDoc->PrepMultiUndo();
	fDoc->MarkModified();
	const VD_Vector2 nudge(amount * std::cos(direction), amount * std::sin(direction));
	const int32_t count = fDoc->CountSelectedLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* layer = count <= 1 ? fDoc->CurrentLayer() : fDoc->GetSelectedLayer(i);
		if (layer == nullptr)
			continue;
		layer->fPhysicsNudge.SetValue(fDoc->CurrentFrame() + layer->TotalTimingOffset(), nudge);
		layer->SetCurFrame(fDoc->CurrentFrame(), false, false);
	}
}

bool NudgeDlog::OnValidate()
{
	return Validate(fAmount, kMinimumAmount, kMaximumAmount);
}

float NudgeDlog::RememberedDirection()
{
	return sNudgeDirection;
}

float NudgeDlog::RememberedAmount()
{
	return sNudgeAmount;
}

void NudgeDlog::ForgetValues()
{
	sNudgeDirection = kFirstDirection;
	sNudgeAmount = kFirstAmount;
}

VD_Dialog* NudgeDlog::Make(const mainlayerdialog::Request& request)
{
	return new NudgeDlog(request.document, request.window);
}

void NudgeDlog::RegisterMaker()
{
	mainlayerdialog::SetMaker(mainlayerdialog::kNudgePhysics, &NudgeDlog::Make);
}
