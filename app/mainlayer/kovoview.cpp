#include "mainlayer/kovoview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <sys/stat.h>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview_p.h"
#include "mainlayer/mainlayer.h"
#include "scripting/mouseevent.h"
#include "scripting/script.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_frameratemeter.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_gesturerecognizer.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The zoom a fitted view shows its bounds at.
constexpr float kFitMargin = 0.9f;
// Coordinates of projected points are kept within this, and w above kMinW.
constexpr float kMaxCoordinate = 1e30f;
constexpr float kMinW = 1e-6f;

float SnapToEighth(float angle)
{
	const float step = kPi / 4.0f;
	return std::round(angle / step) * step;
}

} // namespace

KovoView::KovoView(const VD_Rect& frame, KovoDoc* document, int32_t followFlags, bool multiView)
    : VD_GLView(frame.Width(), frame.Height(), followFlags)
    , fDoc(document)
    , fMultiView(multiView)
    , fTracingLayer(std::make_unique<ImageLayer>())
    , fGraphics(std::make_unique<XGraphics>())
    , fImages(std::make_unique<Images>())
    , fDrawStopwatch(std::make_unique<VD_FrameRateMeter>())
    , fToolMouse(std::make_unique<MouseEvent>())
{
	fToolMouse->view = this;
	MoveTo(frame.left, frame.top);
	SetUseOpenGL(!AppPrefs().disableAllOpenGL);
	fGPUMode = AppPrefs().openGLEnabled;
	fQualityFlags = KovoModelState::Instance().displayQualityFlags;
	fGraphics->SetViewZoom(kFitMargin);
}

KovoView::~KovoView()
{
	_StopRedrawTimer();
	if (fSwitchMenu != nullptr)
		fSwitchMenu->Close();
	// Scripts that kept the view or its renderer find them invalid.
	NotifyObjectGone(this, sizeof(*this));
	NotifyObjectGone(fGraphics.get(), sizeof(XGraphics));
}

const char* KovoView::ClassName() const
{
	return "KovoView";
}

bool KovoView::IsKindOf(const char* name) const
{
	return std::strcmp(name, "KovoView") == 0 || VD_GLView::IsKindOf(name);
}

void KovoView::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == kRedrawTimerMessage) {
		if (fToolDrag || _IsPlaying() || !fRefreshEnabled)
			return;
		_StopRedrawTimer();
		Refresh();
		return;
	}
	if (message != nullptr && message->fWhat == kInputDeviceMessage) {
		_HandleInputDevice(message);
		return;
	}
	if (message != nullptr && message->fWhat >= kFirstSwitchChildMessage
	    && message->fWhat <= kLastSwitchChildMessage) {
		_ChooseSwitchChild(message->fWhat - kFirstSwitchChildMessage);
		return;
	}
	VD_GLView::HandleMessage(message);
}

void KovoView::AttachedToWindow()
{
	(void)_PrepareRenderer();
	ResetView(2);
	if (fDoc != nullptr)
		fDoc->FreeCachedImages();
	// The base makes the context (under the start-up guard) and attaches the children.
	VD_GLView::AttachedToWindow();
	if (fRedrawTimer == 0)
		_StartRedrawTimer();
}

void KovoView::DetachedFromWindow()
{
	if (fDoc != nullptr)
		fDoc->FreeCachedImages();
	_StopRedrawTimer();
	VD_GLView::DetachedFromWindow();
}

VD_Point KovoView::MinimumSize()
{
	return VD_View::MinimumSize();
}

VD_Point KovoView::PreferredSize()
{
	return Size();
}

VD_Point KovoView::MaximumSize()
{
	return VD_View::MaximumSize();
}

void KovoView::LayerRefreshed() {}

bool KovoView::AcceptsFocus()
{
	return true;
}

void KovoView::SetTool(ToolScript* tool)
{
	fTool = tool;
	// The tool's own cursor, else the crosshair; without a tool the cursor stays.
	if (tool != nullptr)
		SetCursor(tool->cursor != nullptr ? tool->cursor.get() : AppCursor("curs_crosshair"));
}

VD_Vector2 KovoView::ViewOffset() const
{
	return fGraphics->ViewOffset();
}

float KovoView::ViewZoom() const
{
	return fGraphics->ViewZoom();
}

float KovoView::ViewRotation() const
{
	return fGraphics->ViewRotation();
}

void KovoView::SetViewOffset(const VD_Vector2& offset)
{
	fGraphics->SetViewOffset(offset.x, offset.y);
	_DiscardSnapshot();
}

void KovoView::SetViewZoom(float zoom)
{
	fGraphics->SetViewZoom(zoom);
	_DiscardSnapshot();
}

void KovoView::SetViewRotation(float radians)
{
	fGraphics->SetViewRotation(radians);
	_DiscardSnapshot();
}

bool KovoView::GPUMode() const
{
	return HasContext() && fGPUMode;
}

bool KovoView::_IsPlaying() const
{
	return fMainLayer != nullptr && fMainLayer->IsPlaying();
}

int32_t KovoView::_ViewportCount() const
{
	return fMainLayer != nullptr ? fMainLayer->ViewportCount() : 1;
}

void KovoView::_StartRedrawTimer()
{
	VD_Wnd* window = GetWnd();
	if (window == nullptr || fRedrawTimer != 0)
		return;
	fRedrawTimer = window->StartTimer(0.01f, this, kRedrawTimerMessage, nullptr);
}

void KovoView::_StopRedrawTimer()
{
	if (fRedrawTimer == 0)
		return;
	if (VD_Wnd* window = GetWnd())
		window->StopTimer(fRedrawTimer);
	fRedrawTimer = 0;
}

// ---- conversions ---------------------------------------------------------------------------

void KovoView::_ApplyTransform()
{
	if (fImages->target == nullptr)
		(void)_PrepareRenderer();
	fGraphics->SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	fGraphics->BeginDraw();
	fGraphics->EndDraw();
	fGraphics->ApplyViewTransform();
}

VD_Vector2 KovoView::_ScreenToWorld(VD_Point point) const
{
	VD_Vector2 world;
	fGraphics->ScreenToWorld(point, world);
	return world;
}

VD_Point KovoView::_WorldToScreen(const VD_Vector2& world) const
{
	VD_Point point;
	(void)fGraphics->WorldToScreen(world, point);
	return point;
}

VD_Point KovoView::_TargetSize() const
{
	const VD_PixelBuffer* target = fImages->target;
	if (target == nullptr)
		return VD_Point(Width(), Height());
	return VD_Point(target->width, target->height);
}

void CopyPixelRows(VD_PixelBuffer& from, int32_t x, int32_t y, VD_PixelBuffer& to)
{
	from.EnsureRowBytes();
	to.EnsureRowBytes();
	const size_t rowBytes = size_t(to.width) * 4;
	// Signed offsets: the window's image runs bottom-up, with a negative rowBytes.
	for (int32_t row = 0; row < to.height; row++)
		std::copy_n(from.data + ptrdiff_t(y + row) * from.rowBytes + ptrdiff_t(x) * 4, rowBytes,
		    to.data + ptrdiff_t(row) * to.rowBytes);
}

// ---- navigation ----------------------------------------------------------------------------

void KovoView::_BeginDrag(VD_Point point)
{
	fDragStart = point;
	fDragPoint = point;
}

void KovoView::_TurnBy(float radians)
{
	// The running angle stays exact; Shift shows it snapped to eighths of a turn.
	fDragStartValues[2] += radians;
	float rotation = fDragStartValues[2];
	if ((fModifiers & 1) != 0)
		rotation = SnapToEighth(rotation);
	fGraphics->SetViewRotation(rotation);
	_DiscardSnapshot();
	Refresh();
}

void KovoView::_KeepUnder(VD_Point point, const VD_Vector2& world)
{
	_ApplyTransform();
	const VD_Point now = _WorldToScreen(world);
	const VD_Vector2 a = _ScreenToWorld(point);
	const VD_Vector2 b = _ScreenToWorld(now);
	const VD_Vector2 offset = ViewOffset();
	fGraphics->SetViewOffset(offset.x + a.x - b.x, offset.y + a.y - b.y);
	_DiscardSnapshot();
	Refresh();
}

void KovoView::PanDown(VD_Point point)
{
	_BeginDrag(point);
	const VD_Vector2 offset = ViewOffset();
	fDragStartValues[0] = offset.x;
	fDragStartValues[1] = offset.y;
}

void KovoView::_PanTo(VD_Point point)
{
	fDragPoint = point;
	_ApplyTransform();
	const VD_Vector2 w0 = _ScreenToWorld(fDragStart);
	const VD_Vector2 w1 = _ScreenToWorld(point);
	fGraphics->SetViewOffset(
	    fDragStartValues[0] + (w1.x - w0.x), fDragStartValues[1] + (w1.y - w0.y));
	_DiscardSnapshot();
}

void KovoView::PanMoved(VD_Point point)
{
	_PanTo(point);
	Refresh();
}

void KovoView::PanUp(VD_Point /*point*/) {}

void KovoView::ZoomDown(VD_Point point)
{
	_BeginDrag(point);
	fDragStartValues[2] = ViewZoom();
	if (KovoModelState::Instance().zoomBox) {
		_ApplyTransform();
		fGraphics->SelectionRect(VD_Rect(point.x, point.y, point.x, point.y), false);
	}
}

void KovoView::ZoomMoved(VD_Point point)
{
	_ApplyTransform();
	if (KovoModelState::Instance().zoomBox) {
		fGraphics->SelectionRect(VD_Rect(fDragStart.x, fDragStart.y, fDragPoint.x, fDragPoint.y), false);
		fDragPoint = point;
		fGraphics->SelectionRect(VD_Rect(fDragStart.x, fDragStart.y, point.x, point.y), false);
		UpdateScreenNow();
		return;
	}
	const VD_Vector2 w0 = _ScreenToWorld(fDragStart);
	fDragPoint = point;
	const float dx = float(point.x - fDragStart.x);
	const float w = float(std::max(_TargetSize().x, 1));
	const float factor = dx > 0.0f ? 1.0f + 3.0f * dx / w : 1.0f + 1.5f * dx / w;
	fGraphics->SetViewZoom(std::max(kMinZoom, factor * fDragStartValues[2]));
	_KeepUnder(fDragStart, w0);
}

void KovoView::ZoomUp(VD_Point /*point*/)
{
	if (!KovoModelState::Instance().zoomBox)
		return;
	_ApplyTransform();
	const VD_Vector2 a = _ScreenToWorld(fDragStart);
	const VD_Vector2 b = _ScreenToWorld(fDragPoint);
	fGraphics->SetViewOffset(-(a.x + b.x) / 2.0f, -(a.y + b.y) / 2.0f);
	const float size = std::hypot(b.x - a.x, b.y - a.y);
	const float zoom = size > 0.0f ? 2.0f / size : kMaxBoxZoom;
	fGraphics->SetViewZoom(std::clamp(zoom, kMinZoom, kMaxBoxZoom));
	_DiscardSnapshot();
}

void KovoView::RotateDown(VD_Point point)
{
	_BeginDrag(point);
	fDragStartValues[2] = ViewRotation();
}

void KovoView::RotateMoved(VD_Point point)
{
	_ApplyTransform();
	const VD_Vector2 p0 = _ScreenToWorld(fDragPoint);
	const VD_Vector2 p1 = _ScreenToWorld(point);
	fDragPoint = point;
	const VD_Vector2 offset = ViewOffset();
	const VD_Vector2 c(-offset.x, -offset.y);
	const float a0 = std::atan2(p0.y - c.y, p0.x - c.x);
	const float vx = p1.x - c.x;
	const float vy = p1.y - c.y;
	const float d = std::atan2(vx * std::sin(-a0) + vy * std::cos(-a0),
	    vx * std::cos(-a0) - vy * std::sin(-a0));
	_TurnBy(d);
}

void KovoView::RotateUp(VD_Point /*point*/) {}

void KovoView::OrbitDown(VD_Point point)
{
	_BeginDrag(point);
	if (fDoc == nullptr)
		return;
	fDoc->SetCurrentView(this);
	if (!fDoc->IsOutsideViewEnabled()) {
		fDoc->SetOutsideViewEnabled(true);
		fGraphics->SetViewOffset(0.0f, 0.0f);
		fGraphics->SetViewZoom(1.0f);
		_DiscardSnapshot();
		Refresh();
	}
	float pitch = 0.0f;
	float yaw = 0.0f;
	float radius = 0.0f;
	VD_Vector3 target;
	(void)fDoc->GetOutsideView(pitch, yaw, radius, target, this);
	fDragStartValues[0] = pitch;
	fDragStartValues[1] = yaw;
	fDragStartValues[2] = radius;
}

void KovoView::OrbitMoved(VD_Point point)
{
	fDragPoint = point;
	if (fDoc == nullptr)
		return;
	fDoc->SetCurrentView(this);
	const VD_Point size = _TargetSize();
	const float w = float(std::max(size.x, 1));
	const float h = float(std::max(size.y, 1));
	float pitch = 0.0f;
	float yaw = 0.0f;
	float radius = 0.0f;
	VD_Vector3 target;
	(void)fDoc->GetOutsideView(pitch, yaw, radius, target, this);
	if ((fModifiers & 4) != 0) {
		const float r0 = fDragStartValues[2];
		radius = std::max(0.01f, r0 + float(fDragStart.y - point.y) * r0 / h);
	} else {
		pitch = std::clamp(fDragStartValues[0] - float(point.y - fDragStart.y) * kPi / h,
		    -kMaxPitch, kMaxPitch);
		yaw = fDragStartValues[1] - float(point.x - fDragStart.x) * 2.0f * kPi / w;
	}
	fDoc->SetOutsideView(pitch, yaw, radius, &target);
	fDoc->DepthSort();
	Refresh();
}

void KovoView::OrbitUp(VD_Point /*point*/) {}

void KovoView::SetOutsideView(float pitch, float yaw, float radius, const float* target)
{
	if (fDoc == nullptr)
		return;
	fDoc->SetCurrentView(this);
	fDoc->SetOutsideViewEnabled(false);
	fDoc->SetOutsideViewEnabled(true);
	fGraphics->SetViewOffset(0.0f, 0.0f);
	fGraphics->SetViewZoom(1.0f);
	float oldPitch = 0.0f;
	float oldYaw = 0.0f;
	float resetRadius = 0.0f;
	VD_Vector3 resetTarget;
	(void)fDoc->GetOutsideView(oldPitch, oldYaw, resetRadius, resetTarget, this);
	if (radius > 0.0f)
		resetRadius = radius;
	if (target != nullptr)
		resetTarget = VD_Vector3(target[0], target[1], target[2]);
	fDoc->SetOutsideView(pitch, yaw, resetRadius, &resetTarget);
	_DiscardSnapshot();
	Refresh();
}

void KovoView::ZoomIn()
{
	fGraphics->SetViewZoom(ViewZoom() * 2.0f);
	_DiscardSnapshot();
	Refresh();
}

void KovoView::ZoomOut()
{
	fGraphics->SetViewZoom(ViewZoom() * 0.5f);
	_DiscardSnapshot();
	Refresh();
}

void KovoView::MouseWheel(float distance, VD_Point point, int32_t /*modifiers*/, VD_Message* event)
{
	if (event != nullptr && event->GetBool("trackpadEvent")) {
		const float horizontal = event->GetFloat("wheelHorizontalDistance");
		const float r = ViewRotation();
		const float zoom = ViewZoom();
		const float ex = -horizontal * 0.02f / zoom;
		const float ey = distance * 0.02f / zoom;
		const VD_Vector2 offset = ViewOffset();
		fGraphics->SetViewOffset(offset.x + std::cos(-r) * ex - std::sin(-r) * ey,
		    offset.y + std::cos(-r) * ey + std::sin(-r) * ex);
		Refresh();
		return;
	}
	_ApplyTransform();
	const VD_Vector2 w0 = _ScreenToWorld(point);
	const float d = AppPrefs().invertWheelZoom ? -distance : distance;
	fGraphics->SetViewZoom(std::max(kMinZoom, (1.0f - 0.2f * d) * ViewZoom()));
	_KeepUnder(point, w0);
}

void KovoView::Magnify(float amount, VD_Point /*point*/, int32_t /*modifiers*/, VD_Message* /*event*/)
{
	fGraphics->SetViewZoom(std::max(kMinZoom, ViewZoom() * (1.0f + amount / 2.0f)));
	_DiscardSnapshot();
	Refresh();
}

void KovoView::Rotate(float degrees, VD_Point /*point*/, int32_t modifiers, VD_Message* /*event*/)
{
	fModifiers = modifiers;
	_TurnBy(degrees * kPi / 180.0f);
}

void KovoView::Gesture(VD_Point /*point*/, int32_t /*modifiers*/, VD_Message* /*event*/)
{
	// Fit the current layer (3649) or the document frame (3621), through the main layer's
	// command dispatch.
	constexpr int32_t kFrameDocument = 3621;
	constexpr int32_t kFrameLayer = 3649;
	int32_t command = kFrameDocument;
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer != nullptr) {
		bool fits = layer->LayerType() == LT_IMAGE;
		if (layer->LayerType() == LT_VECTOR) {
			const K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
			fits = mesh != nullptr && mesh->CountPoints() > 0;
		}
		if (fits && fFramedOnDocument)
			command = kFrameLayer;
	}
	VD_Message message(command);
	if (fMainLayer != nullptr)
		fMainLayer->HandleMessage(&message);
}

void KovoView::ResetView(int32_t kind)
{
	fFramedOnDocument = kind == 2;
	if (fDoc != nullptr) {
		fDoc->SetCurrentView(this);
		fDoc->SetOutsideViewEnabled(false);
	}
	fGraphics->SetViewRotation(0.0f);
	const float a = fDoc != nullptr && fDoc->Height() > 0
	    ? float(fDoc->Width()) / float(fDoc->Height())
	    : 1.0f;
	float minX = -a;
	float maxX = a;
	float minY = -1.0f;
	float maxY = 1.0f;
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if ((kind == 0 || kind == 1) && layer != nullptr) {
		const int32_t frame = fDoc->CurFrame();
		VD_Matrix transform;
		layer->GetFullTransform(frame, transform, fDoc);
		if (layer->LayerType() != LT_VECTOR) {
			VD_BBox box;
			layer->Bounds(box);
			transform.Transform(box);
			minX = box.fMin.x;
			maxX = box.fMax.x;
			minY = box.fMin.y;
			maxY = box.fMax.y;
		} else if (const K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
		           mesh != nullptr && mesh->CountPoints() >= 2) {
			bool any = false;
			int32_t used = 0;
			float x0 = 0.0f;
			float x1 = 0.0f;
			float y0 = 0.0f;
			float y1 = 0.0f;
			for (int32_t i = 0; i < mesh->CountPoints(); i++) {
				const K_Point* point = mesh->Point(i);
				if (kind == 1 && !point->fSelected)
					continue;
				float v[4] = {point->fPos.x, point->fPos.y, 0.0f, 1.0f};
				transform.MultiplyVector4(v);
				const float w = std::max(v[3], kMinW);
				const float x = std::clamp(v[0] / w, -kMaxCoordinate, kMaxCoordinate);
				const float y = std::clamp(v[1] / w, -kMaxCoordinate, kMaxCoordinate);
				x0 = any ? std::min(x0, x) : x;
				x1 = any ? std::max(x1, x) : x;
				y0 = any ? std::min(y0, y) : y;
				y1 = any ? std::max(y1, y) : y;
				any = true;
				used++;
			}
			if (kind == 1 && used < 2) {
				// Too few selected points to frame: frame the whole layer.
				ResetView(0);
				fFramedOnDocument = false;
				return;
			}
			minX = x0;
			maxX = x1;
			minY = y0;
			maxY = y1;
		}
	}
	fGraphics->SetViewOffset(-(minX + maxX) / 2.0f, -(minY + maxY) / 2.0f);
	const float hx = (maxX - minX) / 2.0f;
	const float hy = (maxY - minY) / 2.0f;
	float zoom = kFitMargin;
	if (hx != 0.0f && hy != 0.0f) {
		const VD_Point size = _TargetSize();
		const float aspect = float(std::max(size.x, 1)) / float(std::max(size.y, 1));
		zoom = std::max(kMinZoom, kFitMargin * std::min(aspect / hx, 1.0f / hy));
	}
	fGraphics->SetViewZoom(zoom);
	_DiscardSnapshot();
	Refresh();
}

VD_Vector2 KovoView::Point2Vec(VD_Point point, const VD_Matrix* matrix)
{
	_ApplyTransform();
	const VD_Vector2 w = _ScreenToWorld(point);
	VD_Matrix m;
	m.Identity();
	if (matrix != nullptr) {
		m = *matrix;
	} else if (fDoc != nullptr && fDoc->CurrentLayer() != nullptr) {
		fDoc->CurrentLayer()->GetFullTransform(fDoc->CurFrame(), m, fDoc);
	}
	// The plane's points through the matrix, with the perspective divide.
	const auto project = [&m](float x, float y) {
		float v[4] = {x, y, 0.0f, 1.0f};
		m.MultiplyVector4(v);
		const float w = std::fabs(v[3]) > kMinW ? v[3] : kMinW;
		return VD_Vector3(v[0] / w, v[1] / w, v[2] / w);
	};
	const VD_Vector3 a = project(0.0f, 0.0f);
	const VD_Vector3 b = project(0.01f, 0.0f);
	const VD_Vector3 c = project(0.0f, 0.01f);
	VD_Vector3 n = (b - a).Cross(c - a);
	n.NormMe();
	const float z = std::fabs(n.z) > 0.0f ? (a.Dot(n) - w.x * n.x - w.y * n.y) / n.z : 0.0f;
	VD_Matrix inverse = m;
	inverse.Invert();
	float v[4] = {w.x, w.y, z, 1.0f};
	inverse.MultiplyVector4(v);
	float t = v[3];
	if (t < 0.0f)
		t = kMinW;
	if (t == 0.0f)
		return VD_Vector2(v[0], v[1]);
	return VD_Vector2(v[0] / t, v[1] / t);
}

// ---- view state ----------------------------------------------------------------------------

namespace {
// Views live on the interface thread only.
bool sKovoViewFullQuality = true;
} // namespace

void KovoView::SetFullQualityDrawing(bool on)
{
	sKovoViewFullQuality = on;
}

bool KovoView::FullQualityDrawing()
{
	return sKovoViewFullQuality;
}

uint32_t KovoView::SetQualityFlags(uint32_t flags)
{
	fQualityFlags = flags;
	uint32_t& global = KovoModelState::Instance().displayQualityFlags;
	if (_ViewportCount() < 2)
		global = flags;
	return global;
}

bool KovoView::IsStereoEnabled() const
{
	return fDoc != nullptr && fDoc->StereoSeparation() >= 1e-6f;
}

void KovoView::TurnStereoOn(bool on)
{
	fStereoOn = on && IsStereoEnabled();
	Refresh();
}

void KovoView::TurnTracingOn(bool on)
{
	fTracingOn = on;
	Refresh();
}

bool KovoView::IsTracingEnabled() const
{
	if (fTracingLayer->LoadedImage() != nullptr)
		return true;
	struct stat info {};
	return !fTracingImagePath.IsEmpty() && ::stat(fTracingImagePath.Buffer(), &info) == 0
	    && S_ISREG(info.st_mode);
}

void KovoView::SetTracingImage(const char* path)
{
	fTracingLayer->UnloadImage();
	fTracingImagePath = path != nullptr ? path : "";
	fTracingOn = !fTracingImagePath.IsEmpty();
	Refresh();
}

void KovoView::SaveTracingImage()
{
	VD_PixelBuffer* target = fImages->target;
	if (target == nullptr || target->data == nullptr)
		return;
	VD_BaseImage& snapshot = fImages->tracingSnapshot;
	if (snapshot.Allocate(target->width, target->height, 32) != 0)
		return;
	CopyPixelRows(*target, 0, 0, *snapshot.Buffer());
	fSnapshotLayer = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	fSnapshotToolName = fDoc != nullptr ? fDoc->CurrentTool() : "";
}

bool KovoView::RestoreTracingImage()
{
	VD_PixelBuffer* target = fImages->target;
	VD_PixelBuffer* copy = fImages->tracingSnapshot.Buffer();
	if (!HasTracingSnapshot() || target == nullptr || target->data == nullptr)
		return false;
	if (fDoc == nullptr || fDoc->GetDrawingLayer() != fSnapshotLayer)
		return false;
	if (copy->width != target->width || copy->height != target->height)
		return false;
	CopyPixelRows(*copy, 0, 0, *target);
	return true;
}

void KovoView::PurgeTracingImage()
{
	fImages->tracingSnapshot.Free();
}

bool KovoView::HasTracingSnapshot() const
{
	return fImages->tracingSnapshot.Width() > 0;
}

void KovoView::_DiscardSnapshot()
{
	PurgeTracingImage();
}
