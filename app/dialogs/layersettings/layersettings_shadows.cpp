#include "dialogs/layersettings/layersettings.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kLsShadowFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr float kLsShadowMaxBlur = 256.0f;
constexpr int32_t kLsShadowMaxOffset = 1024;
constexpr int32_t kLsShadowMaxGrowth = 30;
constexpr rgb_color kLsShadowColor = {0, 0, 0, 128};
// A blur at or below this is no blur: the threshold switch has nothing to act on.
constexpr float kLsShadowNoBlur = 0.000001f;

VD_CheckBox* LsShadowCheck(const char* label, int32_t message = 0)
{
	return new VD_CheckBox(Localize(label), message, kLsShadowFollow);
}

VD_TextControl* LsShadowField(int32_t kind, int32_t message = 0)
{
	return new VD_TextControl(48, "", message, kind, kLsShadowFollow);
}

VD_ColorSwatch* LsShadowSwatch()
{
	auto* swatch = new VD_ColorSwatch(kLsShadowColor, 0, true);
	swatch->SetSize(64, 32);
	return swatch;
}

VD_View* LsShadowSpacer(int32_t width, int32_t height)
{
	auto* spacer = new VD_View(kLsShadowFollow);
	spacer->SetSize(width, height);
	return spacer;
}

int32_t LsShadowRound(double value)
{
	return int32_t(std::lround(value));
}

int32_t LsShadowEffectFrame(const KovoLayer* layer)
{
	return layer->HasAnimatedLayerEffects() ? layer->CurFrame() : 0;
}

void LsShadowPushColor(LayerSettingsGroup::Values& values, rgb_color color)
{
	values.numbers.insert(
	    values.numbers.end(), {double(color.r), double(color.g), double(color.b), double(color.a)});
}

// A box's row: the check boxes and labels in one column, the fields (or spacers) in the next.
void LsShadowColumns(VD_LayoutView* layout, std::initializer_list<VD_View*> left,
    std::initializer_list<VD_View*> right)
{
	layout->PushV(VD_View::ALIGN_TOP, 4);
	for (VD_View* view : left)
		layout->AddChild(view, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_TOP, 4);
	for (VD_View* view : right)
		layout->AddChild(view, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

VD_StaticText* LsShadowLabel(const char* key)
{
	return new VD_StaticText(Localize(key));
}

} // namespace

VD_View* LayerDlog::BuildShadowsTab()
{
	const int32_t line = StandardWidgetHeight();
	auto* page = new VD_LayoutView(0, 8, VD_Point(8, 8), kLsShadowFollow);
	page->PushV(VD_View::ALIGN_TOP, 8);
	{
		auto* box = new VD_Box(
		    Localize("/Dialogs/LayerSettings/ShadowTab/LayerShadow=Layer Shadow (animated)"));
		auto* inner = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsShadowFollow);
		fShadowOn = LsShadowCheck("/Dialogs/LayerSettings/ShadowTab/ShadowOn=Shadow on", kShadowOn);
		fShadowOffset = LsShadowField(FIELD_UINT);
		fShadowBlur = LsShadowField(FIELD_UFLOAT, kShadowOn);
		fShadowThreshold
		    = LsShadowCheck("/Dialogs/LayerSettings/ShadowTab/ShadowThreshold=Shadow threshold");
		fShadowExpansion = LsShadowField(FIELD_UINT);
		fClipShadow = LsShadowCheck(
		    "/Dialogs/LayerSettings/ShadowTab/ClipShadowToGroup=Clip shadow to group");
		fShadowColor = LsShadowSwatch();
		fShadowAngle = new VD_AngleWidget(0, true);
		inner->PushH(VD_View::ALIGN_LEFT, 8);
		LsShadowColumns(inner,
		    {fShadowOn, LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Offset=Offset"),
		        LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Blur=Blur"), fShadowThreshold,
		        LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Expansion=Expansion"), fClipShadow},
		    {LsShadowSpacer(8, line), fShadowOffset, fShadowBlur, LsShadowSpacer(8, line),
		        fShadowExpansion, LsShadowSpacer(8, line)});
		inner->AddChild(LsShadowSpacer(32, 8), VD_View::ALIGN_TOP, 0);
		inner->PushV(VD_View::ALIGN_TOP, 4);
		inner->AddChild(LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/ShadowColor=Shadow color"),
		    VD_View::ALIGN_LEFT, 0);
		inner->AddChild(fShadowColor, VD_View::ALIGN_LEFT, 0);
		inner->Pop();
		inner->Pop();
		inner->PushH(VD_View::ALIGN_LEFT, 8);
		inner->AddChild(
		    LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/ShadowDirection=Shadow direction"),
		    VD_View::ALIGN_CENTER, 0);
		inner->AddChild(fShadowAngle, VD_View::ALIGN_CENTER, 0);
		inner->Pop();
		box->AddChild(inner);
		page->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	{
		auto* box = new VD_Box(
		    Localize("/Dialogs/LayerSettings/ShadowTab/LayerShading=Layer Shading (animated)"));
		auto* inner = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsShadowFollow);
		fShadingOn
		    = LsShadowCheck("/Dialogs/LayerSettings/ShadowTab/ShadingOn=Shading on", kShadingOn);
		fShadingOffset = LsShadowField(FIELD_UINT);
		fShadingBlur = LsShadowField(FIELD_UFLOAT, kShadingOn);
		fShadingThreshold
		    = LsShadowCheck("/Dialogs/LayerSettings/ShadowTab/ShadingThreshold=Shading threshold");
		fShadingContraction = LsShadowField(FIELD_UINT);
		fShadingInverted = LsShadowCheck("/Dialogs/LayerSettings/ShadowTab/Inverted=Inverted");
		fShadingColor = LsShadowSwatch();
		fShadingAngle = new VD_AngleWidget(0, true);
		inner->PushH(VD_View::ALIGN_LEFT, 8);
		LsShadowColumns(inner,
		    {fShadingOn, LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Offset=Offset"),
		        LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Blur=Blur"), fShadingThreshold,
		        LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Contraction=Contraction"),
		        fShadingInverted},
		    {LsShadowSpacer(8, line), fShadingOffset, fShadingBlur, LsShadowSpacer(8, line),
		        fShadingContraction});
		inner->AddChild(LsShadowSpacer(32, 8), VD_View::ALIGN_TOP, 0);
		inner->PushV(VD_View::ALIGN_TOP, 4);
		inner->AddChild(
		    LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/ShadingColor=Shading color"),
		    VD_View::ALIGN_LEFT, 0);
		inner->AddChild(fShadingColor, VD_View::ALIGN_LEFT, 0);
		inner->Pop();
		inner->Pop();
		inner->PushH(VD_View::ALIGN_LEFT, 8);
		inner->AddChild(
		    LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/ShadingDirection=Shading direction"),
		    VD_View::ALIGN_CENTER, 0);
		inner->AddChild(fShadingAngle, VD_View::ALIGN_CENTER, 0);
		inner->Pop();
		box->AddChild(inner);
		page->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	if (fMultipleSelection) {
		fShadowsCopyAll = LsShadowCheck("/Dialogs/LayerSettings/ShadowTab/"
		                                "CopyAllSettingsToOtherLayers=Copy all Shadow settings to "
		                                "other selected layers");
		page->AddChild(fShadowsCopyAll, VD_View::ALIGN_LEFT, 0);
	}
	page->Pop();
	{
		auto* box = new VD_Box(
		    Localize("/Dialogs/LayerSettings/ShadowTab/3DShadow=3D Shadow (animated)"));
		auto* inner = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsShadowFollow);
		fPerspectiveOn = LsShadowCheck(
		    "/Dialogs/LayerSettings/ShadowTab/PerspectiveShadowOn=Perspective shadow on",
		    kPerspectiveOn);
		inner->AddChild(fPerspectiveOn, VD_View::ALIGN_LEFT, 0);
		fPerspectiveBlur = LsShadowField(FIELD_UFLOAT, kPerspectiveOn);
		fPerspectiveThreshold
		    = LsShadowCheck("/Dialogs/LayerSettings/ShadowTab/ShadowThreshold=Shadow threshold");
		fPerspectiveScale = LsShadowField(FIELD_FLOAT);
		fPerspectiveShear = LsShadowField(FIELD_FLOAT);
		fPerspectiveColor = LsShadowSwatch();
		inner->PushH(VD_View::ALIGN_LEFT, 8);
		LsShadowColumns(inner,
		    {LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Blur=Blur"), fPerspectiveThreshold,
		        LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Scale=Scale"),
		        LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Shear=Shear"),
		        LsShadowLabel("/Dialogs/LayerSettings/ShadowTab/Color=Color")},
		    {fPerspectiveBlur, LsShadowSpacer(8, line), fPerspectiveScale, fPerspectiveShear,
		        fPerspectiveColor});
		inner->Pop();
		box->AddChild(inner);
		page->AddChild(box, VD_View::ALIGN_TOP, 0);
	}

	auto& groups = fGroups[kShadows];
	groups.clear();
	const double height = std::max(1, fDoc->Height());
	{
		LayerSettingsGroup shadow;
		shadow.name = "shadow";
		// The blur is the only fraction in the group: whole numbers differ by 1 at least.
		shadow.tolerance = 0.001;
		shadow.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fShadowOn->Value()), double(WholeDegrees(fShadowAngle->Value())),
			    double(fShadowOffset->IntValue()), double(fShadowBlur->FloatValue()),
			    double(fShadowExpansion->IntValue()), double(fShadowThreshold->Value())};
			LsShadowPushColor(v, fShadowColor->Value());
		};
		shadow.write = [this, height](KovoLayer* t) {
			const int32_t frame = LsShadowEffectFrame(t);
			t->fLayerShadow.SetValue(frame, fShadowOn->Value());
			t->fShadowAngle.SetValue(frame, fShadowAngle->Value());
			t->fShadowOffset.SetValue(frame, float(fShadowOffset->IntValue() / height));
			t->fShadowBlur.SetValue(frame, float(fShadowBlur->FloatValue() / height));
			t->fShadowExpansion.SetValue(frame, float(fShadowExpansion->IntValue() / height));
			t->fShadowColor.SetValue(frame, fShadowColor->Value());
			t->fShadowThreshold.SetValue(frame, fShadowThreshold->Value());
		};
		groups.push_back(std::move(shadow));
	}
	{
		LayerSettingsGroup clip;
		clip.name = "clip shadow to group";
		clip.shown
		    = [this](LayerSettingsGroup::Values& v) { v.numbers = {double(fClipShadow->Value())}; };
		clip.write = [this](KovoLayer* t) { t->fShadowClipToGroup = fClipShadow->Value(); };
		groups.push_back(std::move(clip));
	}
	{
		LayerSettingsGroup shading;
		shading.name = "shading";
		shading.tolerance = 0.001;
		shading.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fShadingOn->Value()), double(fShadingInverted->Value()),
			    double(WholeDegrees(fShadingAngle->Value())), double(fShadingOffset->IntValue()),
			    double(fShadingBlur->FloatValue()), double(fShadingContraction->IntValue()),
			    double(fShadingThreshold->Value())};
			LsShadowPushColor(v, fShadingColor->Value());
		};
		shading.write = [this, height](KovoLayer* t) {
			const int32_t frame = LsShadowEffectFrame(t);
			const float offset = float(fShadingOffset->IntValue() / height);
			t->fLayerShading.SetValue(frame, fShadingOn->Value());
			t->fShadingAngle.SetValue(frame, fShadingAngle->Value());
			t->fShadingOffset.SetValue(frame, fShadingInverted->Value() ? -offset : offset);
			t->fShadingBlur.SetValue(frame, float(fShadingBlur->FloatValue() / height));
			t->fShadingContraction.SetValue(frame, float(fShadingContraction->IntValue() / height));
			t->fShadingColor.SetValue(frame, fShadingColor->Value());
			t->fShadingThreshold.SetValue(frame, fShadingThreshold->Value());
		};
		groups.push_back(std::move(shading));
	}
	{
		LayerSettingsGroup perspective;
		perspective.name = "3D shadow";
		perspective.tolerance = 0.001;
		perspective.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fPerspectiveOn->Value()), double(fPerspectiveBlur->FloatValue()),
			    double(fPerspectiveScale->FloatValue()), double(fPerspectiveShear->FloatValue()),
			    double(fPerspectiveThreshold->Value())};
			LsShadowPushColor(v, fPerspectiveColor->Value());
		};
		perspective.write = [this, height](KovoLayer* t) {
			const int32_t frame = LsShadowEffectFrame(t);
			t->fPerspectiveShadow.SetValue(frame, fPerspectiveOn->Value());
			t->fPerspectiveBlur.SetValue(frame, float(fPerspectiveBlur->FloatValue() / height));
			t->fPerspectiveScale.SetValue(frame, fPerspectiveScale->FloatValue());
			t->fPerspectiveShear.SetValue(frame, fPerspectiveShear->FloatValue());
			t->fPerspectiveColor.SetValue(frame, fPerspectiveColor->Value());
			t->fPerspectiveThreshold.SetValue(frame, fPerspectiveThreshold->Value());
		};
		groups.push_back(std::move(perspective));
	}
	return page;
}

void LayerDlog::UpdateShadowsTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kShadows] == nullptr || target == nullptr)
		return;
	if (apply) {
		if (target->LayerType() == LT_NOTE
		    || (reference != nullptr && reference->LayerType() == LT_NOTE))
			return;
		_ApplyGroups(kShadows, target, fShadowsCopyAll);
		return;
	}
	KovoLayer* layer = fLayer;
	const int32_t frame = layer->CurFrame();
	const double height = fDoc->Height();
	const auto blur = [height](float value) {
		return float(std::clamp(double(value) * height, 0.0, double(kLsShadowMaxBlur)));
	};
	const auto growth = [height](float value) {
		return std::clamp(LsShadowRound(double(value) * height), 0, kLsShadowMaxGrowth);
	};

	fShadowOn->SetValue(layer->fLayerShadow.GetValue(frame), true, true);
	fShadowAngle->SetValue(layer->fShadowAngle.GetValue(frame), true, false);
	fShadowOffset->SetValue(
	    LsShadowRound(layer->fShadowOffset.GetValue(frame) * height), true, false);
	fShadowBlur->SetValue(blur(layer->fShadowBlur.GetValue(frame)), true, false);
	fShadowExpansion->SetValue(growth(layer->fShadowExpansion.GetValue(frame)), true, false);
	fShadowColor->SetValue(AnimColor::ToRGB(layer->fShadowColor.GetValue(frame)), true, false);
	fShadowThreshold->SetValue(layer->fShadowThreshold.GetValue(frame), true, true);
	fClipShadow->SetValue(layer->fShadowClipToGroup, true, true);
	_SendToSelf(kShadowOn);

	const float shadingOffset = layer->fShadingOffset.GetValue(frame);
	fShadingOn->SetValue(layer->fLayerShading.GetValue(frame), true, true);
	fShadingInverted->SetValue(shadingOffset < -0.000001f, true, true);
	fShadingAngle->SetValue(layer->fShadingAngle.GetValue(frame), true, false);
	fShadingOffset->SetValue(LsShadowRound(std::fabs(shadingOffset) * height), true, false);
	fShadingBlur->SetValue(blur(layer->fShadingBlur.GetValue(frame)), true, false);
	fShadingContraction->SetValue(growth(layer->fShadingContraction.GetValue(frame)), true, false);
	fShadingColor->SetValue(AnimColor::ToRGB(layer->fShadingColor.GetValue(frame)), true, false);
	fShadingThreshold->SetValue(layer->fShadingThreshold.GetValue(frame), true, true);
	_SendToSelf(kShadingOn);

	fPerspectiveOn->SetValue(layer->fPerspectiveShadow.GetValue(frame), true, true);
	fPerspectiveBlur->SetValue(blur(layer->fPerspectiveBlur.GetValue(frame)), true, false);
	fPerspectiveScale->SetValue(layer->fPerspectiveScale.GetValue(frame), true, false);
	fPerspectiveShear->SetValue(layer->fPerspectiveShear.GetValue(frame), true, false);
	fPerspectiveColor->SetValue(
	    AnimColor::ToRGB(layer->fPerspectiveColor.GetValue(frame)), true, false);
	fPerspectiveThreshold->SetValue(layer->fPerspectiveThreshold.GetValue(frame), true, true);
	_SendToSelf(kPerspectiveOn);
	_RememberGroups(kShadows);
}

void LayerDlog::_EnableShadows(int32_t code)
{
	if (fPages[kShadows] == nullptr)
		return;
	if (code == kShadowOn) {
		const bool on = fShadowOn->Value();
		fShadowAngle->Enable(on);
		fShadowOffset->Enable(on);
		fShadowBlur->Enable(on);
		fShadowExpansion->Enable(on);
		fShadowColor->Enable(on);
		fShadowThreshold->Enable(on && fShadowBlur->FloatValue() > kLsShadowNoBlur);
		fClipShadow->Enable(on);
	} else if (code == kShadingOn) {
		const bool on = fShadingOn->Value();
		fShadingInverted->Enable(on);
		fShadingAngle->Enable(on);
		fShadingOffset->Enable(on);
		fShadingBlur->Enable(on);
		fShadingContraction->Enable(on);
		fShadingColor->Enable(on);
		fShadingThreshold->Enable(on && fShadingBlur->FloatValue() > kLsShadowNoBlur);
	} else if (code == kPerspectiveOn) {
		const bool on = fPerspectiveOn->Value();
		fPerspectiveBlur->Enable(on);
		fPerspectiveScale->Enable(on);
		fPerspectiveShear->Enable(on);
		fPerspectiveColor->Enable(on);
		fPerspectiveThreshold->Enable(on && fPerspectiveBlur->FloatValue() > kLsShadowNoBlur);
	}
}

bool LayerDlog::_ValidateShadows()
{
	if (fPages[kShadows] == nullptr)
		return true;
	bool valid = Validate(fShadowOffset, 0, kLsShadowMaxOffset);
	valid &= Validate(fShadowBlur, 0.0f, kLsShadowMaxBlur);
	valid &= Validate(fShadowExpansion, 0, kLsShadowMaxGrowth);
	valid &= Validate(fShadingOffset, 0, kLsShadowMaxOffset);
	valid &= Validate(fShadingBlur, 0.0f, kLsShadowMaxBlur);
	valid &= Validate(fShadingContraction, 0, kLsShadowMaxGrowth);
	valid &= Validate(fPerspectiveBlur, 0.0f, kLsShadowMaxBlur);
	valid &= Validate(fPerspectiveScale, -100.0f, 100.0f);
	valid &= Validate(fPerspectiveShear, -10.0f, 10.0f);
	return valid;
}
