#include "dialogs/layersettings/layersettings.h"

#include <cmath>
#include <initializer_list>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLs3DFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLs3DMenuWidth = 96;
// The edge extension is stored as the field over this.
constexpr double kLs3DExtensionScale = 400.0;
constexpr double kLs3DTolerance = 0.001;
constexpr double kLs3DDegrees = 180.0 / M_PI;

// The shading items in menu order and the mode each stores (the last one depends on the 3D
// conversion).
constexpr int32_t kLs3DShadingModes[5]
    = {SHADING_NONE, 3, SHADING_TOON, SHADING_HATCHED, SHADING_EXTRUDED_EDGE};

Mesh3DOptions* Ls3DOptions(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	if (layer->LayerType() == LT_3D)
		return &static_cast<Mesh3DLayer*>(layer)->Options();
	if (layer->LayerType() == LT_VECTOR)
		return &static_cast<MeshLayer*>(layer)->f3DOptions;
	return nullptr;
}

int32_t Ls3DChecked(VD_PopupMenu* popup)
{
	return popup != nullptr && popup->Menu() != nullptr ? popup->Menu()->FirstCheckedMsg() : 0;
}

void Ls3DEnableItem(VD_PopupMenu* popup, int32_t message, bool enabled)
{
	VD_Menu* menu = popup != nullptr ? popup->Menu() : nullptr;
	const int32_t index = menu != nullptr ? menu->FindItemIndex(message) : -1;
	if (index >= 0)
		menu->SetItemEnabledAt(index, enabled);
}

} // namespace

// #pragma mark - Build

VD_View* LayerDlog::Build3DTab()
{
	const bool vector = fLayer->LayerType() == LT_VECTOR;
	const auto check = [](const char* label, int32_t message) {
		return new VD_CheckBox(Localize(label), message, kLs3DFollow);
	};
	const auto label = [](const char* text) { return new VD_StaticText(Localize(text)); };
	const auto boxWithColumn = [](const char* title, VD_LayoutView*& column) {
		auto* box = new VD_Box(Localize(title));
		column = new VD_LayoutView(1, 8, VD_Point(8, 8), kLs3DFollow);
		box->AddChild(column);
		return box;
	};

	VD_LayoutView* edges = nullptr;
	auto* edgesBox = boxWithColumn("/Dialogs/LayerSettings/3DTab/Edges=Edges", edges);
	fSilhouettes = check("/Dialogs/LayerSettings/3DTab/Silhouettes=Silhouettes", k3DEdges);
	fMaterials = check("/Dialogs/LayerSettings/3DTab/Materials=Materials", k3DEdges);
	fCreases = check("/Dialogs/LayerSettings/3DTab/Creases=Creases", k3DEdges);
	edges->AddChild(fSilhouettes, VD_View::ALIGN_LEFT, 0);
	edges->AddChild(fMaterials, VD_View::ALIGN_LEFT, 0);
	edges->PushH(VD_View::ALIGN_LEFT, 8);
	edges->AddChild(fCreases, VD_View::ALIGN_CENTER, 0);
	edges->AddChild(
	    label("/Dialogs/LayerSettings/3DTab/Threshold=Threshold"), VD_View::ALIGN_CENTER, 0);
	fCreaseThreshold = new VD_TextControl(60, "", 0, FIELD_UFLOAT, kLs3DFollow);
	edges->AddChild(fCreaseThreshold, VD_View::ALIGN_CENTER, 0);
	edges->Pop();
	edges->PushH(VD_View::ALIGN_LEFT, 8);
	edges->AddChild(label("/Dialogs/LayerSettings/3DTab/EdgeExtension=Edge extension"),
	    VD_View::ALIGN_CENTER, 0);
	fEdgeExtension = new VD_TextControl(48, "", 0, FIELD_UINT, kLs3DFollow);
	edges->AddChild(fEdgeExtension, VD_View::ALIGN_CENTER, 0);
	edges->Pop();

	VD_LayoutView* shading = nullptr;
	auto* shadingBox = boxWithColumn("/Dialogs/LayerSettings/3DTab/Shading=Shading", shading);
	auto* shadingMenu = new VD_Menu("Shading");
	const char* const shadingLabels[5]
	    = {"/Menus/3DShadingMode/None=None", "/Menus/3DShadingMode/Smooth=Smooth",
	        "/Menus/3DShadingMode/Toon=Toon", "/Menus/3DShadingMode/Hatched=Hatched",
	        "/Menus/3DShadingMode/ExtrudedSideColor=Extruded Side Color"};
	for (int32_t i = 0; i < (vector ? 5 : 4); i++)
		shadingMenu->AddItem(Localize(shadingLabels[i]), 0, kShadingFirst + i);
	f3DShading = new VD_PopupMenu(kLs3DMenuWidth, true, kLs3DFollow);
	f3DShading->SetMenu(shadingMenu);
	shading->PushH(VD_View::ALIGN_LEFT, 8);
	shading->AddChild(
	    label("/Dialogs/LayerSettings/3DTab/Shading=Shading"), VD_View::ALIGN_CENTER, 0);
	shading->AddChild(f3DShading, VD_View::ALIGN_CENTER, 0);
	shading->Pop();
	shading->PushH(VD_View::ALIGN_LEFT, 8);
	shading->AddChild(
	    label("/Dialogs/LayerSettings/3DTab/ShadingColor=Shading color"), VD_View::ALIGN_CENTER, 0);
	f3DShadingColor = new VD_ColorSwatch(rgb_color {0, 0, 0, 255}, 0, false);
	shading->AddChild(f3DShadingColor, VD_View::ALIGN_CENTER, 0);
	shading->Pop();
	shading->PushH(VD_View::ALIGN_LEFT, 8);
	shading->AddChild(label("/Dialogs/LayerSettings/3DTab/ShadingDensity=Shading density"),
	    VD_View::ALIGN_CENTER, 0);
	f3DShadingDensity = new VD_TextControl(48, "", 0, FIELD_UINT, kLs3DFollow);
	shading->AddChild(f3DShadingDensity, VD_View::ALIGN_CENTER, 0);
	shading->Pop();

	VD_Box* orientationBox = nullptr;
	if (!vector) {
		VD_LayoutView* orientation = nullptr;
		orientationBox = boxWithColumn(
		    "/Dialogs/LayerSettings/3DTab/PolygonOrientation=Polygon Orientation", orientation);
		fClockwise
		    = new VD_RadioButton(Localize("/Dialogs/LayerSettings/3DTab/Clockwise=Clockwise"), 0);
		fCounterClockwise = new VD_RadioButton(
		    Localize("/Dialogs/LayerSettings/3DTab/CounterClockwise=Counter-clockwise"), 0);
		fRemoveBackfaces
		    = check("/Dialogs/LayerSettings/3DTab/RemoveBackfaces=Remove backfaces", 0);
		orientation->AddChild(fClockwise, VD_View::ALIGN_LEFT, 0);
		orientation->AddChild(fCounterClockwise, VD_View::ALIGN_LEFT, 0);
		orientation->AddChild(fRemoveBackfaces, VD_View::ALIGN_LEFT, 0);
	}
	VD_LayoutView* other = nullptr;
	auto* otherBox = boxWithColumn("/Dialogs/LayerSettings/3DTab/Other=Other", other);
	if (!vector) {
		f3DBoneWarp = check("/Dialogs/LayerSettings/3DTab/WarpUsingBones=Warp using bones", 0);
		other->AddChild(f3DBoneWarp, VD_View::ALIGN_LEFT, 0);
	}
	fResetZ = check("/Dialogs/LayerSettings/3DTab/ResetZBuffer=Reset Z buffer", 0);
	other->AddChild(fResetZ, VD_View::ALIGN_LEFT, 0);

	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLs3DFollow);
	if (vector) {
		auto* modes = new VD_Menu("Vector3DMode");
		const char* const modeLabels[4]
		    = {"/Menus/Vector3DMode/None=None", "/Menus/Vector3DMode/Extrude=Extrude",
		        "/Menus/Vector3DMode/Lathe=Lathe", "/Menus/Vector3DMode/Inflate=Inflate"};
		for (int32_t i = 0; i < 4; i++)
			modes->AddItem(Localize(modeLabels[i]), 0, k3DModeFirst + i);
		f3DConversion = new VD_PopupMenu(kLs3DMenuWidth, true, kLs3DFollow);
		f3DConversion->SetMenu(modes);
		page->PushH(VD_View::ALIGN_LEFT, 8);
		page->AddChild(label("/Dialogs/LayerSettings/3DTab/3DConversion=3D Conversion"),
		    VD_View::ALIGN_CENTER, 0);
		page->AddChild(f3DConversion, VD_View::ALIGN_CENTER, 0);
		page->Pop();
	}
	page->PushH(VD_View::ALIGN_LEFT, 8);
	page->PushV(VD_View::ALIGN_TOP, 8);
	page->AddChild(edgesBox, VD_View::ALIGN_FILL, 0);
	page->AddChild(shadingBox, VD_View::ALIGN_FILL, 0);
	if (vector)
		page->AddChild(otherBox, VD_View::ALIGN_FILL, 0);
	page->Pop();
	if (!vector) {
		page->PushV(VD_View::ALIGN_TOP, 8);
		page->AddChild(orientationBox, VD_View::ALIGN_FILL, 0);
		page->AddChild(otherBox, VD_View::ALIGN_FILL, 0);
		page->Pop();
	}
	page->Pop();
	if (fMultipleSelection) {
		f3DCopyAll = check("/Dialogs/LayerSettings/3DTab/CopyAllSettingsToOtherLayers=Copy all "
		                   "3D settings to other selected layers",
		    0);
		page->AddChild(f3DCopyAll, VD_View::ALIGN_LEFT, 0);
	}

	auto& groups = fGroups[k3DOptions];
	groups.clear();
	if (vector) {
		LayerSettingsGroup conversion;
		conversion.name = "3d conversion";
		conversion.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(Ls3DChecked(f3DConversion))};
		};
		conversion.write = [this](KovoLayer* t) {
			auto* mesh = static_cast<MeshLayer*>(t);
			const int32_t mode = Ls3DChecked(f3DConversion) - k3DModeFirst;
			if (mode < VECTOR3D_NONE || mode > VECTOR3D_INFLATE)
				return;
			mesh->Purge3DLayer();
			mesh->f3DMode = mode;
		};
		groups.push_back(std::move(conversion));
	}
	LayerSettingsGroup options;
	options.name = "3d options";
	options.tolerance = kLs3DTolerance;
	options.shown = [this](LayerSettingsGroup::Values& v) {
		const rgb_color color = f3DShadingColor->Value();
		v.numbers = {double(Ls3DChecked(f3DShading)), double(color.r), double(color.g),
		    double(color.b), double(color.a), double(f3DShadingDensity->FloatValue()),
		    double(fSilhouettes->Value()), double(fMaterials->Value()), double(fCreases->Value()),
		    double(fCreaseThreshold->FloatValue()) / kLs3DDegrees,
		    double(fEdgeExtension->FloatValue()), double(fResetZ->Value())};
		if (fClockwise != nullptr)
			v.numbers.insert(v.numbers.end(),
			    {double(fClockwise->Value()), double(fRemoveBackfaces->Value()),
			        double(f3DBoneWarp->Value())});
	};
	options.write = [this](KovoLayer* t) {
		Mesh3DOptions* target = Ls3DOptions(t);
		if (target == nullptr)
			return;
		const int32_t item = Ls3DChecked(f3DShading) - kShadingFirst;
		if (item >= 0 && item < 5) {
			int32_t mode = kLs3DShadingModes[item];
			if (mode == SHADING_EXTRUDED_EDGE
			    && !(f3DConversion != nullptr
			        && Ls3DChecked(f3DConversion) - k3DModeFirst == VECTOR3D_EXTRUDE))
				mode = SHADING_TOON;
			target->fShadingMode = mode;
		}
		target->fShadingColor = f3DShadingColor->Value();
		target->fShadingDensity = int32_t(f3DShadingDensity->FloatValue());
		target->fSilhouetteEdges = fSilhouettes->Value();
		target->fMaterialEdges = fMaterials->Value();
		target->fCreaseEdges = fCreases->Value();
		target->fCreaseAngle = float(double(fCreaseThreshold->FloatValue()) / kLs3DDegrees);
		target->fEdgeExtension = float(double(fEdgeExtension->FloatValue()) / kLs3DExtensionScale);
		target->fResetZ = fResetZ->Value();
		if (t->LayerType() != LT_3D || fClockwise == nullptr)
			return;
		auto* layer = static_cast<Mesh3DLayer*>(t);
		if (layer->Mesh() != nullptr)
			layer->Mesh()->SetClockwise(fClockwise->Value());
		target->fBackfaceRemoval = fRemoveBackfaces->Value();
		if (f3DBoneWarp->Value())
			t->SetLayerParentBone(-3);
		else if (t->LayerParentBone() == -3)
			t->SetLayerParentBone(-1);
	};
	groups.push_back(std::move(options));
	return page;
}

// #pragma mark - Load and apply

void LayerDlog::Update3DTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[k3DOptions] == nullptr || target == nullptr)
		return;
	if (apply) {
		if (reference == nullptr || target->LayerType() != reference->LayerType()
		    || Ls3DOptions(target) == nullptr)
			return;
		_ApplyGroups(k3DOptions, target, f3DCopyAll);
		return;
	}
	const Mesh3DOptions* options = Ls3DOptions(fLayer);
	if (options == nullptr)
		return;
	int32_t mode = VECTOR3D_NONE;
	if (f3DConversion != nullptr) {
		mode = static_cast<MeshLayer*>(fLayer)->f3DMode;
		f3DConversion->Menu()->UncheckAll();
		if (mode >= VECTOR3D_NONE && mode <= VECTOR3D_INFLATE)
			f3DConversion->Menu()->SetChecked(k3DModeFirst + mode, true);
		f3DConversion->Redraw(true);
	}
	VD_Menu* shading = f3DShading->Menu();
	shading->UncheckAll();
	int32_t item = 2;
	switch (options->fShadingMode) {
	case SHADING_NONE:
		item = 0;
		break;
	case 3:
		item = 1;
		break;
	case SHADING_HATCHED:
		item = 3;
		break;
	case SHADING_EXTRUDED_EDGE:
		item = f3DConversion != nullptr && mode == VECTOR3D_EXTRUDE ? 4 : 2;
		break;
	default:
		break;
	}
	shading->SetChecked(kShadingFirst + item, true);
	f3DShading->Redraw(true);
	rgb_color color = options->fShadingColor;
	color.a = 255;
	f3DShadingColor->SetValue(color, true, false);
	f3DShadingDensity->SetValue(VD_String("%d", options->fShadingDensity).Buffer(), true, false);
	fSilhouettes->SetValue(options->fSilhouetteEdges, true, true);
	fMaterials->SetValue(options->fMaterialEdges, true, true);
	fCreases->SetValue(options->fCreaseEdges, true, true);
	fCreaseThreshold->SetValue(
	    VD_String("%.2f", double(options->fCreaseAngle) * kLs3DDegrees).Buffer(), true, false);
	fEdgeExtension->SetValue(
	    VD_String("%ld", std::lround(double(options->fEdgeExtension) * kLs3DExtensionScale))
	        .Buffer(),
	    true, false);
	if (fClockwise != nullptr) {
		auto* layer = static_cast<Mesh3DLayer*>(fLayer);
		const bool clockwise = layer->Mesh() != nullptr && layer->Mesh()->Clockwise();
		fClockwise->SetValue(clockwise, true, false);
		fCounterClockwise->SetValue(!clockwise, true, false);
		fRemoveBackfaces->SetValue(options->fBackfaceRemoval, true, true);
		f3DBoneWarp->SetValue(fLayer->LayerParentBone() == -3, true, true);
	}
	fResetZ->SetValue(options->fResetZ, true, true);
	if (f3DConversion != nullptr)
		_Enable3DMode();
	else
		_Enable3D();
	_RememberGroups(k3DOptions);
}

void LayerDlog::_Enable3D()
{
	if (fPages[k3DOptions] == nullptr || fSilhouettes == nullptr)
		return;
	fCreaseThreshold->Enable(fCreases->Value() && fCreases->IsEnabled());
	fEdgeExtension->Enable((fSilhouettes->Value() || fMaterials->Value() || fCreases->Value())
	    && fSilhouettes->IsEnabled());
	const int32_t item = Ls3DChecked(f3DShading) - kShadingFirst;
	const bool menu = f3DShading->IsEnabled();
	f3DShadingColor->Enable(menu && (item == 3 || item == 4));
	f3DShadingDensity->Enable(menu && item == 3);
}

void LayerDlog::_Enable3DMode()
{
	if (fPages[k3DOptions] == nullptr || f3DConversion == nullptr)
		return;
	const int32_t mode = Ls3DChecked(f3DConversion) - k3DModeFirst;
	const bool on = mode > VECTOR3D_NONE;
	for (VD_View* each :
	    std::initializer_list<VD_View*> {f3DShading, f3DShadingColor, f3DShadingDensity,
	        fSilhouettes, fMaterials, fCreases, fCreaseThreshold, fEdgeExtension, fResetZ})
		each->Enable(on);
	Ls3DEnableItem(f3DShading, kShadingFirst + 4, mode == VECTOR3D_EXTRUDE);
	_Enable3D();
}

bool LayerDlog::_Validate3D()
{
	if (fPages[k3DOptions] == nullptr || fSilhouettes == nullptr)
		return true;
	bool valid = Validate(f3DShadingDensity, 0, 100);
	valid &= Validate(fCreaseThreshold, 0.0f, 90.0f);
	valid &= Validate(fEdgeExtension, 0, 100);
	return valid;
}
