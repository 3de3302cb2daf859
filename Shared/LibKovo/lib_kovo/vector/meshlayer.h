#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "lib_kovo/vector/filledgeindex.h"

class K_Curve;
class K_Material3D;
class K_Mesh;
struct KovoLayerChannel;
class K_Mesh3D;
class K_Shape;
class Mesh3DLayer;
class VD_IoStream;
struct KovoLayerRefSyncOptions;

// 3D modes of a vector layer.
enum : int32_t {
	VECTOR3D_NONE = 0,
	VECTOR3D_EXTRUDE = 1,
	VECTOR3D_LATHE = 2,
	VECTOR3D_INFLATE = 3
};

// A vector layer: a layer drawing the shapes of its own mesh, deformed by the bones above it.
class MeshLayer : public KovoLayer {
public:
	// Export pass kinds.
	static constexpr int32_t kPassOBJ = 1;
	static constexpr int32_t kPassPOVRay = 2;
	static constexpr int32_t kPassWebAnimation = 3;
	static constexpr int32_t kPassFBX = 6;
	static constexpr int32_t kPassSVG = 7;

	MeshLayer();
	// Copies the mesh and settings; the copy starts with no 3D version and no distorted layers.
	MeshLayer(const MeshLayer& other);
	MeshLayer& operator=(const MeshLayer&) = delete;
	~MeshLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	K_Mesh* Mesh() const { return fMesh.get(); }

	// One body for the layer's filled area, built at the document frame before the given one,
	// with a pivot at the origin when asked for. Reads the group number and the shared counter
	// (the collision group of a layer bound to a bone) and changes neither.
	void AddPhysicsBodies(
	    int32_t frame, PhysicsWorld* world, int32_t* groupNumber, int32_t* sharedCounter) override;

	// Lifecycle and small operations
	bool SupportsExportPass(int32_t passKind) const override;
	void ResolveLinks(KovoLayer* rootGroup) override;
	// Also frees the 3D version's cached images.
	void ReleaseCachedTexture() override;
	bool IsReferenceOutdated() const override;
	// The base's update; with fReplaceMismatchedVectors, a mesh whose counts or next shape id
	// differ from the source's becomes a copy of it and follows it.
	bool UpdateReferencedLayer(const KovoLayerRefSyncOptions* options) override;
	// Every point falls back to flexi-binding.
	void ClearBoneBinding() override;
	// The cached static-content answer; -1 not computed yet.
	int32_t StaticFlatCache() const { return fStaticFlat; }
	// Whether the drawing stays the same from frame to frame apart from a uniform 2D
	// transform. Cached until the layer is read again, except for the document's drawing layer.
	bool IsStaticFlat() override;

	// The channel list: the base's two marker entries, the layer's 23 own entries (points,
	// curves, shapes, styles, effects and shape order, whole and selection-based), then the
	// rest of the base list. Counts that walk the mesh are given only for meshes of at most
	// 2500 points; visible-only is honoured only for those too.
	int32_t CountChannels() const override;
	void GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly) override;
	AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly) override;
	// Whether the layer's geometry and look stay the same from frame to frame, so that a 3D
	// version or a cached image made once can stand. False for the layer being drawn, for
	// layers moved by bones, previews, morphs or animated channels; while the document plays a
	// cached answer stands.
	bool IsGeometryStatic();
	// Also forgets the animated-channels answer.
	void ActivateAction(const char* name, bool createIfMissing = true) override;

	// The texture path; with fileRef given, also its file reference (null when none).
	const VD_Path& FillTexture(std::shared_ptr<VD_FileRef>* fileRef = nullptr) const;
	const VD_Path& LineTexture(std::shared_ptr<VD_FileRef>* fileRef = nullptr) const;
	// Null means empty; the texture is loaded again on next use.
	void SetFillTexture(const char* path);
	void SetLineTexture(const char* path);
	VD_BaseImage& FillTextureImage();
	VD_BaseImage& LineTextureImage();

	bool ContinuousTriangulation() const { return fContinuousTriangulation; }
	void SetContinuousTriangulation(bool on);
	// Rebuilds the mesh's cached fill triangles (only a continuously triangulated mesh keeps
	// them).
	void TriangulateMesh();
	void SetNeedsWarpMeshUpdate() { fWarpUpdateNeeded = true; }
	bool NeedsWarpMeshUpdate() const { return fWarpUpdateNeeded; }
	// Prepares the layer to serve as a warp mesh (defined with the distortion, in
	// meshlayer_distort.cpp): at document frame 0, or at any frame when forced.
	void UpdateWarpMesh(bool force);
	// The points, curves and shapes counted at the last warp-mesh build.
	void TriangulatedCounts(int32_t& points, int32_t& curves, int32_t& shapes) const;

	void Purge3DLayer();
	Mesh3DLayer* Get3DVersion() const { return f3DVersion.get(); }
	K_Mesh3D* Get3DMesh() const { return f3DMesh; }
	std::mutex& Mutex3D() { return f3DMutex; }

	// Whether every outline loop of the shape closes on itself.
	bool IsShapeClosed(K_Shape* shape) const;

	// 3D conversion
	// One visible edge of a shape's outline as a cubic Bezier in layer space.
	struct OutlineSegment {
		int32_t fCurveIndex = -1;
		int32_t fSegment = -1;
		K_Curve* fCurve = nullptr;
		// Start, first handle, second handle, end.
		VD_Vector2 fPoints[4];
		bool fOutlineStartsContour = false;
		bool fOutlineReversed = false;
	};
	// The shape's outline in drawing order: segments chained end to start (turned round where
	// that joins them), each unconnected one starting a contour. Leaves out degenerate curves
	// and, with skipCurveEnds, segments touching a curve end.
	void CollectShapeOutline(K_Shape* shape, std::vector<OutlineSegment>& list, bool skipCurveEnds);
	static void ClearShapeOutline(std::vector<OutlineSegment>& list) { list.clear(); }
	// Brings the 3D version up to date with the shapes (nothing in mode 0, nor for a draft
	// while the layer is being drawn); a static layer keeps the mesh built at the same quality.
	// scratch, when given, lends the inflation its silhouette raster.
	void Convert3D(bool fullQuality, struct VD_PixelBuffer* scratch = nullptr);
	// The builders append to the 3D mesh.
	void Extrude3D(bool fullQuality);
	void Lathe3D(bool fullQuality);
	void Inflate3D(bool fullQuality, struct VD_PixelBuffer* scratch = nullptr);
	// The material of the shape at shapeIndex (index + 1 in the 3D mesh, made on first use and
	// named after the shape), set from the shape's effective styles.
	K_Material3D* Material3DForShape(
	    K_Shape* shape, int32_t shapeIndex, bool forSides, int32_t& materialIndex);

	// Scene exports: passes 1 and 2 go to the 3D version, 6 to the FBX node, 7 to WriteSVG.
	void ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options) override;
	// The layer's shapes at the current frame as SVG elements; nothing without a document or
	// shapes.
	void WriteSVG(VD_IoStream& stream, int32_t kind, VD_Message& options);
	// One shape: mode 0 its fill, 1 its outline, 2 both in one element. clipPass while it is
	// written inside a clipPath (no gradient).
	void WriteShapeSVG(VD_IoStream& stream, int32_t kind, VD_Message& options, K_Shape* shape,
	    int32_t mode, const VD_Matrix& matrix, bool clipPass);
	bool IsCurveFollowingInEffect() const { return fCurveFollowing; }
	// Makes the layer a distortion mesh and records the layer once.
	void AddDistortedLayer(KovoLayer* layer);
	const std::vector<KovoLayer*>& DistortedLayers() const { return fDistortedLayers; }
	bool IsDistortionMesh() const { return fDistortionMesh; }
	bool IsDistortionApplied() const { return fDistortionApplied; }
	void SetDistortionApplied(bool on) { fDistortionApplied = on; }
	// At least one filled shape, and every filled shape has three or four points.
	bool FilledShapesAreQuadsOrTriangles() const;

	KovoLayer* OwnerLayer() const { return fOwnerLayer; }
	void SetOwnerLayer(KovoLayer* owner) { fOwnerLayer = owner; }
	int32_t NoiseInterval() const { return fNoiseInterval; }
	void SetNoiseInterval(int32_t interval) { fNoiseInterval = interval; }
	bool IsAntialiased() const { return fAntialiasing; }
	void SetAntialiased(bool on) { fAntialiasing = on; }
	// 2 fills and outlines, 0 fills only, 1 outlines only.
	int32_t PartsSelector() const { return fPartsSelector; }
	void SetPartsSelector(int32_t parts) { fPartsSelector = parts; }
	bool IsDrawing() const { return fDrawing; }
	bool RestPoseActionApplied() const { return fRestPoseAction; }

	// Files: the layer's own, its shapes' effects' and its fill and line textures. Collected
	// textures go to an "Images" folder of the destination; a texture that is missing or does
	// not copy keeps its path.
	void CollectFiles(
	    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique) override;
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	// A missing texture is not reported: it draws as nothing.
	bool HasMissingFiles() override;
	void ListBrushNames(VD_StringList& list) const override;
	// Adds the textures once and leaves the list sorted when it has any.
	void ListFiles(VD_StringList& list) override;
	void FileChanged(const char* path) override;
	// A texture refers to the file its path names exactly.
	bool RefersToFile(const char* path) override;

	// File forms
	void WriteJSON(KovoDocWriter& writer) override;
	bool ReadJSON(KovoDocReader& reader) override;
	void WriteLegacy(VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream) override;

	// Frame update and bone binding
	void SetCurFrame(int32_t docFrame, bool skipChannels, bool playMuted) override;
	// At frame 0 with a bone tool in hand, poses the points as the bones would; true when it
	// moved them, and the caller must then call RestorePointPositions.
	bool PreviewBoneDeformationAtRest(KovoDoc* document, bool applyShapeOrder);
	void RestorePointPositions();
	// Measures and bends the points along the followed curve; whether following is in effect.
	bool UpdateCurveFollowing();
	bool MeasureForCurveFollowing();
	VD_Vector2 CurveFollowPosition(const VD_Vector2& position) const;
	// Maps the points of a vector layer through this layer as its distortion mesh (defined with
	// the distortion, in meshlayer_distort.cpp).
	void ApplyDistortion(MeshLayer* layer);

	// Script-visible settings
	bool fNoisyShapes = false;
	bool fNoisyLines = false;
	bool fAnimatedNoise = false;
	bool fExtraSketchy = false;
	float fNoiseAmp = 1.0f / 81.0f;
	float fNoiseScale = 8.0f / 81.0f;
	int32_t fExtraLines = 0;
	bool fGapFilling = false;
	bool fExcludeLinesFromMask = false;
	int32_t f3DMode = VECTOR3D_NONE;
	Mesh3DOptions f3DOptions;

	// Working state of drawing, 3D conversion and physics.
	int32_t fOverlayMaskMode = 4;
	int32_t f3DMaterialIndex = 0;
	int32_t f3DShapeCount = 0;
	int32_t f3DLastMode = 0;
	float fVertexBuffer[3][3] = {};
	int32_t fVertexCount = 0;
	int32_t fCollisionGroupIndex = 0;
	// The Crayon stroke's line colour of the previous shape.
	rgb_color fCrayonLineColor = {0, 0, 0, 255};
	int32_t fOverlayPointCount = 0;
	int32_t f3DStaticCache = -1;
	int32_t fAnimatedChannelsCache = -1;
	bool fLast3DQuality = false;

	// Drawing
	// One item per shape, in the mesh's shape order.
	int32_t CountDrawPasses() const override;
	// Draws the shape at the item index and composites it over the target.
	void DrawPass(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, class ExportSettings& settings) override;
	void Bounds(VD_BBox& bounds) const override;
	void BoundsAt(int32_t frame, VD_BBox& bounds) const override;
	// The visible points at the frame offset (with the control points), grown by the widest line.
	void Bounds(VD_BBox& bounds, int32_t frameOffset, bool withControlPoints) const;
	// The editing view's drawing of the layer by overlay mode (see KovoLayer): its shapes as
	// the view shows them, the selected shape's highlight and box, the curve wireframe, the
	// point markers and the origin arrows, with the bone and curve-follow previews at frame 0.
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings) override;
	// Every shape through DrawShapeForView with the renderer mask mode of the layer's masking,
	// which is kept as the overlay mask mode.
	void DrawShapesForView(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& buffer, int32_t mode, int32_t& viewState,
	    const class ExportSettings* settings);
	// One shape as the editing view shows it, honouring the view's quality flags; also what
	// picking draws (a hidden shape draws nothing, so it is never picked). viewState and
	// settings may be null.
	void DrawShapeForView(int32_t index, KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& buffer, int32_t mode, bool highlightPass, const int32_t* viewState,
	    const class ExportSettings* settings);
	// The curve wireframe.
	void DrawCurves(class VD_Graphics& graphics, int32_t mode);
	// The point markers: coloured by selection, and with the bind-points tool by bone.
	void DrawPoints(KovoDoc* document, class VD_Graphics& graphics, int32_t mode, int32_t viewState);
	// The control handles of every visible point with curvature (of the selected points only
	// when asked), while construction curves show.
	void DrawHandles(class VD_Graphics& graphics, bool selectedOnly);
	int32_t OverlayMaskMode() const { return fOverlayMaskMode; }

	// Whether some edge of the shape ends at a point bound rigidly to a bone.
	bool ShapeHasBoundPoints(const K_Shape* shape) const;
	// The layer's binding, then every point's rigid bone index, follow the deletion.
	void DeleteParentBone(int32_t boneID) override;

private:
	// Copies one texture into the "Images" folder of destination and points it there.
	void _CollectTexture(
	    VD_Path& path, const char* destination, const VD_StringList* keepPrefixes, bool makeUnique);
	// The layer's display-quality flags as the view lets them apply.
	uint32_t _EffectiveQuality() const;
	void _ResetContent();
	bool _ReadLegacyKeyword(VD_IoStream& stream, const VD_String& word, bool& handled);
	void _FinishRead(const char* basePath);
	void _WriteVersion37Widths(VD_IoStream& stream);
	void _DeformPoints(const VD_Matrix& toBone, const VD_Matrix& fromBone,
	    class K_Skeleton* skeleton, bool fbxPreview, bool useSavedRest);
	void _UpdateDistortedLayers(int32_t docFrame, bool skipChannels, bool playMuted);

	std::unique_ptr<K_Mesh> fMesh;
	int32_t fStaticFlat = -1;
	K_Mesh3D* f3DMesh = nullptr;

	// Curve following: the measures are made by the first measuring, as few layers follow a
	// curve.
	struct CurveFollow {
		float stretch = 0.0f;
		float slack = 0.0f;
		float width = 0.0f;
		float centerY = 0.0f;
		bool boxEmpty = true;
		float min[3] = {1000000.0f, 1000000.0f, 1000000.0f};
		float max[3] = {-1000000.0f, -1000000.0f, -1000000.0f};
		VD_Matrix curveMatrix;
		VD_Matrix layerMatrix;
		VD_Matrix layerInverse;
	};
	bool fCurveFollowing = false;
	std::unique_ptr<CurveFollow> fFollow;

	int32_t fNoiseInterval = 1;
	bool fAntialiasing = true;
	// The widest point of the mesh, found at the first pass of a frame and kept for its other
	// passes: every pass of every shape needs it, and the search visits all the points.
	struct WidestPoint {
		const KovoDoc* document = nullptr;
		int32_t frame = 0;
		int32_t points = -1;
		float width = 0.0f;
	} fWidestPoint;
	// Which filled shapes hold each segment, indexed at the first pass of a frame for the seam
	// strokes of its other passes.
	struct FillEdges {
		const KovoDoc* document = nullptr;
		int32_t frame = 0;
		int32_t shapes = -1;
		int32_t curves = -1;
		FillEdgeIndex index;
	} fFillEdges;
	std::mutex f3DMutex;
	bool fContinuousTriangulation = false;
	KovoLayer* fOwnerLayer = nullptr;
	VD_Path fFillTexturePath;
	std::shared_ptr<VD_FileRef> fFillTextureRef;
	VD_Path fLineTexturePath;
	std::shared_ptr<VD_FileRef> fLineTextureRef;
	// The textures as loaded, made by the first draw with a texture path (few layers have one).
	struct TextureImages {
		VD_BaseImage fill;
		VD_BaseImage line;
	};
	std::unique_ptr<TextureImages> fTextureImages;
	TextureImages& _TextureImages();
	bool fDrawing = false;
	int32_t fPartsSelector = 2;
	bool fRestPoseAction = false;
	bool fDistortionMesh = false;
	std::vector<KovoLayer*> fDistortedLayers;
	bool fDistortionApplied = false;
	bool fWarpUpdateNeeded = false;
	int32_t fTriangulatedPoints = 0;
	int32_t fTriangulatedCurves = 0;
	int32_t fTriangulatedShapes = 0;
	std::unique_ptr<Mesh3DLayer> f3DVersion;
	// Set while Convert3D asks IsGeometryStatic, which then disregards the 3D version and mode.
	bool fAsking3DStatic = false;
	// The filled shapes of each segment while WriteSVG runs, for the seams of its shapes.
	const FillEdgeIndex* fSvgFillEdges = nullptr;
};
