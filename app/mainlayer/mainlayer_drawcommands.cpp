// The Draw menu on the drawing layer's mesh: line widths, curvature, shape order, hiding and
// showing, triangulation, freezing and resetting points.
#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_message.h"
#include "mainlayer/editcommands.h"

namespace {

using namespace editcommand;

constexpr float kSmoothCurvature = 0.3f;

} // namespace

int32_t MainLayer::_LayerFrame(const CommandContext& context, const KovoLayer* layer) const
{
	if (context.document == nullptr || layer == nullptr || layer != context.layer)
		return 0;
	return context.document->CurFrame() + layer->TotalTimingOffset();
}

void MainLayer::_DrawCommand(int32_t code, const CommandContext& context)
{
	KovoDoc* document = context.document;
	K_Mesh* mesh = context.mesh;
	const int32_t frame = _LayerFrame(context, context.drawingLayer);
	switch (code) {
	case kSnapToGrid: {
		if (!KovoModelState::Instance().gridOn
		    || ScriptInterface::CheckIfLocked(context.drawingLayer, true))
			return;
		document->PrepUndo(context.drawingLayer, false);
		document->MarkModified();
		ScriptInterface si(document, fCurrentView);
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			K_Point* point = mesh->Point(i);
			if (!point->fSelected)
				continue;
			VD_Vector2 position = point->fPos;
			si.SnapToGrid(position);
			point->fPos = position;
		}
		si.AddPointKeyframe(document->CurFrame());
		RedrawViewports();
		SendMessage(kPanelsUpdate);
		return;
	}
	case kResetLineWidth:
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			K_Point* point = mesh->Point(i);
			if (!point->fSelected)
				continue;
			const float width = frame == 0 ? 1.0f : point->fWidth.GetValue(0);
			point->fWidth.SetValue(frame, width);
			point->fWidth.RefreshCurValue(frame);
		}
		return;
	case kPeak:
	case kSmooth:
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			K_Point* point = mesh->Point(i);
			if (!point->fSelected)
				continue;
			point->SetCurvature(code == kSmooth ? kSmoothCurvature : 0.0f, frame);
			point->ResetControlHandles(frame);
		}
		return;
	case kRaiseShape:
	case kLowerShape:
	case kRaiseToFront:
	case kLowerToBack: {
		int32_t index = mesh->CountShapes() - 1;
		while (index >= 0 && !mesh->Shape(index)->fSelected)
			index--;
		if (index < 0 || ScriptInterface::CheckIfLocked(context.drawingLayer, true))
			return;
		document->PrepUndo(context.drawingLayer, false);
		document->MarkModified();
		if (code == kRaiseShape || code == kRaiseToFront)
			mesh->RaiseShape(index, code == kRaiseToFront);
		else
			mesh->LowerShape(index, code == kLowerToBack);
		return;
	}
	case kTriangulate: {
		auto* layer = static_cast<MeshLayer*>(context.drawingLayer);
		layer->SetContinuousTriangulation(!layer->ContinuousTriangulation());
		return;
	}
	case kHidePoints:
		for (int32_t i = mesh->CountPoints() - 1; i >= 0; i--) {
			K_Point* point = mesh->Point(i);
			if (!point->fSelected)
				continue;
			point->fSelected = false;
			point->fHidden = true;
			point->DeselectKeys();
		}
		return;
	case kShowPoints:
		for (int32_t i = 0; i < mesh->CountPoints(); i++)
			mesh->Point(i)->fHidden = false;
		return;
	case kHideShape:
	case kShowShapes:
		for (int32_t i = 0; i < mesh->CountShapes(); i++) {
			K_Shape* shape = mesh->Shape(i);
			if (code == kShowShapes)
				shape->fHidden = false;
			else if (shape->fSelected)
				shape->fHidden = true;
		}
		return;
	case kFreezePoints: {
		if (context.layer == nullptr)
			return;
		bool undo = true;
		if (context.message != nullptr)
			context.message->FindBool("undo", undo);
		if (undo)
			document->PrepUndo(context.drawingLayer, false);
		document->MarkModified();
		FreezePoints(false, false);
		return;
	}
	case kFreezeSelectedPoints:
	case kFreezeVisiblePoints:
		if (context.layer != nullptr)
			FreezePoints(code == kFreezeSelectedPoints, true);
		return;
	case kResetPoints:
	case kResetAllPoints:
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			K_Point* point = mesh->Point(i);
			if (code == kResetPoints && !point->fSelected)
				continue;
			point->SetPos(point->fAnimPos.GetValue(0), frame);
		}
		return;
	default:
		return;
	}
}

void MainLayer::FreezePoints(bool selectedOnly, bool visibleOnly)
{
	KovoDoc* document = fDoc;
	KovoLayer* layer = document != nullptr ? document->GetDrawingLayer() : nullptr;
	if (layer == nullptr || layer->LayerType() != LT_VECTOR)
		return;
	const int32_t frame = document->CurFrame() + layer->TotalTimingOffset();
	if (frame == 0)
		return;
	K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
	for (int32_t i = 0; i < mesh->CountPoints(); i++) {
		K_Point* point = mesh->Point(i);
		if ((visibleOnly && point->fHidden) || (selectedOnly && !point->fSelected))
			continue;
		KeyAtFrame(point->fAnimPos, frame);
		if (point->fWidth.CountKeys() > 1
		    || std::fabs(point->fWidth.GetValue(frame) - 1.0f) >= 1e-6f)
			KeyAtFrame(point->fWidth, frame);
		for (int32_t c = 0; c < point->CountCurves(); c++) {
			int32_t position = 0;
			K_Curve* curve = point->Curve(c, position);
			if (curve == nullptr)
				continue;
			for (AnimVal* channel : {curve->Curvature(position), curve->Offset(position, true),
			         curve->Offset(position, false)}) {
				if (channel != nullptr)
					KeyAtFrame(*channel, frame);
			}
		}
	}
	_ReturnLayerToFrame(layer);
	SendMessage(kPanelsUpdate);
}
