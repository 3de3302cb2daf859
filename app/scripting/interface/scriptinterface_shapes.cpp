// The script interface's new-shape style, shape building and text insertion.
#include <algorithm>
#include <memory>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/interface/insertedtext.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/pkg_zelto/pkg_zelto.h"
#include "scripting/scripthost.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// The main window's message that every panel updates.
constexpr int32_t kShapesPanelsUpdate = 1006;

// The timeline commands CreateShape sends after building at a frame other than 0.
constexpr int32_t kShapeKeyCommand = 10034;
constexpr int32_t kShapeStyleKeyCommand = 10036;

// The part of the new-shape style a property comes from: the new-shape properties' own style,
// replaced by the inherited style, the second inherited style and the edit style, in this
// order, wherever one defines the property and the own style does not.
template <class Defines> const K_Style* PropertySource(const K_Shape& properties, Defines defines)
{
	const K_Style* source = &properties.fMyStyle;
	if (defines(properties.fMyStyle))
		return source;
	for (const K_Style* other : {static_cast<const K_Style*>(properties.fInheritedStyle),
	         static_cast<const K_Style*>(properties.fInheritedStyle2),
	         static_cast<const K_Style*>(KovoModelState::Instance().styleWndStyle)}) {
		if (other != nullptr && defines(*other))
			source = other;
	}
	return source;
}

MeshLayer* VectorDrawingLayer(KovoLayer* layer)
{
	return ScriptInterface::LayerAsVector(layer);
}

// The width of one pixel of the document.
float OnePixel(const KovoDoc* document)
{
	const int32_t height = document != nullptr ? document->Height() : 0;
	return height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
}

} // namespace

K_Shape* ScriptInterface::NewShapeProperties()
{
	return KovoModelState::Instance().newShapeProperties;
}

K_Style* ScriptInterface::CurrentEditStyle() const
{
	if (CurrentScriptHost().MainWindow() == nullptr)
		return nullptr;
	KovoModelState& state = KovoModelState::Instance();
	if (state.styleWndStyle != nullptr)
		return state.styleWndStyle;
	if (K_Shape* selected = SelectedShape(); selected != nullptr)
		return &selected->fMyStyle;
	return state.newShapeProperties != nullptr ? &state.newShapeProperties->fMyStyle : nullptr;
}

rgb_color ScriptInterface::NewShapeFillColor() const
{
	const K_Shape* properties = NewShapeProperties();
	if (properties == nullptr)
		return KovoModelState::Instance().fillCol;
	const K_Style* source
	    = PropertySource(*properties, [](const K_Style& style) { return style.fDefineFillCol; });
	return source->fFillCol.GetValue(drawingLayerFrame).AsColorStruct();
}

rgb_color ScriptInterface::NewShapeLineColor() const
{
	const K_Shape* properties = NewShapeProperties();
	if (properties == nullptr)
		return KovoModelState::Instance().lineCol;
	const K_Style* source
	    = PropertySource(*properties, [](const K_Style& style) { return style.fDefineLineCol; });
	return source->fLineCol.GetValue(drawingLayerFrame).AsColorStruct();
}

float ScriptInterface::NewShapeLineWidth() const
{
	const K_Shape* properties = NewShapeProperties();
	if (properties == nullptr)
		return OnePixel(document);
	return PropertySource(*properties, [](const K_Style& style) {
		return style.fDefineLineWidth;
	})->fLineWidth;
}

void ScriptInterface::SetNewShapeLineWidth(float width)
{
	K_Shape* properties = NewShapeProperties();
	K_Style* edit = KovoModelState::Instance().styleWndStyle;
	if (edit != nullptr && edit->fDefineLineWidth
	    && (properties == nullptr || !properties->fMyStyle.fDefineLineWidth))
		edit->fLineWidth = width;
	else if (properties != nullptr)
		properties->fMyStyle.fLineWidth = width;
}

void ScriptInterface::PushStyleProperties(K_Shape* shape)
{
	if (shape == nullptr)
		return;
	K_Shape* properties = NewShapeProperties();
	if (K_Style* edit = KovoModelState::Instance().styleWndStyle; edit != nullptr) {
		shape->fMyStyle.Assign(*edit);
	} else if (properties != nullptr) {
		properties->fEffectScale.DeleteAllActions();
		properties->fEffectRotation.DeleteAllActions();
		properties->fEffectOffset.DeleteAllActions();
		properties->fMyStyle.fFillCol.DeleteAllActions();
		properties->fMyStyle.fLineCol.DeleteAllActions();
		shape->CopyStyleProperties(properties, false, false);
	}
}

void ScriptInterface::PickStyleProperties(K_Shape* shape)
{
	if (shape == nullptr)
		return;
	K_Shape* properties = NewShapeProperties();
	if (K_Style* edit = KovoModelState::Instance().styleWndStyle; edit != nullptr)
		edit->Assign(shape->fMyStyle);
	else if (properties != nullptr)
		properties->CopyStyleProperties(shape, false, false);
	if (document == nullptr)
		return;
	MeshLayer* drawing = VectorDrawingLayer(document->GetDrawingLayer());
	K_Mesh* mesh = drawing != nullptr ? drawing->Mesh() : nullptr;
	for (int32_t i = 0; mesh != nullptr && i < mesh->CountShapes(); i++) {
		K_Shape* other = mesh->Shape(i);
		if (other != shape && other->fSelected)
			other->CopyStyleProperties(shape, false, false);
	}
}

int32_t ScriptInterface::CreateShape(bool filled, bool behindOutlines, int32_t atFrame,
    bool redraw, bool matchUnfilled, bool keepFill, bool keepLine)
{
	MeshLayer* drawing = VectorDrawingLayer(drawingLayer);
	if (drawing == nullptr || document == nullptr)
		return -1;
	int32_t startFrame = drawing->TotalTimingOffset();
	int32_t keyFrame = atFrame >= 0 ? atFrame : drawing->DocToLayerFrame(drawingFrame);
	if (drawing->Parent() != nullptr && drawing->Parent()->LayerType() == LT_SWITCH) {
		keyFrame = 0;
		startFrame = 0;
	}
	if (redraw)
		SendToMainWindow(kRedrawAllMessage);
	// The open-outline flag is the renderer's own and starts clear for this build: no renderer
	// has filled the selection since.
	const int32_t result = CreateShapeFromSelection(filled, drawing, drawing->Mesh(),
	    behindOutlines, keyFrame, document->Height(), startFrame, matchUnfilled, keepFill,
	    keepLine, false);
	if (result >= 0)
		document->MarkModified();
	// Away from frame 0 the timeline keys what the build changed.
	if (keyFrame != 0) {
		NewKeyframe(kShapeKeyCommand);
		NewKeyframe(kShapeStyleKeyCommand);
	}
	return result;
}

void ScriptInterface::DrawShape(VD_Graphics* graphics, K_Mesh* mesh, int32_t index)
{
	if (graphics == nullptr || mesh == nullptr)
		return;
	const K_Shape* shape = mesh->Shape(index);
	if (shape == nullptr)
		return;
	graphics->BeginShape();
	for (int32_t e = 0; e < shape->CountEdges(); e++) {
		if ((shape->EdgeFlag(e) & K_Shape::kEdgeOpenEnd) != 0)
			continue;
		int32_t curveIndex = 0;
		int32_t segment = 0;
		shape->GetEdge(e, curveIndex, segment);
		const K_Curve* curve = curveIndex >= 0 && curveIndex < mesh->CountCurves()
		    ? mesh->Curve(curveIndex)
		    : nullptr;
		if (curve == nullptr || segment < 0 || segment >= curve->CountPoints())
			continue;
		const K_Point* first = curve->Point(segment);
		const K_Point* second = curve->Point(segment + 1);
		if (first == nullptr || second == nullptr || first->fCurveEnd || second->fCurveEnd)
			continue;
		VD_Vector2 points[4];
		curve->GetControlPoints(segment, points, true);
		graphics->AddCurve(points);
	}
	(void)graphics->EndShape();
}

void ScriptInterface::DeselectShapes()
{
	MeshLayer* drawing = VectorDrawingLayer(drawingLayer);
	if (drawing == nullptr)
		return;
	K_Mesh* mesh = drawing->Mesh();
	for (int32_t i = 0; i < mesh->CountShapes(); i++)
		mesh->Shape(i)->fSelected = false;
	// The Style panel edits the selection: it goes back to the settings for new shapes.
	SendToMainWindow(kShapesPanelsUpdate);
}

void ScriptInterface::InsertText(const char* text, const char* fontName, bool fill, bool stroke,
    bool oneFill, bool justify, int32_t lineOffset)
{
	InsertTextParams params;
	params.Text.Set(text);
	params.FontName.Set(fontName);
	params.Fill = fill;
	params.Stroke = stroke;
	params.OneFill = oneFill;
	params.Justification = justify ? 1 : 0;
	const KovoModelState& state = KovoModelState::Instance();
	if (NewShapeProperties() != nullptr) {
		params.LineCol = NewShapeLineColor();
		params.FillCol = NewShapeFillColor();
		params.LineWidth = NewShapeLineWidth();
	} else {
		params.LineCol = state.lineCol;
		params.FillCol = state.fillCol;
		params.LineWidth = state.kovoLineWidth;
	}
	InsertText(&params, lineOffset);
}

void ScriptInterface::InsertText(const InsertTextParams* params, int32_t lineOffset)
{
	MeshLayer* drawing = VectorDrawingLayer(drawingLayer);
	if (drawing == nullptr || params == nullptr || document == nullptr)
		return;
	K_Mesh* mesh = drawing->Mesh();
	const int32_t firstPoint = mesh->CountPoints();
	const int32_t keyFrame = frame + drawing->TotalTimingOffset();
	const float scale
	    = params->TextSize != 0 ? static_cast<float>(params->TextSize) / 4096.0f / 100.0f : -1.0f;
	ShapeBuilder builder(mesh, keyFrame, scale);
	VD_BBox region = AppendTextBalloon(*params, *mesh, *document);
	const int32_t balloonPoints = mesh->CountPoints() - firstPoint;
	const int32_t firstShape = mesh->CountShapes();
	builder.AddText(*params, document->Height(), lineOffset, nullptr);
	if (balloonPoints > 0)
		params->FitBalloonToText(mesh, firstPoint, balloonPoints, region);
	FinishInsertedText(*mesh, *params, firstShape, firstPoint, keyFrame, params->CenterText);
}
