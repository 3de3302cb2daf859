#include "lib_kovo/vector/createshape.h"

#include <algorithm>
#include <memory>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_colorvector.h"

namespace {

// Keeps only a key at the frame, holding the value the channel has there.
void KeepOnlyKeyAt(AnimColor& channel, int32_t frame)
{
	channel.AddKey(frame);
	for (int32_t id = channel.CountKeys() - 1; id >= 0; id--) {
		if (channel.GetKeyWhen(id) != frame)
			channel.DeleteKeyByID(id);
	}
}

// Invisible from the start frame until the key frame: a transparent step key at the start.
void HideUntil(AnimColor& channel, int32_t keyFrame, int32_t startFrame)
{
	VD_ColorVector color = channel.GetValue(keyFrame);
	channel.SetValue(keyFrame, color);
	channel.DeleteKey(0);
	color.a = 0.0f;
	channel.SetValue(startFrame, color);
	InterpSetting interp;
	channel.GetKeyInterp(startFrame, interp);
	interp.interpMode = INTERP_STEP;
	channel.SetKeyInterp(startFrame, interp);
}

bool BothSelected(const K_Curve& curve, int32_t segment)
{
	const K_Point* a = curve.Point(segment);
	const K_Point* b = curve.Point(segment + 1);
	return a != nullptr && b != nullptr && a->fSelected && b->fSelected;
}

bool EitherEnd(const K_Curve& curve, int32_t segment)
{
	const K_Point* a = curve.Point(segment);
	const K_Point* b = curve.Point(segment + 1);
	return (a != nullptr && a->fCurveEnd) || (b != nullptr && b->fCurveEnd);
}

} // namespace

K_Shape*& LastEditedShapeSlot()
{
	static K_Shape* shape = nullptr;
	return shape;
}

K_Shape* LastEditedShape()
{
	return LastEditedShapeSlot();
}

void SetLastEditedShape(K_Shape* shape)
{
	LastEditedShapeSlot() = shape;
}

K_Shape* LastEditedShapeIn(const K_Mesh* mesh)
{
	K_Shape* properties = KovoModelState::Instance().newShapeProperties;
	K_Shape* last = LastEditedShapeSlot();
	if (last == nullptr || last == properties)
		return properties;
	// Compared by address only: a shape of a mesh that is gone is never read.
	for (int32_t i = 0; mesh != nullptr && i < mesh->CountShapes(); i++) {
		if (mesh->Shape(i) == last)
			return last;
	}
	return properties;
}

void StyleNewShape(K_Shape& shape, int32_t keyFrame, int32_t documentHeight, bool keepFill,
    bool keepLine, const K_Mesh* mesh)
{
	KovoModelState& state = KovoModelState::Instance();
	shape.fMyStyle.fFillCol.SetValue(keyFrame, state.fillCol);
	shape.fMyStyle.fLineWidth
	    = documentHeight > 0 ? 1.0f / static_cast<float>(documentHeight) : 0.0f;
	shape.fMyStyle.fLineCol.SetValue(keyFrame, state.lineCol);
	K_Shape* last = LastEditedShapeIn(mesh);
	if (last != nullptr && last != state.newShapeProperties) {
		// A shape of the document lends its style; its own animation stays as it is.
		K_Shape copy;
		copy.CopyStyleProperties(last);
		copy.fEffectScale.DeleteAllActions();
		copy.fEffectRotation.DeleteAllActions();
		copy.fEffectOffset.DeleteAllActions();
		copy.fMyStyle.fFillCol.DeleteAllActions();
		copy.fMyStyle.fLineCol.DeleteAllActions();
		shape.CopyStyleProperties(&copy, keepFill, keepLine);
	} else if (K_Shape* properties = state.newShapeProperties; properties != nullptr) {
		properties->fEffectScale.DeleteAllActions();
		properties->fEffectRotation.DeleteAllActions();
		properties->fEffectOffset.DeleteAllActions();
		properties->fMyStyle.fFillCol.DeleteAllActions();
		properties->fMyStyle.fLineCol.DeleteAllActions();
		shape.CopyStyleProperties(properties, keepFill, keepLine);
	}
	if (K_Style* edit = state.styleWndStyle; edit != nullptr) {
		if (shape.fInheritedStyle == nullptr || shape.fInheritedStyle == edit) {
			shape.fInheritedStyle = edit;
			shape.fInheritedStyleName = edit->fName;
		} else if (shape.fInheritedStyle2 == nullptr || shape.fInheritedStyle2 == edit) {
			shape.fInheritedStyle2 = edit;
			shape.fInheritedStyleName2 = edit->fName;
		}
	}
	KeepOnlyKeyAt(shape.fMyStyle.fFillCol, keyFrame);
	KeepOnlyKeyAt(shape.fMyStyle.fLineCol, keyFrame);
}

bool ShapesHaveSameEdges(const K_Shape& a, const K_Shape& b)
{
	if (a.CountEdges() != b.CountEdges())
		return false;
	for (int32_t e = 0; e < a.CountEdges(); e++) {
		int32_t ca = 0, sa = 0, cb = 0, sb = 0;
		a.GetEdge(e, ca, sa);
		b.GetEdge(e, cb, sb);
		if (ca != cb || sa != sb)
			return false;
	}
	return true;
}

void HideNewShapeUntil(K_Shape& shape, int32_t keyFrame, int32_t startFrame)
{
	HideUntil(shape.fMyStyle.fFillCol, keyFrame, startFrame);
	HideUntil(shape.fMyStyle.fLineCol, keyFrame, startFrame);
}

int32_t CreateShapeFromSelection(bool filled, KovoLayer* layer, K_Mesh* mesh,
    bool behindOutlines, int32_t keyFrame, int32_t documentHeight, int32_t startFrame,
    bool matchUnfilled, bool keepFill, bool keepLine, bool openOutlineSeen)
{
	if (mesh == nullptr)
		return -1;
	mesh->MarkCurveEnds(false);
	auto fail = [mesh]() {
		mesh->MarkCurveEnds(false);
		return -1;
	};

	int32_t selected = 0;
	int32_t inner = 0;
	for (int32_t c = 0; c < mesh->CountCurves(); c++) {
		const K_Curve* curve = mesh->Curve(c);
		for (int32_t s = 0; s < curve->CountSegments(); s++) {
			if (!BothSelected(*curve, s))
				continue;
			selected++;
			if (!curve->Point(s)->fCurveEnd && !curve->Point(s + 1)->fCurveEnd)
				inner++;
		}
	}
	if (selected == 0 || (filled && inner < 2))
		return fail();

	auto shape = std::make_unique<K_Shape>(keyFrame);
	StyleNewShape(*shape, keyFrame, documentHeight, keepFill, keepLine, mesh);
	shape->fHasFill = filled;
	shape->fFillAllowed = inner > 1;
	if (keyFrame != 0)
		HideNewShapeUntil(*shape, keyFrame, startFrame);
	shape->fHasOutline = true;

	for (int32_t c = 0; c < mesh->CountCurves(); c++) {
		const K_Curve* curve = mesh->Curve(c);
		for (int32_t s = 0; s < curve->CountSegments(); s++) {
			if (BothSelected(*curve, s))
				shape->AddEdge(c, s, EitherEnd(*curve, s) ? K_Shape::kEdgeOpenEnd : 0);
		}
	}
	auto* meshLayer = layer != nullptr && layer->LayerType() == LT_VECTOR
	    ? static_cast<MeshLayer*>(layer)
	    : nullptr;
	if (shape->CountEdges() == 0 || (filled && meshLayer != nullptr && !meshLayer->IsShapeClosed(shape.get())))
		return fail();

	for (int32_t i = 0; i < mesh->CountShapes(); i++)
		mesh->Shape(i)->fSelected = false;
	// An outline the renderer found open only restyles the first shape.
	const bool onlyFirst = openOutlineSeen && filled;
	for (int32_t i = 0; i < (onlyFirst ? std::min(1, mesh->CountShapes()) : mesh->CountShapes());
	     i++) {
		K_Shape* existing = mesh->Shape(i);
		if ((existing->fHasFill || matchUnfilled) && ShapesHaveSameEdges(*existing, *shape)) {
			existing->fSelected = true;
			existing->CopyStyleProperties(shape.get(), keepFill, keepLine);
			mesh->MarkCurveEnds(false);
			return i;
		}
	}
	if (onlyFirst)
		return fail();
	mesh->AddShape(std::move(shape));
	int32_t result = mesh->CountShapes() - 1;

	K_Shape* added = mesh->Shape(result);
	if (behindOutlines && added->fHasFill && added->fHasOutline) {
		int32_t lowest = result;
		bool all = true;
		for (int32_t e = 0; e < added->CountEdges() && all; e++) {
			int32_t curve = 0, segment = 0;
			added->GetEdge(e, curve, segment);
			bool found = false;
			for (int32_t i = result - 1; i >= 0 && !found; i--) {
				const K_Shape* below = mesh->Shape(i);
				if (below->fHasOutline && below->ContainsEdge(curve, segment)) {
					found = true;
					if (i < lowest)
						lowest = i;
				}
			}
			all = found;
		}
		if (all && lowest < result) {
			added->fHasOutline = false;
			for (int32_t at = result; at > lowest; at--)
				mesh->LowerShape(at, false);
			result = lowest;
		}
	}
	mesh->MarkCurveEnds(false);
	if (layer != nullptr && layer->CurFrame() != 0) {
		const int32_t f = layer->CurFrame() - layer->TotalTimingOffset();
		if (f > 0)
			layer->SetCurFrame(f - 1, false, false);
		layer->SetCurFrame(f, false, false);
	}
	return result;
}
