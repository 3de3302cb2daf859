#include "dialogs/layersettings/layersettings.h"

#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLsPartFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsPartFieldWidth = 48;
// Floats count as changed at this difference; the emission direction at kLsPartAngleTolerance.
constexpr double kLsPartTolerance = 0.001;
constexpr double kLsPartAngleTolerance = 1e-6;
constexpr double kLsPartDegrees = 180.0 / M_PI;

enum : int32_t {
	kLsPartCount,
	kLsPartPreview,
	kLsPartLifetime,
	kLsPartWidth,
	kLsPartHeight,
	kLsPartDepth,
	kLsPartVelocity,
	kLsPartVelocitySpread,
	kLsPartDamping
};
enum : int32_t {
	kLsPartOnAtStart,
	kLsPartFullSpeed,
	kLsPartOrient,
	kLsPartFreeFloating,
	kLsPartEvenlySpaced,
	kLsPartRandomize,
	kLsPartBaseSource
};

ParticleLayer* LsPartLayer(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_PARTICLE
	    ? static_cast<ParticleLayer*>(layer)
	    : nullptr;
}

VD_String LsPartTwoDecimals(double value)
{
	return VD_String("%.2f", value);
}

} // namespace

VD_TextControl* LayerDlog::ParticleField(int32_t index) const
{
	return index >= 0 && index < int32_t(fParticleFields.size()) ? fParticleFields[size_t(index)]
	                                                             : nullptr;
}

VD_CheckBox* LayerDlog::ParticleBox(int32_t index) const
{
	return index >= 0 && index < int32_t(fParticleBoxes.size()) ? fParticleBoxes[size_t(index)]
	                                                            : nullptr;
}

// #pragma mark - Build

VD_View* LayerDlog::BuildParticlesTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsPartFollow);
	auto* box = new VD_Box(
	    Localize("/Dialogs/LayerSettings/ParticleTab/ParticleSettings=Particle Settings"));
	auto* column = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsPartFollow);
	const auto field = [](int32_t kind) {
		return new VD_TextControl(kLsPartFieldWidth, "", 0, kind, kLsPartFollow);
	};
	column->PushH(VD_View::ALIGN_CENTER, 8);
	column->PushV(VD_View::ALIGN_TOP, 8);
	for (const char* text : {"/Dialogs/LayerSettings/ParticleTab/ParticleCount=Particle count",
	         "/Dialogs/LayerSettings/ParticleTab/PreviewParticles=Preview particles",
	         "/Dialogs/LayerSettings/ParticleTab/Lifetime=Lifetime (frames)",
	         "/Dialogs/LayerSettings/ParticleTab/SourceWidth=Source width",
	         "/Dialogs/LayerSettings/ParticleTab/SourceHeight=Source height",
	         "/Dialogs/LayerSettings/ParticleTab/SourceDepth=Source depth",
	         "/Dialogs/LayerSettings/ParticleTab/Velocity=Velocity",
	         "/Dialogs/LayerSettings/ParticleTab/VelocitySpread=Velocity spread",
	         "/Dialogs/LayerSettings/ParticleTab/Damping=Damping"})
		column->AddChild(new VD_StaticText(Localize(text)), VD_View::ALIGN_RIGHT, 0);
	column->Pop();
	column->PushV(VD_View::ALIGN_TOP, 8);
	for (size_t i = 0; i < fParticleFields.size(); i++) {
		fParticleFields[i] = field(i <= kLsPartLifetime ? FIELD_UINT : FIELD_UFLOAT);
		column->AddChild(fParticleFields[i], VD_View::ALIGN_LEFT, 0);
	}
	column->Pop();
	auto* divider = new VD_Divider(true);
	divider->SetSize(2, fParticleFields[0]->Height());
	column->AddChild(divider, VD_View::ALIGN_FILL, 0);
	column->PushV(VD_View::ALIGN_TOP, 8);
	const char* const boxLabels[] = {"/Dialogs/LayerSettings/ParticleTab/OnAtStart=On at start",
	    "/Dialogs/LayerSettings/ParticleTab/FullSpeedStart=Full speed start",
	    "/Dialogs/LayerSettings/ParticleTab/OrientParticles=Orient particles",
	    "/Dialogs/LayerSettings/ParticleTab/FreeFloating=Free-floating",
	    "/Dialogs/LayerSettings/ParticleTab/EvenlySpaced=Evenly spaced",
	    "/Dialogs/LayerSettings/ParticleTab/RandomizePlayback=Randomize playback",
	    "/Dialogs/LayerSettings/ParticleTab/UseBaseLayerAsSource=Use base layer as source"};
	for (size_t i = 0; i < fParticleBoxes.size(); i++) {
		fParticleBoxes[i] = new VD_CheckBox(
		    Localize(boxLabels[i]), i == kLsPartOnAtStart ? kParticlesOnAtStart : 0, kLsPartFollow);
		column->AddChild(fParticleBoxes[i], VD_View::ALIGN_LEFT, 0);
	}
	column->Pop();
	column->Pop();
	column->AddChild(new VD_Divider(false), VD_View::ALIGN_FILL, 0);
	const auto angleRow = [column, &field](VD_AngleWidget*& angle, const char* angleLabel,
	                          const char* fieldLabel, VD_TextControl*& value) {
		column->PushH(VD_View::ALIGN_LEFT, 8);
		angle = new VD_AngleWidget(0, true);
		column->AddChild(angle, VD_View::ALIGN_CENTER, 0);
		column->AddChild(new VD_StaticText(Localize(angleLabel)), VD_View::ALIGN_CENTER, 0);
		column->AddPadding(32);
		column->AddChild(new VD_StaticText(Localize(fieldLabel)), VD_View::ALIGN_CENTER, 0);
		value = field(FIELD_UFLOAT);
		column->AddChild(value, VD_View::ALIGN_CENTER, 0);
		column->Pop();
	};
	angleRow(fEmissionDirection, "/Dialogs/LayerSettings/ParticleTab/Direction=Direction",
	    "/Dialogs/LayerSettings/ParticleTab/Spread=Spread", fEmissionSpread);
	angleRow(fAcceleration, "/Dialogs/LayerSettings/ParticleTab/Acceleration=Acceleration",
	    "/Dialogs/LayerSettings/ParticleTab/Rate=Rate", fAccelerationRate);
	box->AddChild(column);
	page->AddChild(box, VD_View::ALIGN_FILL, 0);
	if (fMultipleSelection) {
		fParticlesCopyAll
		    = new VD_CheckBox(Localize("/Dialogs/LayerSettings/ParticleTab/"
		                               "CopyAllSettingsToOtherLayers=Copy all Particle settings "
		                               "to other selected layers"),
		        0, kLsPartFollow);
		page->AddChild(fParticlesCopyAll, VD_View::ALIGN_LEFT, 0);
	}

	auto& groups = fGroups[kParticles];
	groups.clear();
	const auto add = [&groups](const char* name, double tolerance,
	                     std::function<void(LayerSettingsGroup::Values&)> shown,
	                     std::function<void(ParticleLayer*)> write) {
		LayerSettingsGroup group;
		group.name = name;
		group.tolerance = tolerance;
		group.shown = std::move(shown);
		group.write = [write](KovoLayer* t) { write(static_cast<ParticleLayer*>(t)); };
		groups.push_back(std::move(group));
	};
	const auto number
	    = [this](int32_t index) { return double(fParticleFields[size_t(index)]->FloatValue()); };
	const auto whole = [this](int32_t index) { return fParticleFields[size_t(index)]->IntValue(); };
	add(
	    "count", 0.0,
	    [whole](LayerSettingsGroup::Values& v) {
		    v.numbers = {double(whole(kLsPartCount)), double(whole(kLsPartPreview))};
	    },
	    [whole](
	        ParticleLayer* t) { t->SetNumParticles(whole(kLsPartCount), whole(kLsPartPreview)); });
	add(
	    "lifetime", 0.0,
	    [whole](LayerSettingsGroup::Values& v) { v.numbers = {double(whole(kLsPartLifetime))}; },
	    [whole](ParticleLayer* t) { t->SetLifetime(whole(kLsPartLifetime)); });
	add(
	    "source", kLsPartTolerance,
	    [number](LayerSettingsGroup::Values& v) {
		    v.numbers = {number(kLsPartWidth), number(kLsPartHeight), number(kLsPartDepth)};
	    },
	    [number](ParticleLayer* t) {
		    t->SetSourceDimensions(VD_Vector3(float(number(kLsPartWidth)),
		        float(number(kLsPartHeight)), float(number(kLsPartDepth))));
	    });
	add(
	    "velocity", kLsPartTolerance,
	    [number](LayerSettingsGroup::Values& v) {
		    v.numbers = {number(kLsPartVelocity), number(kLsPartVelocitySpread)};
	    },
	    [number](ParticleLayer* t) {
		    t->SetVelocity(float(number(kLsPartVelocity)), float(number(kLsPartVelocitySpread)));
	    });
	add(
	    "damping", 0.0,
	    [number](LayerSettingsGroup::Values& v) { v.numbers = {number(kLsPartDamping)}; },
	    [number](ParticleLayer* t) { t->SetDamping(float(number(kLsPartDamping))); });
	const auto flag = [this, &add](const char* name, int32_t index,
	                      std::function<void(ParticleLayer*, bool)> set) {
		VD_CheckBox* box = fParticleBoxes[size_t(index)];
		add(
		    name, 0.0, [box](LayerSettingsGroup::Values& v) { v.numbers = {double(box->Value())}; },
		    [box, set](ParticleLayer* t) { set(t, box->Value()); });
	};
	flag("on at start", kLsPartOnAtStart,
	    [](ParticleLayer* t, bool on) { t->RunningTrack()->SetValue(0, on); });
	flag("full speed start", kLsPartFullSpeed,
	    [](ParticleLayer* t, bool on) { t->SetFullSpeedStart(on); });
	flag("orient", kLsPartOrient, [](ParticleLayer* t, bool on) { t->SetOrientation(on); });
	flag("free-floating", kLsPartFreeFloating,
	    [](ParticleLayer* t, bool on) { t->SetFreeFloating(on); });
	flag("evenly spaced", kLsPartEvenlySpaced,
	    [](ParticleLayer* t, bool on) { t->SetEvenlySpaced(on); });
	flag("randomize playback", kLsPartRandomize,
	    [](ParticleLayer* t, bool on) { t->SetRandomStartTime(on); });
	flag("base layer as source", kLsPartBaseSource,
	    [](ParticleLayer* t, bool on) { t->SetUseBaseLayerAsSource(on); });
	// Direction and spread, stored as half the shown angle in radians. The direction is scaled
	// so that the group's one tolerance means kLsPartAngleTolerance radians for it.
	{
		LayerSettingsGroup emission;
		emission.name = "emission direction";
		emission.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers
			    = {double(fEmissionDirection->Value()) / kLsPartAngleTolerance * kLsPartTolerance,
			        double(fEmissionSpread->FloatValue()) * 0.5 / kLsPartDegrees};
		};
		emission.tolerance = kLsPartTolerance;
		emission.write = [this](KovoLayer* t) {
			static_cast<ParticleLayer*>(t)->SetDirection(fEmissionDirection->Value(),
			    float(double(fEmissionSpread->FloatValue()) * 0.5 / kLsPartDegrees));
		};
		groups.push_back(std::move(emission));
	}
	add(
	    "acceleration", kLsPartTolerance,
	    [this](LayerSettingsGroup::Values& v) {
		    v.numbers = {double(fAcceleration->Value()), double(fAccelerationRate->FloatValue())};
	    },
	    [this](ParticleLayer* t) {
		    t->SetAcceleration(fAcceleration->Value(), fAccelerationRate->FloatValue());
	    });
	return page;
}

// #pragma mark - Load and apply

void LayerDlog::UpdateParticlesTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kParticles] == nullptr || target == nullptr)
		return;
	if (apply) {
		ParticleLayer* particles = LsPartLayer(target);
		if (particles == nullptr || LsPartLayer(reference) == nullptr)
			return;
		_ApplyGroups(kParticles, target, fParticlesCopyAll);
		particles->FinalizeSettings();
		return;
	}
	ParticleLayer* particles = LsPartLayer(fLayer);
	if (particles == nullptr)
		return;
	const auto show = [this](int32_t index, const VD_String& text) {
		fParticleFields[size_t(index)]->SetValue(text.Buffer(), true, false);
	};
	int32_t count = 0;
	int32_t preview = 0;
	particles->GetNumParticles(count, preview);
	show(kLsPartCount, VD_String("%d", count));
	show(kLsPartPreview, VD_String("%d", preview));
	show(kLsPartLifetime, VD_String("%d", particles->Lifetime()));
	const VD_Vector3& source = particles->SourceDimensions();
	show(kLsPartWidth, LsPartTwoDecimals(source.x));
	show(kLsPartHeight, LsPartTwoDecimals(source.y));
	show(kLsPartDepth, LsPartTwoDecimals(source.z));
	float velocity = 0.0f;
	float spread = 0.0f;
	particles->GetVelocity(velocity, spread);
	show(kLsPartVelocity, LsPartTwoDecimals(velocity));
	show(kLsPartVelocitySpread, LsPartTwoDecimals(spread));
	show(kLsPartDamping, LsPartTwoDecimals(particles->Damping()));
	fParticleBoxes[kLsPartOnAtStart]->SetValue(particles->RunningTrack()->GetValue(0), true, true);
	fParticleBoxes[kLsPartFullSpeed]->SetValue(particles->FullSpeedStart(), true, true);
	fParticleBoxes[kLsPartOrient]->SetValue(particles->Orientation(), true, true);
	fParticleBoxes[kLsPartFreeFloating]->SetValue(particles->FreeFloating(), true, true);
	fParticleBoxes[kLsPartEvenlySpaced]->SetValue(particles->EvenlySpaced(), true, true);
	fParticleBoxes[kLsPartRandomize]->SetValue(particles->RandomStartTime(), true, true);
	fParticleBoxes[kLsPartBaseSource]->SetValue(particles->UseBaseLayerAsSource(), true, true);
	fParticleBoxes[kLsPartBaseSource]->Enable(particles->CountLayers() >= 2
	    && particles->Layer(0) != nullptr && particles->Layer(0)->LayerType() == LT_VECTOR);
	float direction = 0.0f;
	particles->GetDirection(direction, spread);
	fEmissionDirection->SetValue(direction, true, false);
	fEmissionSpread->SetValue(
	    LsPartTwoDecimals(double(spread) * 2.0 * kLsPartDegrees).Buffer(), true, false);
	float angle = 0.0f;
	float rate = 0.0f;
	particles->GetAcceleration(angle, rate);
	fAcceleration->SetValue(angle, true, false);
	fAccelerationRate->SetValue(LsPartTwoDecimals(rate).Buffer(), true, false);
	_SendToSelf(kParticlesOnAtStart);
	_RememberGroups(kParticles);
}

void LayerDlog::_EnableParticles()
{
	if (fPages[kParticles] == nullptr || LsPartLayer(fLayer) == nullptr)
		return;
	fParticleBoxes[kLsPartFullSpeed]->Enable(fParticleBoxes[kLsPartOnAtStart]->Value());
}
