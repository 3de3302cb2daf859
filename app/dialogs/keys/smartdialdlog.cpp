#include "dialogs/keys/smartdialdlog.h"

#include <cmath>
#include <numbers>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kSmartDialFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kSmartDialFollowAll
    = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM;
constexpr int32_t kSmartDialButtonWidth = 64;
constexpr float kSmartDialEpsilon = 0.000001f;
constexpr float kSmartDialPi = std::numbers::pi_v<float>;
constexpr const char* kSmartDialTaken
    = "/Dialogs/SmartDial/ThisNameIsAlreadyTaken=This name is already taken.";

bool SmartDialSpans(float minimum, float maximum)
{
	return minimum < -kSmartDialEpsilon && maximum > kSmartDialEpsilon;
}

VD_TextControl* SmartDialField(const char* text, int32_t message, int32_t kind)
{
	auto* field = new VD_TextControl(48, text, message, kind, kSmartDialFollow);
	if (message != 0) {
		field->SetWheelInc(5.0f);
		field->SetConstantMessages(true);
	}
	return field;
}

} // namespace

SmartDialDlog::SmartDialDlog(KovoDoc* document, KovoLayer* layer, int32_t boneIndex, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/SmartDial/Title=Create Smart Dial"), parent)
    , fDoc(document)
    , fLayer(layer)
    , fBoneIndex(boneIndex)
{
	SetWindowName("SmartDialDlog");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kSmartDialFollowAll);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	for (const char* label :
	    {"/Dialogs/SmartDial/Name=Name", "/Dialogs/SmartDial/MinimumAngle=Minimum angle",
	        "/Dialogs/SmartDial/MaximumAngle=Maximum angle",
	        "/Dialogs/SmartDial/Duration=Duration (frames)"})
		layout->AddChild(new VD_StaticText(Localize(label)), VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	fName = SmartDialField("Smart Dial Name Goes Here", 0, FIELD_TEXT);
	fMinimum = SmartDialField("000.00", kAngleEdited, FIELD_FLOAT);
	fMaximum = SmartDialField("000.00", kAngleEdited, FIELD_UFLOAT);
	fDuration = SmartDialField("10000", 0, FIELD_UINT);
	for (VD_TextControl* field : {fName, fMinimum, fMaximum, fDuration})
		layout->AddChild(field, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->Pop();
	fSeparate = new VD_CheckBox(Localize("/Dialogs/SmartDial/"
	                                     "SeparateActionsForPositiveAndNegativeAngles=Separate "
	                                     "actions for positive and negative angles"),
	    0, kSmartDialFollow);
	layout->AddChild(fSeparate, VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kSmartDialButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kSmartDialButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fName);
	AddView(layout);
}

SmartDialDlog::~SmartDialDlog() = default;

SmartDialDlog::Settings& SmartDialDlog::Remembered()
{
	static Settings settings;
	return settings;
}

bool SmartDialDlog::_Usable() const
{
	if (fLayer == nullptr || (fLayer->LayerType() != LT_BONE && fLayer->LayerType() != LT_SWITCH))
		return false;
	const K_Skeleton* skeleton = static_cast<BoneLayer*>(fLayer)->Skeleton();
	return skeleton != nullptr && skeleton->Bone(fBoneIndex) != nullptr;
}

void SmartDialDlog::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == kAngleEdited) {
		fSeparate->Enable(SmartDialSpans(fMinimum->FloatValue(), fMaximum->FloatValue()));
		return;
	}
	if (message != nullptr && message->fWhat == MSG_CANCEL && IsPopup())
		ClosePopup();
	VD_Dialog::HandleMessage(message);
}

void SmartDialDlog::UpdateValues(bool store)
{
	if (fBoneIndex < 0 || !_Usable())
		return;
	K_Bone* bone = static_cast<BoneLayer*>(fLayer)->Skeleton()->Bone(fBoneIndex);
	Settings& remembered = Remembered();
	if (!store) {
		fName->SetValue(bone->Name(), false, false);
		fMinimum->SetValue(remembered.minimumAngle, false, false);
		fMaximum->SetValue(remembered.maximumAngle, false, false);
		fDuration->SetValue(remembered.duration, false, false);
		fSeparate->SetValue(remembered.separateActions, false, false);
		VD_Message edited(kAngleEdited);
		HandleMessage(&edited);
		fName->SelectAllAndFocus();
		return;
	}
	const float minimum = fMinimum->FloatValue();
	const float maximum = fMaximum->FloatValue();
	if (!std::isfinite(minimum) || !std::isfinite(maximum)
	    || std::fabs(maximum - minimum) < kSmartDialEpsilon)
		return;
	remembered.minimumAngle = minimum;
	remembered.maximumAngle = maximum;
	remembered.duration = fDuration->IntValue();
	const bool spans = SmartDialSpans(minimum, maximum);
	if (spans)
		remembered.separateActions = fSeparate->Value();
	const int32_t duration = remembered.duration;
	if (fDoc != nullptr) {
		fDoc->MarkModified();
		fDoc->PrepUndo(fLayer);
	}
	bone->fStrength = 0.0f;
	bone->fPhysicsRadius = 0.0f;
	VD_String name(fName->Value());
	name.RemoveChar('"');
	bone->SetName(name.Buffer());
	VD_Vector2 base(0.0f, 0.0f);
	bone->fRestMatrix.Transform(base);
	bone->fPos = base;
	bone->fAnimPos.Clear(0);
	bone->fAnimPos.SetValue(0, base);
	bone->fAngle = kSmartDialPi / 2.0f;
	bone->fAnimAngle.Clear(0);
	bone->fAnimAngle.SetValue(0, kSmartDialPi / 2.0f);
	bone->fConstraints = true;
	bone->fMinConstraint = minimum * kSmartDialPi / 180.0f;
	bone->fMaxConstraint = maximum * kSmartDialPi / 180.0f;
	bone->fParent = -1;
	bone->ShowLabel(true);

	fLayer->SetQualityFlags(fLayer->QualityFlags() | LDQ_LABELS);
	auto* window = dynamic_cast<KovoWnd*>(Owner());
	if (MainLayer* main = window != nullptr ? window->GetMainLayer() : nullptr) {
		const int32_t count = main->ViewportCount();
		for (int32_t slot = 0; slot < count && slot < 4; slot++) {
			if (KovoView* view = main->Viewport(slot))
				(void)view->SetQualityFlags(view->QualityFlags() | LDQ_LABELS);
		}
		if (count == 1 && main->Viewport(0) != nullptr)
			KovoModelState::Instance().displayQualityFlags = main->Viewport(0)->QualityFlags();
	}

	const float top = maximum * kSmartDialPi / 180.0f + kSmartDialPi / 2.0f;
	const float bottom = minimum * kSmartDialPi / 180.0f + kSmartDialPi / 2.0f;
	auto activate = [this](const char* action) {
		fLayer->ActivateAction(action);
		if (fDoc != nullptr)
			fDoc->SetCurrentDocAction(action);
	};
	VD_String second(name);
	second.Append(" 2");
	if (spans && remembered.separateActions) {
		activate(name.Buffer());
		bone->fAnimAngle.SetValue(duration, top);
		_KeyLinear(duration);
		activate(second.Buffer());
		bone->fAnimAngle.SetValue(duration, bottom);
		_KeyLinear(duration);
		activate(name.Buffer());
	} else if (spans) {
		activate(name.Buffer());
		bone->fAnimAngle.SetValue(1, bottom);
		bone->fAnimAngle.SetValue(duration, top);
		_KeyLinear(duration);
	} else {
		activate(name.Buffer());
		if (maximum > kSmartDialEpsilon)
			bone->fAnimAngle.SetValue(duration, top);
		else if (minimum < kSmartDialEpsilon)
			bone->fAnimAngle.SetValue(duration, bottom);
		_KeyLinear(duration);
	}
}

void SmartDialDlog::_KeyLinear(int32_t duration) const
{
	K_Bone* bone = static_cast<BoneLayer*>(fLayer)->Skeleton()->Bone(fBoneIndex);
	for (int32_t frame : {0, 1, duration})
		bone->fAnimAngle.SetKeyInterp(frame, INTERP_LINEAR, 0.1f, 0.5f);
}

bool SmartDialDlog::OnValidate()
{
	const bool minimumPasses = Validate(fMinimum, -180.0f, 0.0f);
	const bool maximumPasses = Validate(fMaximum, 0.0f, 180.0f);
	const bool durationPasses = Validate(fDuration, 2, 10000);
	VD_String name(fName->Value());
	if (name.IsEmpty())
		return false;
	if (_Usable()) {
		const K_Skeleton* skeleton = static_cast<BoneLayer*>(fLayer)->Skeleton();
		for (int32_t i = 0; i < skeleton->CountBones(); i++) {
			const K_Bone* other = skeleton->Bone(i);
			if (i == fBoneIndex || other == nullptr || !name.Equals(other->Name()))
				continue;
			(void)ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1, Localize(kSmartDialTaken),
			    nullptr, nullptr, Localize("/Strings/OK=OK"));
			fName->SelectAllAndFocus();
			return false;
		}
	}
	return minimumPasses && maximumPasses && durationPasses;
}

VD_Dialog* SmartDialDlog::Make(const mainlayerdialog::Request& request)
{
	return new SmartDialDlog(request.document, request.layer, request.boneIndex, request.window);
}

void SmartDialDlog::RegisterMaker()
{
	mainlayerdialog::SetMaker(mainlayerdialog::kSmartBoneDial, &SmartDialDlog::Make);
}
