#include "dialogs/layersettings/layersettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLsVecFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr float kLsVecMinNoise = 0.01f;
constexpr float kLsVecMaxNoise = 1024.0f;
constexpr int32_t kLsVecMaxInterval = 300;
constexpr int32_t kLsVecMaxLines = 16;
// A pixel field counts as changed from the stored value at this difference.
constexpr double kLsVecPixelTolerance = 0.001;

std::atomic<NoisePreview::LockFunction> sLsVecLock {nullptr};

bool LsVecWindowLock(VD_Wnd* window, int32_t milliseconds)
{
	return window->Lock(milliseconds);
}

// The disc of the preview: four cubic segments of a circle of radius 0.625.
const VD_Vector2 kLsVecDisc[4][4] = {{VD_Vector2(-0.625f, 0.0f), VD_Vector2(-0.625f, 0.375f),
                                         VD_Vector2(-0.375f, 0.625f), VD_Vector2(0.0f, 0.625f)},
    {VD_Vector2(-0.625f, 0.0f), VD_Vector2(-0.625f, -0.375f), VD_Vector2(-0.375f, -0.625f),
        VD_Vector2(0.0f, -0.625f)},
    {VD_Vector2(0.625f, 0.0f), VD_Vector2(0.625f, 0.375f), VD_Vector2(0.375f, 0.625f),
        VD_Vector2(0.0f, 0.625f)},
    {VD_Vector2(0.625f, 0.0f), VD_Vector2(0.625f, -0.375f), VD_Vector2(0.375f, -0.625f),
        VD_Vector2(0.0f, -0.625f)}};

// The pixel value to two decimals, halves away from zero.
VD_String LsVecPixels(double stored, double height)
{
	const double shown = double(std::lround(stored * 100.0 * height)) / 100.0;
	return VD_String("%.2f", shown);
}

MeshLayer* LsVecMesh(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer)
	                                                           : nullptr;
}

bool LsVecEligible(KovoLayer* layer, KovoLayer* shown)
{
	MeshLayer* mesh = LsVecMesh(layer);
	return mesh != nullptr && layer != shown && mesh->FilledShapesAreQuadsOrTriangles();
}

} // namespace

// #pragma mark - Noise preview

void NoisePreview::SetLockFunction(LockFunction function)
{
	sLsVecLock.store(function);
}

NoisePreview::NoisePreview(LayerDlog* dialog, float framesPerSecond)
    : VD_AnimatedWidget(framesPerSecond, true, false, kLsVecFollow)
    , fDialog(dialog)
{
	SetSize(kWidth, kHeight);
}

NoisePreview::NoisePreview(const NoisePreview& source)
    : VD_AnimatedWidget(source)
    , fDialog(source.fDialog)
    , fCounter(source.fCounter)
{
}

NoisePreview::~NoisePreview() = default;

const char* NoisePreview::ClassName() const
{
	return "NoisePreview";
}

bool NoisePreview::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "NoisePreview") == 0)
		return true;
	return VD_AnimatedWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> NoisePreview::Clone() const
{
	return std::make_unique<NoisePreview>(*this);
}

void NoisePreview::DrawFrame(VD_Graphics* graphics, int32_t, float, float)
{
	(void)NextFrame(graphics);
}

bool NoisePreview::NextFrame(VD_Graphics* graphics)
{
	VD_Wnd* window = fDialog != nullptr ? fDialog->DialogWindow() : nullptr;
	if (window == nullptr)
		return false;
	LockFunction lock = sLsVecLock.load();
	if (!(lock != nullptr ? lock : &LsVecWindowLock)(window, kLockMilliseconds))
		return false;
	struct Unlock {
		VD_Wnd* window;
		~Unlock() { (void)window->Unlock(); }
	} unlock {window};

	const bool animated
	    = fDialog->AnimatedNoiseBox() != nullptr && fDialog->AnimatedNoiseBox()->Value();
	if (animated) {
		fCounter++;
		if (fCounter > kCounterWrap)
			fCounter = 0;
	} else {
		fCounter = 0;
	}
	const auto fieldFloat = [](VD_TextControl* field) {
		return field != nullptr ? std::clamp(field->FloatValue(), kLsVecMinNoise, kLsVecMaxNoise)
		                        : kLsVecMinNoise;
	};
	const float offset = fieldFloat(fDialog->NoiseOffsetField());
	const float scale = fieldFloat(fDialog->NoiseScaleField());
	const int32_t interval = fDialog->NoiseIntervalField() != nullptr
	    ? std::clamp(fDialog->NoiseIntervalField()->IntValue(), 1, kLsVecMaxInterval)
	    : 1;
	const bool outlines
	    = fDialog->NoisyOutlinesBox() != nullptr && fDialog->NoisyOutlinesBox()->Value();
	const bool fills = fDialog->NoisyFillsBox() != nullptr && fDialog->NoisyFillsBox()->Value();
	const int32_t passes = outlines && fDialog->LineCountField() != nullptr
	    ? std::clamp(fDialog->LineCountField()->IntValue(), 1, kLsVecMaxLines)
	    : 1;
	const int32_t phase = fCounter / interval;
	fLastPasses = passes;
	if (graphics == nullptr)
		return true;

	const VD_Rect area(0, 0, Width() - 1, Height() - 1);
	graphics->SetColor(VD_ThemeColors::TextBackground);
	graphics->FillRect(area);
	// The disc's units: -1 to 1 spans the widget's height, centred, y upward.
	const float half = float(Height()) / 2.0f;
	const VD_Vector2 centre(float(Width()) / 2.0f, half);
	VD_Vector2 disc[4][4];
	for (int32_t segment = 0; segment < 4; segment++) {
		for (int32_t point = 0; point < 4; point++) {
			const VD_Vector2& unit = kLsVecDisc[segment][point];
			disc[segment][point] = VD_Vector2(centre.x + unit.x * half, centre.y - unit.y * half);
		}
	}
	graphics->SetBezierTolerance(2.0f);
	graphics->SetSmoothing(true);
	if (fills)
		graphics->SetRoughEdges(offset, scale, phase);
	graphics->SetColor(VD_ThemeColors::HighlightColor);
	graphics->BeginShape();
	for (const auto& segment : disc)
		graphics->AddBezierEdges(segment);
	(void)graphics->EndShape();
	graphics->ClearRoughEdges();
	graphics->SetColor(VD_ThemeColors::EditableText);
	for (int32_t pass = 0; pass < passes; pass++) {
		if (outlines)
			graphics->SetRoughEdges(offset, scale, phase + 7 * pass);
		for (const auto& segment : disc)
			graphics->StrokeBezier(segment);
		graphics->ClearRoughEdges();
	}
	graphics->SetSmoothing(false);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(area);
	return true;
}

// #pragma mark - Build

VD_View* LayerDlog::BuildVectorsTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsVecFollow);
	const auto check = [](const char* label, int32_t message) {
		return new VD_CheckBox(Localize(label), message, kLsVecFollow);
	};
	const auto field
	    = [](int32_t kind) { return new VD_TextControl(48, "", 0, kind, kLsVecFollow); };
	auto* box
	    = new VD_Box(Localize("/Dialogs/LayerSettings/VectorTab/NoiseSettings=Noise Settings"));
	auto* inner = new VD_LayoutView(0, 8, VD_Point(8, 8), kLsVecFollow);
	fNoisyOutlines
	    = check("/Dialogs/LayerSettings/VectorTab/NoisyOutlines=Noisy outlines", kNoisyOutlines);
	fNoisyFills = check("/Dialogs/LayerSettings/VectorTab/NoisyFills=Noisy fills", kNoisyFills);
	fAnimatedNoise
	    = check("/Dialogs/LayerSettings/VectorTab/AnimatedNoise=Animated noise", kAnimatedNoise);
	fExtraSketchy
	    = check("/Dialogs/LayerSettings/VectorTab/ExtraSketchy=Extra sketchy", kExtraSketchy);
	fNoiseOffset = field(FIELD_UFLOAT);
	fNoiseScale = field(FIELD_UFLOAT);
	fNoiseInterval = field(FIELD_UINT);
	fLineCount = field(FIELD_UINT);
	inner->PushV(VD_View::ALIGN_TOP, 4);
	for (VD_CheckBox* each : {fNoisyOutlines, fNoisyFills, fAnimatedNoise, fExtraSketchy})
		inner->AddChild(each, VD_View::ALIGN_LEFT, 0);
	inner->PushH(VD_View::ALIGN_LEFT, 8);
	inner->PushV(VD_View::ALIGN_TOP, 4);
	for (const char* label : {"/Dialogs/LayerSettings/VectorTab/Offset=Offset (pixels)",
	         "/Dialogs/LayerSettings/VectorTab/Scale=Scale (pixels)",
	         "/Dialogs/LayerSettings/VectorTab/Interval=Interval (frames)",
	         "/Dialogs/LayerSettings/VectorTab/LineCount=Line count"})
		inner->AddChild(new VD_StaticText(Localize(label)), VD_View::ALIGN_RIGHT, 0);
	inner->Pop();
	inner->PushV(VD_View::ALIGN_TOP, 4);
	for (VD_TextControl* each : {fNoiseOffset, fNoiseScale, fNoiseInterval, fLineCount})
		inner->AddChild(each, VD_View::ALIGN_LEFT, 0);
	inner->Pop();
	inner->Pop();
	inner->Pop();
	fNoisePreview = new NoisePreview(this, fDoc->Fps());
	inner->AddChild(fNoisePreview, VD_View::ALIGN_FILL, 0);
	box->AddChild(inner);
	page->AddChild(box, VD_View::ALIGN_FILL, 0);

	page->Indent(16);
	fAnimatedShapeOrder
	    = check("/Dialogs/LayerSettings/VectorTab/AnimatedShapeOrder=Animated shape order", 0);
	fGapFilling = check("/Dialogs/LayerSettings/VectorTab/GapFilling=Gap filling", 0);
	fLegacyCurves = check("/Dialogs/LayerSettings/VectorTab/LegacyCurves=Legacy curves", 0);
	fAntialiasing = check("/Dialogs/LayerSettings/VectorTab/Antialiasing=Antialiasing", 0);
	for (VD_CheckBox* each : {fAnimatedShapeOrder, fGapFilling, fLegacyCurves, fAntialiasing})
		page->AddChild(each, VD_View::ALIGN_LEFT, 0);
	page->AddChild(
	    new VD_StaticText(Localize("/Dialogs/LayerSettings/SmartWarpLayer=Smart warp layer:")),
	    VD_View::ALIGN_LEFT, 0);
	fSmartWarp = new VD_PopupMenu(256, true, kLsVecFollow);
	page->AddChild(fSmartWarp, VD_View::ALIGN_LEFT, 0);
	page->Unindent(16);
	if (fMultipleSelection) {
		fVectorsCopyAll
		    = check("/Dialogs/LayerSettings/VectorTab/CopyAllSettingsToOtherLayers=Copy "
		            "all Vector settings to other selected layers",
		        0);
		page->AddChild(fVectorsCopyAll, VD_View::ALIGN_LEFT, 0);
	}

	auto& groups = fGroups[kVectors];
	groups.clear();
	const double height = std::max(1, fDoc->Height());
	const auto flag = [&groups](const char* name, VD_CheckBox* box,
	                      std::function<void(MeshLayer*, bool)> set) {
		LayerSettingsGroup group;
		group.name = name;
		group.shown = [box](LayerSettingsGroup::Values& v) { v.numbers = {double(box->Value())}; };
		group.write = [box, set](KovoLayer* t) { set(static_cast<MeshLayer*>(t), box->Value()); };
		groups.push_back(std::move(group));
	};
	flag("noisy outlines", fNoisyOutlines, [](MeshLayer* t, bool on) { t->fNoisyLines = on; });
	flag("noisy fills", fNoisyFills, [](MeshLayer* t, bool on) { t->fNoisyShapes = on; });
	flag("animated noise", fAnimatedNoise, [](MeshLayer* t, bool on) { t->fAnimatedNoise = on; });
	flag("extra sketchy", fExtraSketchy, [](MeshLayer* t, bool on) { t->fExtraSketchy = on; });
	const auto pixels = [&groups, height](const char* name, VD_TextControl* box,
	                        std::function<void(MeshLayer*, float)> set) {
		LayerSettingsGroup group;
		group.name = name;
		group.tolerance = kLsVecPixelTolerance;
		group.shown
		    = [box](LayerSettingsGroup::Values& v) { v.numbers = {double(box->FloatValue())}; };
		group.write = [box, set, height](KovoLayer* t) {
			set(static_cast<MeshLayer*>(t), float(double(box->FloatValue()) / height));
		};
		groups.push_back(std::move(group));
	};
	pixels("noise offset", fNoiseOffset, [](MeshLayer* t, float value) { t->fNoiseAmp = value; });
	pixels("noise scale", fNoiseScale, [](MeshLayer* t, float value) { t->fNoiseScale = value; });
	{
		LayerSettingsGroup interval;
		interval.name = "noise interval";
		interval.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fNoiseInterval->IntValue())};
		};
		interval.write = [this](KovoLayer* t) {
			static_cast<MeshLayer*>(t)->SetNoiseInterval(fNoiseInterval->IntValue());
		};
		groups.push_back(std::move(interval));
		LayerSettingsGroup lines;
		lines.name = "line count";
		lines.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fLineCount->IntValue())};
		};
		lines.write = [this](KovoLayer* t) {
			static_cast<MeshLayer*>(t)->fExtraLines = fLineCount->IntValue() - 1;
		};
		groups.push_back(std::move(lines));
	}
	flag("gap filling", fGapFilling, [](MeshLayer* t, bool on) { t->fGapFilling = on; });
	flag("antialiasing", fAntialiasing, [](MeshLayer* t, bool on) { t->SetAntialiased(on); });
	groups.push_back(_SmartWarpGroup(fSmartWarp));
	{
		LayerSettingsGroup legacy;
		legacy.name = "legacy curves";
		legacy.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fLegacyCurves->Value())};
		};
		legacy.write = [this](KovoLayer* t) {
			static_cast<MeshLayer*>(t)->Mesh()->fCurveInterpretation
			    = fLegacyCurves->Value() ? CURVE_INTERP_LEGACY : CURVE_INTERP_V7;
		};
		groups.push_back(std::move(legacy));
		LayerSettingsGroup order;
		order.name = "animated shape order";
		order.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fAnimatedShapeOrder->Value())};
		};
		order.write = [this](KovoLayer* t) {
			K_Mesh* mesh = static_cast<MeshLayer*>(t)->Mesh();
			const bool on = fAnimatedShapeOrder->Value();
			if (mesh->fAnimatedShapeOrder != on)
				mesh->SetAnimatedShapeOrder(on);
		};
		groups.push_back(std::move(order));
	}
	return page;
}

// #pragma mark - Load and apply

void LayerDlog::UpdateVectorsTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kVectors] == nullptr || target == nullptr)
		return;
	if (apply) {
		if (LsVecMesh(target) == nullptr || LsVecMesh(reference) == nullptr)
			return;
		_ApplyGroups(kVectors, target, fVectorsCopyAll);
		if (target == fLayer && fNoisePreview != nullptr)
			fNoisePreview->StopAnimation();
		return;
	}
	MeshLayer* mesh = LsVecMesh(fLayer);
	if (mesh == nullptr)
		return;
	const double height = fDoc->Height();
	fNoisyOutlines->SetValue(mesh->fNoisyLines, true, true);
	fNoisyFills->SetValue(mesh->fNoisyShapes, true, true);
	fAnimatedNoise->SetValue(mesh->fAnimatedNoise, true, true);
	fExtraSketchy->SetValue(mesh->fExtraSketchy, true, true);
	fNoiseOffset->SetValue(LsVecPixels(mesh->fNoiseAmp, height).Buffer(), true, false);
	fNoiseScale->SetValue(LsVecPixels(mesh->fNoiseScale, height).Buffer(), true, false);
	fNoiseInterval->SetValue(mesh->NoiseInterval(), true, false);
	fLineCount->SetValue(mesh->fExtraLines + 1, true, false);
	_SendToSelf(kNoisyOutlines);
	fGapFilling->SetValue(mesh->fGapFilling, true, true);
	fLegacyCurves->SetValue(mesh->Mesh()->fCurveInterpretation == CURVE_INTERP_LEGACY, true, true);
	fAntialiasing->SetValue(mesh->IsAntialiased(), true, true);
	fAnimatedShapeOrder->SetValue(mesh->Mesh()->fAnimatedShapeOrder, true, true);
	_RebuildSmartWarpMenu(fSmartWarp, false);
	_RememberGroups(kVectors);
}

void LayerDlog::_RebuildSmartWarpMenu(VD_PopupMenu* popup, bool withTopLevel)
{
	fSmartWarpTargets.RemoveAll();
	auto* menu = new VD_Menu(Localize("/Dialogs/LayerSettings/SmartWarp/Targets=Targets"));
	menu->AddItem(Localize("/Dialogs/LayerSettings/SmartWarp/None=None"), 0, kSmartWarpNone);
	const auto offer = [this, menu](KovoLayer* layer) {
		menu->AddItem(layer->Name(), 0, kSmartWarpFirst + fSmartWarpTargets.Count());
		fSmartWarpTargets.Append(layer);
	};
	// Near layers first: the siblings, then each enclosing group's siblings.
	KovoLayer* parent = fLayer->Parent();
	if (parent != nullptr && parent != fDoc->Root() && parent->IsGroupType()) {
		for (KovoLayer* group = parent; group != nullptr && group != fDoc->Root();
		     group = group->Parent()) {
			if (!group->IsGroupType())
				break;
			auto* children = static_cast<GroupLayer*>(group);
			for (int32_t i = 0; i < children->CountLayers(); i++) {
				KovoLayer* child = children->Layer(i);
				if (LsVecEligible(child, fLayer) && fSmartWarpTargets.IndexOf(child) < 0)
					offer(child);
			}
		}
	}
	// The Image page offers the top-level layers after the enclosing groups' too.
	if (withTopLevel || parent == nullptr || parent == fDoc->Root() || !parent->IsGroupType()) {
		for (int32_t i = 0; i < fDoc->CountLayers(); i++) {
			KovoLayer* layer = fDoc->Layer(i);
			if (LsVecEligible(layer, fLayer) && fSmartWarpTargets.IndexOf(layer) < 0)
				offer(layer);
		}
	}
	VD_ArrayList all;
	fDoc->CollectSmartWarpMeshes(all);
	bool separated = false;
	for (int32_t i = 0; i < all.Count(); i++) {
		auto* layer = static_cast<KovoLayer*>(all.ItemAt(i));
		if (layer == fLayer || fSmartWarpTargets.IndexOf(layer) >= 0)
			continue;
		if (!separated) {
			menu->AddItem("", 0, 0);
			separated = true;
		}
		offer(layer);
	}
	const int32_t index = fSmartWarpTargets.IndexOf(fLayer->GetDistortionMeshLayer());
	menu->SetChecked(index >= 0 ? kSmartWarpFirst + index : kSmartWarpNone, true);
	popup->SetMenu(menu);
	popup->Redraw(true);
}

void LayerDlog::_EnableVectors()
{
	if (fPages[kVectors] == nullptr || LsVecMesh(fLayer) == nullptr)
		return;
	const bool outlines = fNoisyOutlines->Value();
	const bool noisy = outlines || fNoisyFills->Value();
	fAnimatedNoise->Enable(noisy);
	fNoiseOffset->Enable(noisy);
	fNoiseScale->Enable(noisy);
	fNoiseInterval->Enable(fAnimatedNoise->Value());
	fLineCount->Enable(outlines);
	fExtraSketchy->Enable(outlines);
}

bool LayerDlog::_ValidateVectors()
{
	if (fPages[kVectors] == nullptr)
		return true;
	const bool animating = fNoisePreview != nullptr && fNoisePreview->IsAnimating();
	if (animating)
		fNoisePreview->StopAnimation();
	bool valid = Validate(fNoiseOffset, kLsVecMinNoise, kLsVecMaxNoise);
	valid &= Validate(fNoiseScale, kLsVecMinNoise, kLsVecMaxNoise);
	valid &= Validate(fNoiseInterval, 1, kLsVecMaxInterval);
	valid &= Validate(fLineCount, 1, kLsVecMaxLines);
	if (animating)
		fNoisePreview->StartAnimation();
	return valid;
}

LayerSettingsGroup LayerDlog::_SmartWarpGroup(VD_PopupMenu* popup)
{
	LayerSettingsGroup warp;
	warp.name = "smart warp";
	const auto checked = [popup]() {
		return popup != nullptr && popup->Menu() != nullptr ? popup->Menu()->FirstCheckedMsg() : 0;
	};
	warp.shown = [checked](LayerSettingsGroup::Values& v) { v.numbers = {double(checked())}; };
	warp.write = [this, checked](KovoLayer* t) {
		const int32_t message = checked();
		if (message == kSmartWarpNone) {
			t->SetDistortionMeshLayer(nullptr);
			return;
		}
		const int32_t index = message - kSmartWarpFirst;
		if (index < 0 || index >= fSmartWarpTargets.Count())
			return;
		auto* mesh = static_cast<KovoLayer*>(fSmartWarpTargets.ItemAt(index));
		if (!fDoc->IsLayerValid(mesh) || t->GetDistortionMeshLayer() == mesh)
			return;
		t->SetDistortionMeshLayer(mesh);
		mesh->SetEditOnly(true);
	};
	return warp;
}
