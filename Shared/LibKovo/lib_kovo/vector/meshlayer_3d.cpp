// A vector layer as a 3D model: the shapes' outlines extruded into slabs, revolved about the
// vertical axis, or blown up into cushions from a blurred silhouette, into the hidden 3D version.
#include "lib_kovo/vector/meshlayer.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_rowtable.h"
#include "vd_base/drawing/vd_scanlinerasterizer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

constexpr float kShortestCurve = 0.000001f;
// Squared distance under which two segment ends join.
constexpr float kJoinTolerance = 0.000001f;
constexpr float kStraightCurvature = 0.000001f;
constexpr float kShortestTangent = 0.000001f;
// The edge width of a 486-pixel-high frame, for a layer without a document.
constexpr float kDefaultEdgeWidth = 0.004115226f;
constexpr float kPi = 3.14159265f;

// Effect type ids of the image textures, whose files texture a 3D material.
constexpr int32_t kImageTextureType = 10;
constexpr int32_t kOlderImageTextureType = 6;

// Quality table: draft, then full.
struct Quality3D {
	float extrudeStep;
	float latheStep;
	int32_t leastSteps;
	int32_t mostSteps;
	int32_t latheRing;
	int32_t inflateCells;
	int32_t inflateRaster;
	bool soften;
};
constexpr Quality3D kDraft3D = {0.1f, 0.1f, 1, 10, 16, 16, 128, false};
constexpr Quality3D kFull3D = {0.05f, 0.01f, 4, 128, 64, 64, 512, true};

// Inflation: the shape's larger side spans this much of the silhouette's -1 .. 1, the height
// is this times the thickness, and outside grid points sit at this depth.
constexpr float kInflateSpan = 1.82f;
constexpr float kInflateHeight = 1.5f;
constexpr float kOutsideDepth = -0.5f;
constexpr float kInsideDepth = -0.1f;
constexpr float kNeighbourFlattening = 0.7f;
// Line pieces per Bezier when a silhouette is filled.
constexpr int32_t kSilhouetteCurvePieces = 16;

float SquaredDistance(const VD_Vector2& a, const VD_Vector2& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return dx * dx + dy * dy;
}

void ReverseSegment(MeshLayer::OutlineSegment& segment)
{
	std::swap(segment.fPoints[0], segment.fPoints[3]);
	std::swap(segment.fPoints[1], segment.fPoints[2]);
	segment.fOutlineReversed = !segment.fOutlineReversed;
}

bool PointIsCurveEnd(const K_Curve& curve, int32_t position)
{
	const K_Point* point = curve.Point(position);
	return point != nullptr && point->fCurveEnd;
}

int32_t SegmentSteps(K_Curve& curve, int32_t segment, float step, const Quality3D& quality)
{
	const int32_t count = curve.CountPoints();
	if (count == 0)
		return 1;
	const AnimVal* a = curve.Curvature(segment);
	const AnimVal* b = curve.Curvature((segment + 1) % count);
	const bool straight = (a == nullptr || std::fabs(a->CurValue()) < kStraightCurvature)
	    && (b == nullptr || std::fabs(b->CurValue()) < kStraightCurvature);
	if (straight)
		return 1;
	const int32_t steps = static_cast<int32_t>(curve.SegmentLength(segment) / step);
	return std::clamp(steps, quality.leastSteps, quality.mostSteps);
}

VD_Vector3 TangentNormal(const VD_Vector2& tangent)
{
	const float length = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
	if (length < kShortestTangent)
		return VD_Vector3(0.0f, 1.0f, 0.0f);
	return VD_Vector3(-tangent.y / length, tangent.x / length, 0.0f);
}

// A texture point (u, v) turned by rotation about (0.5, 0.5).
VD_Vector2 TurnedTexturePoint(float u, float v, float rotation)
{
	const float c = std::cos(rotation);
	const float s = std::sin(rotation);
	return VD_Vector2(0.5f + u * c - v * s, 0.5f + v * c + u * s);
}

// The path of an image texture effect; empty for other effects.
VD_String TexturePathOf(K_ShapeStyle* effect)
{
	if (effect == nullptr)
		return VD_String();
	const int32_t type = effect->StyleType();
	if (type != kImageTextureType && type != kOlderImageTextureType)
		return VD_String();
	VD_StringList files;
	effect->ListFiles(files);
	return files.Count() > 0 ? VD_String(files.StringAt(0)) : VD_String();
}

// The extrusion's tessellator: odd winding, separate triangles only, vertices kept in place.
struct CapTriangles {
	std::deque<std::array<GLdouble, 3>> vertices;
	std::vector<std::array<float, 3>> corners;
};

void CapBegin(GLenum, void*)
{
}

void CapEnd(void*)
{
}

void CapEdgeFlag(GLboolean, void*)
{
}

void CapVertex(void* vertex, void* data)
{
	const auto* coords = static_cast<const GLdouble*>(vertex);
	static_cast<CapTriangles*>(data)->corners.push_back(
	    {float(coords[0]), float(coords[1]), float(coords[2])});
}

void CapCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
	auto& caps = *static_cast<CapTriangles*>(data);
	caps.vertices.push_back({coords[0], coords[1], coords[2]});
	*out = caps.vertices.back().data();
}

class CapTessellator {
public:
	CapTessellator()
	    : fTess(gluNewTess())
	{
		if (fTess == nullptr)
			return;
		using Callback = void(GLAPIENTRY*)();
		gluTessProperty(fTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
		gluTessCallback(fTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&CapBegin));
		gluTessCallback(fTess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&CapEnd));
		gluTessCallback(fTess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&CapEdgeFlag));
		gluTessCallback(fTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&CapVertex));
		gluTessCallback(fTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&CapCombine));
	}
	CapTessellator(const CapTessellator&) = delete;
	CapTessellator& operator=(const CapTessellator&) = delete;
	~CapTessellator()
	{
		if (fTess != nullptr)
			gluDeleteTess(fTess);
	}
	GLUtesselator* Get() const { return fTess; }

private:
	GLUtesselator* fTess;
};

// One sample of an extruded contour.
struct ExtrudeSample {
	VD_Vector2 position;
	VD_Vector3 normal;
};

struct ExtrudeContour {
	std::vector<ExtrudeSample> samples;
	bool closed = false;
};

} // namespace

void MeshLayer::CollectShapeOutline(
    K_Shape* shape, std::vector<OutlineSegment>& list, bool skipCurveEnds)
{
	list.clear();
	if (shape == nullptr)
		return;
	for (int32_t e = shape->CountEdges() - 1; e >= 0; e--) {
		int32_t curveID = -1;
		int32_t segment = -1;
		shape->GetEdge(e, curveID, segment, -1, -1);
		K_Curve* curve = curveID >= 0 && curveID < fMesh->CountCurves() ? fMesh->Curve(curveID)
		                                                               : nullptr;
		if (curve == nullptr || segment < 0 || segment >= curve->CountSegments())
			continue;
		if (curve->CurveLength() < kShortestCurve)
			continue;
		if (skipCurveEnds
		    && (PointIsCurveEnd(*curve, segment)
		        || PointIsCurveEnd(*curve, (segment + 1) % curve->CountPoints())))
			continue;
		OutlineSegment record;
		record.fCurveIndex = curveID;
		record.fSegment = segment;
		record.fCurve = curve;
		curve->GetControlPoints(segment, record.fPoints);
		list.push_back(record);
	}
	if (list.empty())
		return;

	if (shape->fHasFill) {
		K_Curve* curve = list.front().fCurve;
		bool oneCurve = true;
		for (const OutlineSegment& record : list)
			oneCurve = oneCurve && record.fCurve == curve;
		if (oneCurve && curve->fClosed && int32_t(list.size()) == curve->CountSegments()) {
			std::vector<bool> seen(list.size(), false);
			bool all = true;
			for (const OutlineSegment& record : list) {
				all = all && !seen[size_t(record.fSegment)];
				seen[size_t(record.fSegment)] = true;
			}
			if (all) {
				for (size_t i = 0; i < list.size(); i++) {
					OutlineSegment& record = list[i];
					record.fSegment = int32_t(i);
					curve->GetControlPoints(record.fSegment, record.fPoints);
					record.fOutlineReversed = false;
					record.fOutlineStartsContour = i == 0;
				}
				return;
			}
		}
	} else {
		// Runs of one open curve in curve order. Every move puts a segment after its
		// predecessor, so the passes are bounded; the guard only protects against odd lists.
		const size_t count = list.size();
		size_t guard = count * count + 1;
		for (size_t i = 0; i < list.size() && guard > 0;) {
			bool moved = false;
			if (!list[i].fCurve->fClosed) {
				for (size_t k = i + 1; k < list.size(); k++) {
					if (list[k].fCurve == list[i].fCurve
					    && list[k].fSegment == list[i].fSegment - 1) {
						const OutlineSegment record = list[i];
						list.erase(list.begin() + std::ptrdiff_t(i));
						list.insert(list.begin() + std::ptrdiff_t(k), record);
						moved = true;
						break;
					}
				}
			}
			guard--;
			if (!moved)
				i++;
		}
	}

	for (size_t j = 0; j < list.size(); j++) {
		list[j].fOutlineStartsContour
		    = j == 0 || SquaredDistance(list[j].fPoints[0], list[j - 1].fPoints[3]) > kJoinTolerance;
		const VD_Vector2 end = list[j].fPoints[3];
		for (size_t k = j + 1; k < list.size(); k++) {
			const bool startJoins = SquaredDistance(list[k].fPoints[0], end) < kJoinTolerance;
			const bool endJoins = !startJoins && SquaredDistance(list[k].fPoints[3], end) < kJoinTolerance;
			if (!startJoins && !endJoins)
				continue;
			OutlineSegment record = list[k];
			if (endJoins)
				ReverseSegment(record);
			list.erase(list.begin() + std::ptrdiff_t(k));
			list.insert(list.begin() + std::ptrdiff_t(j + 1), record);
			break;
		}
	}
}

K_Material3D* MeshLayer::Material3DForShape(
    K_Shape* shape, int32_t shapeIndex, bool forSides, int32_t& materialIndex)
{
	materialIndex = shapeIndex + 1;
	K_Mesh3D* mesh = f3DMesh;
	if (mesh == nullptr || shape == nullptr || materialIndex < 1)
		return nullptr;
	// Materials follow the shapes: a shape's material sits at its index + 1, so the ones
	// before it are made too, each named after its own shape.
	while (mesh->CountMaterials() <= materialIndex) {
		const int32_t forShape = mesh->CountMaterials() - 1;
		const K_Shape* named = forShape == shapeIndex ? shape : fMesh->Shape(forShape);
		char number[16];
		std::snprintf(number, sizeof(number), "%d", static_cast<int>(forShape));
		const bool hasName = named != nullptr && named->Name() != nullptr && named->Name()[0] != '\0';
		mesh->CreateNewMaterial(hasName ? named->Name() : number);
	}
	K_Material3D* material = mesh->Material(materialIndex);

	const K_Style* styles[3] = {&shape->fMyStyle, shape->fInheritedStyle, shape->fInheritedStyle2};
	rgb_color color = shape->fMyStyle.fFillCol.CurRGB();
	rgb_color edgeColor = shape->fMyStyle.fLineCol.CurRGB();
	float edgeWidth = shape->fMyStyle.fLineWidth;
	for (int32_t i = 1; i < 3; i++) {
		const K_Style* style = styles[i];
		if (style == nullptr)
			continue;
		if (style->fDefineFillCol)
			color = style->fFillCol.CurRGB();
		if (style->fDefineLineCol)
			edgeColor = style->fLineCol.CurRGB();
		if (style->fDefineLineWidth)
			edgeWidth = style->fLineWidth;
	}
	material->fColor = color;
	material->fEdgeColor = edgeColor;
	material->fEdgeWidth = edgeWidth;
	material->fDrawEdges = shape->fHasOutline;
	for (const K_Style* style : styles) {
		if (style == nullptr)
			continue;
		const VD_String path = TexturePathOf(style->LineEffect());
		if (!path.IsEmpty())
			material->SetTexturePath(path.Buffer());
	}
	for (const K_Style* style : styles) {
		if (style == nullptr)
			continue;
		const VD_String path = TexturePathOf(forSides ? style->FillEffect2() : style->FillEffect());
		if (!path.IsEmpty())
			material->SetTexturePath(path.Buffer());
	}
	if (!shape->fHasFill) {
		material->fColor = edgeColor;
		material->fEdgeColor = rgb_color{0, 0, 0, 255};
	}
	return material;
}

void MeshLayer::Convert3D(bool fullQuality, VD_PixelBuffer* scratch)
{
	if (f3DMode == VECTOR3D_NONE || (!fullQuality && fDrawing))
		return;
	if (f3DLastMode > 0 && f3DVersion != nullptr) {
		// The static test refuses layers with a 3D version or mode; they are out of its view
		// (without taking them away from threads drawing the version meanwhile).
		fAsking3DStatic = true;
		const bool isStatic = IsGeometryStatic();
		fAsking3DStatic = false;
		if (isStatic && fLast3DQuality == fullQuality)
			return;
	}
	std::unique_lock<std::mutex> lock(f3DMutex, std::try_to_lock);
	if (!lock.owns_lock()) {
		// Another thread builds; its mesh serves this caller too.
		lock.lock();
		return;
	}
	if (f3DVersion == nullptr) {
		f3DVersion = std::make_unique<Mesh3DLayer>();
		f3DVersion->SetOwnerLayer(this);
	}
	f3DVersion->Options() = f3DOptions;
	f3DMesh = f3DVersion->Mesh();

	if (K_Material3D* first = f3DMesh->Material(0); first != nullptr)
		first->fEdgeWidth = fDocument != nullptr && fDocument->Height() > 0
		    ? 2.0f / float(fDocument->Height())
		    : kDefaultEdgeWidth;
	const int32_t shapes = fMesh->CountShapes();
	f3DMesh->Clear(f3DMode == f3DLastMode && shapes == f3DShapeCount);
	f3DLastMode = f3DMode;
	switch (f3DMode) {
	case VECTOR3D_EXTRUDE:
		Extrude3D(fullQuality);
		break;
	case VECTOR3D_LATHE:
		Lathe3D(fullQuality);
		break;
	case VECTOR3D_INFLATE:
		Inflate3D(fullQuality, scratch);
		break;
	default:
		break;
	}
	f3DMesh->RebuildNormals(false);
	f3DShapeCount = shapes;
	fLast3DQuality = fullQuality;
}

void MeshLayer::Extrude3D(bool fullQuality)
{
	K_Mesh3D* mesh = f3DMesh;
	if (mesh == nullptr)
		return;
	const Quality3D& quality = fullQuality ? kFull3D : kDraft3D;
	CapTessellator tessellator;
	const int32_t frontNormal = mesh->AddNormal(VD_Vector3(0.0f, 0.0f, 1.0f));
	const int32_t backNormal = mesh->AddNormal(VD_Vector3(0.0f, 0.0f, -1.0f));

	std::vector<OutlineSegment> outline;
	for (int32_t s = fMesh->CountShapes() - 1; s >= 0; s--) {
		K_Shape* shape = fMesh->Shape(s);
		const bool filled = shape->fHasFill;
		CollectShapeOutline(shape, outline, filled);
		if (outline.empty())
			continue;
		int32_t capMaterial = 0;
		int32_t sideMaterial = 0;
		Material3DForShape(shape, s, false, capMaterial);
		mesh->SetCurMaterial(capMaterial);
		sideMaterial = capMaterial;
		if (filled)
			Material3DForShape(shape, s, true, sideMaterial);
		const float depth = shape->f3DThickness.CurValue();

		// The samples of each contour.
		std::vector<ExtrudeContour> contours;
		for (size_t r = 0; r < outline.size(); r++) {
			const OutlineSegment& record = outline[r];
			if (record.fOutlineStartsContour || contours.empty())
				contours.emplace_back();
			ExtrudeContour& contour = contours.back();
			K_Curve& curve = *record.fCurve;
			const int32_t steps = SegmentSteps(curve, record.fSegment, quality.extrudeStep, quality);
			float start = 0.0f;
			float end = 0.0f;
			curve.GetSegmentRange(record.fSegment, start, end);
			if (record.fOutlineReversed)
				std::swap(start, end);
			const bool lastOfContour
			    = r + 1 == outline.size() || outline[r + 1].fOutlineStartsContour;
			const int32_t samples = steps;
			for (int32_t i = 0; i < samples; i++) {
				const float t = start + (end - start) * float(i) / float(steps);
				contour.samples.push_back(
				    {curve.GetPercentLocation(t, false), TangentNormal(curve.GetPercentTangent(t, false))});
			}
			if (lastOfContour && !filled) {
				// An open contour of a line ends with its end point; a closed one joins its start.
				const VD_Vector2 first = contour.samples.front().position;
				if (SquaredDistance(record.fPoints[3], first) < kJoinTolerance)
					contour.closed = true;
				else
					contour.samples.push_back({curve.GetPercentLocation(end, false),
					    TangentNormal(curve.GetPercentTangent(end, false))});
			}
			if (filled)
				contour.closed = true;
		}
		size_t total = 0;
		for (const ExtrudeContour& contour : contours)
			total += contour.samples.size();
		if (total == 0)
			continue;

		const int32_t shapePointBase = mesh->CountPoints();
		CapTriangles caps;
		if (filled && tessellator.Get() != nullptr)
			gluTessBeginPolygon(tessellator.Get(), &caps);
		size_t sampleIndex = 0;
		for (const ExtrudeContour& contour : contours) {
			if (filled && tessellator.Get() != nullptr)
				gluTessBeginContour(tessellator.Get());
			const int32_t pointBase = mesh->CountPoints();
			const int32_t textureBase = mesh->CountTexturePoints();
			const int32_t normalBase = mesh->CountNormals();
			for (const ExtrudeSample& sample : contour.samples) {
				const float f = float(sampleIndex++) / float(total);
				mesh->AddPoint(VD_Vector3(sample.position.x, sample.position.y, depth));
				mesh->AddPoint(VD_Vector3(sample.position.x, sample.position.y, -depth));
				mesh->AddTexturePoint(VD_Vector2(f, 0.0f));
				mesh->AddTexturePoint(VD_Vector2(f, 1.0f));
				mesh->AddNormal(sample.normal);
				if (filled && tessellator.Get() != nullptr) {
					caps.vertices.push_back({GLdouble(sample.position.x),
					    GLdouble(sample.position.y), GLdouble(depth)});
					gluTessVertex(tessellator.Get(), caps.vertices.back().data(),
					    caps.vertices.back().data());
				}
			}
			int32_t closingTexture = -1;
			if (contour.closed) {
				closingTexture = mesh->AddTexturePoint(VD_Vector2(1.0f, 0.0f));
				mesh->AddTexturePoint(VD_Vector2(1.0f, 1.0f));
			}
			const int32_t count = int32_t(contour.samples.size());
			const auto addSide = [&](int32_t i, int32_t next, int32_t textureNext) {
				K_Face3D face;
				face.numP = 4;
				const int32_t points[4]
				    = {pointBase + 2 * i, pointBase + 2 * i + 1, pointBase + 2 * next + 1, pointBase + 2 * next};
				const int32_t normals[4] = {normalBase + i, normalBase + i, normalBase + next, normalBase + next};
				const int32_t textures[4] = {textureBase + 2 * i, textureBase + 2 * i + 1,
				    textureNext + 1, textureNext};
				for (int32_t k = 0; k < 4; k++) {
					face.P(k) = points[k];
					face.N(k) = normals[k];
					face.T(k) = textures[k];
				}
				face.matID = sideMaterial;
				mesh->AppendFace(face);
			};
			for (int32_t i = 0; i + 1 < count; i++)
				addSide(i, i + 1, textureBase + 2 * (i + 1));
			if (contour.closed && count > 1)
				addSide(count - 1, 0, closingTexture);
			if (filled && tessellator.Get() != nullptr)
				gluTessEndContour(tessellator.Get());
		}
		if (!filled || tessellator.Get() == nullptr)
			continue;
		gluTessEndPolygon(tessellator.Get());

		// Caps on both sides, sharing the sides' points.
		std::vector<std::array<int32_t, 2>> capCorners;
		for (size_t i = 0; i + 2 < caps.corners.size(); i += 3) {
			std::array<int32_t, 3> front;
			std::array<int32_t, 3> back;
			for (size_t k = 0; k < 3; k++) {
				const auto& c = caps.corners[i + k];
				front[k] = mesh->AddUniquePoint(VD_Vector3(c[0], c[1], depth));
				back[k] = mesh->AddUniquePoint(VD_Vector3(c[0], c[1], -depth));
			}
			capCorners.push_back({front[0], back[0]});
			capCorners.push_back({front[1], back[1]});
			capCorners.push_back({front[2], back[2]});
		}
		// Planar texture over the shape's points box, one texture point per point of the shape.
		VD_Vector2 low(1e30f, 1e30f);
		VD_Vector2 high(-1e30f, -1e30f);
		for (int32_t p = 0; p < shape->CountPoints(); p++) {
			const K_Point* point = fMesh->Point(shape->GetPoint(p));
			if (point == nullptr)
				continue;
			low.x = std::min(low.x, point->fPos.x);
			low.y = std::min(low.y, point->fPos.y);
			high.x = std::max(high.x, point->fPos.x);
			high.y = std::max(high.y, point->fPos.y);
		}
		const VD_Vector2 middle((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f);
		float side = std::max(high.x - low.x, high.y - low.y);
		if (!(side > 0.0f))
			side = 1.0f;
		const float scale = shape->fEffectScale.CurValue() != 0.0f ? shape->fEffectScale.CurValue() : 1.0f;
		const VD_Vector2 offset = shape->fEffectOffset.CurValue();
		const float rotation = shape->fEffectRotation.CurValue();
		const auto capTexture = [&](const VD_Vector3& p) {
			const float u = ((p.x - middle.x) / side) / scale - offset.x;
			const float v = (-(p.y - middle.y) / side) / scale + offset.y;
			return TurnedTexturePoint(u, v, rotation);
		};
		std::map<int32_t, int32_t> textureOfPoint;
		const int32_t shapeTextureBase = mesh->CountTexturePoints();
		for (int32_t p = shapePointBase; p < mesh->CountPoints(); p++)
			mesh->AddTexturePoint(capTexture(mesh->Point(p)));
		const auto textureFor = [&](int32_t point) {
			if (point >= shapePointBase)
				return shapeTextureBase + (point - shapePointBase);
			const auto found = textureOfPoint.find(point);
			if (found != textureOfPoint.end())
				return found->second;
			const int32_t index = mesh->AddTexturePoint(capTexture(mesh->Point(point)));
			textureOfPoint.emplace(point, index);
			return index;
		};
		for (size_t i = 0; i + 2 < capCorners.size(); i += 3) {
			for (int32_t sideIndex = 0; sideIndex < 2; sideIndex++) {
				K_Face3D face;
				face.numP = 3;
				for (size_t k = 0; k < 3; k++) {
					const int32_t point = capCorners[i + k][size_t(sideIndex)];
					face.P(int32_t(k)) = point;
					face.N(int32_t(k)) = sideIndex == 0 ? frontNormal : backNormal;
					face.T(int32_t(k)) = textureFor(point);
				}
				face.matID = capMaterial;
				mesh->AppendFace(face);
			}
		}
	}
	mesh->RebuildEdgeList();
}

void MeshLayer::Lathe3D(bool fullQuality)
{
	K_Mesh3D* mesh = f3DMesh;
	if (mesh == nullptr)
		return;
	const Quality3D& quality = fullQuality ? kFull3D : kDraft3D;
	const int32_t ring = quality.latheRing;
	for (int32_t s = fMesh->CountShapes() - 1; s >= 0; s--) {
		K_Shape* shape = fMesh->Shape(s);
		std::vector<K_Curve*> curves;
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = -1;
			int32_t segment = -1;
			shape->GetEdge(e, curveID, segment, -1, -1);
			K_Curve* curve = curveID >= 0 && curveID < fMesh->CountCurves()
			    ? fMesh->Curve(curveID)
			    : nullptr;
			if (curve == nullptr || curve->CurveLength() < kShortestCurve
			    || std::find(curves.begin(), curves.end(), curve) != curves.end())
				continue;
			curves.push_back(curve);
		}
		if (curves.empty())
			continue;
		int32_t material = 0;
		Material3DForShape(shape, s, false, material);
		mesh->SetCurMaterial(material);
		const float scale = shape->fEffectScale.CurValue() != 0.0f ? shape->fEffectScale.CurValue() : 1.0f;
		const VD_Vector2 offset = shape->fEffectOffset.CurValue();
		const float rotation = shape->fEffectRotation.CurValue();

		for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
			K_Curve& curve = **it;
			std::vector<float> params;
			const int32_t segments = curve.CountSegments();
			for (int32_t seg = 0; seg < segments; seg++) {
				const int32_t steps = SegmentSteps(curve, seg, quality.latheStep, quality);
				float start = 0.0f;
				float end = 0.0f;
				curve.GetSegmentRange(seg, start, end);
				for (int32_t i = 0; i < steps; i++)
					params.push_back(start + (end - start) * float(i) / float(steps));
				if (seg == segments - 1 && !curve.fClosed)
					params.push_back(end);
			}
			if (params.empty())
				continue;
			std::vector<int32_t> ringPoints;
			std::vector<int32_t> ringNormals;
			std::vector<int32_t> ringTextures;
			for (const float t : params) {
				const VD_Vector2 profile = curve.GetPercentLocation(t, false);
				VD_Vector3 normal = TangentNormal(curve.GetPercentTangent(t, false));
				if (profile.x < 0.0f)
					normal = normal * -1.0f;
				ringPoints.push_back(mesh->CountPoints());
				ringNormals.push_back(mesh->CountNormals());
				for (int32_t j = 0; j < ring; j++) {
					const float a = 2.0f * kPi * float(j) / float(ring);
					const float c = std::cos(a);
					const float sn = std::sin(a);
					mesh->AddPoint(VD_Vector3(profile.x * c, profile.y, -profile.x * sn));
					mesh->AddNormal(VD_Vector3(normal.x * c + normal.z * sn, normal.y,
					    normal.z * c - normal.x * sn));
				}
				ringTextures.push_back(mesh->CountTexturePoints());
				for (int32_t j = 0; j <= ring; j++) {
					const float u = (float(j) / float(ring) - 0.5f) / scale - offset.x;
					const float v = (t - 0.5f) / scale + offset.y;
					mesh->AddTexturePoint(TurnedTexturePoint(u, v, rotation));
				}
			}
			const int32_t rings = int32_t(ringPoints.size());
			const auto addBand = [&](int32_t previous, int32_t current) {
				for (int32_t j = 0; j < ring; j++) {
					const int32_t next = (j + 1) % ring;
					K_Face3D face;
					face.numP = 4;
					const int32_t offsets[4] = {j, next, next, j};
					const int32_t textures[4] = {j, j + 1, j + 1, j};
					const int32_t which[4] = {previous, previous, current, current};
					for (int32_t k = 0; k < 4; k++) {
						face.P(k) = ringPoints[size_t(which[k])] + offsets[k];
						face.N(k) = ringNormals[size_t(which[k])] + offsets[k];
						face.T(k) = ringTextures[size_t(which[k])] + textures[k];
					}
					face.matID = material;
					mesh->AppendFace(face);
				}
			};
			for (int32_t g = 1; g < rings; g++)
				addBand(g - 1, g);
			if (curve.fClosed && rings > 1)
				addBand(rings - 1, 0);
		}
	}
	mesh->RebuildEdgeList();
}

void MeshLayer::Inflate3D(bool fullQuality, VD_PixelBuffer* scratch)
{
	K_Mesh3D* mesh = f3DMesh;
	if (mesh == nullptr)
		return;
	const Quality3D& quality = fullQuality ? kFull3D : kDraft3D;
	const int32_t size = quality.inflateRaster;
	const int32_t cells = quality.inflateCells;

	std::vector<uint32_t> ownRaster;
	VD_PixelBuffer raster;
	if (scratch != nullptr && scratch->data != nullptr && scratch->depth == 32
	    && scratch->width >= size && scratch->height >= size) {
		raster = *scratch;
		raster.hiRes = nullptr;
		raster.width = size;
		raster.height = size;
	} else {
		ownRaster.resize(size_t(size) * size_t(size));
		raster.data = reinterpret_cast<uint8_t*>(ownRaster.data());
		raster.width = size;
		raster.height = size;
		raster.depth = 32;
		raster.bytesPerPixel = 4;
		raster.rowBytes = size * 4;
	}
	const auto pixel = [&](int32_t x, int32_t y) {
		return raster.data + size_t(y) * size_t(raster.rowBytes) + size_t(x) * 4;
	};
	VD_ScanlineRasterizer rasterizer;
	VD_RowTable rows(raster.data, uint32_t(size), uint32_t(size), raster.rowBytes);
	std::vector<OutlineSegment> outline;

	for (int32_t s = fMesh->CountShapes() - 1; s >= 0; s--) {
		K_Shape* shape = fMesh->Shape(s);
		if (!shape->fHasFill)
			continue;
		int32_t material = 0;
		Material3DForShape(shape, s, false, material);
		mesh->SetCurMaterial(material);

		// The box of the visible edges' control points.
		VD_Vector2 low(1e30f, 1e30f);
		VD_Vector2 high(-1e30f, -1e30f);
		for (int32_t e = 0; e < shape->CountEdges(); e++) {
			int32_t curveID = -1;
			int32_t segment = -1;
			shape->GetEdge(e, curveID, segment, -1, -1);
			K_Curve* curve = curveID >= 0 && curveID < fMesh->CountCurves()
			    ? fMesh->Curve(curveID)
			    : nullptr;
			if (curve == nullptr || segment < 0 || segment >= curve->CountSegments()
			    || (shape->EdgeFlag(e) & 1) != 0 || PointIsCurveEnd(*curve, segment)
			    || PointIsCurveEnd(*curve, (segment + 1) % curve->CountPoints()))
				continue;
			VD_Vector2 points[4];
			curve->GetControlPoints(segment, points);
			for (const VD_Vector2& p : points) {
				low.x = std::min(low.x, p.x);
				low.y = std::min(low.y, p.y);
				high.x = std::max(high.x, p.x);
				high.y = std::max(high.y, p.y);
			}
		}
		const float extent = std::max(high.x - low.x, high.y - low.y);
		if (!(extent > 0.0f) || extent > 1e29f)
			continue;
		const VD_Vector2 middle((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f);
		const float scale = kInflateSpan / extent;
		const float half = float(size) * 0.5f;

		// The silhouette in opaque white.
		for (int32_t y = 0; y < size; y++)
			std::fill(pixel(0, y), pixel(0, y) + size_t(size) * 4, uint8_t(0));
		CollectShapeOutline(shape, outline, true);
		const auto toFixed = [&](const VD_Vector2& p, int32_t& fx, int32_t& fy) {
			const float px = half + (p.x - middle.x) * scale * half;
			const float py = half - (p.y - middle.y) * scale * half;
			fx = int32_t(std::lround(px * 256.0f));
			fy = int32_t(std::lround(py * 256.0f));
		};
		bool started = false;
		for (const OutlineSegment& record : outline) {
			int32_t fx = 0;
			int32_t fy = 0;
			if (record.fOutlineStartsContour || !started) {
				toFixed(record.fPoints[0], fx, fy);
				rasterizer.MoveTo(fx, fy);
				started = true;
			}
			const VD_Vector2* p = record.fPoints;
			for (int32_t i = 1; i <= kSilhouetteCurvePieces; i++) {
				const float t = float(i) / float(kSilhouetteCurvePieces);
				const float u = 1.0f - t;
				const VD_Vector2 q(
				    u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
				    u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y);
				toFixed(q, fx, fy);
				rasterizer.LineTo(fx, fy);
			}
		}
		if (!started)
			continue;
		rasterizer.Render(rows, rgb_color{255, 255, 255, 255});

		// The height field: the alpha blurred three times, held at 0 outside.
		const auto clearOutside = [&]() {
			for (int32_t y = 0; y < size; y++) {
				for (int32_t x = 0; x < size; x++) {
					uint8_t* p = pixel(x, y);
					if (p[2] == 0)
						p[3] = 0;
				}
			}
		};
		raster.BoxBlurAlpha(size / 2);
		clearOutside();
		raster.BoxBlurAlpha(size / 4);
		clearOutside();
		raster.BoxBlurAlpha(size / 8);

		// The grid, front then back.
		const int32_t side = cells + 1;
		std::vector<VD_Vector3> grid(size_t(side) * size_t(side));
		const auto rasterCoordinate = [&](int32_t i) {
			const double at = double(i) * double(size) / double(cells);
			return std::clamp(int32_t(std::lround(at)), 0, size - 1);
		};
		for (int32_t r = 0; r <= cells; r++) {
			for (int32_t c = 0; c <= cells; c++) {
				const float x = (float(c) / float(cells) * 2.0f - 1.0f) / scale + middle.x;
				const float y = (1.0f - float(r) / float(cells) * 2.0f) / scale + middle.y;
				const uint8_t* p = pixel(rasterCoordinate(c), rasterCoordinate(r));
				const float z = p[0] != 0
				    ? float(p[3]) / 255.0f * kInflateHeight * shape->f3DThickness.CurValue()
				    : kOutsideDepth;
				grid[size_t(r * side + c)] = VD_Vector3(x, y, z);
			}
		}
		const auto inside = [&](int32_t r, int32_t c) {
			return grid[size_t(r * side + c)].z > kInsideDepth;
		};
		if (quality.soften) {
			std::vector<VD_Vector3> softened = grid;
			for (int32_t r = 1; r < cells; r++) {
				for (int32_t c = 1; c < cells; c++) {
					if (!inside(r, c))
						continue;
					for (int32_t dr = -1; dr <= 1; dr++) {
						for (int32_t dc = -1; dc <= 1; dc++) {
							if ((dr != 0 || dc != 0) && !inside(r + dr, c + dc))
								softened[size_t(r * side + c)].z *= kNeighbourFlattening;
						}
					}
				}
			}
			grid = std::move(softened);
		}
		const int32_t firstPoint = mesh->CountPoints();
		const int32_t front = firstPoint;
		for (const VD_Vector3& p : grid)
			mesh->AddPoint(p);
		const int32_t back = mesh->CountPoints();
		for (const VD_Vector3& p : grid)
			mesh->AddPoint(VD_Vector3(p.x, p.y, -p.z));

		// Crossings where the outline cuts a cell side, shared by the cells on both sides.
		std::map<std::pair<int32_t, int32_t>, int32_t> crossings;
		const auto crossing = [&](int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
			const bool onRow = r0 == r1;
			const auto key = std::make_pair(onRow ? 2 * (r0 * side + std::min(c0, c1))
			                                      : 2 * (std::min(r0, r1) * side + c0) + 1,
			    0);
			const auto found = crossings.find(key);
			if (found != crossings.end())
				return found->second;
			VD_Vector3 point(0.0f, 0.0f, 0.0f);
			if (onRow) {
				const int32_t y = rasterCoordinate(r0);
				const int32_t from = rasterCoordinate(std::min(c0, c1));
				const int32_t to = rasterCoordinate(std::max(c0, c1));
				int32_t i = to;
				for (int32_t x = from + 1; x <= to; x++) {
					if (pixel(x, y)[2] != pixel(from, y)[2]) {
						i = x;
						break;
					}
				}
				point.x = ((float(i) - 0.5f) / float(size) * 2.0f - 1.0f) / scale + middle.x;
				point.y = grid[size_t(r0 * side)].y;
			} else {
				const int32_t x = rasterCoordinate(c0);
				const int32_t from = rasterCoordinate(std::min(r0, r1));
				const int32_t to = rasterCoordinate(std::max(r0, r1));
				int32_t i = to;
				for (int32_t y = from + 1; y <= to; y++) {
					if (pixel(x, y)[2] != pixel(x, from)[2]) {
						i = y;
						break;
					}
				}
				point.x = grid[size_t(c0)].x;
				point.y = (1.0f - (float(i) - 0.5f) / float(size) * 2.0f) / scale + middle.y;
			}
			const int32_t index = mesh->AddPoint(point);
			crossings.emplace(key, index);
			return index;
		};

		for (int32_t r = 0; r < cells; r++) {
			for (int32_t c = 0; c < cells; c++) {
				// Corners counter-clockwise in the layer: top-left, bottom-left, bottom-right,
				// top-right.
				const int32_t cr[4] = {r, r + 1, r + 1, r};
				const int32_t cc[4] = {c, c, c + 1, c + 1};
				bool in[4];
				int32_t code = 0;
				const int32_t bits[4] = {8, 1, 2, 4};
				for (int32_t k = 0; k < 4; k++) {
					in[k] = inside(cr[k], cc[k]);
					if (in[k])
						code |= bits[k];
				}
				if (code == 0)
					continue;
				const auto gridIndex = [&](int32_t k) { return cr[k] * side + cc[k]; };
				if (code == 15) {
					const int32_t tl = gridIndex(0);
					const int32_t bl = gridIndex(1);
					const int32_t br = gridIndex(2);
					const int32_t tr = gridIndex(3);
					mesh->AddFaceWithTexture(front + tl, front + br, front + tr);
					mesh->AddFaceWithTexture(front + tl, front + bl, front + br);
					mesh->AddFaceWithTexture(back + tr, back + br, back + tl);
					mesh->AddFaceWithTexture(back + br, back + bl, back + tl);
					continue;
				}
				// The inside region's outline; front and back indices (equal at crossings).
				std::vector<std::pair<int32_t, int32_t>> region;
				VD_Vector3 sum(0.0f, 0.0f, 0.0f);
				for (int32_t k = 0; k < 4; k++) {
					const int32_t next = (k + 1) % 4;
					if (in[k]) {
						const int32_t g = gridIndex(k);
						region.emplace_back(front + g, back + g);
						sum += grid[size_t(g)];
					}
					if (in[k] != in[next]) {
						const int32_t x = crossing(cr[k], cc[k], cr[next], cc[next]);
						region.emplace_back(x, x);
						const VD_Vector3& p = mesh->Point(x);
						sum += VD_Vector3(p.x, p.y, 0.0f);
					}
				}
				if (region.size() == 3) {
					mesh->AddFaceWithTexture(region[0].first, region[1].first, region[2].first);
					mesh->AddFaceWithTexture(region[2].second, region[1].second, region[0].second);
					continue;
				}
				const VD_Vector3 centre = sum / float(region.size());
				const int32_t frontCentre = mesh->AddPoint(centre);
				const int32_t backCentre = mesh->AddPoint(VD_Vector3(centre.x, centre.y, -centre.z));
				for (size_t k = 0; k < region.size(); k++) {
					const auto& a = region[k];
					const auto& b = region[(k + 1) % region.size()];
					mesh->AddFaceWithTexture(frontCentre, a.first, b.first);
					mesh->AddFaceWithTexture(backCentre, b.second, a.second);
				}
			}
		}

		// Planar texture over the points added for the shape; faces use point indices.
		VD_Vector2 boxLow(1e30f, 1e30f);
		VD_Vector2 boxHigh(-1e30f, -1e30f);
		for (int32_t p = firstPoint; p < mesh->CountPoints(); p++) {
			const VD_Vector3& point = mesh->Point(p);
			boxLow.x = std::min(boxLow.x, point.x);
			boxLow.y = std::min(boxLow.y, point.y);
			boxHigh.x = std::max(boxHigh.x, point.x);
			boxHigh.y = std::max(boxHigh.y, point.y);
		}
		const float width = boxHigh.x - boxLow.x > 0.0f ? boxHigh.x - boxLow.x : 1.0f;
		const float height = boxHigh.y - boxLow.y > 0.0f ? boxHigh.y - boxLow.y : 1.0f;
		const float effectScale
		    = shape->fEffectScale.CurValue() != 0.0f ? shape->fEffectScale.CurValue() : 1.0f;
		const VD_Vector2 offset = shape->fEffectOffset.CurValue();
		const float rotation = shape->fEffectRotation.CurValue();
		// Texture indices equal point indices: pad the texture list up to the shape's points.
		while (mesh->CountTexturePoints() < firstPoint)
			mesh->AddTexturePoint(VD_Vector2(0.0f, 0.0f));
		for (int32_t p = firstPoint; p < mesh->CountPoints(); p++) {
			const VD_Vector3& point = mesh->Point(p);
			const float u = ((point.x - boxLow.x) / width - 0.5f) / effectScale - offset.x;
			const float v = ((boxHigh.y - point.y) / height - 0.5f) / effectScale + offset.y;
			mesh->AddTexturePoint(TurnedTexturePoint(u, v, rotation));
		}
	}
	mesh->RebuildEdgeList();
}
