// The Style panel's target: which shape, style or settings for new shapes it edits, the
// document it shows, and the loading of its widgets from the target.
#include "panels/style/stylewnd.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "mainwindow/kovownd.h"

namespace {

// Colours below this alpha are taken for unset when a document is attached.
constexpr uint8_t kStyleTargetsMinAlpha = 16;
constexpr float kStyleTargetsThickness = 0.125f;

MeshLayer* StyleTargetsVector(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer)
	                                                           : nullptr;
}

bool StyleTargetsMeshHolds(const K_Mesh* mesh, const K_Shape* shape)
{
	if (mesh == nullptr || shape == nullptr)
		return false;
	for (int32_t i = 0; i < mesh->CountShapes(); i++) {
		if (mesh->Shape(i) == shape)
			return true;
	}
	return false;
}

void StyleTargetsEnable(VD_View* view, bool enabled)
{
	if (view != nullptr)
		view->Enable(enabled);
}

void StyleTargetsCheck(VD_CheckBox* box, bool checked)
{
	if (box != nullptr)
		box->SetValue(checked, true, false);
}

void StyleTargetsShowItem(VD_PopupMenu* popup, int32_t message)
{
	if (popup == nullptr || popup->Menu() == nullptr)
		return;
	popup->Menu()->UncheckAll();
	popup->Menu()->SetChecked(message, true);
	popup->Redraw(popup->GetWnd() != nullptr);
}

// A colour channel collapsed to one key at frame 0 holding colour.
void StyleTargetsOnlyKey(AnimColor& channel, rgb_color color)
{
	channel.Clear(0);
	channel.SetValue(0, color);
	channel.SetCurValue(AnimColor::FromRGB(color));
}

// The checked item of a pop-up's menu; -1 when none.
int32_t StyleTargetsCheckedIndex(VD_PopupMenu* popup)
{
	return popup != nullptr && popup->Menu() != nullptr ? popup->Menu()->FirstChecked() : -1;
}

// The width field's text for a stored width: pixels, rounded to two decimals.
VD_String StyleTargetsWidthText(float stored, float height)
{
	char text[32];
	std::snprintf(text, sizeof text, "%.2f", std::round(stored * height * 100.0f) / 100.0f);
	std::string result(text);
	while (result.size() > 1 && result.back() == '0')
		result.pop_back();
	if (!result.empty() && result.back() == '.')
		result.pop_back();
	return VD_String(result.c_str());
}

} // namespace

void StyleWnd::SetDocument(KovoDoc* document)
{
	KovoModelState& state = KovoModelState::Instance();
	state.styleWndStyle = nullptr;
	K_Shape& defaults = NewShapeDefaults();
	if (document != nullptr) {
		rgb_color fill = defaults.fMyStyle.fFillCol.CurRGB();
		if (fill.a < kStyleTargetsMinAlpha)
			fill = state.fillCol;
		StyleTargetsOnlyKey(defaults.fMyStyle.fFillCol, fill);
		rgb_color line = defaults.fMyStyle.fLineCol.CurRGB();
		if (line.a < kStyleTargetsMinAlpha)
			line = state.lineCol;
		StyleTargetsOnlyKey(defaults.fMyStyle.fLineCol, line);
		defaults.f3DThickness.Clear(0);
		defaults.f3DThickness.SetValue(0, kStyleTargetsThickness);
		defaults.f3DThickness.SetCurValue(kStyleTargetsThickness);
	} else {
		defaults.fInheritedStyleName.Set("");
		defaults.fInheritedStyle = nullptr;
	}
	// A shape of the document left behind is never used again.
	if (document != fDocument) {
		fShape = nullptr;
		fStyle = nullptr;
		if (LastEditedShape() != &defaults)
			SetLastEditedShape(&defaults);
	}
	fDocument = document;
	defaults.SetCurFrame(document != nullptr ? document->CurFrame() : 0);
	SetCurrentStyle(nullptr);
	SendMessage(kPanelsUpdate);
	if (document != nullptr && !fHideSwatches) {
		const char* swatch = document->ColorPalette();
		SelectSwatchByName(swatch != nullptr && swatch[0] != '\0' ? swatch : ".Default.png");
	}
}

void StyleWnd::SetCurrentShape(K_Shape* shape)
{
	KovoModelState& state = KovoModelState::Instance();
	K_Shape& defaults = NewShapeDefaults();
	state.styleWndStyle = nullptr;
	if (shape == nullptr || shape == &defaults) {
		K_Shape* last = LastEditedShape();
		const Context context = _Context();
		if (last != nullptr && last != &defaults && StyleTargetsMeshHolds(context.mesh, last)) {
			defaults.CopyStyleProperties(last);
			defaults.fInheritedStyleName = last->fInheritedStyleName;
			defaults.fInheritedStyle = last->fInheritedStyle;
			defaults.fInheritedStyleName2 = last->fInheritedStyleName2;
			defaults.fInheritedStyle2 = last->fInheritedStyle2;
			defaults.SetCurFrame(fDocument != nullptr ? fDocument->CurFrame() : 0);
		}
		if (shape == nullptr && fShape == nullptr && fStyle != nullptr) {
			state.styleWndStyle = fStyle;
			return;
		}
		shape = &defaults;
	}
	if (shape == fShape && shape != &defaults)
		return;
	fShape = shape;
	if (shape == &defaults && fDocument != nullptr) {
		KovoLayer* drawing = fDocument->GetDrawingLayer();
		const int32_t frame
		    = drawing != nullptr ? drawing->DocToLayerFrame(fDocument->CurFrame()) : 0;
		StyleTargetsOnlyKey(
		    defaults.fMyStyle.fFillCol, AnimColor::ToRGB(defaults.fMyStyle.fFillCol.GetValue(frame)));
		StyleTargetsOnlyKey(
		    defaults.fMyStyle.fLineCol, AnimColor::ToRGB(defaults.fMyStyle.fLineCol.GetValue(frame)));
	}
	fStyle = &shape->fMyStyle;
	if (fBrushBox != nullptr)
		fBrushBox->SetToolTip(fStyle->fBrushName.Buffer());
	_LookUpBrush();
	SetLastEditedShape(fShape);
	Refresh();
}

void StyleWnd::SetCurrentStyle(K_Style* style)
{
	KovoModelState& state = KovoModelState::Instance();
	state.styleWndStyle = nullptr;
	if (style != nullptr) {
		fShape = nullptr;
		fStyle = style;
		state.styleWndStyle = style;
		if (fBrushBox != nullptr)
			fBrushBox->SetToolTip(style->fBrushName.Buffer());
		_LookUpBrush();
	} else {
		SetCurrentShape(&NewShapeDefaults());
		fShape = nullptr;
		fStyle = nullptr;
		state.styleWndStyle = nullptr;
		fBrush.reset();
		fBrushNamed = false;
		if (fBrushBox != nullptr)
			fBrushBox->SetToolTip("");
	}
	Refresh();
}

void StyleWnd::_LookUpBrush()
{
	fBrushNamed = fStyle != nullptr && !fStyle->fBrushName.IsEmpty();
	fBrush = fBrushNamed ? FindBrushByName(fStyle->fBrushName.Buffer()) : nullptr;
}

void StyleWnd::RefreshIfAnimated()
{
	if (fStyle != nullptr
	    && (fStyle->fFillCol.CountKeys() >= 2 || fStyle->fLineCol.CountKeys() >= 2))
		Refresh();
}

void StyleWnd::FollowSelection()
{
	ValidateTargets();
	const Context context = _Context();
	K_Shape* selected = nullptr;
	for (int32_t i = context.mesh != nullptr ? context.mesh->CountShapes() - 1 : -1;
	     i >= 0 && selected == nullptr; i--) {
		K_Shape* shape = context.mesh->Shape(i);
		if (shape->fSelected)
			selected = shape;
	}
	const bool editsShape = fShape != nullptr && fShape != &NewShapeDefaults();
	if (selected != nullptr ? selected != fShape : editsShape) {
		_PanelsUpdate();
		return;
	}
	RefreshIfAnimated();
}

void StyleWnd::ValidateTargets()
{
	KovoModelState& state = KovoModelState::Instance();
	K_Shape& defaults = NewShapeDefaults();
	if (fDocument == nullptr) {
		fShape = nullptr;
		fStyle = nullptr;
	} else {
		const Context context = _Context();
		if (fShape != nullptr && fShape != &defaults
		    && !StyleTargetsMeshHolds(context.mesh, fShape)) {
			fShape = nullptr;
			fStyle = nullptr;
		}
		if (fStyle != nullptr && (fShape == nullptr || fStyle != &fShape->fMyStyle)
		    && !fDocument->HasStyle(fStyle))
			fStyle = nullptr;
	}
	// The last edited shape may have gone with its mesh: the defaults stand in.
	K_Shape* last = LastEditedShape();
	if (last != nullptr && last != &defaults && last != fShape)
		SetLastEditedShape(&defaults);
	if (state.styleWndStyle != nullptr
	    && (fDocument == nullptr || !fDocument->HasStyle(state.styleWndStyle)))
		state.styleWndStyle = nullptr;
}

void StyleWnd::Refresh()
{
	KovoModelState& state = KovoModelState::Instance();
	if (VD_Layer* layer = FindLayer()) {
		// Typing into a layer's name in the Layers panel keeps its focus.
		VD_View* focus = layer->FocusView();
		if (focus == nullptr || !focus->IsKindOf("VD_TextControl") || focus->IsDescendantOf(this))
			layer->SetFocusView(nullptr);
	}
	StyleTargetsCheck(fCheckerBox, state.selectedShapeCheckerboard);
	const Context context = _Context();
	fMaterial = nullptr;
	if (fDocument != nullptr) {
		if (fShape == nullptr && fStyle != nullptr && !fDocument->HasStyle(fStyle)) {
			SetCurrentShape(&NewShapeDefaults());
			SendMessage(kPanelsUpdate);
			return;
		}
		if (fStylesPopup != nullptr && fStylesPopup->Menu() != nullptr) {
			fStylesPopup->Menu()->SetEnabled(kNewStyle, true);
			fStylesPopup->Menu()->SetEnabled(kDeleteUnused, fDocument->CountStyles() > 0);
		}
		if (context.mesh3D != nullptr)
			fMaterial = _ChooseMaterial(context.mesh3D);
	} else if (fStylesPopup != nullptr && fStylesPopup->Menu() != nullptr) {
		fStylesPopup->Menu()->SetEnabled(kNewStyle, false);
		fStylesPopup->Menu()->SetEnabled(kDeleteUnused, false);
	}
	const bool defaults = EditingDefaults();
	if (fHeaderText != nullptr) {
		const char* header = Localize("/Windows/Style/DefaultsForNewShapes=DEFAULTS (For new shapes)");
		if (fMaterial != nullptr)
			header = fMaterial->NameField().IsEmpty()
			    ? Localize("/Windows/Style/Default3DMaterial=Default 3D Material")
			    : fMaterial->Name();
		else if (fShape != nullptr && !defaults)
			header = Localize("/Windows/Style/SHAPE=SHAPE");
		else if (fShape == nullptr && fStyle != nullptr)
			header = Localize("/Windows/Style/STYLE=STYLE");
		fHeaderText->SetValue(header, true, false);
	}
	// The brush box is drawn by the panel itself.
	if (fBrushBox != nullptr && GetWnd() != nullptr)
		Draw();

	if (fShape == nullptr) {
		StyleTargetsShowItem(fStyle1Popup, kStyle1First);
		StyleTargetsShowItem(fStyle2Popup, kStyle2First);
		StyleTargetsEnable(fStyle1Popup, false);
		StyleTargetsEnable(fStyle2Popup, false);
		StyleTargetsEnable(fFillBox, false);
		StyleTargetsCheck(fFillBox, true);
		StyleTargetsEnable(fFillSwatch, true);
		StyleTargetsEnable(fStrokeBox, false);
		StyleTargetsCheck(fStrokeBox, true);
		StyleTargetsEnable(fLineSwatch, true);
		StyleTargetsEnable(fWidthField, true);
		StyleTargetsEnable(fRoundCapsBox, true);
		StyleTargetsEnable(fThicknessField, false);
		if (fThicknessField != nullptr)
			fThicknessField->SetValue("", true, false);
		StyleTargetsEnable(fCopyButton, false);
		StyleTargetsEnable(fPasteButton, false);
	}

	if (fStyle != nullptr) {
		StyleTargetsEnable(fNameField, !defaults);
		StyleTargetsCheck(fDefineFillBox, fStyle->fDefineFillCol);
		StyleTargetsCheck(fDefineLineColorBox, fStyle->fDefineLineCol);
		StyleTargetsCheck(fDefineLineWidthBox, fStyle->fDefineLineWidth);
		const rgb_color fill = fMaterial != nullptr ? fMaterial->fColor : fStyle->fFillCol.CurRGB();
		const rgb_color line
		    = fMaterial != nullptr ? fMaterial->fEdgeColor : fStyle->fLineCol.CurRGB();
		const float width = fMaterial != nullptr ? fMaterial->fEdgeWidth : fStyle->fLineWidth;
		if (fFillSwatch != nullptr)
			fFillSwatch->SetValue(fill, true, false);
		if (fLineSwatch != nullptr)
			fLineSwatch->SetValue(line, true, false);
		if (fWidthField != nullptr)
			fWidthField->SetValue(StyleTargetsWidthText(width, context.height).Buffer(), true, false);
		StyleTargetsEnable(fRoundCapsBox, fMaterial == nullptr);
		StyleTargetsCheck(fRoundCapsBox, fStyle->fLineCaps == 1);

		if (fShape != nullptr) {
			if (fStylesPopup != nullptr && fStylesPopup->Menu() != nullptr)
				fStylesPopup->Menu()->SetEnabled(kDeleteStyle, false);
			if (fNameField != nullptr)
				fNameField->SetValue(fShape->Name(), true, false);
			const int32_t index1
			    = fDocument != nullptr ? fDocument->StyleIndex(fShape->fInheritedStyle) : -1;
			const int32_t index2
			    = fDocument != nullptr ? fDocument->StyleIndex(fShape->fInheritedStyle2) : -1;
			StyleTargetsShowItem(fStyle1Popup, kStyle1First + 1 + index1);
			StyleTargetsShowItem(fStyle2Popup, kStyle2First + 1 + index2);
			// A property an inherited style defines is the shape's own only when its own style
			// defines it too.
			const auto inherited = [this](bool K_Style::*flag) {
				return (fShape->fInheritedStyle != nullptr && fShape->fInheritedStyle->*flag)
				    || (fShape->fInheritedStyle2 != nullptr && fShape->fInheritedStyle2->*flag);
			};
			const auto editable = [&](bool K_Style::*flag, VD_CheckBox* box) {
				const bool fromStyle = inherited(flag);
				StyleTargetsEnable(box, fromStyle);
				return !fromStyle || fStyle->*flag;
			};
			const bool fillEditable = editable(&K_Style::fDefineFillCol, fDefineFillBox);
			const bool lineEditable = editable(&K_Style::fDefineLineCol, fDefineLineColorBox);
			const bool widthEditable = editable(&K_Style::fDefineLineWidth, fDefineLineWidthBox);
			if (fMaterial != nullptr) {
				StyleTargetsEnable(fFillBox, false);
				StyleTargetsCheck(fFillBox, true);
				StyleTargetsEnable(fFillSwatch, true);
				StyleTargetsEnable(fStrokeBox, true);
				bool edges = fMaterial->fDrawEdges;
				if (context.mesh3D != nullptr && context.mesh3D->MaterialAt(0) == fMaterial) {
					const Mesh3DOptions& options = context.layer3D->Options();
					edges = options.fSilhouetteEdges || options.fMaterialEdges
					    || options.fCreaseEdges;
				}
				StyleTargetsCheck(fStrokeBox, edges);
				StyleTargetsEnable(fLineSwatch, true);
				StyleTargetsEnable(fWidthField, true);
				StyleTargetsEnable(fRoundCapsBox, false);
				StyleTargetsEnable(fThicknessField, false);
				if (fThicknessField != nullptr)
					fThicknessField->SetValue("", true, false);
				for (VD_PopupMenu* popup : {fFillEffect1Popup, fFillEffect2Popup, fLineEffectPopup}) {
					StyleTargetsShowItem(popup, kShapeEffectNone);
					StyleTargetsEnable(popup, false);
				}
				StyleTargetsEnable(fFillEffect1Button, false);
				StyleTargetsEnable(fFillEffect2Button, false);
				StyleTargetsEnable(fLineEffectButton, false);
				StyleTargetsEnable(fStyle1Popup, false);
				StyleTargetsEnable(fStyle2Popup, false);
			} else if (defaults) {
				StyleTargetsEnable(fFillBox, false);
				StyleTargetsCheck(fFillBox, true);
				StyleTargetsEnable(fFillSwatch, true);
				StyleTargetsEnable(fStrokeBox, false);
				StyleTargetsCheck(fStrokeBox, true);
				StyleTargetsEnable(fLineSwatch, true);
				StyleTargetsEnable(fWidthField, true);
			} else {
				StyleTargetsEnable(fFillBox, fShape->fFillAllowed);
				StyleTargetsCheck(fFillBox, fShape->fHasFill);
				StyleTargetsEnable(fFillSwatch, fShape->fHasFill && fillEditable);
				StyleTargetsEnable(fStrokeBox, true);
				StyleTargetsCheck(fStrokeBox, fShape->fHasOutline);
				StyleTargetsEnable(fLineSwatch, fShape->fHasOutline && lineEditable);
				StyleTargetsEnable(fWidthField, fShape->fHasOutline && widthEditable);
			}
			if (fMaterial == nullptr)
				StyleTargetsEnable(fRoundCapsBox, true);
			const bool thickness = fMaterial == nullptr && context.vector != nullptr
			    && context.vector->f3DMode != 0 && context.vector->f3DMode != 2;
			StyleTargetsEnable(fThicknessField, thickness);
			if (fThicknessField != nullptr) {
				if (thickness)
					fThicknessField->SetValue(fShape->f3DThickness.CurValue(), true, false);
				else
					fThicknessField->SetValue("", true, false);
			}
			StyleTargetsEnable(fStyle1Popup, fMaterial == nullptr);
			StyleTargetsEnable(fStyle2Popup, fMaterial == nullptr);
		} else {
			if (fStylesPopup != nullptr && fStylesPopup->Menu() != nullptr)
				fStylesPopup->Menu()->SetEnabled(kDeleteStyle, true);
			if (fNameField != nullptr)
				fNameField->SetValue(fStyle->fName.Buffer(), true, false);
			StyleTargetsEnable(fDefineFillBox, true);
			StyleTargetsEnable(fDefineLineColorBox, true);
			StyleTargetsEnable(fDefineLineWidthBox, true);
		}

		const bool fillOn = fFillBox == nullptr || fFillBox->Value();
		const bool strokeOn = fStrokeBox == nullptr || fStrokeBox->Value();
		const struct {
			VD_PopupMenu* popup;
			VD_ShortButton* button;
			K_ShapeStyle* effect;
			bool on;
		} slots[] = {{fFillEffect1Popup, fFillEffect1Button, fStyle->FillEffect(), fillOn},
		    {fFillEffect2Popup, fFillEffect2Button, fStyle->FillEffect2(), fillOn},
		    {fLineEffectPopup, fLineEffectButton, fStyle->LineEffect(), strokeOn}};
		for (const auto& slot : slots) {
			// A material's effects are not reloaded: it has none.
			if (fMaterial != nullptr)
				break;
			StyleTargetsShowItem(slot.popup, slot.effect != nullptr
			        ? kShapeEffectFirst + slot.effect->StyleType()
			        : kShapeEffectNone);
			StyleTargetsEnable(slot.popup, slot.on);
			StyleTargetsEnable(slot.button, slot.effect != nullptr && slot.on);
		}
		StyleTargetsEnable(fCopyButton, fDocument != nullptr);
		StyleTargetsEnable(fPasteButton,
		    fDocument != nullptr && (fCopiedShape != nullptr || fCopiedStyle != nullptr));
	} else {
		if (fStylesPopup != nullptr && fStylesPopup->Menu() != nullptr)
			fStylesPopup->Menu()->SetEnabled(kDeleteStyle, false);
		StyleTargetsEnable(fNameField, false);
		if (fNameField != nullptr)
			fNameField->SetValue("", true, false);
		for (VD_CheckBox* box : {fDefineFillBox, fDefineLineColorBox, fDefineLineWidthBox}) {
			StyleTargetsCheck(box, false);
			StyleTargetsEnable(box, false);
		}
		if (fFillSwatch != nullptr)
			fFillSwatch->SetValue(state.fillCol, true, false);
		if (fLineSwatch != nullptr)
			fLineSwatch->SetValue(state.lineCol, true, false);
		if (fWidthField != nullptr)
			fWidthField->SetValue("1", true, false);
		StyleTargetsCheck(fRoundCapsBox, true);
		for (VD_PopupMenu* popup : {fFillEffect1Popup, fFillEffect2Popup, fLineEffectPopup}) {
			StyleTargetsShowItem(popup, kShapeEffectNone);
			StyleTargetsEnable(popup, false);
		}
		StyleTargetsEnable(fFillEffect1Button, false);
		StyleTargetsEnable(fFillEffect2Button, false);
		StyleTargetsEnable(fLineEffectButton, false);
		StyleTargetsEnable(fCopyButton, false);
		StyleTargetsEnable(fPasteButton, false);
	}
	fFillEffect1Index = StyleTargetsCheckedIndex(fFillEffect1Popup);
	fFillEffect2Index = StyleTargetsCheckedIndex(fFillEffect2Popup);
	fLineEffectIndex = StyleTargetsCheckedIndex(fLineEffectPopup);
}

void StyleWnd::ApplyBrushToolRule()
{
	auto* window = dynamic_cast<KovoWnd*>(Owner());
	MainLayer* main = window != nullptr ? window->GetMainLayer() : nullptr;
	const char* tool = main != nullptr ? main->CurrentToolName() : nullptr;
	if (tool == nullptr || std::string_view(tool) != "VD_Brush")
		return;
	const Context context = _Context();
	if (context.mesh == nullptr)
		return;
	bool selected = false;
	for (int32_t i = 0; i < context.mesh->CountShapes(); i++) {
		selected = selected || context.mesh->Shape(i)->fSelected;
		context.mesh->Shape(i)->fSelected = false;
	}
	if (!selected)
		return;
	const rgb_color fill = fFillSwatch != nullptr ? fFillSwatch->Value() : rgb_color();
	const rgb_color line = fLineSwatch != nullptr ? fLineSwatch->Value() : rgb_color();
	const VD_String width = fWidthField != nullptr ? VD_String(fWidthField->Value()) : VD_String();
	const bool caps = fRoundCapsBox != nullptr && fRoundCapsBox->Value();
	SetCurrentShape(&NewShapeDefaults());
	SendMessage(kRedrawAll);
	_SendToMainWindow(kPanelsUpdate);
	if (fFillSwatch != nullptr)
		fFillSwatch->SetValue(fill, true, false);
	if (fLineSwatch != nullptr)
		fLineSwatch->SetValue(line, true, false);
	if (fWidthField != nullptr)
		fWidthField->SetValue(width.Buffer(), true, false);
	if (fRoundCapsBox != nullptr)
		fRoundCapsBox->SetValue(caps, true, false);
}

K_Material3D* StyleWnd::_ChooseMaterial(K_Mesh3D* mesh)
{
	K_Material3D* chosen = nullptr;
	for (int32_t i = 0; i < mesh->CountMaterials(); i++) {
		if (mesh->MaterialAt(i)->fSelected)
			chosen = mesh->MaterialAt(i);
	}
	if (chosen != nullptr)
		return chosen;
	// An empty mesh reports the range error on the console and gives no material.
	chosen = mesh->Material(0);
	if (chosen != nullptr) {
		chosen->fDrawEdges = false;
		chosen->fSelected = true;
	}
	return chosen;
}

StyleWnd::Context StyleWnd::_Context() const
{
	Context context;
	context.document = fDocument;
	if (fDocument == nullptr)
		return context;
	context.current = fDocument->CurrentLayer();
	context.drawing = fDocument->GetDrawingLayer();
	context.vector = StyleTargetsVector(context.drawing);
	context.mesh = context.vector != nullptr ? context.vector->Mesh() : nullptr;
	if (context.current != nullptr && context.current->LayerType() == LT_3D) {
		context.layer3D = static_cast<Mesh3DLayer*>(context.current);
		context.mesh3D = context.layer3D->Mesh();
	}
	if (fDocument->Height() > 0)
		context.height = static_cast<float>(fDocument->Height());
	return context;
}

void StyleWnd::_SendToMainWindow(int32_t code)
{
	if (VD_Handler* owner = Owner())
		owner->SendMessage(code);
}
