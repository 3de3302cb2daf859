#include "dialogs/layersettings/layersettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "application/kovo.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_combobox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kLsGenFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsGenFieldWidth = 48;
constexpr float kLsGenMaxBlur = 256.0f;
constexpr int32_t kLsGenMaxOutline = 30;

struct LsGenMenuItem {
	const char* label;
	int32_t message;
};

const LsGenMenuItem kLsGenFaceCamera[]
    = {{"/Menus/FaceCamera/No=No", 6090}, {"/Menus/FaceCamera/PivotXAxis=Pivot X Axis", 6091},
        {"/Menus/FaceCamera/PivotYAxis=Pivot Y Axis", 6092},
        {"/Menus/FaceCamera/FreePivot=Free Pivot", 6094},
        {"/Menus/FaceCamera/FaceImagePlaneXAxis=Face Image Plane X Axis", 6095},
        {"/Menus/FaceCamera/FaceImagePlaneYAxis=Face Image Plane Y Axis", 6096},
        {"/Menus/FaceCamera/FaceImagePlaneFreeRotate=Face Image Plane Free Rotate", 6098}};

const char* const kLsGenBlendModes[]
    = {"/Menus/LayerBlendMode/Normal=Normal", "/Menus/LayerBlendMode/Multiply=Multiply",
        "/Menus/LayerBlendMode/Screen=Screen", "/Menus/LayerBlendMode/Overlay=Overlay",
        "/Menus/LayerBlendMode/LinearDodgeAdd=Linear Dodge (Add)",
        "/Menus/LayerBlendMode/Difference=Difference", "/Menus/LayerBlendMode/Hue=Hue",
        "/Menus/LayerBlendMode/Saturation=Saturation", "/Menus/LayerBlendMode/Color=Color",
        "/Menus/LayerBlendMode/Luminosity=Luminosity", "/Menus/LayerBlendMode/SoftLight=Soft Light",
        "/Menus/LayerBlendMode/ColorDodge=Color Dodge"};

int32_t LsGenRound(double value)
{
	return int32_t(std::lround(value));
}

VD_CheckBox* LsGenCheck(const char* label, int32_t message = 0)
{
	return new VD_CheckBox(Localize(label), message, kLsGenFollow);
}

VD_TextControl* LsGenField(int32_t kind)
{
	return new VD_TextControl(kLsGenFieldWidth, "", 0, kind, kLsGenFollow);
}

VD_StaticText* LsGenLabel(const char* label)
{
	return new VD_StaticText(Localize(label));
}

// The checked item's message, or fallback when none is checked.
int32_t LsGenChecked(const VD_PopupMenu* popup, int32_t fallback)
{
	const int32_t message
	    = popup != nullptr && popup->Menu() != nullptr ? popup->Menu()->FirstCheckedMsg() : 0;
	return message > 0 ? message : fallback;
}

void LsGenCheck(VD_PopupMenu* popup, int32_t message)
{
	popup->Menu()->UncheckAll();
	if (message != 0)
		popup->Menu()->SetChecked(message, true);
	popup->Redraw(true);
}

// White space off both ends.
std::string LsGenTrim(const char* text)
{
	std::string value(text != nullptr ? text : "");
	const char* blanks = " \t\r\n\v\f";
	const size_t first = value.find_first_not_of(blanks);
	if (first == std::string::npos)
		return std::string();
	const size_t last = value.find_last_not_of(blanks);
	return value.substr(first, last - first + 1);
}

// The Tags field as stored: trimmed, with ", " turned into ",".
std::string LsGenTags(const char* text)
{
	const std::string trimmed = LsGenTrim(text);
	std::string tags;
	tags.reserve(trimmed.size());
	for (size_t i = 0; i < trimmed.size(); i++) {
		tags.push_back(trimmed[i]);
		if (trimmed[i] == ',' && i + 1 < trimmed.size() && trimmed[i + 1] == ' ')
			i++;
	}
	return tags;
}

// The effect frame: the layer's frame while its effects are animated, else the constant at 0.
int32_t LsGenEffectFrame(const KovoLayer* layer)
{
	return layer->HasAnimatedLayerEffects() ? layer->CurFrame() : 0;
}

void LsGenPushColor(LayerSettingsGroup::Values& values, rgb_color color)
{
	values.numbers.insert(
	    values.numbers.end(), {double(color.r), double(color.g), double(color.b), double(color.a)});
}

} // namespace

// #pragma mark - Build

VD_View* LayerDlog::BuildGeneralTab()
{
	(void)LabelColors::Get();
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsGenFollow);

	// Name and label colour.
	page->PushH(VD_View::ALIGN_LEFT, 8);
	page->AddChild(
	    LsGenLabel("/Dialogs/LayerSettings/GeneralTab/Name=Name"), VD_View::ALIGN_CENTER, 0);
	fName = new VD_TextControl(256, "", 0, FIELD_TEXT, kLsGenFollow);
	page->AddChild(fName, VD_View::ALIGN_CENTER, 0);
	page->AddPadding(8);
	page->AddChild(LsGenLabel("/Dialogs/LayerSettings/GeneralTab/LayerColor=Layer color"),
	    VD_View::ALIGN_CENTER, 0);
	{
		auto* menu = new VD_Menu("Layer Color");
		BuildLabelColorMenu(*menu, kLabelFirst);
		fLabelColor = new VD_PopupMenu(96, true, kLsGenFollow);
		fLabelColor->SetMenu(menu);
	}
	page->AddChild(fLabelColor, VD_View::ALIGN_CENTER, 0);
	page->Pop();

	page->PushH(VD_View::ALIGN_LEFT, 8);
	fHideInEditView
	    = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/HideInEditView=Hide in editing view");
	fDontRender
	    = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/DontRender=Don't render this layer");
	fIgnoredByPicker = LsGenCheck(
	    "/Dialogs/LayerSettings/GeneralTab/IgnoredByLayerSelector=Ignored by layer selector");
	fAnimatedEffects = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/"
	                              "AllowAnimatedLayerEffects=Allow animated layer effects");
	for (VD_CheckBox* box : {fHideInEditView, fDontRender, fIgnoredByPicker, fAnimatedEffects})
		page->AddChild(box, VD_View::ALIGN_CENTER, 0);
	page->Pop();

	page->PushH(VD_View::ALIGN_LEFT, 8);
	{
		auto* box = new VD_Box(Localize(
		    "/Dialogs/LayerSettings/GeneralTab/CompositingEffects=Compositing Effects (animated)"));
		auto* column = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsGenFollow);
		fVisible = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/Visible=Visible");
		column->AddChild(fVisible, VD_View::ALIGN_LEFT, 0);
		fBlur = LsGenField(FIELD_UFLOAT);
		fOpacity = LsGenField(FIELD_UINT);
		fAutoShading = LsGenField(FIELD_UFLOAT);
		fThreshold = LsGenField(FIELD_UINT);
		fNoise = LsGenField(FIELD_UINT);
		fPixelation = LsGenField(FIELD_UINT);
		const std::pair<const char*, VD_TextControl*> rows[]
		    = {{"/Dialogs/LayerSettings/GeneralTab/BlurRadius=Blur radius", fBlur},
		        {"/Dialogs/LayerSettings/GeneralTab/Opacity=Opacity (%)", fOpacity},
		        {"/Dialogs/LayerSettings/GeneralTab/AutoShading=Auto shading radius", fAutoShading},
		        {"/Dialogs/LayerSettings/GeneralTab/Threshold=Threshold (0-255)", fThreshold},
		        {"/Dialogs/LayerSettings/GeneralTab/Noise=Noise (0-255)", fNoise},
		        {"/Dialogs/LayerSettings/GeneralTab/Pixelation=Pixelation (0-255)", fPixelation}};
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->PushV(VD_View::ALIGN_TOP, 4);
		for (const auto& row : rows)
			column->AddChild(LsGenLabel(row.first), VD_View::ALIGN_RIGHT, 0);
		column->Pop();
		column->PushV(VD_View::ALIGN_TOP, 4);
		for (const auto& row : rows)
			column->AddChild(row.second, VD_View::ALIGN_LEFT, 0);
		column->Pop();
		column->Pop();
		fFlipH = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/FlipHorizontally=Flip horizontally");
		fFlipV = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/FlipVertically=Flip vertically");
		column->AddChild(fFlipH, VD_View::ALIGN_LEFT, 0);
		column->AddChild(fFlipV, VD_View::ALIGN_LEFT, 0);
		box->AddChild(column);
		page->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	{
		auto* box
		    = new VD_Box(Localize("/Dialogs/LayerSettings/GeneralTab/Outline=Outline (animated)"));
		auto* column = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsGenFollow);
		fOutlineOn
		    = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/OutlineOn=Outline on", kOutlineOn);
		column->AddChild(fOutlineOn, VD_View::ALIGN_LEFT, 0);
		fOutlineWidth = LsGenField(FIELD_UINT);
		fOutlineColor = new VD_ColorSwatch(rgb_color {0, 0, 0, 255}, 0, true);
		fOutlineColor->SetSize(64, 32);
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->PushV(VD_View::ALIGN_TOP, 4);
		column->AddChild(
		    LsGenLabel("/Dialogs/LayerSettings/GeneralTab/Width=Width"), VD_View::ALIGN_RIGHT, 0);
		column->AddChild(
		    LsGenLabel("/Dialogs/LayerSettings/GeneralTab/Color=Color"), VD_View::ALIGN_RIGHT, 0);
		column->Pop();
		column->PushV(VD_View::ALIGN_TOP, 4);
		column->AddChild(fOutlineWidth, VD_View::ALIGN_LEFT, 0);
		column->AddChild(fOutlineColor, VD_View::ALIGN_LEFT, 0);
		column->Pop();
		column->Pop();
		box->AddChild(column);
		page->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	{
		auto* box = new VD_Box(
		    Localize("/Dialogs/LayerSettings/GeneralTab/Colorizing=Colorizing (animated)"));
		auto* column = new VD_LayoutView(1, 4, VD_Point(8, 8), kLsGenFollow);
		fColorizeOn = LsGenCheck(
		    "/Dialogs/LayerSettings/GeneralTab/ColorizeLayer=Colorize layer", kColorizeOn);
		column->AddChild(fColorizeOn, VD_View::ALIGN_LEFT, 0);
		fColorizeColor = new VD_ColorSwatch(rgb_color {0, 0, 0, 255}, 0, true);
		fColorizeColor->SetSize(64, 32);
		column->PushH(VD_View::ALIGN_LEFT, 8);
		column->AddChild(
		    LsGenLabel("/Dialogs/LayerSettings/GeneralTab/Color=Color"), VD_View::ALIGN_CENTER, 0);
		column->AddChild(fColorizeColor, VD_View::ALIGN_CENTER, 0);
		column->Pop();
		box->AddChild(column);
		page->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	page->Pop();

	{
		auto* box = new VD_Box(Localize("/Dialogs/LayerSettings/GeneralTab/Options=Options"));
		auto* row = new VD_LayoutView(0, 16, VD_Point(8, 8), kLsGenFollow);
		fRotateToFollow = LsGenCheck(
		    "/Dialogs/LayerSettings/GeneralTab/RotateToFollowPath=Rotate to follow path");
		fHsvImage = LsGenCheck(
		    "/Dialogs/LayerSettings/GeneralTab/UseHSVModifierImage=Use HSV modifier image",
		    kHsvImage);
		fLayerScript = LsGenCheck(
		    "/Dialogs/LayerSettings/GeneralTab/UseEmbeddedScriptFile=Embedded script file",
		    kLayerScript);
		fScaleCompensation
		    = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/ScaleCompensation=Scale compensation");
		fImmuneToCamera
		    = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/ImmuneToCamera=Immune to camera");
		fImmuneToDof = LsGenCheck(
		    "/Dialogs/LayerSettings/GeneralTab/ImmuneToDepthOfField=Immune to depth of field");
		row->PushV(VD_View::ALIGN_TOP, 4);
		for (VD_CheckBox* check : {fRotateToFollow, fHsvImage, fLayerScript})
			row->AddChild(check, VD_View::ALIGN_LEFT, 0);
		row->Pop();
		row->PushV(VD_View::ALIGN_TOP, 4);
		for (VD_CheckBox* check : {fScaleCompensation, fImmuneToCamera, fImmuneToDof})
			row->AddChild(check, VD_View::ALIGN_LEFT, 0);
		row->Pop();
		{
			auto* menu = new VD_Menu("Face Camera");
			for (const LsGenMenuItem& item : kLsGenFaceCamera)
				menu->AddItem(Localize(item.label), 0, item.message);
			fFaceCamera = new VD_PopupMenu(120, true, kLsGenFollow);
			fFaceCamera->SetMenu(menu);
		}
		{
			auto* menu = new VD_Menu("Blending");
			for (int32_t i = 0; i < int32_t(std::size(kLsGenBlendModes)); i++)
				menu->AddItem(Localize(kLsGenBlendModes[i]), 0, kBlendFirst + i);
			fBlending = new VD_PopupMenu(120, true, kLsGenFollow);
			fBlending->SetMenu(menu);
		}
		row->PushV(VD_View::ALIGN_TOP, 4);
		row->AddChild(LsGenLabel("/Dialogs/LayerSettings/GeneralTab/FaceCamera=Face camera"),
		    VD_View::ALIGN_RIGHT, 0);
		row->AddChild(LsGenLabel("/Dialogs/LayerSettings/GeneralTab/BlendingMode=Blending mode"),
		    VD_View::ALIGN_RIGHT, 0);
		row->Pop();
		row->PushV(VD_View::ALIGN_TOP, 4);
		row->AddChild(fFaceCamera, VD_View::ALIGN_LEFT, 0);
		row->AddChild(fBlending, VD_View::ALIGN_LEFT, 0);
		row->Pop();
		box->AddChild(row);
		page->AddChild(box, VD_View::ALIGN_FILL, 0);
	}

	if (fMultipleSelection) {
		fGeneralCopyAll = LsGenCheck("/Dialogs/LayerSettings/GeneralTab/"
		                             "CopyAllSettingsToOtherLayers=Copy all General settings to "
		                             "other selected layers (except Name)");
		page->AddChild(fGeneralCopyAll, VD_View::ALIGN_LEFT, 0);
	}
	page->AddChild(
	    LsGenLabel("/Dialogs/LayerSettings/GeneralTab/Tags=Tags:"), VD_View::ALIGN_LEFT, 0);
	{
		VD_TextControlSettings settings;
		settings.width = 256;
		settings.text = "";
		VD_StringList none;
		const VD_String empty(Localize("/Dialogs/LayerSettings/NoTagsDefined=<No Tags Defined>"));
		fTags = new VD_ComboBox(settings, none, false,
		    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP, empty.Buffer());
		fTags->SetSeparator(",");
		fTags->SetAppends(true);
		fTags->SetAllowsRepeats(false);
		if (VD_Menu* menu = fTags->Menu())
			menu->SetBeforeShow(
			    [this](VD_Menu* shown, VD_Wnd*, VD_Point, int32_t) { FillTagsMenu(shown); });
		page->AddChild(fTags, VD_View::ALIGN_FILL, 0);
	}
	page->AddChild(
	    LsGenLabel("/Dialogs/LayerSettings/GeneralTab/Comments=Comments:"), VD_View::ALIGN_LEFT, 0);
	fComments = new VD_TextControl(256, "", 0, FIELD_MULTILINE,
	    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP);
	fComments->SetSize(fComments->Width(), 2 * StandardWidgetHeight());
	page->AddChild(fComments, VD_View::ALIGN_FILL, 0);

	// What the apply writes, group by group, in order.
	auto& groups = fGroups[kGeneral];
	groups.clear();
	{
		LayerSettingsGroup name;
		name.name = "name";
		name.copiedByCopyAll = false;
		name.shown = [this](LayerSettingsGroup::Values& v) { v.text = fName->Value(); };
		name.write = [this](KovoLayer* t) { t->SetName(fName->Value()); };
		groups.push_back(std::move(name));
	}
	const auto flag = [&groups](const char* label, VD_CheckBox* box,
	                      std::function<void(KovoLayer*, bool)> set) {
		LayerSettingsGroup group;
		group.name = label;
		group.shown = [box](LayerSettingsGroup::Values& v) { v.numbers = {double(box->Value())}; };
		group.write = [box, set](KovoLayer* t) { set(t, box->Value()); };
		groups.push_back(std::move(group));
	};
	flag("hide in editing view", fHideInEditView,
	    [](KovoLayer* t, bool on) { t->SetRenderOnly(on); });
	flag("don't render", fDontRender, [](KovoLayer* t, bool on) { t->SetEditOnly(on); });
	flag("ignored by picker", fIgnoredByPicker,
	    [](KovoLayer* t, bool on) { t->SetIgnoredByLayerPicker(on); });
	flag("animated effects", fAnimatedEffects,
	    [](KovoLayer* t, bool on) { t->SetAnimatedLayerEffects(on); });
	{
		LayerSettingsGroup label;
		label.name = "label colour";
		label.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(LsGenChecked(fLabelColor, kLabelFirst) - kLabelFirst)};
		};
		label.write = [this](KovoLayer* t) {
			t->SetLabelColor(LsGenChecked(fLabelColor, kLabelFirst) - kLabelFirst);
		};
		groups.push_back(std::move(label));
	}
	flag("visible", fVisible,
	    [](KovoLayer* t, bool on) { t->fVisibility.SetValue(t->CurFrame(), on); });
	const auto number = [&groups, this](const char* label, VD_TextControl* field, bool isFloat,
	                        std::function<void(KovoLayer*, double)> set) {
		LayerSettingsGroup group;
		group.name = label;
		group.tolerance = isFloat ? 0.001 : 0.0;
		group.shown = [field, isFloat](LayerSettingsGroup::Values& v) {
			v.numbers = {isFloat ? double(field->FloatValue()) : double(field->IntValue())};
		};
		group.write = [field, isFloat, set](KovoLayer* t) {
			set(t, isFloat ? double(field->FloatValue()) : double(field->IntValue()));
		};
		groups.push_back(std::move(group));
		(void)this;
	};
	const double height = std::max(1, fDoc->Height());
	number("blur", fBlur, true, [height](KovoLayer* t, double value) {
		t->fBlur.SetValue(LsGenEffectFrame(t), float(value / height));
	});
	number("opacity", fOpacity, false, [](KovoLayer* t, double value) {
		t->fAlpha.SetValue(LsGenEffectFrame(t), float(value / 100.0));
	});
	number("auto shading", fAutoShading, true, [height](KovoLayer* t, double value) {
		t->fAmbientOcclusionRadius.SetValue(LsGenEffectFrame(t), float(value / height));
	});
	number("threshold", fThreshold, false, [](KovoLayer* t, double value) {
		t->fThreshold.SetValue(LsGenEffectFrame(t), float(value / 255.0));
	});
	number("noise", fNoise, false,
	    [](KovoLayer* t, double value) { t->fNoise.SetValue(LsGenEffectFrame(t), float(value)); });
	number("pixelation", fPixelation, false, [](KovoLayer* t, double value) {
		t->fPixelation.SetValue(LsGenEffectFrame(t), float(value));
	});
	flag("flip horizontally", fFlipH,
	    [](KovoLayer* t, bool on) { t->fFlipH.SetValue(t->CurFrame(), on); });
	flag("flip vertically", fFlipV,
	    [](KovoLayer* t, bool on) { t->fFlipV.SetValue(t->CurFrame(), on); });
	flag("rotate to follow", fRotateToFollow,
	    [](KovoLayer* t, bool on) { t->SetRotateToFollow(on); });
	flag("scale compensation", fScaleCompensation,
	    [](KovoLayer* t, bool on) { t->SetScaleCompensation(on); });
	flag("immune to camera", fImmuneToCamera,
	    [](KovoLayer* t, bool on) { t->SetImmuneToCamera(on); });
	flag("immune to depth of field", fImmuneToDof,
	    [](KovoLayer* t, bool on) { t->SetImmuneToDof(on); });
	{
		LayerSettingsGroup hsv;
		hsv.name = "HSV image";
		hsv.shown = [this](LayerSettingsGroup::Values& v) { v.text = fHsvImagePath; };
		hsv.write = [this](KovoLayer* t) {
			t->SetHsvImage(fHsvImagePath.Length() > 0 ? fHsvImagePath.Buffer() : nullptr);
		};
		groups.push_back(std::move(hsv));
		LayerSettingsGroup script;
		script.name = "layer script";
		script.shown = [this](LayerSettingsGroup::Values& v) { v.text = fLayerScriptPath; };
		script.write = [this](KovoLayer* t) {
			t->SetLayerScript(fLayerScriptPath.Length() > 0 ? fLayerScriptPath.Buffer() : nullptr);
		};
		groups.push_back(std::move(script));
	}
	{
		LayerSettingsGroup face;
		face.name = "face camera";
		face.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(LsGenChecked(fFaceCamera, kFaceCameraFirst))};
		};
		face.write = [this](KovoLayer* t) {
			const int32_t message = LsGenChecked(fFaceCamera, kFaceCameraFirst);
			if (message != kFaceCameraFirst)
				t->SetFaceCamera(true, message - kFaceCameraFirst);
			else
				t->SetFaceCamera(false, FC_CAMERA_Y);
		};
		groups.push_back(std::move(face));
		LayerSettingsGroup blend;
		blend.name = "blending";
		blend.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(LsGenChecked(fBlending, kBlendFirst))};
		};
		blend.write = [this](KovoLayer* t) {
			t->SetBlendingMode(LsGenChecked(fBlending, kBlendFirst) - kBlendFirst);
		};
		groups.push_back(std::move(blend));
	}
	{
		LayerSettingsGroup outline;
		outline.name = "outline";
		outline.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fOutlineOn->Value()), double(fOutlineWidth->IntValue())};
			LsGenPushColor(v, fOutlineColor->Value());
		};
		outline.write = [this, height](KovoLayer* t) {
			const int32_t frame = LsGenEffectFrame(t);
			t->fLayerOutline.SetValue(frame, fOutlineOn->Value());
			t->fOutlineWidth.SetValue(frame, float(fOutlineWidth->IntValue() / height));
			t->fOutlineColor.SetValue(frame, fOutlineColor->Value());
		};
		groups.push_back(std::move(outline));
		LayerSettingsGroup colorize;
		colorize.name = "colorizing";
		colorize.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fColorizeOn->Value())};
			LsGenPushColor(v, fColorizeColor->Value());
		};
		colorize.write = [this](KovoLayer* t) {
			const int32_t frame = LsGenEffectFrame(t);
			t->fLayerColorOn.SetValue(frame, fColorizeOn->Value());
			t->fLayerColor.SetValue(frame, fColorizeColor->Value());
		};
		groups.push_back(std::move(colorize));
	}
	{
		LayerSettingsGroup tags;
		tags.name = "tags";
		tags.shown
		    = [this](LayerSettingsGroup::Values& v) { v.text = LsGenTags(fTags->Value()).c_str(); };
		tags.write = [this](KovoLayer* t) { t->SetUserTags(LsGenTags(fTags->Value()).c_str()); };
		groups.push_back(std::move(tags));
		LayerSettingsGroup comments;
		comments.name = "comments";
		comments.shown = [this](LayerSettingsGroup::Values& v) {
			v.text = LsGenTrim(fComments->Value()).c_str();
		};
		comments.write
		    = [this](KovoLayer* t) { t->SetUserComments(LsGenTrim(fComments->Value()).c_str()); };
		groups.push_back(std::move(comments));
	}
	return page;
}

// #pragma mark - Load and apply

void LayerDlog::UpdateGeneralTab(bool apply, KovoLayer* target, KovoLayer*)
{
	if (fPages[kGeneral] == nullptr || target == nullptr)
		return;
	if (apply) {
		_ApplyGroups(kGeneral, target, fGeneralCopyAll);
		return;
	}
	KovoLayer* layer = fLayer;
	const int32_t frame = layer->CurFrame();
	const double height = fDoc->Height();
	const int32_t type = layer->LayerType();

	fName->SetValue(layer->Name(), true, false);
	fName->Enable(type != LT_NOTE && type != LT_PATCH);
	const int32_t label = layer->LabelColor();
	LsGenCheck(fLabelColor, label >= 0 && label < LabelColors::kCount ? kLabelFirst + label : 0);
	fHideInEditView->SetValue(layer->IsRenderOnly(), true, true);
	fDontRender->SetValue(layer->IsEditOnly(), true, true);
	fIgnoredByPicker->SetValue(layer->IsIgnoredByLayerPicker(), true, true);
	fAnimatedEffects->SetValue(layer->HasAnimatedLayerEffects(), true, true);

	fVisible->SetValue(layer->fVisibility.GetValue(frame), true, true);
	fBlur->SetValue(float(std::clamp(
	                    double(layer->fBlur.GetValue(frame)) * height, 0.0, double(kLsGenMaxBlur))),
	    true, false);
	fOpacity->SetValue(
	    std::clamp(LsGenRound(layer->fAlpha.GetValue(frame) * 100.0), 0, 100), true, false);
	fAutoShading->SetValue(
	    float(std::clamp(double(layer->fAmbientOcclusionRadius.GetValue(frame)) * height, 0.0,
	        double(kLsGenMaxBlur))),
	    true, false);
	fThreshold->SetValue(
	    std::clamp(LsGenRound(layer->fThreshold.GetValue(frame) * 255.0), 0, 255), true, false);
	fNoise->SetValue(std::clamp(LsGenRound(layer->fNoise.GetValue(frame)), 0, 255), true, false);
	fPixelation->SetValue(
	    std::clamp(LsGenRound(layer->fPixelation.GetValue(frame)), 0, 1024), true, false);
	fFlipH->SetValue(layer->fFlipH.GetValue(frame), true, true);
	fFlipV->SetValue(layer->fFlipV.GetValue(frame), true, true);

	fRotateToFollow->SetValue(layer->DoesRotateToFollow(), true, true);
	fScaleCompensation->SetValue(layer->HasScaleCompensation(), true, true);
	fImmuneToCamera->SetValue(layer->IsImmuneToCamera(), true, true);
	fImmuneToDof->SetValue(layer->IsImmuneToDof(), true, true);
	const KovoLayer* parent = layer->Parent();
	fImmuneToCamera->Enable(parent == nullptr || parent == fDoc->Root());
	fHsvImagePath = layer->HsvImage();
	fHsvImage->SetValue(fHsvImagePath.Length() > 0, true, false);
	fHsvImage->SetToolTip(fHsvImagePath.Buffer());
	fLayerScriptPath = layer->LayerScript();
	fLayerScript->SetValue(fLayerScriptPath.Length() > 0, true, false);
	fLayerScript->SetToolTip(fLayerScriptPath.Buffer());

	LsGenCheck(fFaceCamera,
	    layer->DoesFaceCamera() ? kFaceCameraFirst + layer->FaceCameraMode() : kFaceCameraFirst);
	if (fFaceCamera->Menu()->FirstCheckedMsg() <= 0)
		LsGenCheck(fFaceCamera, kFaceCameraFirst);
	LsGenCheck(fBlending, kBlendFirst + layer->BlendingMode());

	fOutlineOn->SetValue(layer->fLayerOutline.GetValue(frame), true, true);
	fOutlineWidth->SetValue(
	    std::clamp(LsGenRound(layer->fOutlineWidth.GetValue(frame) * height), 0, kLsGenMaxOutline),
	    true, false);
	fOutlineColor->SetValue(AnimColor::ToRGB(layer->fOutlineColor.GetValue(frame)), true, false);
	_SendToSelf(kOutlineOn);
	fColorizeOn->SetValue(layer->fLayerColorOn.GetValue(frame), true, true);
	fColorizeColor->SetValue(AnimColor::ToRGB(layer->fLayerColor.GetValue(frame)), true, false);
	_SendToSelf(kColorizeOn);

	fTags->SetValue(layer->UserTags());
	fComments->SetValue(layer->UserComments(), true, false);
	// Remembered as the widgets now show them, after the load's rounding and clamping.
	_RememberGroups(kGeneral);
}

void LayerDlog::_EnableGeneral(int32_t code)
{
	if (code == kOutlineOn && fOutlineOn != nullptr) {
		fOutlineWidth->Enable(fOutlineOn->Value());
		fOutlineColor->Enable(fOutlineOn->Value());
	} else if (code == kColorizeOn && fColorizeOn != nullptr) {
		fColorizeColor->Enable(fColorizeOn->Value());
	}
}

void LayerDlog::_ChooseFile(int32_t code, VD_Message* message)
{
	VD_CheckBox* box = code == kHsvImage ? fHsvImage : fLayerScript;
	VD_String& path = code == kHsvImage ? fHsvImagePath : fLayerScriptPath;
	if (box == nullptr)
		return;
	VD_String chosen;
	if (message->FindString("path", chosen)) {
		const VD_Path file(chosen);
		bool accepted = false;
		if (code == kHsvImage) {
			accepted = file.MimeMajorType() == "image";
		} else {
			std::string extension(file.Extension().Buffer());
			std::transform(extension.begin(), extension.end(), extension.begin(),
			    [](unsigned char c) { return char(std::tolower(c)); });
			accepted = extension == "lua";
		}
		path = accepted ? chosen : VD_String();
		box->SetValue(accepted, true, false);
		box->SetToolTip(path.Buffer());
		return;
	}
	if (!box->Value()) {
		path = VD_String();
		box->SetToolTip("");
		return;
	}
	// Ticked by the user: the box stays unticked until a file is chosen.
	box->SetValue(false, true, false);
	if (code == kHsvImage) {
		const VD_String pattern(ImageFileFilter());
		(void)OpenFile(DialogWindow(),
		    Localize("/Dialogs/LayerSettings/SelectHSVImage=Select Image"), this, kHsvImage,
		    "Image Files", pattern.Buffer(), nullptr, false);
	} else {
		(void)OpenFile(DialogWindow(),
		    Localize("/Dialogs/LayerSettings/SelectLuaScript=Select Lua Script"), this,
		    kLayerScript, "Lua Files", "*.lua", nullptr, false);
	}
}

void LayerDlog::FillTagsMenu(VD_Menu* menu)
{
	if (menu == nullptr)
		return;
	Kovo* app = Kovo::Instance();
	std::unique_ptr<VD_StringList> tags
	    = app != nullptr ? app->GeneralTagList(fDoc) : std::unique_ptr<VD_StringList>();
	menu->RemoveAllItems();
	if (tags != nullptr && tags->Count() > 0) {
		for (int32_t i = 0; i < tags->Count(); i++) {
			menu->AddItem(tags->StringAt(i), 0, VD_ComboBox::MSG_ITEM_CHOSEN);
			menu->SetItemChooseMessage(i, VD_ComboBox::MSG_ITEM_CHOSEN);
		}
		return;
	}
	menu->AddItem(Localize("/Dialogs/LayerSettings/NoTagsDefined=<No Tags Defined>"), 0, 0);
	menu->SetItemEnabledAt(0, false);
}

bool LayerDlog::_ValidateGeneral()
{
	if (fPages[kGeneral] == nullptr)
		return true;
	bool valid = Validate(fBlur, 0.0f, kLsGenMaxBlur);
	valid &= Validate(fOpacity, 0, 100);
	valid &= Validate(fAutoShading, 0.0f, kLsGenMaxBlur);
	valid &= Validate(fThreshold, 0, 255);
	valid &= Validate(fNoise, 0, 255);
	valid &= Validate(fPixelation, 0, 1024);
	valid &= Validate(fOutlineWidth, 1, kLsGenMaxOutline);
	if (fPixelation->IntValue() == 1) {
		fPixelation->SetValue(0, true, true);
		valid = false;
	}
	return valid;
}
