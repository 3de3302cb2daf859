// The view operations scripts call on the document view that received their input, picking
// included.
#include "mainlayer/kovoview_scripting.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "mainlayer/kovoview.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/interface/tracingview.h"
#include "scripting/pkg_zelto/pkg_zelto.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/packages/pkg_vd.h"

VD_LUA_TYPE(VD_View, "VD_View");
VD_LUA_TYPE(KovoView, "KovoView");
VD_LUA_TYPE(XGraphics, "XGraphics");
VD_LUA_TYPE(ScriptInterface, "ScriptInterface");
VD_LUA_TYPE(KovoLayer, "KovoLayer");
VD_LUA_TYPE(K_Shape, "K_Shape");

namespace {

using namespace vdlua;
using SI = ScriptInterface;

// What a script gets for the trailing arguments it leaves out.
constexpr int32_t kPickRadius = 3; // view units
constexpr int32_t kOutUnset = 0; // an out-argument's value before the pick fills it
constexpr int32_t kNoneExcluded = 0; // the first and last segments a pick along a path skips
constexpr bool kStartNotSkipped = false;
constexpr bool kEndNotSkipped = false;
constexpr int32_t kAllShapes = -1; // the last shape a pick considers: negative for all
constexpr bool kClosestBone = false; // without hitOnly a pick falls back to the closest bone
constexpr int32_t kNoBoneExcluded = -1;
constexpr int32_t kNoMargin = 0;
constexpr bool kEnclosedOnly = true;
constexpr int32_t kGapPixels = 20;
constexpr bool kTurnedOff = false;
constexpr int32_t kFramedOnDocument = 2;
constexpr bool kFilled = true;
constexpr bool kOutlined = true;

class ViewTracing : public TracingView {
public:
	explicit ViewTracing(KovoView& view)
	    : fView(view)
	{
	}
	VD_PixelBuffer* CurrentImage() override { return fView.CurrentImage(); }
	int32_t GraphicsPixelScale() const override
	{
		return std::max(fView.Graphics().ViewPixelScaling(), 1);
	}
	bool KeepsHighResolutionImage() const override { return GraphicsPixelScale() > 1; }
	VD_Vector2 Point2Vec(const VD_Point& point, const VD_Matrix& layerTransform) override
	{
		return fView.Point2Vec(point, &layerTransform);
	}

private:
	KovoView& fView;
};

std::unique_ptr<TracingView> TracingOf(KovoView* view)
{
	return view != nullptr ? std::make_unique<ViewTracing>(*view) : nullptr;
}

// The three tracing-snapshot members of the script interface need a document and a view.
void SaveTracingImage(SI* self)
{
	if (self->document != nullptr && self->view != nullptr)
		self->view->SaveTracingImage();
}

bool RestoreTracingImage(SI* self)
{
	return self->document != nullptr && self->view != nullptr && self->view->RestoreTracingImage();
}

void PurgeTracingImage(SI* self)
{
	if (self->document != nullptr && self->view != nullptr)
		self->view->PurgeTracingImage();
}

rgb_color SampleColor(KovoView* view, const VD_Point& point)
{
	uint8_t rgba[4];
	view->SampleColor(point, rgba);
	return rgb_color {rgba[0], rgba[1], rgba[2], 255};
}

VD_Vector2 Point2Vec(KovoView* view, const VD_Point& point, const VD_Matrix* matrix)
{
	return view->Point2Vec(point, matrix);
}

void RefreshView(KovoView* view)
{
	// A view with its own context shows what its context draws.
	if (!view->HasContext())
		view->UpdateScreenNow();
}

// The picks. Curve and segment are in/out numbers: the edge to leave out going in (the whole
// curve with segment -1), the edge found coming back.
void BindPicking(lua_State* L)
{
	Def<[](KovoView* view, const VD_Point& point, int32_t radius) {
		return view->PickPoint(point, radius);
	},
	    kPickRadius>(L, "PickPoint");
	Def<[](KovoView* view, const VD_Point& point, int32_t& curve, int32_t& segment,
	        int32_t radius) { view->PickEdge(point, curve, segment, radius); },
	    kOutUnset, kOutUnset, kPickRadius>(L, "PickEdge");
	Def<[](KovoView* view, const VD_Point& start, const VD_Point& end, int32_t& curve,
	        int32_t& segment, int32_t first, int32_t last) {
		return view->PickEdgeAlongLine(start, end, curve, segment, first, last);
	},
	    kOutUnset, kOutUnset, kNoneExcluded, kNoneExcluded>(L, "PickEdgeAlongLine");
	Def<[](KovoView* view, const VD_Point& p0, const VD_Point& p1, const VD_Point& p2,
	        const VD_Point& p3, int32_t& curve, int32_t& segment, int32_t first, int32_t last,
	        bool skipStart, bool skipEnd) {
		const VD_Point controls[4] = {p0, p1, p2, p3};
		return view->PickEdgeAlongCurve(controls, curve, segment, first, last, skipStart, skipEnd);
	},
	    kOutUnset, kOutUnset, kNoneExcluded, kNoneExcluded, kStartNotSkipped, kEndNotSkipped>(
	    L, "PickEdgeAlongCurve");
	Def<[](KovoView* view, const VD_Point& point, int32_t& curve, int32_t& segment,
	        int32_t radius) { return view->PickGlobalEdge(point, curve, segment, radius); },
	    kOutUnset, kOutUnset, kPickRadius>(L, "PickGlobalEdge");
	Def<[](KovoView* view, const VD_Point& point, int32_t last, int32_t radius) {
		return view->PickShape(point, last, radius);
	},
	    kAllShapes, kPickRadius>(L, "PickShape");
	Def<[](KovoView* view, const VD_Point& point, int32_t last, int32_t radius) {
		return view->PickGlobalShape(point, last, radius);
	},
	    kAllShapes, kPickRadius>(L, "PickGlobalShape");
	Def<[](KovoView* view, const VD_Point& point, int32_t radius) {
		return view->PickGlobalLayer(point, radius);
	},
	    kPickRadius>(L, "PickGlobalLayer");
	Def<[](KovoView* view, const VD_Point& point, const VD_Vector2& layerPoint, KovoLayer* layer,
	        bool hitOnly, int32_t radius, int32_t excluded) {
		return view->PickBone(point, layerPoint, layer, hitOnly, radius, excluded);
	},
	    nullptr, kClosestBone, kPickRadius, kNoBoneExcluded>(L, "PickBone");
	Def<[](KovoView* view, const VD_Point& point, int32_t radius) {
		return view->PickFace(point, radius);
	},
	    kPickRadius>(L, "PickFace");
	Def<[](KovoView* view, const VD_Point& point, int32_t margin, bool enclosedOnly, int32_t gap) {
		view->FloodSelect(point, margin, enclosedOnly, gap);
	},
	    kNoMargin, kEnclosedOnly, kGapPixels>(L, "FloodSelect");
}

void BindKovoViewMembers(lua_State* L)
{
	BeginClassOf<KovoView, VD_View, VD_View>(L, "KovoView", nullptr);
	Def<&RefreshView>(L, "RefreshView");
	Def<[](KovoView* view) { view->Refresh(); }>(L, "DrawMe");
	Def<[](KovoView* view) { return static_cast<int32_t>(view->QualityFlags()); }>(
	    L, "QualityFlags");
	Def<[](KovoView* view, int32_t flags) {
		(void)view->SetQualityFlags(static_cast<uint32_t>(flags));
	}>(L, "SetQualityFlags");
	Def<[](KovoView* view, const char* path) { view->SetTracingImage(path); }>(
	    L, "SetTracingImage");
	Def<[](KovoView* view) { return view->IsTracingEnabled(); }>(L, "IsTracingEnabled");
	Def<[](KovoView* view, bool on) { view->TurnTracingOn(on); }, kTurnedOff>(L, "TurnTracingOn");
	Def<[](KovoView* view) { return view->IsTracingOn(); }>(L, "IsTracingOn");
	Def<[](KovoView* view) { return view->IsStereoEnabled(); }>(L, "IsStereoEnabled");
	Def<[](KovoView* view, bool on) { view->TurnStereoOn(on); }, kTurnedOff>(L, "TurnStereoOn");
	Def<[](KovoView* view) { return view->IsStereoOn(); }>(L, "IsStereoOn");
	Def<&SampleColor>(L, "SampleColor");
	Def<&Point2Vec, nullptr>(L, "Point2Vec");
	Def<[](KovoView* view) { return &view->Graphics(); }>(L, "Graphics");
	Def<[](KovoView* view) { return view->GPUMode(); }>(L, "GPUMode");
	Def<[](KovoView* view, int32_t kind) { view->ResetView(kind); }, kFramedOnDocument>(
	    L, "ResetView");
	Def<[](KovoView* view, const VD_Point& point) { view->PanDown(point); }>(L, "PanDown");
	Def<[](KovoView* view, const VD_Point& point) { view->PanMoved(point); }>(L, "PanMoved");
	Def<[](KovoView*, const VD_Point&) {}>(L, "PanUp");
	Def<[](KovoView* view, const VD_Point& point) { view->ZoomDown(point); }>(L, "ZoomDown");
	Def<[](KovoView* view, const VD_Point& point) { view->ZoomMoved(point); }>(L, "ZoomMoved");
	Def<[](KovoView* view, const VD_Point& point) { view->ZoomUp(point); }>(L, "ZoomUp");
	Def<[](KovoView* view, const VD_Point& point) { view->RotateDown(point); }>(L, "RotateDown");
	Def<[](KovoView* view, const VD_Point& point) { view->RotateMoved(point); }>(L, "RotateMoved");
	Def<[](KovoView*, const VD_Point&) {}>(L, "RotateUp");
	Def<[](KovoView* view, const VD_Point& point) { view->OrbitDown(point); }>(L, "OrbitDown");
	Def<[](KovoView* view, const VD_Point& point) { view->OrbitMoved(point); }>(L, "OrbitMoved");
	Def<[](KovoView*, const VD_Point&) {}>(L, "OrbitUp");
	Def<[](KovoView* view, bool fill, bool outline) { view->DrawPreviewShape(fill, outline); },
	    kFilled, kOutlined>(L, "DrawPreviewShape");
	BindPicking(L);
	EndClass(L);

	BeginClassOf<ScriptInterface>(L, "ScriptInterface", nullptr);
	Def<&SaveTracingImage>(L, "SaveTracingImage");
	Def<&RestoreTracingImage>(L, "RestoreTracingImage");
	Def<&PurgeTracingImage>(L, "PurgeTracingImage");
	EndClass(L);
}

} // namespace

void RegisterKovoViewScripting()
{
	AddZeltoBinding(&BindKovoViewMembers);
	SetTracingViewHook(&TracingOf);
}
