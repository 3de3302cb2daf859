// Picking in the document view: what lies under a point is found by drawing the candidates
// with the view's own renderer and transform into a pick buffer of the view's size and asking
// whether anything covered the pixels around the point. What is pickable is exactly what is
// drawn where the user sees it. The view's own picture is never touched: the pass draws into
// its own buffer and the renderer goes back to the view's target afterwards.
//
// A pass that needs particular display-quality bits (shapes: fills and strokes) opens a
// drawing pass of its own on this thread; the process-wide bits a render on a worker reads are
// never changed.
#include "mainlayer/kovoview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview_p.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/arclengthtable.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_numeric.h"

namespace {

// Display-quality bits of the shape picks: fills and strokes only; of the face picks: images
// and fills.
constexpr uint32_t kShapePickQuality = 0x4 | 0x8;
constexpr uint32_t kFacePickQuality = 0x10 | 0x4;
constexpr float kPickCurveTolerance = 10.0f;
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kClear = {0, 0, 0, 0};
constexpr rgb_color kOpaqueBlack = {0, 0, 0, 255};
// Samples of the edge searches along a line or curve: three per view unit.
constexpr float kSamplesPerUnit = 3.0f;
// Samples closer than this to a skipped end of a curve search are passed over.
constexpr float kSkipDistance = 10.0f;
constexpr int32_t kArcSamples = 100;
constexpr float kZeroBoneLength = 1e-5f;

// Shown in an editing view at the document's frame, and not left out of picking.
bool TakesPart(KovoDoc* document, KovoLayer* layer)
{
	return layer != nullptr && !layer->IsIgnoredByLayerPicker() && IsShownInView(document, layer);
}

// The children of a group-like layer that take part, in its drawing order.
std::vector<KovoLayer*> ChildrenTakingPart(KovoDoc* document, KovoLayer* layer)
{
	std::vector<KovoLayer*> children;
	auto* group = static_cast<GroupLayer*>(layer);
	for (int32_t i = 0; i < group->CountLayersByDepth(); i++) {
		KovoLayer* child = group->LayerByDepth(i);
		if (TakesPart(document, child))
			children.push_back(child);
	}
	return children;
}

std::vector<KovoLayer*> TopLevelTakingPart(KovoDoc* document)
{
	std::vector<KovoLayer*> layers;
	for (int32_t i = 0; i < document->CountLayersByDepth(); i++) {
		KovoLayer* layer = document->LayerByDepth(i);
		if (TakesPart(document, layer))
			layers.push_back(layer);
	}
	return layers;
}

K_Mesh* VectorMesh(KovoLayer* layer)
{
	MeshLayer* vector = ScriptInterface::LayerAsVector(layer);
	return vector != nullptr ? vector->Mesh() : nullptr;
}

// Whether the segment of the curve is left out of an edge pick: the excluded curve and segment
// (a whole curve with segment -1 and no range), the excluded range of that curve, segments
// with a hidden end, and edges missing from the user's edge shape.
bool EdgeLeftOut(const K_Mesh& mesh, int32_t c, int32_t s, int32_t curve, int32_t segment,
    int32_t first, int32_t last)
{
	if (curve >= 0 && curve < mesh.CountCurves() && segment == -1 && first == -1 && last == -1) {
		if (c == curve)
			return true;
	} else if (c == curve && (s == segment || (s >= first && s <= last))) {
		return true;
	}
	const K_Curve* k = mesh.Curve(c);
	const K_Point* a = k->Point(s);
	const K_Point* b = k->Point(s + 1);
	if ((a != nullptr && a->fHidden) || (b != nullptr && b->fHidden))
		return true;
	if (const K_Shape* user = mesh.UserEdgeShape())
		return !user->ContainsEdge(c, s);
	return false;
}

// A plain shape for one pick draw: unselected, fill and line on; put back exactly afterwards.
class PlainShape {
public:
	PlainShape(K_Shape& shape, bool dropStyles)
	    : fShape(shape)
	    , fSelected(shape.fSelected)
	    , fHasFill(shape.fHasFill)
	    , fHasOutline(shape.fHasOutline)
	    , fStyle(shape.fInheritedStyle)
	    , fStyle2(shape.fInheritedStyle2)
	    , fDefineLineWidth(shape.fMyStyle.fDefineLineWidth)
	    , fLineWidth(shape.fMyStyle.fLineWidth)
	{
		shape.fSelected = false;
		shape.fHasFill = true;
		shape.fHasOutline = true;
		if (!dropStyles)
			return;
		// The line width comes from the first document style that defines one.
		if (!shape.fMyStyle.fDefineLineWidth) {
			for (const K_Style* style : {shape.fInheritedStyle, shape.fInheritedStyle2}) {
				if (style != nullptr && style->fDefineLineWidth) {
					shape.fMyStyle.fDefineLineWidth = true;
					shape.fMyStyle.fLineWidth = style->fLineWidth;
					break;
				}
			}
		}
		shape.fInheritedStyle = nullptr;
		shape.fInheritedStyle2 = nullptr;
	}
	~PlainShape()
	{
		fShape.fSelected = fSelected;
		fShape.fHasFill = fHasFill;
		fShape.fHasOutline = fHasOutline;
		fShape.fInheritedStyle = fStyle;
		fShape.fInheritedStyle2 = fStyle2;
		fShape.fMyStyle.fDefineLineWidth = fDefineLineWidth;
		fShape.fMyStyle.fLineWidth = fLineWidth;
	}
	PlainShape(const PlainShape&) = delete;
	PlainShape& operator=(const PlainShape&) = delete;

private:
	K_Shape& fShape;
	bool fSelected;
	bool fHasFill;
	bool fHasOutline;
	K_Style* fStyle;
	K_Style* fStyle2;
	bool fDefineLineWidth;
	float fLineWidth;
};

float DistanceToBone(const VD_Matrix& m, float length, const VD_Vector2& v)
{
	VD_Vector2 base(0.0f, 0.0f);
	VD_Vector2 tip(length, 0.0f);
	m.Transform(base);
	m.Transform(tip);
	if (std::fabs(length) < kZeroBoneLength)
		return std::hypot(v.x - base.x, v.y - base.y);
	const float dx = tip.x - base.x;
	const float dy = tip.y - base.y;
	const float lengthSquared = dx * dx + dy * dy;
	if (lengthSquared <= 0.0f)
		return std::hypot(v.x - base.x, v.y - base.y);
	const float t = ((v.x - base.x) * dx + (v.y - base.y) * dy) / lengthSquared;
	if (t <= 0.0f)
		return std::hypot(v.x - base.x, v.y - base.y);
	if (t >= 1.0f)
		return std::hypot(v.x - tip.x, v.y - tip.y);
	return std::fabs((v.x - base.x) * dy - (v.y - base.y) * dx) / std::sqrt(lengthSquared);
}

} // namespace

// One pick pass: the renderer draws into the view's pick buffer with the view transform and
// the layer's full transform pushed, in white, flattening curves coarsely, without smoothing.
// The view's target comes back when the pass goes.
struct KovoView::PickPass {
	PickPass(KovoView& view, KovoLayer* layer, VD_Point point, int32_t radius,
	    rgb_color clearColour = kClear)
	    : fView(view)
	    , fGraphics(*view.fGraphics)
	    , fOpenGL(view.fGraphics->IsOpenGL())
	{
		Images& images = *view.fImages;
		if (images.target == nullptr)
			(void)view._PrepareRenderer();
		const VD_Point size = view._TargetSize();
		VD_BaseImage& buffer = images.pickBuffer;
		if ((buffer.Width() != size.x || buffer.Height() != size.y)
		    && buffer.Allocate(std::max(size.x, 1), std::max(size.y, 1), 32) != 0) {
			fReady = false;
			return;
		}
		fGraphics.SetOpenGL(false);
		if (fGraphics.AttachBuffer(buffer.Buffer()) != 0) {
			fReady = false;
			return;
		}
		fGraphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		fGraphics.BeginDraw();
		if (radius >= 0) {
			// Only the pick area is read back: drawing, and the clearing, stay inside it.
			const int32_t s = std::max(fGraphics.ViewPixelScaling(), 1);
			const VD_Rect area(std::clamp((point.x - radius) * s, 0, size.x - 1),
			    std::clamp((point.y - radius) * s, 0, size.y - 1),
			    std::clamp((point.x + radius) * s, 0, size.x - 1),
			    std::clamp((point.y + radius) * s, 0, size.y - 1));
			fGraphics.LoadIdentity();
			fGraphics.SetClipRect(area);
			VD_PixelBuffer part;
			if (buffer.Buffer()->SubBuffer(area, part, true) == 0)
				part.Fill(clearColour);
			fGraphics.VD_Graphics::BeginPicking(point, radius);
			fGraphics.ApplyViewTransform();
		} else {
			fGraphics.Clear(clearColour);
		}
		fGraphics.Push();
		KovoDoc* document = view.fDoc;
		if (layer != nullptr && document != nullptr) {
			VD_Matrix transform;
			layer->GetFullTransform(document->CurFrame(), transform, document);
			fGraphics.ApplyMatrix(transform);
		}
		fGraphics.SetColor(kWhite);
		fGraphics.SetPenWidth(1);
		fGraphics.SetBezierTolerance(kPickCurveTolerance);
		fGraphics.SetSmoothing(false);
	}
	~PickPass()
	{
		End();
		fGraphics.ResetClip();
		VD_PixelBuffer* target = fView.fImages->target;
		if (target != nullptr)
			(void)fGraphics.AttachBuffer(target);
		fGraphics.SetOpenGL(fOpenGL);
	}
	PickPass(const PickPass&) = delete;
	PickPass& operator=(const PickPass&) = delete;

	void End()
	{
		if (!fEnded) {
			fGraphics.EndDraw();
			fEnded = true;
		}
	}
	bool Pick() { return fReady && fGraphics.VD_Graphics::Pick(); }

	KovoView& fView;
	XGraphics& fGraphics;
	bool fOpenGL;
	bool fReady = true;
	bool fEnded = false;
};

// ---- points and edges ----------------------------------------------------------------------

int32_t KovoView::PickPoint(VD_Point point, int32_t radius)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	K_Mesh* mesh = VectorMesh(layer);
	if (mesh == nullptr)
		return -1;
	PickPass pass(*this, layer, point, radius);
	if (!pass.fReady)
		return -1;
	for (int32_t i = 0; i < mesh->CountPoints(); i++) {
		const K_Point* p = mesh->Point(i);
		if (p->fHidden)
			continue;
		pass.fGraphics.DrawMarker(p->fPos.x, p->fPos.y);
		if (pass.Pick())
			return i;
	}
	return -1;
}

bool KovoView::_PickEdgeOnLayer(KovoLayer* layer, VD_Point point, int32_t& curve,
    int32_t& segment, int32_t first, int32_t last, int32_t radius)
{
	K_Mesh* mesh = VectorMesh(layer);
	if (mesh == nullptr)
		return false;
	PickPass pass(*this, layer, point, radius);
	if (!pass.fReady)
		return false;
	const int32_t excludedCurve = curve;
	const int32_t excludedSegment = segment;
	for (int32_t c = 0; c < mesh->CountCurves(); c++) {
		const K_Curve* k = mesh->Curve(c);
		for (int32_t s = 0; s < k->CountSegments(); s++) {
			if (EdgeLeftOut(*mesh, c, s, excludedCurve, excludedSegment, first, last))
				continue;
			VD_Vector2 controls[4];
			k->GetControlPoints(s, controls);
			pass.fGraphics.DrawBezier(controls);
			if (pass.Pick()) {
				curve = c;
				segment = s;
				return true;
			}
		}
	}
	curve = -1;
	segment = -1;
	return false;
}

void KovoView::PickEdge(VD_Point point, int32_t& curve, int32_t& segment, int32_t radius)
{
	// Another kind of drawing layer gives the curve and segment back as they came.
	KovoLayer* layer = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	if (VectorMesh(layer) != nullptr)
		(void)_PickEdgeOnLayer(layer, point, curve, segment, -1, -1, radius);
}

void KovoView::_StrokeEdges(
    KovoLayer* layer, int32_t curve, int32_t segment, int32_t first, int32_t last)
{
	K_Mesh* mesh = VectorMesh(layer);
	for (int32_t c = 0; c < mesh->CountCurves(); c++) {
		const K_Curve* k = mesh->Curve(c);
		for (int32_t s = 0; s < k->CountSegments(); s++) {
			if (EdgeLeftOut(*mesh, c, s, curve, segment, first, last))
				continue;
			VD_Vector2 controls[4];
			k->GetControlPoints(s, controls);
			fGraphics->DrawBezier(controls);
		}
	}
}

namespace {

// Looks for a full-white pixel of the stroked edges in the 3 x 3 pixels around the sample.
bool FindWhiteAround(XGraphics& graphics, const VD_Vector2& sample, VD_Point& found)
{
	for (float x = sample.x - 1.0f; x <= sample.x + 1.1f; x += 1.0f) {
		for (float y = sample.y - 1.0f; y <= sample.y + 1.1f; y += 1.0f) {
			const VD_Point pixel(static_cast<int32_t>(std::lround(x)),
			    static_cast<int32_t>(std::lround(y)));
			if (graphics.IsFullWhite(pixel)) {
				found = pixel;
				return true;
			}
		}
	}
	return false;
}

} // namespace

VD_Point KovoView::_PickEdgeAlongSamples(const std::vector<VD_Vector2>& samples, VD_Point start,
    int32_t& curve, int32_t& segment, int32_t firstExcluded, int32_t lastExcluded)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	if (VectorMesh(layer) == nullptr)
		return start;
	VD_Point found;
	bool hit = false;
	{
		PickPass pass(*this, layer, start, -1, kOpaqueBlack);
		if (!pass.fReady)
			return start;
		_StrokeEdges(layer, curve, segment, firstExcluded, lastExcluded);
		pass.End();
		for (const VD_Vector2& sample : samples) {
			if (FindWhiteAround(pass.fGraphics, sample, found)) {
				hit = true;
				break;
			}
		}
	}
	if (!hit) {
		curve = -1;
		segment = -1;
		return start;
	}
	// The edge under the first white pixel, found by the plain edge pick.
	(void)_PickEdgeOnLayer(layer, found, curve, segment, firstExcluded, lastExcluded, 2);
	return found;
}

VD_Point KovoView::PickEdgeAlongLine(VD_Point start, VD_Point end, int32_t& curve,
    int32_t& segment, int32_t firstExcluded, int32_t lastExcluded)
{
	std::vector<VD_Vector2> samples;
	const float dx = float(end.x - start.x);
	const float dy = float(end.y - start.y);
	const int32_t n = static_cast<int32_t>(std::lround(kSamplesPerUnit * std::hypot(dx, dy)));
	for (int32_t j = 0; j <= n; j++) {
		const float t = n > 0 ? float(j) / float(n) : 0.0f;
		samples.emplace_back(float(start.x) + dx * t, float(start.y) + dy * t);
	}
	return _PickEdgeAlongSamples(samples, start, curve, segment, firstExcluded, lastExcluded);
}

VD_Point KovoView::PickEdgeAlongCurve(const VD_Point controls[4], int32_t& curve,
    int32_t& segment, int32_t firstExcluded, int32_t lastExcluded, bool skipStart, bool skipEnd)
{
	float bezier[8];
	for (int32_t i = 0; i < 4; i++) {
		bezier[2 * i] = float(controls[i].x);
		bezier[2 * i + 1] = float(controls[i].y);
	}
	float length = 0.0f;
	if (ArcLengthTable* table = NewBezierArcLengthTable(kArcSamples, bezier)) {
		length = table->TotalLength();
		DeleteArcLengthTable(table);
	}
	const VD_Vector2 first(bezier[0], bezier[1]);
	const VD_Vector2 last(bezier[6], bezier[7]);
	const int32_t n = static_cast<int32_t>(std::lround(kSamplesPerUnit * length));
	std::vector<VD_Vector2> samples;
	for (int32_t j = 0; j <= n; j++) {
		const VD_Vector2 p = BezierPoint(n > 0 ? float(j) / float(n) : 0.0f, bezier);
		if (skipStart && std::hypot(p.x - first.x, p.y - first.y) < kSkipDistance)
			continue;
		if (skipEnd && std::hypot(p.x - last.x, p.y - last.y) < kSkipDistance)
			continue;
		samples.push_back(p);
	}
	return _PickEdgeAlongSamples(samples, controls[0], curve, segment, firstExcluded, lastExcluded);
}

KovoLayer* KovoView::_PickGlobalEdgeIn(
    KovoLayer* layer, VD_Point point, int32_t& curve, int32_t& segment, int32_t radius)
{
	if (IsGroupLike(layer)) {
		for (KovoLayer* child : ChildrenTakingPart(fDoc, layer)) {
			if (KovoLayer* hit = _PickGlobalEdgeIn(child, point, curve, segment, radius))
				return hit;
		}
		return nullptr;
	}
	int32_t c = -1;
	int32_t s = -1;
	if (!_PickEdgeOnLayer(layer, point, c, s, -1, -1, radius))
		return nullptr;
	curve = c;
	segment = s;
	return layer;
}

KovoLayer* KovoView::PickGlobalEdge(VD_Point point, int32_t& curve, int32_t& segment, int32_t radius)
{
	if (fDoc == nullptr)
		return nullptr;
	curve = -1;
	segment = -1;
	// The bottom layers are tried first.
	for (KovoLayer* layer : TopLevelTakingPart(fDoc)) {
		if (KovoLayer* hit = _PickGlobalEdgeIn(layer, point, curve, segment, radius))
			return hit;
	}
	return nullptr;
}

// ---- shapes and layers ---------------------------------------------------------------------

bool KovoView::_PickLayerShapes(KovoLayer* layer, VD_Point point, int32_t radius, int32_t last,
    bool plain, int32_t* hit, bool firstHit)
{
	MeshLayer* vector = ScriptInterface::LayerAsVector(layer);
	K_Mesh* mesh = vector != nullptr ? vector->Mesh() : nullptr;
	if (mesh == nullptr)
		return false;
	PickPass pass(*this, layer, point, radius);
	if (!pass.fReady)
		return false;
	VD_PixelBuffer& work = *fImages->layerWork.Buffer();
	const int32_t count = mesh->CountShapes();
	const int32_t end = last >= 0 && last < count - 1 ? last : count - 1;
	bool any = false;
	for (int32_t i = 0; i <= end; i++) {
		K_Shape* shape = mesh->Shape(i);
		{
			PlainShape plainShape(*shape, plain);
			vector->DrawShapeForView(i, fDoc, pass.fGraphics, work, kPassCurrent, false, nullptr, nullptr);
		}
		if (pass.Pick()) {
			any = true;
			if (hit != nullptr)
				*hit = i;
			if (firstHit)
				break;
		}
	}
	return any;
}

int32_t KovoView::PickShape(VD_Point point, int32_t last, int32_t radius)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	if (VectorMesh(layer) == nullptr)
		return -1;
	const VD_Point size = _TargetSize();
	if (fImages->layerWork.Allocate(std::max(size.x, 1), std::max(size.y, 1), 32) != 0)
		return -1;
	KovoModelState::DrawPass quality(kShapePickQuality);
	int32_t hit = -1;
	(void)_PickLayerShapes(layer, point, radius, last, true, &hit, false);
	return hit;
}

void KovoView::_PickGlobalShapeIn(
    KovoLayer* layer, VD_Point point, int32_t last, int32_t radius, K_Shape*& hit)
{
	if (IsGroupLike(layer)) {
		for (KovoLayer* child : ChildrenTakingPart(fDoc, layer))
			_PickGlobalShapeIn(child, point, last, radius, hit);
		return;
	}
	int32_t index = -1;
	if (_PickLayerShapes(layer, point, radius, last, false, &index, false))
		hit = VectorMesh(layer)->Shape(index);
}

K_Shape* KovoView::PickGlobalShape(VD_Point point, int32_t last, int32_t radius)
{
	if (fDoc == nullptr)
		return nullptr;
	const VD_Point size = _TargetSize();
	if (fImages->layerWork.Allocate(std::max(size.x, 1), std::max(size.y, 1), 32) != 0)
		return nullptr;
	// The last hit over all layers is the topmost.
	K_Shape* hit = nullptr;
	for (KovoLayer* layer : TopLevelTakingPart(fDoc))
		_PickGlobalShapeIn(layer, point, last, radius, hit);
	return hit;
}

KovoLayer* KovoView::PickLayerAt(VD_Point point, KovoLayer* layer, int32_t radius)
{
	if (fDoc == nullptr || layer == nullptr)
		return nullptr;
	if (IsGroupLike(layer)) {
		KovoLayer* hit = nullptr;
		for (KovoLayer* child : ChildrenTakingPart(fDoc, layer)) {
			if (KovoLayer* found = PickLayerAt(point, child, radius))
				hit = found;
		}
		return hit;
	}
	KovoLayer* tested = layer;
	if (layer->LayerType() == LT_TEXT) {
		tested = static_cast<TextLayer*>(layer)->TextMeshLayer();
		if (tested == nullptr)
			return nullptr;
	}
	const VD_Point size = _TargetSize();
	if (fImages->layerWork.Allocate(std::max(size.x, 1), std::max(size.y, 1), 32) != 0)
		return nullptr;
	if (ScriptInterface::LayerAsVector(tested) != nullptr)
		return _PickLayerShapes(tested, point, radius, -1, false, nullptr, true) ? layer : nullptr;
	// Any other layer draws itself: under its parent's transform, adding its own.
	KovoLayer* parent = layer->Parent();
	PickPass pass(*this, parent != fDoc->Root() ? parent : nullptr, point, radius);
	if (!pass.fReady)
		return nullptr;
	int32_t mode = kPassCurrent;
	int32_t viewState = fLayerDrawMode;
	layer->DrawOverlay(
	    fDoc, pass.fGraphics, *fImages->layerWork.Buffer(), mode, nullptr, viewState, nullptr);
	return pass.Pick() ? layer : nullptr;
}

KovoLayer* KovoView::PickGlobalLayer(VD_Point point, int32_t radius)
{
	if (fDoc == nullptr)
		return nullptr;
	KovoLayer* hit = nullptr;
	for (KovoLayer* layer : TopLevelTakingPart(fDoc)) {
		if (KovoLayer* found = PickLayerAt(point, layer, radius))
			hit = found;
	}
	return hit;
}

// ---- bones ---------------------------------------------------------------------------------

int32_t KovoView::PickBone(VD_Point point, const VD_Vector2& layerPoint, KovoLayer* layer,
    bool hitOnly, int32_t radius, int32_t excludedBone)
{
	if (fDoc == nullptr || layer == nullptr
	    || (layer->LayerType() != LT_BONE && layer->LayerType() != LT_SWITCH))
		return -1;
	K_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
	if (skeleton == nullptr)
		return -1;
	PickPass pass(*this, layer, point, radius);
	if (!pass.fReady)
		return -1;
	XGraphics& graphics = pass.fGraphics;
	const int32_t frame = fDoc->CurFrame();
	const char* tool = fDoc->CurrentTool();
	const bool restAtZero = frame <= 0 && std::strcmp(tool, "VD_ManipulateBones") != 0
	    && std::strcmp(tool, "VD_OffsetBone") != 0 && std::strcmp(tool, "VD_BoneStrength") != 0;
	const float pixelsPerUnit
	    = float(_TargetSize().y) * graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f));
	int32_t hit = -1;
	int32_t closest = -1;
	float closestDistance = std::numeric_limits<float>::max();
	for (int32_t j = 0; j < skeleton->CountBones(); j++) {
		const K_Bone* bone = skeleton->Bone(j);
		if (bone == nullptr || j == excludedBone || bone->fHidden || !bone->IsGroupVisible(false))
			continue;
		if (KovoModelState::Instance().hideControlledBones && frame >= 1
		    && (bone->fAngleControlParent >= 0 || bone->fPosControlParent >= 0
		        || bone->fBoneDynamics.CurValue()))
			continue;
		const VD_Matrix& m = restAtZero ? bone->fRestMatrix : bone->fMovedMatrix;
		const float w = bone->DisplayWidth(pixelsPerUnit);
		const auto mapped = [&m](float x, float y) {
			VD_Vector2 v(x, y);
			m.Transform(v);
			return v;
		};
		const float length = bone->fLength;
		const VD_Vector2 base = mapped(0.0f, 0.0f);
		if (std::fabs(length) >= kZeroBoneLength) {
			const VD_Vector2 tip = mapped(length, 0.0f);
			const VD_Vector2 upper = mapped(w, w);
			const VD_Vector2 lower = mapped(w, -w);
			graphics.DrawLine(base.x, base.y, tip.x, tip.y);
			graphics.DrawLine(base.x, base.y, upper.x, upper.y);
			graphics.DrawLine(upper.x, upper.y, tip.x, tip.y);
			graphics.DrawLine(base.x, base.y, lower.x, lower.y);
			graphics.DrawLine(lower.x, lower.y, tip.x, tip.y);
			graphics.DrawLine(upper.x, upper.y, lower.x, lower.y);
		} else {
			const VD_Vector2 rim = mapped(-w, 0.0f);
			graphics.FrameCircle(base, std::hypot(rim.x - base.x, rim.y - base.y));
			const VD_Vector2 left = mapped(-w, 0.0f);
			const VD_Vector2 right = mapped(w, 0.0f);
			const VD_Vector2 down = mapped(0.0f, -w);
			const VD_Vector2 up = mapped(0.0f, w);
			graphics.DrawLine(left.x, left.y, right.x, right.y);
			graphics.DrawLine(down.x, down.y, up.x, up.y);
		}
		if (pass.Pick())
			hit = j;
		const float distance = DistanceToBone(m, length, layerPoint);
		if (distance < closestDistance) {
			closestDistance = distance;
			closest = j;
		}
	}
	if (hit >= 0)
		return hit;
	return hitOnly ? -1 : closest;
}

// ---- faces of 3D layers ---------------------------------------------------------------------

int32_t KovoView::PickFace(VD_Point point, int32_t radius)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	Mesh3DLayer* model = ScriptInterface::LayerAs3D(layer);
	if (model == nullptr)
		return -1;
	const VD_Point size = _TargetSize();
	if (fImages->layerWork.Allocate(std::max(size.x, 1), std::max(size.y, 1), 32) != 0)
		return -1;
	KovoModelState::DrawPass quality(kFacePickQuality);
	const int32_t savedDrawMode = fLayerDrawMode;
	fLayerDrawMode = 1;
	{
		// The 3D pick works on the renderer's depth buffer, over the whole target.
		PickPass pass(*this, nullptr, point, -1, kOpaqueBlack);
		if (pass.fReady) {
			XGraphics& graphics = pass.fGraphics;
			(void)graphics.Raster3D();
			const int32_t s = std::max(graphics.ViewPixelScaling(), 1);
			graphics.BeginDraw();
			KovoLayer* parent = layer->Parent();
			if (parent != nullptr && parent != fDoc->Root()) {
				VD_Matrix transform;
				parent->GetFullTransform(fDoc->CurFrame(), transform, fDoc);
				graphics.ApplyMatrix(transform);
			}
			graphics.BeginPicking(VD_Point(point.x * s, point.y * s), radius * s);
			fDoc->SetCurrentView(this);
			int32_t mode = kPassFacePick;
			int32_t viewState = fLayerDrawMode;
			layer->DrawOverlay(
			    fDoc, graphics, *fImages->layerWork.Buffer(), mode, layer, viewState, nullptr);
		}
	}
	fLayerDrawMode = savedDrawMode;
	return model->PickedFace();
}

// ---- flood selection -----------------------------------------------------------------------

void KovoView::FloodSelect(VD_Point point, int32_t margin, bool enclosedOnly, int32_t gap)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	K_Mesh* mesh = VectorMesh(layer);
	if (mesh == nullptr)
		return;
	mesh->SelectNone();
	PickPass pass(*this, layer, point, -1);
	if (!pass.fReady)
		return;
	XGraphics& graphics = pass.fGraphics;
	graphics.SetColor(rgb_color {255, 0, 0, 255});
	graphics.SetPenWidth(1);
	const float scale = float(_TargetSize().y) * graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f));
	const float extension = gap > 0 && scale > 0.0f ? float(gap) / scale : 0.0f;
	for (int32_t c = 0; c < mesh->CountCurves(); c++) {
		const K_Curve* curve = mesh->Curve(c);
		const int32_t segments = curve->CountSegments();
		VD_Vector2 first[4];
		VD_Vector2 last[4];
		for (int32_t s = 0; s < segments; s++) {
			VD_Vector2 controls[4];
			curve->GetControlPoints(s, controls);
			graphics.DrawBezier(controls);
			if (s == 0)
				std::copy(controls, controls + 4, first);
			if (s == segments - 1)
				std::copy(controls, controls + 4, last);
		}
		if (extension <= 0.0f || curve->fClosed || segments < 1)
			continue;
		// Each open end goes on straight, away from its inner control point.
		const auto extend = [&](const VD_Vector2& end, const VD_Vector2& inner, const VD_Vector2& far) {
			VD_Vector2 from = inner;
			if (std::hypot(end.x - from.x, end.y - from.y) < 1e-6f)
				from = far;
			const float dx = end.x - from.x;
			const float dy = end.y - from.y;
			const float length = std::hypot(dx, dy);
			if (length < 1e-6f)
				return;
			graphics.DrawLine(end.x, end.y, end.x + dx / length * extension,
			    end.y + dy / length * extension);
		};
		extend(first[0], first[1], first[3]);
		extend(last[3], last[2], last[0]);
	}
	graphics.SetColor(kWhite);
	const bool filled = graphics.FloodFill(point.x, point.y);
	if (!filled && enclosedOnly)
		return;
	const VD_Point size = _TargetSize();
	VD_PixelBuffer& pixels = *fImages->pickBuffer.Buffer();
	pixels.EnsureRowBytes();
	const auto pixel = [&pixels](int32_t x, int32_t y) {
		return pixels.data + size_t(y) * size_t(pixels.rowBytes) + size_t(x) * 4;
	};
	const auto isWhite = [&](int32_t x, int32_t y) {
		const uint8_t* p = pixel(x, y);
		return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
	};
	if (enclosedOnly) {
		for (int32_t x = 0; x < size.x; x++) {
			if (isWhite(x, 0) || isWhite(x, size.y - 1))
				return;
		}
		for (int32_t y = 0; y < size.y; y++) {
			if (isWhite(0, y) || isWhite(size.x - 1, y))
				return;
		}
	}
	const int32_t s = std::max(graphics.ViewPixelScaling(), 1);
	for (int32_t c = 0; c < mesh->CountCurves(); c++) {
		K_Curve* curve = mesh->Curve(c);
		const int32_t segments = curve->CountSegments();
		for (int32_t i = 0; i < segments; i++) {
			VD_Point middle;
			if (!graphics.WorldToScreen(curve->PointOnSegment(i, 0.5f), middle))
				continue;
			bool inside = false;
			for (int32_t y = middle.y * s - margin; y <= middle.y * s + margin && !inside; y++) {
				for (int32_t x = middle.x * s - margin; x <= middle.x * s + margin && !inside; x++) {
					if (x >= 0 && y >= 0 && x < size.x && y < size.y)
						inside = pixel(x, y)[1] != 0;
				}
			}
			if (!inside)
				continue;
			if (K_Point* p = curve->Point(i))
				p->fSelected = true;
			if (i < curve->CountPoints() - 1) {
				if (K_Point* p = curve->Point(i + 1))
					p->fSelected = true;
			}
		}
	}
}
