#include "dialogs/layersettings/layersettings.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLsMaskFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsMaskMaxFrames = 1024;

int32_t LsMaskRound(double value)
{
	return int32_t(std::lround(value));
}

bool LsMaskGroupOrBone(const KovoLayer* layer)
{
	return layer != nullptr && (layer->LayerType() == LT_GROUP || layer->LayerType() == LT_BONE);
}

int32_t LsMaskParentMode(const KovoLayer* layer)
{
	const KovoLayer* parent = layer != nullptr ? layer->Parent() : nullptr;
	if (parent == nullptr || !parent->IsGroupType())
		return 0;
	return static_cast<const GroupLayer*>(parent)->GetGroupMask();
}

// The Layer Masking buttons in the order they are shown, by mode.
constexpr int32_t kLsMaskModes[] = {MM_MASKED, MM_NOTMASKED, MM_ADD_MASK, MM_ADD_MASK_INVIS,
    MM_SUB_MASK_INVIS, MM_CLEAR_ADD_MASK, MM_CLEAR_ADD_MASK_INVIS};

} // namespace

// #pragma mark - Motion blur

VD_View* LayerDlog::BuildMotionBlurTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsMaskFollow);
	auto* box = new VD_Box(
	    Localize("/Dialogs/LayerSettings/MotionBlurTab/MotionBlur=Motion Blur (animated)"));
	auto* inner = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsMaskFollow);
	fMotionBlurOn = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/MotionBlurTab/MotionBlurOn=Motion blur on"),
	    kMotionBlurToggled, kLsMaskFollow);
	fSubFrame = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/MotionBlurTab/SubFrameMotionBlur=Sub-frame motion blur"),
	    kMotionBlurToggled, kLsMaskFollow);
	inner->AddChild(fMotionBlurOn, VD_View::ALIGN_LEFT, 0);
	inner->AddChild(fSubFrame, VD_View::ALIGN_LEFT, 0);
	const auto field
	    = [](int32_t kind) { return new VD_TextControl(48, "", 0, kind, kLsMaskFollow); };
	fFrameCount = field(FIELD_UINT);
	fFramePercentage = field(FIELD_UFLOAT);
	fExtendedFrames = field(FIELD_UINT);
	fFrameSkip = field(FIELD_UINT);
	fStartOpacity = field(FIELD_UINT);
	fEndOpacity = field(FIELD_UINT);
	fMotionBlurRadius = field(FIELD_UINT);
	const std::pair<const char*, VD_TextControl*> rows[] = {
	    {"/Dialogs/LayerSettings/MotionBlurTab/FrameCount=Frame count", fFrameCount},
	    {"/Dialogs/LayerSettings/MotionBlurTab/FramePercentage=Frame percentage", fFramePercentage},
	    {"/Dialogs/LayerSettings/MotionBlurTab/ExtendedFrames=Extended frames", fExtendedFrames},
	    {"/Dialogs/LayerSettings/MotionBlurTab/FrameSkip=Frame skip", fFrameSkip},
	    {"/Dialogs/LayerSettings/MotionBlurTab/StartOpacity=Start opacity (%)", fStartOpacity},
	    {"/Dialogs/LayerSettings/MotionBlurTab/EndOpacity=End opacity (%)", fEndOpacity},
	    {"/Dialogs/LayerSettings/MotionBlurTab/BlurRadius=Blur radius", fMotionBlurRadius}};
	inner->PushH(VD_View::ALIGN_LEFT, 8);
	inner->PushV(VD_View::ALIGN_TOP, 4);
	for (const auto& row : rows)
		inner->AddChild(new VD_StaticText(Localize(row.first)), VD_View::ALIGN_RIGHT, 0);
	inner->Pop();
	inner->PushV(VD_View::ALIGN_TOP, 4);
	for (const auto& row : rows)
		inner->AddChild(row.second, VD_View::ALIGN_LEFT, 0);
	inner->Pop();
	inner->Pop();
	box->AddChild(inner);
	page->AddChild(box, VD_View::ALIGN_FILL, 0);
	if (fMultipleSelection) {
		fMotionBlurCopyAll = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/MotionBlurTab/CopyAllSettingsToOtherLayers=Copy all "
		             "Motion Blur settings to other selected layers"),
		    0, kLsMaskFollow);
		page->AddChild(fMotionBlurCopyAll, VD_View::ALIGN_LEFT, 0);
	}

	auto& groups = fGroups[kMotionBlur];
	groups.clear();
	const double height = std::max(1, fDoc->Height());
	LayerSettingsGroup blur;
	blur.name = "motion blur";
	// The fraction's tolerance; every other value is a whole number.
	blur.tolerance = 0.000001;
	blur.shown = [this](LayerSettingsGroup::Values& v) {
		v.numbers = {double(fMotionBlurOn->Value()), double(fSubFrame->Value()),
		    double(fFrameCount->IntValue()), double(fFrameSkip->IntValue()),
		    double(fStartOpacity->IntValue()), double(fEndOpacity->IntValue()),
		    double(fMotionBlurRadius->IntValue()), double(fExtendedFrames->IntValue()),
		    double(fFramePercentage->FloatValue()) / 100.0};
	};
	blur.write = [this, height](KovoLayer* t) {
		const int32_t frame = t->HasAnimatedLayerEffects() ? t->CurFrame() : 0;
		t->fMotionBlur.SetValue(frame, fMotionBlurOn->Value());
		t->fMotionBlurSubframes.SetValue(frame, fSubFrame->Value());
		t->fMotionBlurFrames.SetValue(frame, float(fFrameCount->IntValue()));
		t->fMotionBlurSkip.SetValue(frame, float(fFrameSkip->IntValue()));
		t->fMotionBlurAlphaStart.SetValue(frame, float(fStartOpacity->IntValue() / 100.0));
		t->fMotionBlurAlphaEnd.SetValue(frame, float(fEndOpacity->IntValue() / 100.0));
		t->fMotionBlurRadius.SetValue(frame, float(fMotionBlurRadius->IntValue() / height));
		t->fMotionBlurFramePercentage.SetValue(
		    frame, float(fFramePercentage->FloatValue() / 100.0));
		t->fMotionBlurExtendedFrames.SetValue(frame, float(fExtendedFrames->IntValue()));
	};
	groups.push_back(std::move(blur));
	return page;
}

void LayerDlog::UpdateMotionBlurTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kMotionBlur] == nullptr || target == nullptr)
		return;
	if (apply) {
		if (target->LayerType() == LT_NOTE
		    || (reference != nullptr && reference->LayerType() == LT_NOTE))
			return;
		_ApplyGroups(kMotionBlur, target, fMotionBlurCopyAll);
		return;
	}
	KovoLayer* layer = fLayer;
	const int32_t frame = layer->CurFrame();
	const double height = fDoc->Height();
	fMotionBlurOn->SetValue(layer->fMotionBlur.GetValue(frame), true, true);
	fSubFrame->SetValue(layer->fMotionBlurSubframes.GetValue(frame), true, true);
	fFrameCount->SetValue(LsMaskRound(layer->fMotionBlurFrames.GetValue(frame)), true, false);
	fFrameSkip->SetValue(LsMaskRound(layer->fMotionBlurSkip.GetValue(frame)), true, false);
	fStartOpacity->SetValue(
	    LsMaskRound(layer->fMotionBlurAlphaStart.GetValue(frame) * 100.0), true, false);
	fEndOpacity->SetValue(
	    LsMaskRound(layer->fMotionBlurAlphaEnd.GetValue(frame) * 100.0), true, false);
	fMotionBlurRadius->SetValue(
	    LsMaskRound(layer->fMotionBlurRadius.GetValue(frame) * height), true, false);
	fFramePercentage->SetValue(
	    layer->fMotionBlurFramePercentage.GetValue(frame) * 100.0f, true, false);
	fExtendedFrames->SetValue(
	    LsMaskRound(layer->fMotionBlurExtendedFrames.GetValue(frame)), true, false);
	_SendToSelf(kMotionBlurToggled);
	_RememberGroups(kMotionBlur);
}

void LayerDlog::_EnableMotionBlur()
{
	if (fPages[kMotionBlur] == nullptr)
		return;
	const bool on = fMotionBlurOn->Value();
	const bool sub = fSubFrame->Value();
	fSubFrame->Enable(on);
	fFrameCount->Enable(on);
	for (VD_TextControl* field : {fFrameSkip, fStartOpacity, fEndOpacity, fMotionBlurRadius})
		field->Enable(on && !sub);
	fFramePercentage->Enable(on && sub);
	fExtendedFrames->Enable(on && sub);
}

bool LayerDlog::_ValidateMotionBlur()
{
	if (fPages[kMotionBlur] == nullptr)
		return true;
	bool valid = Validate(fFrameCount, 1, kLsMaskMaxFrames);
	valid &= Validate(fFrameSkip, 1, kLsMaskMaxFrames);
	valid &= Validate(fStartOpacity, 0, 100);
	valid &= Validate(fEndOpacity, 0, 100);
	valid &= Validate(fMotionBlurRadius, 0, 256);
	valid &= Validate(fExtendedFrames, 0, kLsMaskMaxFrames);
	valid &= Validate(fFramePercentage, 1.0f, 100.0f);
	return valid;
}

// #pragma mark - Masking

VD_RadioButton* LayerDlog::GroupMaskButton(int32_t mode) const
{
	return mode >= 0 && mode < int32_t(fGroupMask.size()) ? fGroupMask[size_t(mode)] : nullptr;
}

VD_RadioButton* LayerDlog::MaskingButton(int32_t mode) const
{
	return mode >= 0 && mode < int32_t(fMasking.size()) ? fMasking[size_t(mode)] : nullptr;
}

VD_View* LayerDlog::BuildMaskingTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsMaskFollow);
	if (LsMaskGroupOrBone(fLayer)) {
		auto* box = new VD_Box(Localize("/Dialogs/LayerSettings/MaskingTab/GroupMask=Group Mask"));
		auto* inner = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsMaskFollow);
		const char* const labels[]
		    = {"/Dialogs/LayerSettings/MaskingTab/NoMasking=No masking in this group",
		        "/Dialogs/LayerSettings/MaskingTab/RevealAll=Reveal all",
		        "/Dialogs/LayerSettings/MaskingTab/HideAll=Hide all"};
		for (size_t i = 0; i < fGroupMask.size(); i++) {
			fGroupMask[i] = new VD_RadioButton(Localize(labels[i]), 0);
			inner->AddChild(fGroupMask[i], VD_View::ALIGN_LEFT, 0);
		}
		box->AddChild(inner);
		page->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	{
		auto* box
		    = new VD_Box(Localize("/Dialogs/LayerSettings/MaskingTab/LayerMasking=Layer Masking"));
		auto* inner = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsMaskFollow);
		const char* const labels[] = {
		    "/Dialogs/LayerSettings/MaskingTab/MaskThisLayer=Mask this layer",
		    "/Dialogs/LayerSettings/MaskingTab/DontMaskThisLayer=Don't mask this layer",
		    "/Dialogs/LayerSettings/MaskingTab/AddToMask=+ Add to mask",
		    "/Dialogs/LayerSettings/MaskingTab/AddInvisiblyToMask=+ Add to mask, but keep "
		    "invisible",
		    "/Dialogs/LayerSettings/MaskingTab/SubtractInvisiblyFromMask=- Subtract from mask "
		    "(this layer will be invisible)",
		    "/Dialogs/LayerSettings/MaskingTab/ClearThenAddToMask=+ Clear the mask, then add this "
		    "layer to it",
		    "/Dialogs/LayerSettings/MaskingTab/ClearThenAddInvisiblyToMask=+ Clear the mask, then "
		    "add this layer invisibly to it"};
		for (size_t i = 0; i < std::size(kLsMaskModes); i++) {
			auto* button = new VD_RadioButton(Localize(labels[i]), kMaskingChosen);
			fMasking[size_t(kLsMaskModes[i])] = button;
			inner->AddChild(button, VD_View::ALIGN_LEFT, 0);
		}
		box->AddChild(inner);
		page->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	fExpandMask = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/MaskingTab/ExpandMaskByAPixel=Expand mask by a pixel"), 0,
	    kLsMaskFollow);
	page->AddChild(fExpandMask, VD_View::ALIGN_LEFT, 0);
	if (fLayer->LayerType() == LT_VECTOR) {
		fExcludeStrokes = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/MaskingTab/ExcludeStrokes=Exclude strokes"), 0,
		    kLsMaskFollow);
		page->AddChild(fExcludeStrokes, VD_View::ALIGN_LEFT, 0);
	}
	if (fMultipleSelection) {
		fMaskingCopyAll = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/MaskingTab/CopyAllSettingsToOtherLayers=Copy all "
		             "Masking settings to other selected layers"),
		    0, kLsMaskFollow);
		page->AddChild(fMaskingCopyAll, VD_View::ALIGN_LEFT, 0);
	}

	auto& groups = fGroups[kMasking];
	groups.clear();
	const auto groupMode = [this] {
		for (size_t i = 0; i < fGroupMask.size(); i++) {
			if (fGroupMask[i] != nullptr && fGroupMask[i]->Value())
				return int32_t(i);
		}
		return 0;
	};
	const auto layerMode = [this] {
		for (int32_t mode : kLsMaskModes) {
			if (fMasking[size_t(mode)]->Value())
				return mode;
		}
		return int32_t(MM_MASKED);
	};
	if (fGroupMask[0] != nullptr) {
		LayerSettingsGroup group;
		group.name = "group mask";
		group.shown
		    = [groupMode](LayerSettingsGroup::Values& v) { v.numbers = {double(groupMode())}; };
		group.write = [this, groupMode](KovoLayer* t) {
			if (LsMaskGroupOrBone(t) && LsMaskGroupOrBone(fLayer))
				static_cast<GroupLayer*>(t)->SetGroupMask(groupMode());
		};
		groups.push_back(std::move(group));
	}
	{
		LayerSettingsGroup mode;
		mode.name = "layer masking";
		mode.shown
		    = [layerMode](LayerSettingsGroup::Values& v) { v.numbers = {double(layerMode())}; };
		mode.write = [layerMode](KovoLayer* t) { t->SetMaskingMode(layerMode()); };
		groups.push_back(std::move(mode));
	}
	if (fExcludeStrokes != nullptr) {
		LayerSettingsGroup exclude;
		exclude.name = "exclude strokes";
		exclude.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fExcludeStrokes->Value())};
		};
		exclude.write = [this](KovoLayer* t) {
			if (t->LayerType() == LT_VECTOR && fLayer->LayerType() == LT_VECTOR)
				static_cast<MeshLayer*>(t)->fExcludeLinesFromMask = fExcludeStrokes->Value();
		};
		groups.push_back(std::move(exclude));
	}
	{
		LayerSettingsGroup expand;
		expand.name = "expand mask";
		expand.shown
		    = [this](LayerSettingsGroup::Values& v) { v.numbers = {double(fExpandMask->Value())}; };
		expand.write = [this](KovoLayer* t) { t->SetMaskExpansion(fExpandMask->Value()); };
		groups.push_back(std::move(expand));
	}
	return page;
}

void LayerDlog::UpdateMaskingTab(bool apply, KovoLayer* target, KovoLayer*)
{
	if (fPages[kMasking] == nullptr || target == nullptr)
		return;
	if (apply) {
		if (!LsMaskGroupOrBone(target) && LsMaskParentMode(target) == 0)
			return;
		_ApplyGroups(kMasking, target, fMaskingCopyAll);
		return;
	}
	KovoLayer* layer = fLayer;
	if (fGroupMask[0] != nullptr) {
		const int32_t mode = static_cast<GroupLayer*>(layer)->GetGroupMask();
		const size_t shown = mode == 1 || mode == 2 ? size_t(mode) : 0;
		fGroupMask[shown]->SetValue(true, true, true);
	}
	const int32_t mode = layer->MaskingMode();
	VD_RadioButton* button = MaskingButton(mode);
	if (button == nullptr)
		button = fMasking[MM_MASKED];
	button->SetValue(true, true, true);
	fExpandMask->SetValue(layer->MaskExpansion(), true, true);
	if (fExcludeStrokes != nullptr)
		fExcludeStrokes->SetValue(
		    static_cast<MeshLayer*>(layer)->fExcludeLinesFromMask, true, true);
	const bool masked = LsMaskParentMode(layer) != 0;
	for (int32_t each : kLsMaskModes)
		fMasking[size_t(each)]->Enable(masked);
	fExpandMask->Enable(masked);
	if (fExcludeStrokes != nullptr)
		fExcludeStrokes->Enable(masked);
	_SendToSelf(kMaskingChosen);
	_RememberGroups(kMasking);
}

void LayerDlog::_EnableMasking()
{
	if (fPages[kMasking] == nullptr)
		return;
	const auto on = [this](int32_t mode) { return fMasking[size_t(mode)]->Value(); };
	if (fExcludeStrokes != nullptr)
		fExcludeStrokes->Enable(on(MM_ADD_MASK) || on(MM_ADD_MASK_INVIS) || on(MM_CLEAR_ADD_MASK)
		    || on(MM_CLEAR_ADD_MASK_INVIS));
	fExpandMask->Enable(on(MM_ADD_MASK) || on(MM_CLEAR_ADD_MASK));
}
