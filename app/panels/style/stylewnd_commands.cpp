// The Style panel's message handler: its menus, editing commands, colour drags and the refresh
// message.
#include "panels/style/stylewnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "panels/style/brushdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/styledlog.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr float kStyleCmdMinWidth = 0.25f;
constexpr float kStyleCmdMaxWidth = 256.0f;
constexpr float kStyleCmdMinThickness = 0.001f;
constexpr float kStyleCmdMaxThickness = 100.0f;
// Timeline keyframe commands of the fill colour, line colour and 3D thickness.
constexpr int32_t kStyleCmdFillKey = 10034;
constexpr int32_t kStyleCmdLineKey = 10036;
constexpr int32_t kStyleCmdThicknessKey = 10046;
constexpr int32_t kStyleCmdBrushOK = -1007;

// A number field's value clamped; the field is rewritten only when clamping changed it.
float StyleCmdClampField(VD_TextControl* field, float low, float high)
{
	const float value = field->FloatValue();
	const float clamped = std::clamp(value, low, high);
	if (clamped != value)
		field->SetValue(clamped, true, false);
	return clamped;
}

std::unique_ptr<K_ShapeStyle> StyleCmdNewEffect(int32_t code, rgb_color seed)
{
	std::unique_ptr<K_ShapeStyle> effect(CreateShapeEffect(code));
	if (effect != nullptr && effect->StyleType() == SS_Gradient2::kTypeID)
		static_cast<SS_Gradient2*>(effect.get())->AddStop(0, 0.5f, seed);
	return effect;
}

K_ShapeStyle* StyleCmdSlot(const K_Style& style, int32_t slot)
{
	return slot == 0 ? style.FillEffect() : slot == 1 ? style.FillEffect2() : style.LineEffect();
}

void StyleCmdSetSlot(K_Style& style, int32_t slot, std::unique_ptr<K_ShapeStyle> effect)
{
	if (slot == 0)
		style.SetFillEffect(std::move(effect));
	else if (slot == 1)
		style.SetFillEffect2(std::move(effect));
	else
		style.SetLineEffect(std::move(effect));
}

// Without a name: "Style N"; the name "Style" is localised.
VD_String StyleCmdStyleName(int32_t number)
{
	VD_String name(Localize("/Windows/Style/Style=Style"));
	name.Append(" ");
	name.AppendInt(number);
	return name;
}

// While the panel sends its own grouped commands, the effect dialogs record no undo step and
// edit frame 0.
class GroupedCommandScope {
public:
	GroupedCommandScope()
	    : fUndo(StyleDlog::sStyleUndo)
	    , fFrameZero(StyleDlog::sFrameZero)
	{
		StyleDlog::sStyleUndo = false;
		StyleDlog::sFrameZero = true;
	}
	~GroupedCommandScope()
	{
		StyleDlog::sStyleUndo = fUndo;
		StyleDlog::sFrameZero = fFrameZero;
	}
	GroupedCommandScope(const GroupedCommandScope&) = delete;
	GroupedCommandScope& operator=(const GroupedCommandScope&) = delete;

private:
	bool fUndo;
	bool fFrameZero;
};

} // namespace

void StyleWnd::_UndoStep(const Context& context)
{
	if (context.document == nullptr)
		return;
	context.document->MarkModified();
	context.document->PrepUndo(context.drawing);
}

void StyleWnd::_StoreColor(const Context& context, AnimColor& channel, rgb_color color)
{
	channel.SetCurValue(AnimColor::FromRGB(color));
	if (context.drawing != nullptr && context.drawing == context.current)
		channel.StoreValue();
	else
		channel.SetValue(0, color);
}

template <class Change> void StyleWnd::_ForSelectedShapes(const Context& context, Change change)
{
	if (fShape == nullptr || context.mesh == nullptr)
		return;
	for (int32_t i = 0; i < context.mesh->CountShapes(); i++) {
		K_Shape* shape = context.mesh->Shape(i);
		if (shape != fShape && shape->fSelected)
			change(*shape);
	}
}

void StyleWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	// A style or shape removed since the last draw (a script, another panel) is never edited.
	ValidateTargets();
	if (_HandleRanges(message))
		return;
	switch (message->fWhat) {
	case kPanelsUpdate:
		_PanelsUpdate();
		return;
	case kName:
		_Name();
		return;
	case kFill:
		_Fill();
		return;
	case kFillColor:
		_Color(false);
		return;
	case kLineColor:
		_Color(true);
		return;
	case kFillEffect1Settings:
	case kFillEffect2Settings:
	case kLineEffectSettings:
		_EffectSettings(message->fWhat);
		return;
	case kStroke:
		_Stroke();
		return;
	case kWidth:
		_Width();
		return;
	case kRoundCaps:
		_RoundCaps();
		return;
	case kDefineFlags:
		_DefineFlags();
		return;
	case kBrushSettings:
		_BrushSettings();
		return;
	case kThickness:
		_Thickness();
		return;
	case kNewStyle:
		_NewStyle();
		return;
	case kDeleteStyle:
		_DeleteStyle();
		return;
	case kDeleteUnused:
		_DeleteUnused();
		return;
	case kCopy:
		_Copy();
		return;
	case kPaste:
		_Paste(message);
		return;
	case kReset:
		_Reset();
		return;
	case kCustomImage:
		_CustomImage(message);
		return;
	case kAdvanced:
		_AdvancedCommand();
		return;
	case kChecker:
		if (fCheckerBox != nullptr)
			KovoModelState::Instance().selectedShapeCheckerboard = fCheckerBox->Value();
		SendMessage(kRedrawAll);
		return;
	case kColorBegin:
		_ColorBegin();
		return;
	case kColorEnd:
		_ColorEnd();
		return;
	case kIncreaseWidth:
		_StepWidth(true);
		return;
	case kDecreaseWidth:
		_StepWidth(false);
		return;
	case kPointColor:
		_PointColor(message);
		return;
	case kFactorySwatches: {
		VD_App* app = VD_App::Instance();
		if (app != nullptr) {
			const bool hidden = app->GetPrefs().GetBool("StyleWnd_HideFactorySwatches");
			app->GetPrefs().Set("StyleWnd_HideFactorySwatches", hidden ? "FALSE" : "TRUE");
		}
		BuildSwatchMenu(true);
		return;
	}
	case kStylesRelinked:
		if (!fEffectDialogOpen)
			SendMessage(kPanelsUpdate);
		return;
	default:
		VD_DockingView::HandleMessage(message);
		return;
	}
}

bool StyleWnd::_HandleRanges(VD_Message* message)
{
	const int32_t code = message->fWhat;
	if (code >= kShapesFirst && code <= kShapesLast) {
		_ShapesMenu(code);
		return true;
	}
	if (Advanced() && code >= kStylesFirst && code <= kStylesLast) {
		_StylesMenu(code);
		return true;
	}
	if (code >= kStyle1First && code <= kStyle1Last) {
		_InheritedStyle(code - kStyle1First, false);
		return true;
	}
	if (code >= kStyle2First && code <= kStyle2Last) {
		_InheritedStyle(code - kStyle2First, true);
		return true;
	}
	if (code == kShapeEffectNone) {
		_EffectNone();
		return true;
	}
	if (code >= kShapeEffectFirst && code <= kShapeEffectLast) {
		_EffectChosen(code);
		return true;
	}
	if (code == kSwatchNone) {
		SetSwatchesHidden(true);
		return true;
	}
	if (code > kSwatchNone && code <= kSwatchLast) {
		_SwatchChosen(code);
		return true;
	}
	return false;
}

// #pragma mark - Menus

void StyleWnd::_PanelsUpdate()
{
	const Context context = _Context();
	K_Shape& defaults = NewShapeDefaults();
	const auto relook = [&](VD_String& name, K_Style*& pointer) {
		pointer = context.document != nullptr && !name.IsEmpty()
		    ? context.document->Style(name.Buffer())
		    : nullptr;
		if (pointer == nullptr)
			name.Set("");
	};
	relook(defaults.fInheritedStyleName, defaults.fInheritedStyle);
	relook(defaults.fInheritedStyleName2, defaults.fInheritedStyle2);

	VD_Menu* shapes = fShapesPopup != nullptr ? fShapesPopup->Menu() : nullptr;
	if (shapes != nullptr) {
		shapes->RemoveAllItems();
		shapes->AddItem(Localize("/Windows/Style/None=<None>"), 0, kShapesFirst);
	}
	if (context.mesh3D != nullptr) {
		for (int32_t i = 0; i < context.mesh3D->CountMaterials() && kShapesFirst + 1 + i <= kShapesLast;
		     i++) {
			const K_Material3D* material = context.mesh3D->MaterialAt(i);
			if (shapes != nullptr)
				shapes->AddItem(material->Name()[0] != '\0'
				        ? material->Name()
				        : Localize("/Windows/Style/Default=Default"),
				    0, kShapesFirst + 1 + i);
			if (material->fSelected && context.mesh3D->CurMaterial() != i) {
				bool earlier = false;
				for (int32_t j = 0; j < i; j++)
					earlier = earlier || context.mesh3D->MaterialAt(j)->fSelected;
				if (!earlier)
					context.mesh3D->SetCurMaterial(i);
			}
		}
	}
	if (context.mesh != nullptr) {
		int32_t next = kShapesFirst + 1;
		K_Shape* selected = nullptr;
		for (int32_t i = context.mesh->CountShapes() - 1; i >= 0; i--) {
			K_Shape* shape = context.mesh->Shape(i);
			if (shapes != nullptr && shape->fName.Length() > 0 && next <= kShapesLast)
				shapes->AddItem(shape->Name(), 0, next++);
			if (selected == nullptr && shape->fSelected)
				selected = shape;
		}
		if (selected != nullptr) {
			fShape = nullptr;
			SetCurrentShape(selected);
		} else if (K_Style* remembered = KovoModelState::Instance().styleWndStyle) {
			SetCurrentStyle(remembered);
		} else {
			SetCurrentShape(nullptr);
		}
	} else {
		SetCurrentShape(nullptr);
	}

	// A brush list reloaded meanwhile: the brush is found again by its name.
	_LookUpBrush();
	if (fStylesPopup != nullptr && fStylesPopup->Menu() != nullptr) {
		VD_Menu* styles = fStylesPopup->Menu();
		styles->RemoveAllItems();
		styles->AddItem(Localize("/Windows/Style/New=New"), 0, kNewStyle);
		styles->AddItem(Localize("/Windows/Style/Delete=Delete"), 0, kDeleteStyle);
		styles->AddItem(Localize("/Windows/Style/DeleteUnused=Delete Unused"), 0, kDeleteUnused);
		styles->AddSeparator();
		styles->AddItem(Localize("/Windows/Style/None=<None>"), 0, kStylesFirst);
		for (int32_t i = 0; context.document != nullptr && i < context.document->CountStyles()
		     && kStylesFirst + 1 + i <= kStylesLast;
		     i++)
			styles->AddItem(context.document->StyleByID(i)->fName.Buffer(), 0, kStylesFirst + 1 + i);
		styles->SetEnabled(kNewStyle, context.document != nullptr);
		styles->SetEnabled(kDeleteUnused,
		    context.document != nullptr && context.document->CountStyles() > 0);
		styles->SetEnabled(kDeleteStyle, fShape == nullptr && fStyle != nullptr);
	}
	const struct {
		VD_PopupMenu* popup;
		int32_t first;
		int32_t last;
		bool second;
	} popups[] = {{fStyle1Popup, kStyle1First, kStyle1Last, false},
	    {fStyle2Popup, kStyle2First, kStyle2Last, true}};
	for (const auto& entry : popups) {
		if (entry.popup == nullptr || entry.popup->Menu() == nullptr)
			continue;
		VD_Menu* menu = entry.popup->Menu();
		menu->RemoveAllItems();
		menu->AddItem(Localize("/Windows/Style/None=<None>"), 0, entry.first);
		for (int32_t i = 0; context.document != nullptr && i < context.document->CountStyles()
		     && entry.first + 1 + i <= entry.last;
		     i++)
			menu->AddItem(context.document->StyleByID(i)->fName.Buffer(), 0, entry.first + 1 + i);
		const K_Style* inherited = fShape == nullptr ? nullptr
		    : entry.second                           ? fShape->fInheritedStyle2
		                                             : fShape->fInheritedStyle;
		const int32_t index
		    = context.document != nullptr ? context.document->StyleIndex(inherited) : -1;
		menu->UncheckAll();
		menu->SetChecked(entry.first + 1 + index, true);
	}
	Refresh();
}

void StyleWnd::_ShapesMenu(int32_t code)
{
	const Context context = _Context();
	if (context.mesh3D != nullptr) {
		K_Mesh3D* mesh = context.mesh3D;
		for (int32_t i = 0; i < mesh->CountMaterials(); i++)
			mesh->MaterialAt(i)->fSelected = false;
		int32_t chosen = code == kShapesFirst ? 0 : -1;
		if (chosen < 0 && fShapesPopup != nullptr && fShapesPopup->Menu() != nullptr) {
			const VD_String label = fShapesPopup->Menu()->ItemLabel(code);
			for (int32_t i = 0; i < mesh->CountMaterials() && chosen < 0; i++) {
				if (label.Equals(mesh->MaterialAt(i)->Name()))
					chosen = i;
			}
		}
		if (K_Material3D* material = mesh->MaterialAt(chosen)) {
			material->fSelected = true;
			mesh->SetCurMaterial(chosen);
		}
		Refresh();
		SendMessage(kRedrawAll);
		_SendToMainWindow(kPanelsUpdate);
		return;
	}
	if (context.mesh != nullptr) {
		for (int32_t i = 0; i < context.mesh->CountShapes(); i++)
			context.mesh->Shape(i)->fSelected = false;
		if (code == kShapesFirst) {
			SetCurrentShape(&NewShapeDefaults());
		} else if (Advanced() && fShapesPopup != nullptr && fShapesPopup->Menu() != nullptr) {
			const VD_String label = fShapesPopup->Menu()->ItemLabel(code);
			for (int32_t i = 0; i < context.mesh->CountShapes(); i++) {
				K_Shape* shape = context.mesh->Shape(i);
				if (shape->fName.Equals(label)) {
					shape->fSelected = true;
					SetCurrentShape(shape);
					break;
				}
			}
		} else {
			return;
		}
		SendMessage(kRedrawAll);
		_SendToMainWindow(kPanelsUpdate);
	}
}

void StyleWnd::_StylesMenu(int32_t code)
{
	const Context context = _Context();
	if (context.document == nullptr)
		return;
	if (context.mesh != nullptr) {
		for (int32_t i = 0; i < context.mesh->CountShapes(); i++)
			context.mesh->Shape(i)->fSelected = false;
		SendMessage(kRedrawAll);
	}
	const int32_t index = code - kStylesFirst - 1;
	K_Style* style = index >= 0 ? context.document->StyleByID(index) : nullptr;
	if (style == nullptr)
		SetCurrentShape(&NewShapeDefaults());
	else
		SetCurrentStyle(style);
	_SendToMainWindow(kPanelsUpdate);
}

void StyleWnd::_InheritedStyle(int32_t offset, bool second)
{
	const Context context = _Context();
	if (context.document == nullptr || fShape == nullptr || context.drawing == nullptr)
		return;
	_UndoStep(context);
	ApplyBrushToolRule();
	if (fShape == nullptr)
		return;
	K_Style* style = offset > 0 ? context.document->StyleByID(offset - 1) : nullptr;
	VD_String& name = second ? fShape->fInheritedStyleName2 : fShape->fInheritedStyleName;
	K_Style*& pointer = second ? fShape->fInheritedStyle2 : fShape->fInheritedStyle;
	pointer = style;
	name.Set(style != nullptr ? style->fUUID.Buffer() : "");
	K_Shape* edited = fShape;
	_ForSelectedShapes(context, [edited](K_Shape& shape) {
		shape.fInheritedStyle = edited->fInheritedStyle;
		shape.fInheritedStyleName = edited->fInheritedStyleName;
		shape.fInheritedStyle2 = edited->fInheritedStyle2;
		shape.fInheritedStyleName2 = edited->fInheritedStyleName2;
	});
	Refresh();
	SendMessage(kRedrawAll);
}

void StyleWnd::_EffectChosen(int32_t code)
{
	const Context context = _Context();
	if (context.document == nullptr || fStyle == nullptr || context.drawing == nullptr)
		return;
	const struct {
		VD_PopupMenu* popup;
		int32_t* index;
		VD_ShortButton* button;
		int32_t settings;
	} slots[] = {{fFillEffect1Popup, &fFillEffect1Index, fFillEffect1Button, kFillEffect1Settings},
	    {fFillEffect2Popup, &fFillEffect2Index, fFillEffect2Button, kFillEffect2Settings},
	    {fLineEffectPopup, &fLineEffectIndex, fLineEffectButton, kLineEffectSettings}};
	bool changed = false;
	for (int32_t slot = 0; slot < 3; slot++) {
		const auto& entry = slots[slot];
		if (entry.popup == nullptr || entry.popup->Menu() == nullptr)
			continue;
		const int32_t checked = entry.popup->Menu()->FirstChecked();
		if (checked == *entry.index)
			continue;
		if (!changed)
			_UndoStep(context);
		changed = true;
		const bool line = slot == 2;
		StyleCmdSetSlot(*fStyle, slot,
		    StyleCmdNewEffect(code, line ? fStyle->fLineCol.CurRGB() : fStyle->fFillCol.CurRGB()));
		*entry.index = checked;
		if (entry.button != nullptr)
			entry.button->Enable(true);
		_ForSelectedShapes(context, [&](K_Shape& shape) {
			K_Style& own = shape.fMyStyle;
			StyleCmdSetSlot(own, slot,
			    StyleCmdNewEffect(code, line ? own.fLineCol.CurRGB() : own.fFillCol.CurRGB()));
		});
		// The change of effect is the undo step; its dialog records none of its own, and sets
		// the new effect's values at frame 0 rather than keying them at the current frame.
		const GroupedCommandScope grouped;
		SendMessage(entry.settings);
	}
	SendMessage(kRedrawAll);
}

void StyleWnd::_EffectNone()
{
	const Context context = _Context();
	if (context.document == nullptr || fStyle == nullptr || context.drawing == nullptr)
		return;
	_UndoStep(context);
	const struct {
		VD_PopupMenu* popup;
		int32_t* index;
		VD_ShortButton* button;
	} slots[] = {{fFillEffect1Popup, &fFillEffect1Index, fFillEffect1Button},
	    {fFillEffect2Popup, &fFillEffect2Index, fFillEffect2Button},
	    {fLineEffectPopup, &fLineEffectIndex, fLineEffectButton}};
	for (int32_t slot = 0; slot < 3; slot++) {
		const auto& entry = slots[slot];
		if (entry.popup == nullptr || entry.popup->Menu() == nullptr
		    || entry.popup->Menu()->FirstChecked() != 0 || StyleCmdSlot(*fStyle, slot) == nullptr)
			continue;
		StyleCmdSetSlot(*fStyle, slot, nullptr);
		_ForSelectedShapes(
		    context, [slot](K_Shape& shape) { StyleCmdSetSlot(shape.fMyStyle, slot, nullptr); });
		*entry.index = 0;
		if (entry.button != nullptr)
			entry.button->Enable(false);
	}
	SendMessage(kRedrawAll);
}

// #pragma mark - Editing

void StyleWnd::_Name()
{
	const Context context = _Context();
	if (context.document == nullptr || fNameField == nullptr)
		return;
	std::string text = fNameField->Value();
	text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
	if (fShape != nullptr) {
		if (!EditingDefaults())
			_UndoStep(context);
		fShape->SetName(text.c_str());
		fNameField->SetValue(fShape->Name(), true, false);
		_SendToMainWindow(kPanelsUpdate);
	} else if (fStyle != nullptr) {
		_UndoStep(context);
		VD_String name(text.c_str());
		if (name.IsEmpty())
			name = StyleCmdStyleName(context.document->CountStyles());
		const VD_String old(fStyle->fName);
		context.document->RenameStyle(old.Buffer(), name.Buffer());
		fStyle->fName = name;
		fNameField->SetValue(name.Buffer(), true, false);
		_SendToMainWindow(kPanelsUpdate);
	}
}

void StyleWnd::_Fill()
{
	const Context context = _Context();
	if (context.document == nullptr || fShape == nullptr || fFillBox == nullptr)
		return;
	_UndoStep(context);
	const bool on = fFillBox->Value();
	if (fShape->fFillAllowed)
		fShape->fHasFill = on;
	_ForSelectedShapes(context, [on](K_Shape& shape) {
		if (shape.fFillAllowed)
			shape.fHasFill = on;
	});
	SendMessage(kRedrawAll);
	Refresh();
}

void StyleWnd::_Color(bool line)
{
	const Context context = _Context();
	VD_ColorSwatch* swatch = line ? fLineSwatch : fFillSwatch;
	if (context.document == nullptr || fStyle == nullptr || swatch == nullptr)
		return;
	ApplyBrushToolRule();
	if (fStyle == nullptr)
		return;
	const bool dragging = fColorSnapshotPushed || fEffectDialogOpen;
	const rgb_color color = swatch->Value();
	if (!dragging) {
		context.document->MarkModified();
		if (!fButtonHeld)
			context.document->PrepUndo(context.drawing);
	}
	if (fMaterial != nullptr) {
		if (line)
			fMaterial->fEdgeColor = color;
		else
			fMaterial->fColor = color;
	}
	AnimColor& channel = line ? fStyle->fLineCol : fStyle->fFillCol;
	if (dragging)
		channel.SetCurValue(AnimColor::FromRGB(color));
	else
		_StoreColor(context, channel, color);
	_ForSelectedShapes(context, [&](K_Shape& shape) {
		AnimColor& own = line ? shape.fMyStyle.fLineCol : shape.fMyStyle.fFillCol;
		if (dragging)
			own.SetCurValue(AnimColor::FromRGB(color));
		else
			_StoreColor(context, own, color);
	});
	SendMessage(kRedrawAll);
	if (fShape != nullptr && !EditingDefaults() && !dragging) {
		ScriptInterface script(context.document, nullptr);
		script.NewKeyframe(line ? kStyleCmdLineKey : kStyleCmdFillKey);
	}
	if (!dragging)
		SendMessage(kRedrawCurrent);
}

void StyleWnd::_Stroke()
{
	const Context context = _Context();
	if (context.document == nullptr || fStrokeBox == nullptr)
		return;
	const bool on = fStrokeBox->Value();
	if (fMaterial != nullptr && context.layer3D != nullptr) {
		_UndoStep(context);
		if (context.mesh3D->MaterialAt(0) == fMaterial) {
			Mesh3DOptions& options = context.layer3D->Options();
			options.fSilhouetteEdges = on;
			options.fMaterialEdges = on;
			options.fCreaseEdges = on;
		} else {
			fMaterial->fDrawEdges = on;
		}
		SendMessage(kRedrawAll);
		Refresh();
		return;
	}
	if (fShape == nullptr)
		return;
	_UndoStep(context);
	fShape->fHasOutline = on;
	_ForSelectedShapes(context, [on](K_Shape& shape) { shape.fHasOutline = on; });
	SendMessage(kRedrawAll);
	Refresh();
}

void StyleWnd::_Width()
{
	if (fWidthField == nullptr)
		return;
	const float value = StyleCmdClampField(fWidthField, kStyleCmdMinWidth, kStyleCmdMaxWidth);
	const Context context = _Context();
	if (context.document == nullptr || fStyle == nullptr)
		return;
	ApplyBrushToolRule();
	if (fStyle == nullptr)
		return;
	context.document->MarkModified();
	const float stored = value / context.height;
	const bool threeD = context.current != nullptr && context.current->LayerType() == LT_3D;
	if (fShape != nullptr || threeD) {
		context.document->PrepUndo(context.drawing);
		if (fMaterial != nullptr)
			fMaterial->fEdgeWidth = stored;
		if (context.drawing != nullptr)
			context.drawing->UpdateCurFrame(false);
	}
	fStyle->fLineWidth = stored;
	_ForSelectedShapes(context, [stored](K_Shape& shape) { shape.fMyStyle.fLineWidth = stored; });
	SendMessage(kRedrawAll);
	SendMessage(kRedrawCurrent);
}

void StyleWnd::_RoundCaps()
{
	const Context context = _Context();
	if (context.document == nullptr || fStyle == nullptr || fRoundCapsBox == nullptr)
		return;
	ApplyBrushToolRule();
	if (fStyle == nullptr)
		return;
	context.document->MarkModified();
	if (fShape != nullptr)
		context.document->PrepUndo(context.drawing);
	const int32_t caps = fRoundCapsBox->Value() ? 1 : 0;
	fStyle->fLineCaps = caps;
	_ForSelectedShapes(context, [caps](K_Shape& shape) { shape.fMyStyle.fLineCaps = caps; });
	SendMessage(kRedrawAll);
}

void StyleWnd::_EffectSettings(int32_t code)
{
	const Context context = _Context();
	if (context.document == nullptr || fStyle == nullptr)
		return;
	const int32_t slot = code == kFillEffect1Settings ? 0 : code == kFillEffect2Settings ? 1 : 2;
	K_ShapeStyle* effect = StyleCmdSlot(*fStyle, slot);
	if (effect == nullptr)
		return;
	fEffectDialogOpen = true;
	KovoView::SetFullQualityDrawing(false);
	const int32_t refresh = StyleDlog::sRefreshMessage;
	StyleDlog::sRefreshMessage = kRedrawAll;
	effect->EditSettings(slot == 2 ? fStyle->fLineCol.CurRGB() : fStyle->fFillCol.CurRGB(),
	    context.document->BackCol(), fStyle->fLineWidth, GetWnd(), context.document);
	StyleDlog::sRefreshMessage = refresh;
	KovoView::SetFullQualityDrawing(true);
	fEffectDialogOpen = false;
	SendMessage(kRedrawAll);
	_SendToMainWindow(kPanelsUpdate);
}

void StyleWnd::_DefineFlags()
{
	const Context context = _Context();
	if (!Advanced() || context.document == nullptr || fStyle == nullptr)
		return;
	_UndoStep(context);
	const bool fill = fDefineFillBox != nullptr && fDefineFillBox->Value();
	const bool lineCol = fDefineLineColorBox != nullptr && fDefineLineColorBox->Value();
	const bool width = fDefineLineWidthBox != nullptr && fDefineLineWidthBox->Value();
	fStyle->fDefineFillCol = fill;
	fStyle->fDefineLineCol = lineCol;
	fStyle->fDefineLineWidth = width;
	_ForSelectedShapes(context, [&](K_Shape& shape) {
		shape.fMyStyle.fDefineFillCol = fill;
		shape.fMyStyle.fDefineLineCol = lineCol;
		shape.fMyStyle.fDefineLineWidth = width;
	});
	Refresh();
	SendMessage(kRedrawAll);
}

void StyleWnd::_BrushSettings()
{
	const Context context = _Context();
	if (fStyle == nullptr || (fShape != nullptr && !EditingDefaults() && !fShape->fHasOutline))
		return;
	fStyle->ForgetBrush();
	fEffectDialogOpen = true;
	KovoView::SetFullQualityDrawing(false);
	const bool accepted
	    = RunBrushSettingsDialog(context.document, fStyle, GetWnd(), kRedrawAll);
	KovoView::SetFullQualityDrawing(true);
	if (accepted) {
		_LookUpBrush();
		if (fBrushBox != nullptr)
			fBrushBox->SetToolTip(fBrush != nullptr ? fBrush->Name() : "");
		if (fBrush == nullptr)
			fBrushNamed = false;
	} else {
		SendMessage(kPanelsUpdate);
	}
	fEffectDialogOpen = false;
	Refresh();
	SendMessage(kRedrawAll);
}

void StyleWnd::_Thickness()
{
	if (fThicknessField == nullptr)
		return;
	const float value
	    = StyleCmdClampField(fThicknessField, kStyleCmdMinThickness, kStyleCmdMaxThickness);
	const Context context = _Context();
	if (context.document == nullptr || fShape == nullptr)
		return;
	_UndoStep(context);
	if (context.vector != nullptr) {
		fShape->f3DThickness.SetCurValue(value);
		fShape->f3DThickness.StoreValue();
		_ForSelectedShapes(context, [value](K_Shape& shape) {
			shape.f3DThickness.SetCurValue(value);
			shape.f3DThickness.StoreValue();
		});
	}
	SendMessage(kRedrawAll);
	ScriptInterface script(context.document, nullptr);
	script.NewKeyframe(kStyleCmdThicknessKey);
}

void StyleWnd::_NewStyle()
{
	const Context context = _Context();
	if (!Advanced() || context.document == nullptr)
		return;
	SendMessage(kCopy);
	_UndoStep(context);
	auto style = std::make_unique<K_Style>();
	int32_t number = context.document->CountStyles() + 1;
	while (context.document->Style(StyleCmdStyleName(number).Buffer()) != nullptr)
		number++;
	style->fName = StyleCmdStyleName(number);
	K_Style* added = style.get();
	context.document->AddStyle(std::move(style));
	if (fShape != nullptr && !EditingDefaults() && fShape->fInheritedStyle == nullptr) {
		fShape->fInheritedStyle = added;
		fShape->fInheritedStyleName.Set(added->fUUID.Buffer());
	} else {
		KovoModelState::Instance().styleWndStyle = added;
	}
	_SendToMainWindow(kPanelsUpdate);
	SendMessage(kStylesFirst + context.document->CountStyles());
	VD_Message paste(kPaste);
	paste.Set("skipUndo", "TRUE");
	SendMessage(&paste);
	added->fDefineFillCol = true;
	added->fDefineLineCol = true;
	added->fDefineLineWidth = true;
	Refresh();
	SendMessage(kRedrawAll);
	if (fNameField != nullptr)
		fNameField->SelectAllAndFocus();
}

void StyleWnd::_DeleteStyle()
{
	const Context context = _Context();
	if (!Advanced() || context.document == nullptr || fShape != nullptr || fStyle == nullptr)
		return;
	K_Style* style = fStyle;
	K_Shape& defaults = NewShapeDefaults();
	if (defaults.fInheritedStyle == style) {
		defaults.fInheritedStyle = nullptr;
		defaults.fInheritedStyleName.Set("");
	}
	if (defaults.fInheritedStyle2 == style) {
		defaults.fInheritedStyle2 = nullptr;
		defaults.fInheritedStyleName2.Set("");
	}
	SetCurrentStyle(nullptr);
	_UndoStep(context);
	std::unique_ptr<K_Style> removed = context.document->RemoveStyle(style);
	removed.reset();
	_SendToMainWindow(kPanelsUpdate);
	SendMessage(kRedrawAll);
}

void StyleWnd::_DeleteUnused()
{
	const Context context = _Context();
	if (!Advanced() || context.document == nullptr)
		return;
	_UndoStep(context);
	K_Shape& defaults = NewShapeDefaults();
	for (int32_t i = context.document->CountStyles() - 1; i >= 0; i--) {
		K_Style* style = context.document->StyleByID(i);
		if (defaults.fInheritedStyle == style) {
			defaults.fInheritedStyle = nullptr;
			defaults.fInheritedStyleName.Set("");
		}
		if (defaults.fInheritedStyle2 == style) {
			defaults.fInheritedStyle2 = nullptr;
			defaults.fInheritedStyleName2.Set("");
		}
		if (!context.document->IsStyleUsed(style)) {
			if (fStyle == style)
				SetCurrentStyle(nullptr);
			context.document->RemoveStyle(style).reset();
		}
	}
	SetCurrentStyle(nullptr);
	_SendToMainWindow(kPanelsUpdate);
}

void StyleWnd::_Copy()
{
	fCopiedShape.reset();
	fCopiedStyle.reset();
	KovoModelState::Instance().styleWndShapes[1] = nullptr;
	if (fShape != nullptr) {
		fCopiedShape = std::make_unique<K_Shape>();
		fCopiedShape->CopyStyleProperties(fShape);
		KovoModelState::Instance().styleWndShapes[1] = fCopiedShape.get();
	} else if (fStyle != nullptr) {
		fCopiedStyle = std::make_unique<K_Style>(*fStyle);
	}
}

void StyleWnd::_Paste(VD_Message* message)
{
	const Context context = _Context();
	const bool shapeCopy = fShape != nullptr && fCopiedShape != nullptr;
	const bool styleCopy = fStyle != nullptr && fCopiedStyle != nullptr;
	if (!shapeCopy && !styleCopy)
		return;
	if (context.document != nullptr) {
		context.document->MarkModified();
		if (!(message->HasKey("skipUndo") && message->GetBool("skipUndo")))
			context.document->PrepUndo(context.drawing);
	}
	if (shapeCopy && context.mesh != nullptr) {
		// The copy may come from a document closed since: its style references are found
		// again by their stored text in this one.
		KovoDoc* document = context.document;
		const auto paste = [this, document](K_Shape& shape) {
			shape.CopyStyleProperties(fCopiedShape.get());
			const auto relink = [document](VD_String& name, K_Style*& pointer) {
				pointer = document != nullptr && !name.IsEmpty() ? document->Style(name.Buffer())
				                                                 : nullptr;
				if (pointer == nullptr)
					name.Set("");
			};
			relink(shape.fInheritedStyleName, shape.fInheritedStyle);
			relink(shape.fInheritedStyleName2, shape.fInheritedStyle2);
		};
		paste(*fShape);
		_ForSelectedShapes(context, paste);
	}
	if (styleCopy) {
		const VD_String name(fStyle->fName);
		const VD_String uuid(fStyle->fUUID);
		fStyle->Assign(*fCopiedStyle);
		fStyle->fName = name;
		fStyle->fUUID = uuid;
	}
	if (fStyle != nullptr) {
		fStyle->LoadBrush(false);
		if (fBrushBox != nullptr)
			fBrushBox->SetToolTip(fStyle->fBrushName.Buffer());
		_LookUpBrush();
	} else {
		fBrush.reset();
		fBrushNamed = false;
		if (fBrushBox != nullptr)
			fBrushBox->SetToolTip("");
	}
	Refresh();
	SendMessage(kRedrawAll);
}

void StyleWnd::_Reset()
{
	const Context context = _Context();
	K_Shape& defaults = NewShapeDefaults();
	const auto plain = [](K_Shape& shape, int32_t frame) {
		shape.fMyStyle.ResetToDefaults(frame);
		shape.fMyStyle.fDefineFillCol = false;
		shape.fMyStyle.fDefineLineCol = false;
		shape.fMyStyle.fDefineLineWidth = false;
		shape.fInheritedStyle = nullptr;
		shape.fInheritedStyleName.Set("");
		shape.fInheritedStyle2 = nullptr;
		shape.fInheritedStyleName2.Set("");
	};
	if (fShape == &defaults) {
		plain(defaults, 0);
	} else if (context.document != nullptr && (fShape != nullptr || fStyle != nullptr)) {
		_UndoStep(context);
		if (fShape != nullptr) {
			const int32_t frame = context.current != nullptr ? context.current->CurFrame() : 0;
			plain(*fShape, frame);
			_ForSelectedShapes(context, [&](K_Shape& shape) { plain(shape, frame); });
		} else {
			fStyle->ResetToDefaults(0);
		}
	} else {
		return;
	}
	fBrush.reset();
	fBrushNamed = false;
	if (fBrushBox != nullptr)
		fBrushBox->SetToolTip("");
	Refresh();
	SendMessage(kRedrawAll);
}

void StyleWnd::_AdvancedCommand()
{
	if (VD_Layer* layer = FindLayer())
		layer->SetFocusView(nullptr);
	if (fAdvancedBox == nullptr)
		return;
	const bool wanted = fAdvancedBox->Value();
	const bool old = Advanced();
	SetAdvanced(wanted);
	if (wanted && IsDocked() && !ScreenFitsAdvanced()) {
		SetAdvanced(old);
		const int32_t answer = VD_Alert(GetWnd(), 1,
		    Localize("/Windows/Style/CannotDockStyleWnd=The Style window cannot be docked in "
		             "Advanced mode."),
		    Localize("/Windows/Style/ScreenTooSmall=The screen resolution is too small."),
		    Localize("/Windows/Style/OpenInSeparateWnd=Would you like to open it in a separate "
		             "window?"),
		    Localize("/Strings/OK=OK"), Localize("/Strings/Cancel=Cancel"));
		if (answer != 0) {
			// Unchecked quietly: its message would rebuild the layout under the box itself.
			fAdvancedBox->SetValue(false, true, false);
			return;
		}
		Float();
	}
	SetAdvanced(fAdvancedBox != nullptr ? fAdvancedBox->Value() : wanted);
	_ReplaceLayout(false);
}

void StyleWnd::_ColorBegin()
{
	const Context context = _Context();
	if (fNameField != nullptr && fNameField->HasFocus())
		fNameField->SetFocus(false);
	KovoView::SetFullQualityDrawing(false);
	fEffectDialogOpen = true;
	if (context.document != nullptr) {
		const int32_t before = context.document->TempStateDepth();
		context.document->PushTempState(context.drawing);
		// A full stack takes nothing: then there is nothing of ours to restore.
		fColorSnapshotPushed = context.document->TempStateDepth() > before;
	}
	SendMessage(kRedrawAll);
}

void StyleWnd::_ColorEnd()
{
	KovoView::SetFullQualityDrawing(true);
	const Context context = _Context();
	if (context.document != nullptr && fColorSnapshotPushed) {
		int32_t shapeIndex = -1;
		VD_String uuid;
		if (fShape != nullptr && !EditingDefaults() && context.mesh != nullptr) {
			for (int32_t i = 0; i < context.mesh->CountShapes(); i++) {
				if (context.mesh->Shape(i) == fShape)
					shapeIndex = i;
			}
		} else if (fShape == nullptr && fStyle != nullptr) {
			uuid = fStyle->fUUID;
		}
		const bool defaults = EditingDefaults();
		context.document->RestoreTempState(false);
		fColorSnapshotPushed = false;
		const Context after = _Context();
		if (shapeIndex >= 0 && after.mesh != nullptr && shapeIndex < after.mesh->CountShapes()) {
			fShape = after.mesh->Shape(shapeIndex);
			fStyle = &fShape->fMyStyle;
			SetLastEditedShape(fShape);
		} else if (!uuid.IsEmpty()) {
			fStyle = context.document->Style(uuid.Buffer());
			KovoModelState::Instance().styleWndStyle = fStyle;
		} else if (!defaults) {
			fShape = nullptr;
			fStyle = nullptr;
		}
	}
	fColorSnapshotPushed = false;
	fEffectDialogOpen = false;
}

void StyleWnd::_StepWidth(bool increase)
{
	if (fWidthField == nullptr)
		return;
	const float value = fWidthField->FloatValue();
	float result;
	if (increase) {
		if (value < 1.0f)
			result = 1.0f;
		else if (value > 9.9f && value < 10.5f)
			result = 20.0f;
		else
			result = value + WidthStep();
	} else {
		if (value > 10.0f && value < 20.0f)
			result = 10.0f;
		else
			result = value - WidthStep();
	}
	result = std::clamp(result, kStyleCmdMinWidth, kStyleCmdMaxWidth);
	fWidthField->SetValue(result, true, false);
	SendMessage(kWidth);
}

void StyleWnd::_PointColor(VD_Message* message)
{
	const Context context = _Context();
	if (context.mesh == nullptr)
		return;
	rgb_color color = {0, 0, 0, 255};
	if (!ParseColorText(message->GetString(kColorMessageKey).Buffer(), color, color))
		return;
	bool changed = false;
	for (int32_t i = 0; i < context.mesh->CountPoints(); i++) {
		K_Point* point = context.mesh->Point(i);
		if (!point->fSelected)
			continue;
		if (!changed)
			_UndoStep(context);
		changed = true;
		point->fColored = true;
		_StoreColor(context, point->fColor, color);
	}
	if (changed) {
		SendMessage(kRedrawAll);
		_SendToMainWindow(kPanelsUpdate);
		SendMessage(kRedrawCurrent);
	}
}
