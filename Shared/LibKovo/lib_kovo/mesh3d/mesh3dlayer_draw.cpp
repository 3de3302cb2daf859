// The 3D layer's drawing pipeline and its render. Points are transformed once per drawing into
// the layer's point cache; faces are filled in list order through a depth-tested rasteriser, so
// nothing is sorted. Polygons whose clip-space depth spans too much are cut into four, at most
// five times, so that their affine interpolation stays close to the perspective one.

#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer_draw_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_media/pictures/vd_cachedimage.h"

namespace {

// Floats per point record of the cache: clip x, y, z, w, then layer x, y, z.
constexpr size_t kRecordFloats = 7;
// A normal's offset when its light is measured through the transforms.
constexpr float kNormalProbe = 0.001f;
// The longest an edge extension gets, in edge lengths.
constexpr float kMaxExtensionPerLength = 5.0f;

float Random01()
{
	return static_cast<float>(Rand15()) / 32767.0f;
}

// The material of one face of an edge: negative indices are material 0 (which draws no edges),
// indices past the list none.
K_Material3D* EdgeMaterial(K_Mesh3D& mesh, int32_t index)
{
	if (index >= mesh.CountMaterials())
		return nullptr;
	return mesh.Material(index);
}

bool HasPixels(VD_CachedImage* image)
{
	return image != nullptr && image->HasPixels();
}

// Every target pixel the plain average of its factor x factor block, written over the top left
// of the work buffer.
void ReduceBlocks(VD_PixelBuffer& work, int32_t width, int32_t height, int32_t factor)
{
	const uint32_t area = static_cast<uint32_t>(factor * factor);
	for (int32_t y = 0; y < height; y++) {
		uint8_t* out = work.data + static_cast<ptrdiff_t>(y) * work.rowBytes;
		for (int32_t x = 0; x < width; x++) {
			uint32_t sums[4] = {0, 0, 0, 0};
			for (int32_t q = 0; q < factor; q++) {
				const uint8_t* in = work.data
				    + static_cast<ptrdiff_t>(y * factor + q) * work.rowBytes
				    + static_cast<ptrdiff_t>(x * factor) * 4;
				for (int32_t c = 0; c < factor * 4; c++)
					sums[c & 3] += in[c];
			}
			for (int32_t c = 0; c < 4; c++)
				out[4 * x + c] = static_cast<uint8_t>(sums[c] / area);
		}
	}
}

} // namespace

// The depth rasteriser as a sink

void Mesh3DRasterSink::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
	fRaster.SetColor(red, green, blue);
}

void Mesh3DRasterSink::SetLineWidth(int32_t width)
{
	fRaster.SetLineWidth(width);
}

void Mesh3DRasterSink::SetMaterial(K_Material3D* material)
{
	VD_CachedImage* texture = material != nullptr ? material->TextureImage() : nullptr;
	VD_CachedImage* opacity = material != nullptr ? material->OpacityImage() : nullptr;
	fRaster.SetTexture(HasPixels(texture) ? texture->Buffer() : nullptr);
	fRaster.SetSecondSource(HasPixels(opacity) ? opacity->Buffer() : nullptr);
}

void Mesh3DRasterSink::Fill(VD_RasterPolygon& polygon)
{
	(void)fRaster.FillPolygon(polygon);
}

// The pipeline's small rules

int32_t mesh3d_draw::HatchStrokeCount(int32_t density, float light)
{
	const float h = static_cast<float>(density) / 50.0f * (1.0f - light);
	if (!(h >= 0.5f))
		return 0;
	// Hostile densities stay within a face's reach.
	return static_cast<int32_t>(std::floor(std::min(h, 1000.0f) + 0.5f));
}

int32_t mesh3d_draw::ThinningStep(int32_t limit, int32_t faceCount)
{
	if (faceCount <= 0)
		return 9;
	const double step = std::floor(double(limit) * 10.0 / double(faceCount) + 0.5);
	return static_cast<int32_t>(std::clamp(step, 1.0, 9.0));
}

float mesh3d_draw::LightValue(const VD_Vector3& normal, const VD_Vector3& light)
{
	const float d = normal.Dot(light);
	return d > 0.0f ? std::min(0.1f + d, 1.0f) : 0.1f;
}

VD_Vector3 mesh3d_draw::LightDirection(float pan, float tilt)
{
	// (-1, 1, 2) turned by pan about x, then by tilt about y.
	const float y = std::cos(pan) - 2.0f * std::sin(pan);
	const float r = 2.0f * std::cos(pan) + std::sin(pan);
	VD_Vector3 light(std::sin(tilt) * r - std::cos(tilt), y, std::cos(tilt) * r + std::sin(tilt));
	light.NormMe();
	return light;
}

// One drawing

Mesh3DDrawing::Mesh3DDrawing(Mesh3DLayer& layer, KovoDoc* document)
    : fLayer(layer)
    , fDocument(document)
    , fMesh(*layer.Mesh())
    , fOptions(layer.Options())
{
	fDocFrame = document != nullptr ? document->CurFrame() : 0;
	fLayerFrame = layer.CurFrame() - layer.TotalTimingOffset();
	if (document != nullptr && document->Height() > 0)
		fDocHeight = static_cast<float>(document->Height());

	const VD_Vector2 panTilt
	    = document != nullptr ? document->fCameraPanTilt.CurValue() : VD_Vector2(0.0f, 0.0f);
	fLight = mesh3d_draw::LightDirection(panTilt.x, panTilt.y);

	KovoLayer* owner = layer.OwnerLayer();
	(owner != nullptr ? owner : static_cast<KovoLayer*>(&layer))
	    ->GetFullTransform(fDocFrame, fFull, nullptr);

	if (const auto* vector = dynamic_cast<const MeshLayer*>(owner);
	    vector != nullptr && vector->f3DMode == VECTOR3D_LATHE)
		fSkeleton = kovolayer_bones::SkeletonOf(owner->ControllingBoneLayer());
	if (KovoLayer* bones = layer.ControllingBoneLayer(); bones != nullptr)
		fSkeleton = kovolayer_bones::SkeletonOf(bones);
	if (fDocFrame == 0 && !kovolayer_bones::IsBoneTool(document))
		fSkeleton = nullptr;
	fDeform = fSkeleton != nullptr && layer.LayerParentBone() == -3;

	fSavedClockwise = fMesh.Clockwise();
	fWinding = fSavedClockwise != (layer.fFlipH.CurValue() != layer.fFlipV.CurValue());
	fMesh.SetClockwise(fWinding);

	if (owner != nullptr)
		owner->GetTransformToBoneLayer(fDocFrame, fToBone, document);
	else
		layer.GetTransformToBoneLayer(fLayerFrame, fToBone, document);
	fFromBone = fToBone;
	fFromBone.Invert();

	fFaceDefault = fMesh.DefaultColor();
	fEdgeDefault = fMesh.DefaultEdgeColor();
}

Mesh3DDrawing::~Mesh3DDrawing()
{
	fMesh.SetClockwise(fSavedClockwise);
}

void Mesh3DDrawing::LayerTransform(VD_Matrix& out) const
{
	if (KovoLayer* owner = fLayer.OwnerLayer(); owner != nullptr)
		owner->GetLayerTransform(fDocFrame, out, fDocument);
	else
		fLayer.GetLayerTransform(fLayerFrame, out, fDocument);
}

void Mesh3DDrawing::SqueezeDepth(VD_Matrix& projection) const
{
	const KovoLayer* owner = fLayer.OwnerLayer();
	if (!fLayer.IsImmuneToCameraInherited()
	    && (owner == nullptr || !owner->IsImmuneToCameraInherited()))
		return;
	VD_BBox bounds;
	fLayer.Bounds(bounds);
	if (bounds.fEmpty)
		return;
	const float size = std::max({bounds.fMax.x - bounds.fMin.x, bounds.fMax.y - bounds.fMin.y,
	    bounds.fMax.z - bounds.fMin.z});
	// A flat model has no depth to squeeze.
	if (!(size > 0.0f))
		return;
	projection.Scale(1.0f, 1.0f, 0.5f / size);
}

VD_Vector3 Mesh3DDrawing::Deform(const VD_Vector3& point) const
{
	if (!fDeform)
		return point;
	VD_Vector3 bone = point;
	fToBone.TransformPoint3(bone);
	VD_Vector2 moved;
	fSkeleton->DeformPoint(VD_Vector2(bone.x, bone.y), moved);
	VD_Vector3 back(moved.x, moved.y, bone.z);
	fFromBone.TransformPoint3(back);
	return back;
}

VD_Vector3 Mesh3DDrawing::_CachedPoint(int32_t index) const
{
	const float* record = fLayer.fPointCache.data() + size_t(index) * kRecordFloats;
	return VD_Vector3(record[4], record[5], record[6]);
}

void Mesh3DDrawing::_ClipCorner(int32_t index, float out[4]) const
{
	const float* record = fLayer.fPointCache.data() + size_t(index) * kRecordFloats;
	std::copy(record, record + 4, out);
}

void Mesh3DDrawing::_Project(const VD_Vector3& point, float out[4]) const
{
	out[0] = point.x;
	out[1] = point.y;
	out[2] = point.z;
	out[3] = 1.0f;
	fProjection.MultiplyVector4(out);
}

bool Mesh3DDrawing::_CornersValid(const K_Face3D& face) const
{
	if (face.numP < 1 || face.numP > 4)
		return false;
	for (int32_t k = 0; k < face.numP; k++) {
		if (face.P(k) < 0 || face.P(k) >= fMesh.CountPoints())
			return false;
	}
	return true;
}

void Mesh3DDrawing::PlacePoints(const VD_Matrix& projection)
{
	fProjection = projection;
	const int32_t count = fMesh.CountPoints();
	std::vector<float>& cache = fLayer.fPointCache;
	if (cache.size() < size_t(count) * kRecordFloats)
		cache.assign(size_t(count) * kRecordFloats, 0.0f);

	VD_Vector3 low(1000000.0f, 1000000.0f, 1000000.0f);
	VD_Vector3 high(-1000000.0f, -1000000.0f, -1000000.0f);
	for (int32_t i = 0; i < count; i++) {
		const VD_Vector3 p = fMesh.Point(i);
		low = VD_Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
		high = VD_Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
		const VD_Vector3 placed = Deform(p);
		float* record = cache.data() + size_t(i) * kRecordFloats;
		_Project(placed, record);
		record[4] = placed.x;
		record[5] = placed.y;
		record[6] = placed.z;
	}
	fModelSize = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
	fExtension = fModelSize * fOptions.fEdgeExtension;

	for (int32_t f = 0; f < fMesh.CountFaces(); f++) {
		K_Face3D& face = *fMesh.Face(f);
		if (face.numP < 3 || !_CornersValid(face))
			continue;
		const VD_Vector3 p1 = _CachedPoint(face.p1);
		const VD_Vector3 p2 = _CachedPoint(face.p2);
		const VD_Vector3 p3 = _CachedPoint(face.p3);
		face.normal = (p3 - p2).Cross(p1 - p2);
		face.normal.NormMe();
		VD_Vector3 c[3];
		for (int32_t k = 0; k < 3; k++) {
			float clip[4];
			_ClipCorner(face.P(k), clip);
			c[k] = VD_Vector3(clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]);
		}
		face.viewNormal = (c[2] - c[1]).Cross(c[0] - c[1]);
		face.viewNormal.NormMe();
		if (fWinding) {
			face.normal = face.normal * -1.0f;
			face.viewNormal = face.viewNormal * -1.0f;
		}
	}
}

float Mesh3DDrawing::_CornerLight(const K_Face3D& face, int32_t corner) const
{
	const VD_Vector3 n = fMesh.Normal(face.N(corner));
	// An absent normal lights nothing.
	if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
		return 0.1f;
	const VD_Vector3 p = fMesh.Point(face.P(corner));
	VD_Vector3 a = Deform(p);
	VD_Vector3 b = Deform(p + n * kNormalProbe);
	fFull.TransformPoint3(a);
	fFull.TransformPoint3(b);
	VD_Vector3 turned = b - a;
	if (turned.SquaredMag() == 0.0f)
		return 0.1f;
	turned.NormMe();
	return mesh3d_draw::LightValue(turned, fLight);
}

void Mesh3DDrawing::_Subdivide(
    Mesh3DPolygonSink& sink, VD_RasterPolygon& polygon, float threshold, int32_t level)
{
	float low = polygon.vertices[0].z;
	float high = low;
	for (int32_t k = 1; k < polygon.count; k++) {
		low = std::min(low, polygon.vertices[k].z);
		high = std::max(high, polygon.vertices[k].z);
	}
	if (level >= mesh3d_draw::kMaxSubdivisionLevel || !(high - low > threshold)) {
		VD_RasterPolygon copy = polygon;
		sink.Fill(copy);
		return;
	}
	if (polygon.count != 3 && polygon.count != 4)
		return;
	const auto mid = [](const VD_RasterVertex& a, const VD_RasterVertex& b) {
		VD_RasterVertex m {};
		m.x = (a.x + b.x) * 0.5f;
		m.y = (a.y + b.y) * 0.5f;
		m.z = (a.z + b.z) * 0.5f;
		m.w = (a.w + b.w) * 0.5f;
		m.intensity = (a.intensity + b.intensity) * 0.5f;
		m.u = (a.u + b.u) * 0.5f;
		m.v = (a.v + b.v) * 0.5f;
		return m;
	};
	const VD_RasterVertex* v = polygon.vertices;
	VD_RasterPolygon piece;
	piece.Clear();
	piece.kind = polygon.kind;
	piece.count = polygon.count;
	if (polygon.count == 3) {
		const VD_RasterVertex m01 = mid(v[0], v[1]);
		const VD_RasterVertex m12 = mid(v[1], v[2]);
		const VD_RasterVertex m20 = mid(v[2], v[0]);
		const VD_RasterVertex pieces[4][3] = {
		    {m01, m12, m20}, {v[0], m01, m20}, {m01, v[1], m12}, {m20, m12, v[2]}};
		for (const auto& corners : pieces) {
			std::copy(corners, corners + 3, piece.vertices);
			_Subdivide(sink, piece, threshold, level + 1);
		}
		return;
	}
	const VD_RasterVertex m01 = mid(v[0], v[1]);
	const VD_RasterVertex m12 = mid(v[1], v[2]);
	const VD_RasterVertex m23 = mid(v[2], v[3]);
	const VD_RasterVertex m30 = mid(v[3], v[0]);
	const VD_RasterVertex centre = mid(mid(v[0], v[1]), mid(v[2], v[3]));
	const VD_RasterVertex pieces[4][4] = {{v[0], m01, centre, m30}, {m01, v[1], m12, centre},
	    {centre, m12, v[2], m23}, {m30, centre, m23, v[3]}};
	for (const auto& corners : pieces) {
		std::copy(corners, corners + 4, piece.vertices);
		_Subdivide(sink, piece, threshold, level + 1);
	}
}

void Mesh3DDrawing::_Line(Mesh3DPolygonSink& sink, const float a[4], const float b[4])
{
	VD_RasterPolygon line;
	line.Clear();
	line.kind = kRasterFlat;
	line.count = 2;
	const float* ends[2] = {a, b};
	for (int32_t k = 0; k < 2; k++) {
		VD_RasterVertex& corner = line.vertices[k];
		corner.x = ends[k][0];
		corner.y = ends[k][1];
		corner.z = ends[k][2];
		corner.w = ends[k][3];
		corner.intensity = 1.0f;
	}
	sink.Fill(line);
}

void Mesh3DDrawing::DrawFaces(Mesh3DPolygonSink& sink, const FaceOptions& options)
{
	const int32_t mode = fOptions.fShadingMode;
	const bool normals = fMesh.CountNormals() > 0;
	const rgb_color shading = fOptions.fShadingColor;
	sink.SetColor(fFaceDefault.r, fFaceDefault.g, fFaceDefault.b);
	sink.SetMaterial(nullptr);
	sink.SetLineWidth(1);

	// The remembered material and tag; a first face without material keeps the defaults.
	bool refetch = false;
	int32_t lastMaterial = -1;
	int32_t lastTag = -100;
	K_Material3D* material = nullptr;
	for (int32_t f = 0; f < fMesh.CountFaces(); f++) {
		if (f % 10 >= options.thinningStep)
			continue;
		const K_Face3D& face = *fMesh.Face(f);
		// Faces naming points the mesh lacks (after a removal, or from a faulty file) are left out.
		if (!_CornersValid(face))
			continue;
		if (refetch || face.matID != lastMaterial
		    || (mode == SHADING_EXTRUDED_EDGE && face.groupTag != lastTag)) {
			refetch = false;
			lastMaterial = face.matID;
			lastTag = face.groupTag;
			// An index past the list names no material, as a negative one does.
			material = face.matID >= 0 && face.matID < fMesh.CountMaterials()
			    ? fMesh.Material(face.matID)
			    : nullptr;
			if (material != nullptr) {
				const rgb_color colour = mode == SHADING_EXTRUDED_EDGE && face.groupTag == 1
				    ? shading
				    : material->fColor;
				sink.SetColor(colour.r, colour.g, colour.b);
			} else {
				sink.SetColor(fFaceDefault.r, fFaceDefault.g, fFaceDefault.b);
			}
			sink.SetMaterial(material);
		}
		if (material != nullptr && material->fColor.a < 128 && !HasPixels(material->OpacityImage()))
			continue;

		const bool textured = options.textures && material != nullptr
		    && HasPixels(material->TextureImage()) && face.t1 >= 0;
		uint8_t kind = kRasterFlat;
		if (textured) {
			kind = options.viewKinds ? uint8_t(kRasterTexture) : uint8_t(kRaster3DFilteredTexture);
			if (normals && mode == SHADING_TOON)
				kind = kRasterToonTexture;
			else if (normals && mode == mesh3d_draw::kShadingSmooth)
				kind = kRasterShadedTexture;
		} else if (normals && mode == SHADING_TOON) {
			kind = kRasterToonFlat;
		} else if (normals && mode == mesh3d_draw::kShadingSmooth) {
			kind = kRasterShadedFlat;
		}

		VD_RasterPolygon polygon;
		polygon.Clear();
		polygon.kind = kind;
		polygon.count = face.numP;
		float lights[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		for (int32_t k = 0; k < face.numP; k++) {
			VD_RasterVertex& corner = polygon.vertices[k];
			float clip[4];
			_ClipCorner(face.P(k), clip);
			corner.x = clip[0];
			corner.y = clip[1];
			corner.z = clip[2];
			corner.w = clip[3];
			const VD_Vector2 uv = fMesh.TexturePoint(face.T(k));
			corner.u = uv.x;
			corner.v = uv.y;
			if (mode != SHADING_NONE)
				lights[k] = _CornerLight(face, k);
			corner.intensity = lights[k];
		}
		if (options.fill) {
			_Subdivide(sink, polygon, options.depthThreshold, 0);
			if (options.filled != nullptr)
				options.filled(f, options.filledData);
		}
		if (options.hatch && mode == SHADING_HATCHED) {
			sink.SetTexturing(false);
			int32_t strokes = 0;
			for (int32_t k = 0; k < face.numP; k++)
				strokes += mesh3d_draw::HatchStrokeCount(fOptions.fShadingDensity, lights[k]);
			if (strokes > 0) {
				DrawHatch(sink, face, lights);
				refetch = true;
			}
			sink.SetTexturing(textured);
		}
	}
}

void Mesh3DDrawing::DrawHatch(Mesh3DPolygonSink& sink, const K_Face3D& face, const float* lights)
{
	const int32_t n = face.numP;
	const rgb_color shading = fOptions.fShadingColor;
	for (int32_t k = 0; k < n; k++) {
		const int32_t strokes = mesh3d_draw::HatchStrokeCount(fOptions.fShadingDensity, lights[k]);
		if (strokes == 0)
			continue;
		sink.SetColor(shading.r, shading.g, shading.b);
		for (int32_t s = 0; s < strokes; s++) {
			const auto edgePoint = [&]() {
				const int32_t i = Rand15() % n;
				const VD_Vector3 a = _CachedPoint(face.P(i));
				const VD_Vector3 b = _CachedPoint(face.P((i + 1) % n));
				return a + (b - a) * Random01();
			};
			const VD_Vector3 a1 = edgePoint();
			const VD_Vector3 a2 = edgePoint();
			const VD_Vector3 e1 = a1 + (a2 - a1) * (Random01() + 0.5f);
			const VD_Vector3 e2 = a2 + (a1 - a2) * (Random01() + 0.5f);
			float c1[4];
			float c2[4];
			_Project(e1, c1);
			_Project(e2, c2);
			_Line(sink, c1, c2);
		}
	}
}

void Mesh3DDrawing::DrawEdges(Mesh3DPolygonSink& sink, float factor, int32_t thinningStep)
{
	if ((!fOptions.fSilhouetteEdges && !fOptions.fMaterialEdges && !fOptions.fCreaseEdges)
	    || fMesh.CountEdges() == 0)
		return;
	const float defaultWidth = fMesh.DefaultEdgeWidth();
	const auto pixels = [&](float width) {
		const float value = fDocHeight * width * fLineScale * factor;
		return std::isfinite(value) ? static_cast<int32_t>(std::clamp(value, 0.0f, 10000.0f)) : 0;
	};
	sink.SetColor(fEdgeDefault.r, fEdgeDefault.g, fEdgeDefault.b);
	sink.SetLineWidth(pixels(defaultWidth));
	const float creaseCosine = std::cos(fOptions.fCreaseAngle);
	const bool fromVector = fLayer.OwnerLayer() != nullptr;
	const int32_t faces = fMesh.CountFaces();

	for (int32_t e = 0; e < fMesh.CountEdges(); e++) {
		if (e % 10 >= thinningStep)
			continue;
		const K_Edge3D& edge = *fMesh.Edge(e);
		// Open borders, and edges whose faces or points are gone, are never drawn.
		if (edge.f1 < 0 || edge.f2 < 0 || edge.f1 >= faces || edge.f2 >= faces
		    || edge.p1 < 0 || edge.p2 < 0 || edge.p1 >= fMesh.CountPoints()
		    || edge.p2 >= fMesh.CountPoints())
			continue;
		const K_Face3D& a = *fMesh.Face(edge.f1);
		const K_Face3D& b = *fMesh.Face(edge.f2);
		if (a.numP < 3 || b.numP < 3 || !_CornersValid(a) || !_CornersValid(b))
			continue;
		if (fOptions.fBackfaceRemoval && a.viewNormal.z < 0.0f && b.viewNormal.z < 0.0f)
			continue;

		bool chosen = false;
		rgb_color colour = fEdgeDefault;
		float width = defaultWidth;
		if (fOptions.fMaterialEdges && a.matID != b.matID) {
			const K_Material3D* first = EdgeMaterial(fMesh, a.matID);
			const K_Material3D* second = EdgeMaterial(fMesh, b.matID);
			if ((first != nullptr && first->fDrawEdges)
			    || (second != nullptr && second->fDrawEdges)) {
				chosen = true;
				colour = second != nullptr ? second->fEdgeColor : fEdgeDefault;
				width = std::max(first != nullptr ? first->fEdgeWidth : defaultWidth,
				    second != nullptr ? second->fEdgeWidth : defaultWidth);
			}
		}
		if (fOptions.fSilhouetteEdges
		    && ((a.viewNormal.z > 0.0f && b.viewNormal.z < 0.0f)
		        || (a.viewNormal.z < 0.0f && b.viewNormal.z > 0.0f))) {
			chosen = true;
			colour = fEdgeDefault;
			width = defaultWidth;
		}
		if (!chosen && fOptions.fCreaseEdges && a.normal.Dot(b.normal) < creaseCosine)
			chosen = true;
		if (!chosen)
			continue;
		if (fromVector) {
			const K_Material3D* first = EdgeMaterial(fMesh, a.matID);
			colour = first != nullptr ? first->fEdgeColor : fEdgeDefault;
			width = first != nullptr ? first->fEdgeWidth : defaultWidth;
		}
		sink.SetColor(colour.r, colour.g, colour.b);
		sink.SetLineWidth(pixels(width));

		if (!(fExtension > 0.000001f)) {
			float c1[4];
			float c2[4];
			_ClipCorner(edge.p1, c1);
			_ClipCorner(edge.p2, c2);
			_Line(sink, c1, c2);
			continue;
		}
		const VD_Vector3 p1 = _CachedPoint(edge.p1);
		const VD_Vector3 p2 = _CachedPoint(edge.p2);
		const VD_Vector3 along = p2 - p1;
		const float length = std::sqrt(along.SquaredMag());
		const float most = std::min(kMaxExtensionPerLength * length, fExtension);
		const auto reach = [most]() { return most / 4.0f + (most - most / 4.0f) * Random01(); };
		VD_Vector3 direction = along;
		if (length > 0.0f)
			direction = along / length;
		const VD_Vector3 first = p2 + direction * reach();
		const VD_Vector3 second = p1 - direction * reach();
		float c1[4];
		float c2[4];
		_Project(first, c1);
		_Project(second, c2);
		_Line(sink, c1, c2);
	}
}

// The render

int32_t Mesh3DLayer::CountDrawPasses() const
{
	return 1;
}

void Mesh3DLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& /*scratch*/, int32_t /*pass*/, ExportSettings& settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (target.data == nullptr || target.width <= 0 || target.height <= 0
	    || graphics.Height() <= 0)
		return;
	// The graphics' matrix is put back afterwards, so a full stack draws nothing.
	if (graphics.MatrixTop() >= VD_Graphics::kMatrixDepth - 1)
		return;

	Mesh3DDrawing drawing(*this, document);
	for (int32_t i = 0; i < fMesh->CountMaterials(); i++)
		fMesh->MaterialAt(i)->UpdateImages(drawing.LayerFrame(), 32);

	graphics.Push();
	if (fOwnerLayer == nullptr && IsImmuneToCamera())
		ApplyParentTransforms(drawing.LayerFrame(), graphics);
	VD_Matrix own;
	drawing.LayerTransform(own);
	graphics.ApplyMatrix(own);

	const float zoom = HasScaleCompensation()
	    ? graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f)) * ScaleNormalization()
	    : graphics.ViewZoom();
	drawing.SetLineScale(float(graphics.Height()) / drawing.DocumentHeight() * zoom);

	// Supersampling into the lent work image, halving the factor while it cannot be had.
	int32_t factor = 1;
	VD_PixelBuffer drawInto = target;
	VD_BaseImage* work = settings.workImage;
	if (settings.antialiasing && target.depth == 32 && work != nullptr) {
		factor = settings.extraImageQuality ? 4 : 2;
		while (factor >= 2
		    && work->Allocate(factor * target.width, factor * target.height, 32) != 0) {
			work->Free();
			factor /= 2;
		}
		if (factor >= 2 && work->HasPixels()) {
			work->Buffer()->Fill(rgb_color {0, 0, 0, 0});
			drawInto = *work->Buffer();
		} else {
			factor = 1;
		}
	}

	if (settings.raster == nullptr)
		settings.AdoptRaster(std::make_unique<VD_Raster3D>());
	VD_Raster3D& raster = *settings.raster;
	raster.AttachBuffer(drawInto, nullptr);
	if (fOptions.fResetZ)
		raster.ClearDepth();
	raster.SetWrapMode(kRasterWrapRepeat);
	if (fOptions.fBackfaceRemoval)
		raster.SetCulling(drawing.Winding() ? 1 : 0);
	else
		raster.DisableCulling();

	VD_Matrix projection;
	graphics.ViewMatrix(projection, true);
	drawing.SqueezeDepth(projection);
	const int32_t padding = settings.bufferPadding;
	if (padding != 0 && graphics.Width() == target.width && graphics.Height() == target.height) {
		const float h = float(target.height);
		VD_Matrix inset;
		inset.Scale((h - 2.0f * float(padding)) / h, (h - 2.0f * float(padding)) / h, 1.0f);
		inset.Multiply(projection);
		projection = inset;
	}

	const bool subset = HasFlexiBoneSubset() && ControllingBoneLayer() != nullptr;
	if (subset)
		ApplyFlexiBoneSubset();
	drawing.PlacePoints(projection);
	Mesh3DRasterSink sink(raster);
	Mesh3DDrawing::FaceOptions faces;
	drawing.DrawFaces(sink, faces);
	if (fOptions.fShadingMode == SHADING_HATCHED) {
		faces.fill = false;
		faces.hatch = true;
		drawing.DrawFaces(sink, faces);
	}
	drawing.DrawEdges(sink, float(factor), 10);
	if (subset)
		ReleaseFlexiBoneSubset();
	graphics.Pop();
	raster.SetTexture(nullptr);
	raster.SetSecondSource(nullptr);

	if (factor >= 2) {
		VD_PixelBuffer& pixels = *work->Buffer();
		ReduceBlocks(pixels, target.width, target.height, factor);
		VD_PixelBuffer reduced;
		if (pixels.SubBuffer(VD_Rect(0, 0, target.width - 1, target.height - 1), reduced, false)
		    != 0)
			return;
		reduced.UnpremultiplyAlpha();
		VD_Graphics compositor;
		if (compositor.AttachBuffer(&target) != 0)
			return;
		compositor.CompositeImage(&reduced, 0.0f, 0.0f, true);
	}
}
