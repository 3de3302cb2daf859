#pragma once

// The drawing pipeline a 3D layer shares between renders and the editing views: placing the
// points, the face normals, the per-corner light, the choice of fill kind, hatch strokes, the
// subdivision of deep polygons and the three kinds of edges. The destination of the polygons is
// a sink: the render's and the software view's depth rasteriser, or OpenGL.

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector3.h"

class K_Material3D;
class K_Mesh3D;
class K_Skeleton;
class KovoDoc;
class Mesh3DLayer;
class Mesh3DOptions;
class VD_Raster3D;
struct K_Face3D;
struct VD_RasterPolygon;

namespace mesh3d_draw {

// The smooth shading mode, which has no name of its own.
constexpr int32_t kShadingSmooth = 3;
// Clip-space depth spans above which a polygon is cut, in renders and in views.
constexpr float kRenderDepthThreshold = 0.1f;
constexpr float kViewDepthThreshold = 0.3f;
constexpr int32_t kMaxSubdivisionLevel = 5;

// The hatch strokes one corner adds: round(density / 50 x (1 - light)) when that is at least
// 0.5, else none.
int32_t HatchStrokeCount(int32_t density, float light);
// The share of faces (in tenths) drawn while the view is being interacted with.
int32_t ThinningStep(int32_t limit, int32_t faceCount);
// The light of a unit normal: 0.1 plus its cosine towards the light, at most 1.
float LightValue(const VD_Vector3& normal, const VD_Vector3& light);
// The unit light direction for the camera's pan and tilt.
VD_Vector3 LightDirection(float pan, float tilt);

} // namespace mesh3d_draw

// Where the pipeline's polygons go.
class Mesh3DPolygonSink {
public:
	virtual ~Mesh3DPolygonSink() = default;
	virtual void SetColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
	virtual void SetLineWidth(int32_t width) = 0;
	// The texture and opacity images of a material; null for none.
	virtual void SetMaterial(K_Material3D* material) = 0;
	// Off while hatch strokes and edges draw, back on for a textured face.
	virtual void SetTexturing(bool /*on*/) {}
	virtual void Fill(VD_RasterPolygon& polygon) = 0;
};

// The depth rasteriser: renders and the software views.
class Mesh3DRasterSink : public Mesh3DPolygonSink {
public:
	explicit Mesh3DRasterSink(VD_Raster3D& raster)
	    : fRaster(raster)
	{
	}
	void SetColor(uint8_t red, uint8_t green, uint8_t blue) override;
	void SetLineWidth(int32_t width) override;
	void SetMaterial(K_Material3D* material) override;
	void Fill(VD_RasterPolygon& polygon) override;

private:
	VD_Raster3D& fRaster;
};

// One drawing of a 3D layer: built per call, it holds the transforms and the frame's working
// values.
class Mesh3DDrawing {
public:
	Mesh3DDrawing(Mesh3DLayer& layer, KovoDoc* document);
	~Mesh3DDrawing();
	Mesh3DDrawing(const Mesh3DDrawing&) = delete;
	Mesh3DDrawing& operator=(const Mesh3DDrawing&) = delete;

	// The layer frame the materials and transforms are taken at.
	int32_t LayerFrame() const { return fLayerFrame; }
	bool Winding() const { return fWinding; }
	// The layer's own transform and its transform to the bone layer, at the drawing's frame.
	void LayerTransform(VD_Matrix& out) const;
	// The squeeze of a camera-immune layer's depth, applied to a projection.
	void SqueezeDepth(VD_Matrix& projection) const;
	// The point's deformed layer-space position.
	VD_Vector3 Deform(const VD_Vector3& point) const;

	// Places every point in the layer's cache through the projection and writes the faces'
	// normals; the model size follows.
	void PlacePoints(const VD_Matrix& projection);
	// The faces in list order; hatching adds the stroke pass (renders) or the strokes after
	// each face (views). Faces whose index modulo 10 is step or more are left out.
	struct FaceOptions {
		float depthThreshold = mesh3d_draw::kRenderDepthThreshold;
		bool fill = true;
		bool hatch = false;
		// The textured kinds are allowed (views without images fill in colour).
		bool textures = true;
		// Views: kind 9 in place of 15.
		bool viewKinds = false;
		int32_t thinningStep = 10;
		// Called after a face was filled, with its index.
		void (*filled)(int32_t face, void* data) = nullptr;
		void* filledData = nullptr;
	};
	void DrawFaces(Mesh3DPolygonSink& sink, const FaceOptions& options);
	// The hatch strokes of one face, over the corners' light values.
	void DrawHatch(Mesh3DPolygonSink& sink, const K_Face3D& face, const float* lights);
	// The edges that the options switch on, widths scaled by the factor.
	void DrawEdges(Mesh3DPolygonSink& sink, float factor, int32_t thinningStep);

	float LineScale() const { return fLineScale; }
	void SetLineScale(float scale) { fLineScale = scale; }
	float DocumentHeight() const { return fDocHeight; }
	float ModelSize() const { return fModelSize; }
	K_Skeleton* Skeleton() const { return fSkeleton; }

private:
	// The light of one corner, from its normal.
	float _CornerLight(const K_Face3D& face, int32_t corner) const;
	// Whether every corner names a point of the mesh (a face of 1 to 4 corners).
	bool _CornersValid(const K_Face3D& face) const;
	void _Subdivide(
	    Mesh3DPolygonSink& sink, VD_RasterPolygon& polygon, float threshold, int32_t level);
	// The layer-space point of the cache.
	VD_Vector3 _CachedPoint(int32_t index) const;
	void _ClipCorner(int32_t index, float out[4]) const;
	void _Project(const VD_Vector3& point, float out[4]) const;
	void _Line(Mesh3DPolygonSink& sink, const float a[4], const float b[4]);

	Mesh3DLayer& fLayer;
	KovoDoc* fDocument;
	K_Mesh3D& fMesh;
	const Mesh3DOptions& fOptions;
	int32_t fDocFrame = 0;
	int32_t fLayerFrame = 0;
	VD_Vector3 fLight;
	VD_Matrix fFull;
	VD_Matrix fToBone;
	VD_Matrix fFromBone;
	K_Skeleton* fSkeleton = nullptr;
	bool fDeform = false;
	bool fSavedClockwise = false;
	bool fWinding = false;
	VD_Matrix fProjection;
	float fLineScale = 1.0f;
	float fDocHeight = 1.0f;
	float fModelSize = -1.0f;
	float fExtension = 0.0f;
	rgb_color fFaceDefault {255, 255, 255, 255};
	rgb_color fEdgeDefault {0, 0, 0, 255};
};
