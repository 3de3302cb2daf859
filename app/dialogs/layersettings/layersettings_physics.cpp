#include "dialogs/layersettings/layersettings.h"

#include <cmath>
#include <initializer_list>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLsPhyFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsPhyFieldWidth = 64;
constexpr double kLsPhyTwoPi = 2.0 * M_PI;
// Plain values count as changed at this difference; the keyed ones at any difference above
// kLsPhyKeyTolerance.
constexpr double kLsPhyTolerance = 0.001;
constexpr double kLsPhyKeyTolerance = 1e-6;
// The torque is stored in thousandths of the field.
constexpr double kLsPhyTorqueScale = 1000.0;

// The angle of a vector brought into 0 .. 2 pi.
float LsPhyAngle(const VD_Vector2& v)
{
	double angle = std::atan2(double(v.y), double(v.x));
	while (angle < 0.0)
		angle += kLsPhyTwoPi;
	return float(angle);
}

float LsPhyLength(const VD_Vector2& v)
{
	return float(std::hypot(double(v.x), double(v.y)));
}

VD_String LsPhyTwoDecimals(double value)
{
	return VD_String("%.2f", value);
}

bool LsPhyBodyKind(const KovoLayer* layer)
{
	const int32_t type = layer != nullptr ? layer->LayerType() : -1;
	return type == LT_VECTOR || type == LT_BONE || type == LT_SWITCH;
}

} // namespace

// #pragma mark - Build

VD_View* LayerDlog::BuildPhysicsTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsPhyFollow);
	auto* box = new VD_Box(
	    Localize("/Dialogs/LayerSettings/PhysicsTab/PhysicsSettings=Physics Settings"));
	auto* column = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsPhyFollow);
	const auto check = [](const char* label, int32_t message) {
		return new VD_CheckBox(Localize(label), message, kLsPhyFollow);
	};
	const auto field = [](int32_t kind) {
		return new VD_TextControl(kLsPhyFieldWidth, "1000.00", 0, kind, kLsPhyFollow);
	};
	const auto label = [](const char* text) { return new VD_StaticText(Localize(text)); };
	const auto divider = [column]() {
		auto* line = new VD_Divider(false);
		line->SetSize(line->Width(), 2);
		column->AddChild(line, VD_View::ALIGN_FILL, 0);
	};
	auto& groups = fGroups[kPhysics];
	groups.clear();

	if (fLayer->LayerType() == LT_GROUP) {
		fPhysicsAnimated = check(
		    "/Dialogs/LayerSettings/PhysicsTab/EnablePhysicsAnimated=Enable physics (animated)",
		    kPhysicsChanged);
		column->AddChild(fPhysicsAnimated, VD_View::ALIGN_LEFT, 0);
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->AddChild(
		    label("/Dialogs/LayerSettings/PhysicsTab/GravityDirection=Gravity direction"),
		    VD_View::ALIGN_CENTER, 0);
		fGravityDirection = new VD_AngleWidget(0, true);
		column->AddChild(fGravityDirection, VD_View::ALIGN_CENTER, 0);
		column->Pop();
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->AddChild(
		    label("/Dialogs/LayerSettings/PhysicsTab/GravityMagnitude=Gravity magnitude"),
		    VD_View::ALIGN_CENTER, 0);
		fGravityMagnitude = field(FIELD_FLOAT);
		column->AddChild(fGravityMagnitude, VD_View::ALIGN_CENTER, 0);
		column->Pop();
		fBakedPhysics = check(
		    "/Dialogs/LayerSettings/PhysicsTab/UseBakedPhysics=Use baked physics (advanced)", 0);
		column->AddChild(fBakedPhysics, VD_View::ALIGN_LEFT, 0);

		LayerSettingsGroup world;
		world.name = "physics world";
		world.tolerance = kLsPhyTolerance;
		world.shown = [this](LayerSettingsGroup::Values& v) {
			const double magnitude = fGravityMagnitude->FloatValue();
			const double direction = fGravityDirection->Value();
			v.numbers = {double(fPhysicsAnimated->Value()), magnitude * std::cos(direction),
			    magnitude * std::sin(direction), double(fBakedPhysics->Value())};
		};
		world.write = [this](KovoLayer* t) {
			auto* group = static_cast<GroupLayer*>(t);
			const double magnitude = fGravityMagnitude->FloatValue();
			const double direction = fGravityDirection->Value();
			group->EnablePhysics(fDoc->CurrentFrame(), fPhysicsAnimated->Value());
			group->SetPhysicsGravity(VD_Vector2(
			    float(magnitude * std::cos(direction)), float(magnitude * std::sin(direction))));
			group->UseBakedPhysics(fBakedPhysics->Value());
		};
		groups.push_back(std::move(world));
	} else {
		fBodyPhysics = check(
		    "/Dialogs/LayerSettings/PhysicsTab/EnablePhysics=Enable physics", kPhysicsChanged);
		column->AddChild(fBodyPhysics, VD_View::ALIGN_LEFT, 0);
		divider();
		fNonMoving = check(
		    "/Dialogs/LayerSettings/PhysicsTab/NonMovingObject=Non-moving object", kPhysicsChanged);
		fStartAsleep = check("/Dialogs/LayerSettings/PhysicsTab/StartAsleep=Start asleep", 0);
		column->AddChild(fNonMoving, VD_View::ALIGN_LEFT, 0);
		column->AddChild(fStartAsleep, VD_View::ALIGN_LEFT, 0);
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->AddChild(label("/Dialogs/LayerSettings/PhysicsTab/Lifetime=Lifetime (frames)"),
		    VD_View::ALIGN_CENTER, 0);
		fBodyLifetime = field(FIELD_UINT);
		column->AddChild(fBodyLifetime, VD_View::ALIGN_CENTER, 0);
		column->Pop();
		divider();
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->AddChild(
		    label("/Dialogs/LayerSettings/PhysicsTab/InitialDirection=Initial direction"),
		    VD_View::ALIGN_CENTER, 0);
		fInitialDirection = new VD_AngleWidget(0, true);
		column->AddChild(fInitialDirection, VD_View::ALIGN_CENTER, 0);
		column->AddPadding(32);
		column->AddChild(label("/Dialogs/LayerSettings/PhysicsTab/InitialSpeed=Initial speed"),
		    VD_View::ALIGN_CENTER, 0);
		fInitialSpeed = field(FIELD_UFLOAT);
		column->AddChild(fInitialSpeed, VD_View::ALIGN_CENTER, 0);
		column->Pop();
		divider();
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->PushV(VD_View::ALIGN_TOP, 8);
		for (const char* text : {"/Dialogs/LayerSettings/PhysicsTab/Density=Density",
		         "/Dialogs/LayerSettings/PhysicsTab/Friction=Friction",
		         "/Dialogs/LayerSettings/PhysicsTab/Springiness=Springiness"})
			column->AddChild(label(text), VD_View::ALIGN_RIGHT, 0);
		column->Pop();
		column->PushV(VD_View::ALIGN_TOP, 8);
		fDensity = field(FIELD_UFLOAT);
		fFriction = field(FIELD_UFLOAT);
		fSpringiness = field(FIELD_UFLOAT);
		for (VD_TextControl* each : {fDensity, fFriction, fSpringiness})
			column->AddChild(each, VD_View::ALIGN_LEFT, 0);
		column->Pop();
		column->Pop();
		divider();
		fPivot = check(
		    "/Dialogs/LayerSettings/PhysicsTab/PivotOnOrigin=Pivot on origin", kPhysicsChanged);
		fMotor
		    = check("/Dialogs/LayerSettings/PhysicsTab/EnableMotor=Enable motor", kPhysicsChanged);
		column->AddChild(fPivot, VD_View::ALIGN_LEFT, 0);
		column->AddChild(fMotor, VD_View::ALIGN_LEFT, 16);
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->PushV(VD_View::ALIGN_TOP, 8);
		column->AddChild(label("/Dialogs/LayerSettings/PhysicsTab/MotorSpeed=Motor speed"),
		    VD_View::ALIGN_RIGHT, 0);
		column->AddChild(label("/Dialogs/LayerSettings/PhysicsTab/MotorTorque=Motor torque"),
		    VD_View::ALIGN_RIGHT, 0);
		column->Pop();
		column->PushV(VD_View::ALIGN_TOP, 8);
		fMotorSpeed = field(FIELD_FLOAT);
		fMotorTorque = field(FIELD_UFLOAT);
		column->AddChild(fMotorSpeed, VD_View::ALIGN_LEFT, 0);
		column->AddChild(fMotorTorque, VD_View::ALIGN_LEFT, 0);
		column->Pop();
		column->Pop();
		divider();
		fForceField
		    = check("/Dialogs/LayerSettings/PhysicsTab/ForceField=Force field", kPhysicsChanged);
		column->AddChild(fForceField, VD_View::ALIGN_LEFT, 0);
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->AddChild(label("/Dialogs/LayerSettings/PhysicsTab/ForceDirection=Force direction"),
		    VD_View::ALIGN_CENTER, 0);
		fForceDirection = new VD_AngleWidget(0, true);
		column->AddChild(fForceDirection, VD_View::ALIGN_CENTER, 0);
		column->AddPadding(32);
		column->AddChild(label("/Dialogs/LayerSettings/PhysicsTab/ForceMagnitude=Force magnitude"),
		    VD_View::ALIGN_CENTER, 0);
		fForceMagnitude = field(FIELD_UFLOAT);
		column->AddChild(fForceMagnitude, VD_View::ALIGN_CENTER, 0);
		column->Pop();

		// The plain values travel as one group; the two keyed values are keyed only when
		// changed themselves.
		LayerSettingsGroup body;
		body.name = "body";
		body.tolerance = kLsPhyTolerance;
		body.shown = [this](LayerSettingsGroup::Values& v) {
			const double speed = fInitialSpeed->FloatValue();
			const double direction = fInitialDirection->Value();
			v.numbers = {double(fBodyPhysics->Value()), double(fNonMoving->Value()),
			    double(fStartAsleep->Value()), double(fBodyLifetime->IntValue()),
			    speed * std::cos(direction), speed * std::sin(direction),
			    double(fDensity->FloatValue()), double(fFriction->FloatValue()),
			    double(fSpringiness->FloatValue()), double(fPivot->Value()),
			    double(fMotor->Value()), double(fMotorTorque->FloatValue()) * kLsPhyTorqueScale,
			    double(fForceField->Value())};
		};
		body.write = [this](KovoLayer* t) {
			KovoPhysicsOptions& options = t->PhysicsOptions();
			const double speed = fInitialSpeed->FloatValue();
			const double direction = fInitialDirection->Value();
			options.fPhysicsEnabled = fBodyPhysics->Value();
			options.fStaticBody = fNonMoving->Value();
			options.fSleeping = fStartAsleep->Value();
			options.fRespawnInterval = fBodyLifetime->IntValue();
			options.fInitialVelocity = VD_Vector2(
			    float(speed * std::cos(direction)), float(speed * std::sin(direction)));
			options.fDensity = fDensity->FloatValue();
			options.fFriction = fFriction->FloatValue();
			options.fRestitution = fSpringiness->FloatValue();
			options.fPivotOnOrigin = fPivot->Value();
			options.fEnableMotor = fMotor->Value();
			options.fMotorTorque = float(double(fMotorTorque->FloatValue()) * kLsPhyTorqueScale);
			options.fForceObject = fForceField->Value();
		};
		groups.push_back(std::move(body));
		LayerSettingsGroup motor;
		motor.name = "motor speed";
		motor.tolerance = kLsPhyKeyTolerance;
		motor.copiedByCopyAll = false;
		motor.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fMotorSpeed->FloatValue())};
		};
		motor.write = [this](KovoLayer* t) {
			t->PhysicsOptions().fMotorSpeed.SetValue(
			    t->CurFrame(), float(double(fMotorSpeed->FloatValue()) * M_PI / 180.0));
		};
		groups.push_back(std::move(motor));
		LayerSettingsGroup force;
		force.name = "force";
		force.tolerance = kLsPhyKeyTolerance;
		force.copiedByCopyAll = false;
		force.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fForceDirection->Value()), double(fForceMagnitude->FloatValue())};
		};
		force.write = [this](KovoLayer* t) {
			const double magnitude = fForceMagnitude->FloatValue();
			const double direction = fForceDirection->Value();
			t->PhysicsOptions().fForceVector.SetValue(t->CurFrame(),
			    VD_Vector2(float(magnitude * std::cos(direction)),
			        float(magnitude * std::sin(direction))));
		};
		groups.push_back(std::move(force));
	}
	box->AddChild(column);
	page->AddChild(box, VD_View::ALIGN_CENTER, 0);
	if (fMultipleSelection) {
		fPhysicsCopyAll = check("/Dialogs/LayerSettings/PhysicsTab/CopyAllSettingsToOtherLayers="
		                        "Copy all Physics settings to other selected layers",
		    0);
		page->AddChild(fPhysicsCopyAll, VD_View::ALIGN_LEFT, 0);
	}
	return page;
}

// #pragma mark - Load and apply

void LayerDlog::UpdatePhysicsTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kPhysics] == nullptr || target == nullptr)
		return;
	if (apply) {
		if (reference == nullptr || target->LayerType() != reference->LayerType())
			return;
		if (target->LayerType() == LT_GROUP) {
			if (fPhysicsAnimated != nullptr)
				_ApplyGroups(kPhysics, target, fPhysicsCopyAll);
			return;
		}
		if (fBodyPhysics == nullptr || !LsPhyBodyKind(target) || !IsUnderPhysics(target))
			return;
		const bool copyAll = _CopyAll(fPhysicsCopyAll);
		const auto& groups = fGroups[kPhysics];
		bool anyChanged = false;
		for (const LayerSettingsGroup& group : groups)
			anyChanged = anyChanged || group.Changed();
		for (const LayerSettingsGroup& group : groups) {
			// The plain values go together whenever anything on the page changed.
			if (strcmp(group.name, "body") == 0 ? (copyAll || anyChanged) : group.Changed())
				group.write(target);
		}
		return;
	}

	if (fLayer->LayerType() == LT_GROUP && fPhysicsAnimated != nullptr) {
		auto* group = static_cast<GroupLayer*>(fLayer);
		fPhysicsAnimated->SetValue(group->IsPhysicsEnabled(fDoc->CurrentFrame()), true, true);
		const VD_Vector2& gravity = group->PhysicsGravity();
		fGravityMagnitude->SetValue(LsPhyTwoDecimals(LsPhyLength(gravity)).Buffer(), true, false);
		fGravityDirection->SetValue(LsPhyAngle(gravity), true, false);
		fBakedPhysics->SetValue(group->UsingBakedPhysics(), true, true);
	} else if (fBodyPhysics != nullptr) {
		const KovoPhysicsOptions& options = fLayer->PhysicsOptions();
		fBodyPhysics->SetValue(options.fPhysicsEnabled, true, true);
		fNonMoving->SetValue(options.fStaticBody, true, true);
		fStartAsleep->SetValue(options.fSleeping, true, true);
		fBodyLifetime->SetValue(VD_String("%d", options.fRespawnInterval).Buffer(), true, false);
		const float speed = LsPhyLength(options.fInitialVelocity);
		fInitialSpeed->SetValue(LsPhyTwoDecimals(speed).Buffer(), true, false);
		fInitialDirection->SetValue(
		    speed > 0.0f ? LsPhyAngle(options.fInitialVelocity) : 0.0f, true, false);
		fDensity->SetValue(LsPhyTwoDecimals(options.fDensity).Buffer(), true, false);
		fFriction->SetValue(LsPhyTwoDecimals(options.fFriction).Buffer(), true, false);
		fSpringiness->SetValue(LsPhyTwoDecimals(options.fRestitution).Buffer(), true, false);
		fPivot->SetValue(options.fPivotOnOrigin, true, true);
		fMotor->SetValue(options.fEnableMotor, true, true);
		const int32_t frame = fLayer->CurFrame();
		const double degrees = double(options.fMotorSpeed.GetValue(frame)) * 180.0 / M_PI;
		fMotorSpeed->SetValue(LsPhyTwoDecimals(degrees).Buffer(), true, false);
		fMotorTorque->SetValue(
		    LsPhyTwoDecimals(double(options.fMotorTorque) / kLsPhyTorqueScale).Buffer(), true,
		    false);
		fForceField->SetValue(options.fForceObject, true, true);
		const VD_Vector2 force = options.fForceVector.GetValue(frame);
		fForceMagnitude->SetValue(LsPhyTwoDecimals(LsPhyLength(force)).Buffer(), true, false);
		fForceDirection->SetValue(LsPhyAngle(force), true, false);
	}
	_SendToSelf(kPhysicsChanged);
	_RememberGroups(kPhysics);
}

void LayerDlog::_EnablePhysics()
{
	if (fPages[kPhysics] == nullptr)
		return;
	if (fPhysicsAnimated != nullptr) {
		const bool on = fPhysicsAnimated->Value();
		fGravityDirection->Enable(on);
		fGravityMagnitude->Enable(on);
		fBakedPhysics->Enable(
		    fLayer->IsGroupType() && static_cast<GroupLayer*>(fLayer)->IsPhysicsEnabled(-1));
		return;
	}
	if (fBodyPhysics == nullptr)
		return;
	const bool on = fBodyPhysics->Value();
	const bool moving = on && !fNonMoving->Value();
	fNonMoving->Enable(on);
	for (VD_View* each : std::initializer_list<VD_View*> {fStartAsleep, fBodyLifetime,
	         fInitialDirection, fInitialSpeed, fDensity, fFriction, fSpringiness, fPivot})
		each->Enable(moving);
	const bool motor = moving && fPivot->Value();
	fMotor->Enable(motor);
	fMotorSpeed->Enable(motor && fMotor->Value());
	fMotorTorque->Enable(motor && fMotor->Value());
	fForceField->Enable(on);
	fForceDirection->Enable(on && fForceField->Value());
	fForceMagnitude->Enable(on && fForceField->Value());
}

bool LayerDlog::_ValidatePhysics()
{
	if (fPages[kPhysics] == nullptr)
		return true;
	if (fGravityMagnitude != nullptr)
		return Validate(fGravityMagnitude, 0.0f, 10000.0f);
	if (fBodyPhysics == nullptr)
		return true;
	bool valid = Validate(fBodyLifetime, 0, 1000000);
	valid &= Validate(fInitialSpeed, 0.0f, 100.0f);
	valid &= Validate(fDensity, 0.01f, 100.0f);
	valid &= Validate(fFriction, 0.0f, 5.0f);
	valid &= Validate(fSpringiness, 0.0f, 1.0f);
	valid &= Validate(fMotorSpeed, -3600.0f, 3600.0f);
	valid &= Validate(fMotorTorque, 0.0f, 1000.0f);
	valid &= Validate(fForceMagnitude, 0.0f, 1000.0f);
	return valid;
}
