// The document view's input: mouse, pen and touch reach the current tool script, the navigation
// button pans, zooms, rotates and picks layers, and the switch pop-up menu keys a switch layer.
//
// Locks: a tool call takes the process-wide script mutex (recursive) while its arguments are
// pushed and while the engine runs it; the view holds no layer or window lock of its own across
// the call, so a render worker that runs a layer script under the same mutex waits for the tool
// (or the tool for it) and never the other way round.
#include "mainlayer/kovoview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "application/appprefs.h"
#include "developer/markerfiles.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "scripting/inputdeviceevent.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/mouseevent.h"
#include "scripting/scripthost.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_frameratemeter.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_gesturerecognizer.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

constexpr int32_t kRightButton = 2;
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
// Refresh messages sent up to the main layer and the main window.
constexpr int32_t kUpdatePanelsAndFocus = 1000;
constexpr int32_t kRedrawEverything = 1001;
constexpr int32_t kRedrawOtherViews = 1002;
constexpr int32_t kCurrentFrameChanged = 1004;
constexpr int32_t kCurrentLayerChanged = 1005;
constexpr int32_t kPanelsUpdate = 1006;
// Two-finger turns: 30 degrees engage the rotation, within 10 degrees of upright it snaps.
constexpr float kRotateEngage = 0.5235988f;
constexpr float kRotateSnap = 0.17453294f;
constexpr float kKovoviewInputPi = std::numbers::pi_v<float>;

bool sConstructionCurvesHidden = false;
ToolScript* sLastMouseDownTool = nullptr;

VD_String NumberedKey(const char* prefix, int32_t k)
{
	return VD_String("%s%d", prefix, k);
}

} // namespace

bool KovoView::ConstructionCurvesHidden()
{
	return sConstructionCurvesHidden;
}

void KovoView::SetConstructionCurvesHidden(bool hidden)
{
	sConstructionCurvesHidden = hidden;
}

ToolScript* KovoView::LastMouseDownTool()
{
	return sLastMouseDownTool;
}

void KovoView::_FillToolMouse(ScriptInterface& si, VD_Point point, int32_t modifiers, bool down)
{
	MouseEvent& mouse = *fToolMouse;
	mouse.pt = point;
	mouse.vec = Point2Vec(point, nullptr);
	mouse.drawingVec = mouse.vec;
	if (si.drawingLayer != nullptr && si.drawingLayer != fDoc->CurrentLayer()) {
		VD_Matrix transform;
		si.drawingLayer->GetFullTransform(fDoc->CurFrame(), transform, fDoc);
		mouse.drawingVec = Point2Vec(point, &transform);
	}
	if (down) {
		mouse.startPt = point;
		mouse.startVec = mouse.vec;
		mouse.drawingStartVec = mouse.drawingVec;
	}
	mouse.shiftKey = (modifiers & kShift) != 0;
	mouse.ctrlKey = (modifiers & kControl) != 0;
	mouse.altKey = (modifiers & kAlt) != 0;
}

void KovoView::_StampChangedLayers()
{
	if (KovoLayer* current = fDoc->CurrentLayer())
		current->Touch();
	const int32_t selected = fDoc->CountSelectedLayers();
	if (selected <= 1)
		return;
	for (int32_t i = 0; i < selected; i++) {
		if (KovoLayer* layer = fDoc->GetSelectedLayer(i))
			layer->Touch();
	}
}

void KovoView::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	// Each press measures the drawing rate afresh.
	if (IsDebugModeEnabled())
		fDrawStopwatch->Reset(1);
	fDownLayer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	fDownFrame = fDoc != nullptr ? fDoc->CurFrame() : 0;
	if (fDoc != nullptr)
		fDoc->SetCurrentView(this);
	fModifiers = modifiers;
	const bool spaceDown = fMainLayer != nullptr && fMainLayer->SpaceDown();
	if (button != kRightButton && !spaceDown) {
		fToolDrag = true;
		if (fTool == nullptr || fDoc == nullptr)
			return;
		// Cut and Copy act on the canvas again.
		KovoModelState::Instance().timelineKeysSelected = false;
		sLastMouseDownTool = fTool;
		ScriptInterface si(fDoc, this);
		_FillToolMouse(si, point, modifiers, true);
		fToolMouse->ReadPenInput(event, false, fLastPressure);
		fTool->OnMouseDown(si, *fToolMouse);
		return;
	}
	switch (modifiers) {
	case kShift:
		fZoomDrag = true;
		ZoomDown(point);
		break;
	case kControl:
		fRotateDrag = true;
		RotateDown(point);
		break;
	case kAlt:
		_SelectLayerUnder(point, false);
		break;
	case kShift | kAlt:
		_SelectLayerUnder(point, true);
		break;
	case kControl | kAlt:
		_ShowSwitchMenu(point);
		break;
	default:
		fPanDrag = true;
		PanDown(point);
		break;
	}
}

void KovoView::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (fDoc != nullptr)
		fDoc->SetCurrentView(this);
	fModifiers = modifiers;
	if (fPanDrag) {
		PanMoved(point);
		return;
	}
	if (fZoomDrag) {
		ZoomMoved(point);
		return;
	}
	if (fRotateDrag) {
		RotateMoved(point);
		return;
	}
	if (fTool == nullptr || fDoc == nullptr)
		return;
	if (!fToolDrag && !(fTool->nonDragMouseMove && !_IsPlaying()))
		return;
	ScriptInterface si(fDoc, this);
	_FillToolMouse(si, point, modifiers, false);
	if (event != nullptr) {
		fToolMouse->ReadPenInput(event, true, fLastPressure);
	} else {
		fToolMouse->penPressure = 0.0f;
		fToolMouse->doubleClick = false;
		fToolMouse->eraser = false;
	}
	fTool->OnMouseMoved(si, *fToolMouse);
	if (fToolDrag)
		_StampChangedLayers();
	sConstructionCurvesHidden = fTool->HideConstructionCurves(si);
}

void KovoView::MouseUp(VD_Point point, int32_t /*button*/, int32_t modifiers, VD_Message* event)
{
	if (fDoc != nullptr)
		fDoc->SetCurrentView(this);
	fModifiers = modifiers;
	if (!NavigationDragging() && fToolDrag) {
		fToolDrag = false;
		if (fTool != nullptr && fDoc != nullptr) {
			ScriptInterface si(fDoc, this);
			_FillToolMouse(si, point, modifiers, false);
			fToolMouse->ReadPenInput(event, false, fLastPressure);
			// The release of a press on a locked layer shows the alert, once per release.
			ScriptInterface::ForgetLockedWarning();
			fTool->OnMouseUp(si, *fToolMouse);
			_StampChangedLayers();
			VD_Message others(kRedrawOtherViews);
			VD_GLView::HandleMessage(&others);
			VD_Message panels(kUpdatePanelsAndFocus);
			VD_GLView::HandleMessage(&panels);
		}
	}
	if (fZoomDrag)
		ZoomUp(point);
	fPanDrag = false;
	fZoomDrag = false;
	fRotateDrag = false;
	Refresh();
	if (fDoc == nullptr)
		return;
	if (fDoc->CurrentLayer() != fDownLayer)
		SendToMainWindow(kCurrentLayerChanged);
	if (fDoc->CurFrame() != fDownFrame) {
		if (VD_Layer* owner = FindLayer()) {
			VD_Message frame(kCurrentFrameChanged);
			owner->HandleMessage(&frame);
		}
	}
}

// ---- navigation clicks ---------------------------------------------------------------------

void KovoView::_SelectLayerUnder(VD_Point point, bool parent)
{
	if (fDoc == nullptr)
		return;
	KovoLayer* layer = PickGlobalLayer(point, 3);
	if (parent && layer != nullptr) {
		layer = layer->Parent();
		if (layer == static_cast<KovoLayer*>(fDoc->Root()))
			layer = nullptr;
	}
	if (layer == nullptr || layer == fDoc->CurrentLayer())
		return;
	ScriptInterface si(fDoc, this);
	si.layer = layer;
	si.drawingLayer = layer;
	si.PickDrawingLayer();
	fDoc->ClearSecondarySelection();
	fDoc->SetSelLayer(layer, false, true);
	si.ShowLayerInLayersPalette(layer);
	Refresh();
	if (MeshLayer* mesh = ScriptInterface::LayerAsVector(si.drawingLayer))
		mesh->UpdateWarpMesh(false);
	VD_Message panels(kPanelsUpdate);
	VD_GLView::HandleMessage(&panels);
}

void KovoView::_ShowSwitchMenu(VD_Point point)
{
	if (fDoc == nullptr)
		return;
	SwitchLayer* switchLayer = nullptr;
	for (KovoLayer* up = PickGlobalLayer(point, 3); up != nullptr && switchLayer == nullptr;
	     up = up->Parent())
		switchLayer = ScriptInterface::LayerAsSwitch(up);
	if (switchLayer == nullptr)
		return;
	fSwitchMenuLayer = switchLayer;
	if (fSwitchMenu == nullptr) {
		fSwitchMenu = std::make_unique<VD_Menu>("Switch");
		fSwitchMenu->SetMessageTarget(this);
	}
	fSwitchMenu->RemoveAllItems();
	const KovoLayer* shown = switchLayer->ActiveChildAt(fDoc->CurFrame());
	for (int32_t i = switchLayer->CountLayers() - 1; i >= 0; i--) {
		const KovoLayer* child = switchLayer->Layer(i);
		if (child == nullptr)
			continue;
		fSwitchMenu->AddItem(child->Name(), 0, kFirstSwitchChildMessage + i);
		if (child == shown)
			fSwitchMenu->SetChecked(kFirstSwitchChildMessage + i, true);
	}
	if (VD_Wnd* window = GetWnd())
		fSwitchMenu->Popup(window, ViewToWindow(point), 0);
}

void KovoView::_ChooseSwitchChild(int32_t index)
{
	// One choice per pop-up: the layer is not kept past it.
	SwitchLayer* switchLayer = std::exchange(fSwitchMenuLayer, nullptr);
	if (fDoc == nullptr || switchLayer == nullptr || index < 0
	    || index >= switchLayer->CountLayers())
		return;
	const KovoLayer* child = switchLayer->Layer(index);
	if (child == nullptr)
		return;
	fDoc->SetDirty();
	fDoc->PrepUndo(nullptr, switchLayer, true);
	switchLayer->SetSwitchValue(fDoc->CurFrame(), child->Name());
	VD_Message redraw(kRedrawEverything);
	VD_GLView::HandleMessage(&redraw);
	VD_Message panels(kPanelsUpdate);
	VD_GLView::HandleMessage(&panels);
}

// ---- touch and tablet ----------------------------------------------------------------------

void KovoView::_HandleInputDevice(VD_Message* message)
{
	const VD_String device = message->GetString("DeviceType");
	const bool screen = device == "Screen Multitouch";
	if (!screen && device != "Wacom Multitouch")
		return;
	if (screen)
		AppPrefs().multitouchForNavigationOnly = true;
	if (fFiveFingerRecognizer == nullptr)
		fFiveFingerRecognizer = std::make_unique<VD_FiveFingerHoldGestureRecognizer>();

	if (fInputState == nullptr)
		fInputState = std::make_unique<VD_Message>(message->fWhat);
	fInputState->Assign(*message);
	VD_Message& state = *fInputState;
	const bool fingerChange = state.GetBool("FingerChange");
	const bool integrated = state.GetBool("IntegratedDisplay");
	const bool doubleTouch = state.GetBool("DoubleTouch");
	// No device reports more fingers than a window has pointer slots.
	const int32_t fingerCount = std::clamp(state.GetInt("FingerCount"), 0, VD_Wnd::kPointerSlots);
	const int32_t touching = state.GetInt("FingersTouching");

	VD_Point first;
	VD_Point second;
	int32_t firstId = 0;
	int32_t secondId = 0;
	int32_t found = 0;
	VD_Point sum(0, 0);
	VD_Rect box;
	bool anyInBox = false;
	for (int32_t k = 0; k < fingerCount; k++) {
		const float x = state.GetFloat(NumberedKey("X_", k).Buffer());
		const float y = state.GetFloat(NumberedKey("Y_", k).Buffer());
		VD_Point p;
		if (!integrated) {
			p.Set(static_cast<int32_t>(std::lround(x * float(Width()))),
			    static_cast<int32_t>(std::lround(y * float(Height()))));
		} else {
			VD_Point screenPoint(static_cast<int32_t>(std::lround(x)),
			    static_cast<int32_t>(std::lround(y)));
			VD_Wnd* window = GetWnd();
			if (window != nullptr) {
				const int32_t scale = window->GetPixelScale();
				if (scale > 1)
					screenPoint.Set(screenPoint.x / scale, screenPoint.y / scale);
				const VD_Point client = window->FromScreen(screenPoint);
				const VD_Layer* owner = FindLayer();
				p = LayerToView(owner != nullptr ? owner->WindowToLayer(client) : client);
			} else {
				p = screenPoint;
			}
		}
		state.Set(NumberedKey("Mouse_", k).Buffer(), VD_String("%d %d", p.x, p.y).Buffer());
		state.Set(NumberedKey("Vec_", k).Buffer(), Point2Vec(p, nullptr));
		if (state.GetInt(NumberedKey("TouchState_", k).Buffer()) == kTouchLifted)
			continue;
		int32_t id = -1;
		(void)state.FindInt(NumberedKey("FingerID_", k).Buffer(), id);
		if (found == 0) {
			first = p;
			firstId = id;
		} else if (found == 1) {
			second = p;
			secondId = id;
		}
		found++;
		sum.Set(sum.x + p.x, sum.y + p.y);
		if (!anyInBox) {
			box.Set(p.x, p.y, p.x, p.y);
			anyInBox = true;
		} else {
			box.Set(std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
			    std::max(box.bottom, p.y));
		}
	}
	if (touching >= 2 && found >= 2 && secondId < firstId)
		std::swap(first, second);
	const VD_Point centre = touching > 0 ? VD_Point(sum.x / touching, sum.y / touching) : VD_Point(0, 0);
	const float angle = std::atan2(float(first.y - second.y), float(second.x - first.x));
	const float scale = anyInBox ? float(box.Width() - 1 + box.Height() - 1) / 2.0f : 0.0f;
	state.Set("MultitouchCenterPoint", VD_String("%d %d", centre.x, centre.y).Buffer());
	const VD_Vector2 centreVector = Point2Vec(centre, nullptr);
	state.Set("MultitouchCenterVector",
	    VD_String("%f %f", double(centreVector.x), double(centreVector.y)).Buffer());
	state.Set("MultitouchAngle", VD_String("%f", double(angle)).Buffer());
	state.Set("MultitouchScale", VD_String("%f", double(scale)).Buffer());

	if (fFiveFingerRecognizer->HandleTouchMessage(&state)) {
		ResetView(2);
		return;
	}
	const bool spaceDown = fMainLayer != nullptr && fMainLayer->SpaceDown();
	if (!AppPrefs().multitouchForNavigationOnly && fTool != nullptr && fDoc != nullptr
	    && !spaceDown) {
		ScriptInterface si(fDoc, this);
		InputDeviceEvent input;
		input.view = this;
		input.inputData = fInputState.get();
		const int32_t keys = GetModifierKeys();
		input.shiftKey = (keys & kShift) != 0;
		input.ctrlKey = (keys & kControl) != 0;
		input.altKey = (keys & kAlt) != 0;
		if (fTool->OnInputDeviceEvent(si, input)) {
			Refresh();
			return;
		}
	}

	if (!doubleTouch) {
		if (fingerChange) {
			PanDown(centre);
			fTouchStart[0] = angle;
			fTouchStart[1] = ViewRotation();
			fTouchStart[2] = scale;
			fTouchStart[3] = ViewZoom();
			fTouchRotateEngaged = false;
		} else if (touching >= 1) {
			_PanTo(centre);
			if (touching >= 2) {
				if (fTouchStart[2] > 0.0f)
					fGraphics->SetViewZoom(scale / fTouchStart[2] * fTouchStart[3]);
				float d = angle - fTouchStart[0];
				if (fTouchRotateEngaged || std::fabs(d) > kRotateEngage
				    || (std::fabs(ViewRotation()) > kRotateSnap && std::fabs(d) > kRotateSnap)) {
					fTouchRotateEngaged = true;
					d += fTouchStart[1];
					d = std::remainder(d, 2.0f * kKovoviewInputPi);
					if (std::fabs(d) < kRotateSnap)
						d = 0.0f;
					fGraphics->SetViewRotation(d);
				}
			}
			_DiscardSnapshot();
		}
	} else if (touching == 2) {
		ResetView(2);
	}
	Refresh();
}
