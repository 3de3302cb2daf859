#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "vd_base/foundation/vd_path.h"

struct K_Face3D;
class K_Mesh3D;
class VD_FileRef;

// A layer showing a polygon model, normally imported from an OBJ or OFF file and stored inside
// the document. A vector layer keeps one, hidden, as its 3D version.
class Mesh3DLayer : public KovoLayer {
public:
	// Empty, with one default material; no wireframe quality bit, bound flexibly to the bones
	// (parent bone -3), without scale compensation.
	Mesh3DLayer();
	// The mesh, options and settings; the owner layer is not copied.
	Mesh3DLayer(const Mesh3DLayer& other);
	Mesh3DLayer& operator=(const Mesh3DLayer&) = delete;
	~Mesh3DLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	K_Mesh3D* Mesh() const { return fMesh.get(); }
	// The vector layer whose 3D version this is; null for a model of its own.
	KovoLayer* OwnerLayer() const { return fOwnerLayer; }
	void SetOwnerLayer(KovoLayer* owner) { fOwnerLayer = owner; }
	Mesh3DOptions& Options() { return fOptions; }
	const Mesh3DOptions& Options() const { return fOptions; }

	// Sets the external model and imports it by its extension ("obj" or "off", any case);
	// other files, the Mannex scenes ".qf3" and ".qfz" among them, are kept as the path only.
	// With keepReference the file reference stays while the path does not change.
	void SetSourceMesh(const char* path, bool keepReference,
	    const std::shared_ptr<VD_FileRef>& fileRef = nullptr);
	// The external model path; with fileRef given, also its reference (null when none).
	const VD_Path& SourceMesh(std::shared_ptr<VD_FileRef>* fileRef = nullptr) const;
	float EdgeOffset() const { return fEdgeOffset; }
	void SetEdgeOffset(float offset) { fEdgeOffset = offset; }
	// Faces above this count are drawn only in part while the user interacts.
	int32_t FaceLimit() const { return fFaceLimit; }
	int32_t PickedFace() const { return fPickedFace; }
	void SetPickedFace(int32_t face) { fPickedFace = face; }
	// The mesh's face below the face count (a negative index gets the mesh's range report);
	// null otherwise.
	K_Face3D* PickedFaceByID(int32_t index) const;

	// Kind operations
	// The layer never reloads its model by itself.
	bool ReloadChangedFiles(bool force) override;
	// The base's, then every material's GPU texture.
	void ReleaseCachedTexture() override;
	// The base's, then the layer script.
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;
	// The box of the mesh points in the mesh's own coordinates; empty without points.
	void Bounds(VD_BBox& bounds) const override;
	void FileChanged(const char* path) override;

	// Textures go into an "Images" sub-folder, texture movies into "Movies". A file that cannot
	// be copied keeps its path and is reported on the console.
	void CollectFiles(
	    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique) override;
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	bool HasMissingFiles() override;
	void ListMissingFiles(VD_StringList& list) override;
	// Sorted, each path once.
	void ListFiles(VD_StringList& list) override;
	bool RefersToFile(const char* text) override;

	void WriteJSON(class KovoDocWriter& writer) override;
	bool ReadJSON(class KovoDocReader& reader) override;
	void WriteLegacy(class VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(class VD_IoStream& stream) override;

	// Drawing and scene exports
	// One pass: the whole model.
	int32_t CountDrawPasses() const override;
	// The render: the model through the settings' depth rasteriser, supersampled with
	// antialiasing, shaded, hatched and outlined by the options.
	void DrawPass(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, class ExportSettings& settings) override;
	// The editing view: through OpenGL or the software renderer's depth rasteriser; mode 10
	// records the face under the pick point, 2 draws the points and the origin arrows.
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& buffer, int32_t& mode, KovoLayer* currentLayer,
	    int32_t& viewState, const class ExportSettings* settings) override;
	// OBJ with MTL (1) and POV-Ray (2).
	bool SupportsExportPass(int32_t kind) const override;
	void ExportPass(class VD_IoStream& stream, int32_t kind, VD_Message& options) override;
	// The model at the export frame in scene space; the options carry the index bases and
	// the material file from layer to layer. Nothing on a stream in read mode.
	void ExportOBJ(class VD_IoStream& stream, VD_Message& options);
	void ExportPOVRay(class VD_IoStream& stream, VD_Message& options);

private:
	friend class Mesh3DDrawing;
	// Per point: clip-space x, y, z, w, then the deformed layer-space x, y, z; grown to the
	// point count and kept between drawings.
	std::vector<float> fPointCache;

private:
	// The layer's and the materials' files that are set, in order.
	template <typename Visit>
	void _ForEachMaterialFile(Visit&& visit) const;

	Mesh3DOptions fOptions;
	std::unique_ptr<K_Mesh3D> fMesh;
	VD_Path fExternalModel;
	float fEdgeOffset = 0.05f;
	KovoLayer* fOwnerLayer = nullptr;
	int32_t fFaceLimit = 20000;
	int32_t fPickedFace = -1;
	std::shared_ptr<VD_FileRef> fFileRef;
};
