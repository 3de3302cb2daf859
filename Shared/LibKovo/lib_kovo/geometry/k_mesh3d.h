#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/geometry/k_face3d.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

class K_Material3D;
class KovoDoc;
class KovoDocReader;
class KovoDocWriter;
class VD_IoStream;

// An edge between two points (the smaller index first), with the first face that has it and
// the last other face met (-1 while only one face has it).
struct K_Edge3D {
	int32_t p1 = -1;
	int32_t p2 = -1;
	int32_t f1 = -1;
	int32_t f2 = -1;
};

// A polygon model: points, normals, texture points, materials and faces of three or four
// corners, plus the edges derived from the faces. Material 0 is the default material. Indices
// in faces are stored as given; every consumer skips faces whose corners do not name at least
// three valid points (IsFaceUsable).
class K_Mesh3D {
public:
	// One default material coloured like new shapes.
	K_Mesh3D();
	K_Mesh3D(const K_Mesh3D& other);
	K_Mesh3D& operator=(const K_Mesh3D&) = delete;
	~K_Mesh3D();

	// Empties points, normals, texture points, faces and edges; unless keepMaterials, the
	// materials become one default-constructed material. The current material stays when it
	// is still an index of the list, else it becomes the last material.
	void Clear(bool keepMaterials);

	bool Clockwise() const { return fClockwise; }
	void SetClockwise(bool clockwise) { fClockwise = clockwise; }

	// Material 0's; white, black and 0.004115226 without any material.
	rgb_color DefaultColor() const;
	void SetDefaultColor(const rgb_color& color);
	rgb_color DefaultEdgeColor() const;
	void SetDefaultEdgeColor(const rgb_color& color);
	float DefaultEdgeWidth() const;
	void SetDefaultEdgeWidth(float width);

	int32_t CountPoints() const { return static_cast<int32_t>(fPoints.size()); }
	// A copy; (0, 0, 0) and a console report outside the list.
	VD_Vector3 Point(int32_t index) const;
	int32_t AddPoint(const VD_Vector3& point);
	// The latest point within 1e-6 on every axis, else a new one.
	int32_t AddUniquePoint(const VD_Vector3& point);
	void SetPoint(int32_t index, const VD_Vector3& point);
	// Renumbers the faces' point indices: the removed one becomes -1, later ones move down.
	void RemovePoint(int32_t index);

	int32_t CountNormals() const { return static_cast<int32_t>(fNormals.size()); }
	// A copy; (0, 0, 0) outside the list, silently.
	VD_Vector3 Normal(int32_t index) const;
	// Appends the normal made unit length.
	int32_t AddNormal(const VD_Vector3& normal);
	// As given, not normalised.
	void SetNormal(int32_t index, const VD_Vector3& normal);
	void RemoveNormal(int32_t index);
	// Without force nothing when the mesh has normals; otherwise one normal per point, the
	// average direction of the unit normals of the usable faces around it.
	void RebuildNormals(bool force);

	int32_t CountTexturePoints() const { return static_cast<int32_t>(fTexturePoints.size()); }
	VD_Vector2 TexturePoint(int32_t index) const;
	int32_t AddTexturePoint(const VD_Vector2& point);
	void RemoveTexturePoint(int32_t index);

	int32_t CountFaces() const { return static_cast<int32_t>(fFaces.size()); }
	// The mesh's own face; null and a console report outside the list.
	K_Face3D* Face(int32_t index);
	const K_Face3D* Face(int32_t index) const;
	// A face in the current material with its point indices clamped to the points; nothing
	// while the mesh has no point.
	void AddFace(int32_t a, int32_t b, int32_t c);
	void AddFace(int32_t a, int32_t b, int32_t c, int32_t d);
	// The same, with texture indices equal to the point indices.
	void AddFaceWithTexture(int32_t a, int32_t b, int32_t c);
	void AddFaceWithTexture(int32_t a, int32_t b, int32_t c, int32_t d);
	void RemoveFace(int32_t index);
	// Appends the face as it is.
	void AppendFace(const K_Face3D& face);
	// Whether the face has three or four corners that all name points of the mesh.
	bool IsFaceUsable(const K_Face3D& face) const;

	int32_t CountMaterials() const { return static_cast<int32_t>(fMaterials.size()); }
	// A negative index counts as 0, and material 0 fetched this way draws no edges; null and
	// a console report past the end.
	K_Material3D* Material(int32_t index);
	// The material without any of Material's rules; null outside the list.
	K_Material3D* MaterialAt(int32_t index) const;
	// A new material named name (without one, the material count before it), coloured like
	// material 0; it becomes the current material.
	K_Material3D* CreateNewMaterial(const char* name = nullptr);
	// Takes the material over; the current material stays.
	void AddMaterial(std::unique_ptr<K_Material3D> material);
	// Renumbers the faces' material indices as RemovePoint does; a current material past the
	// shortened list becomes the last one.
	void RemoveMaterial(int32_t index);
	int32_t CurMaterial() const { return fCurMaterial; }
	// Nothing outside the list.
	void SetCurMaterial(int32_t index);

	// Every side of every usable face once, sorted by first point index, the newest first
	// among equal first indices.
	void RebuildEdgeList();
	int32_t CountEdges() const { return static_cast<int32_t>(fEdges.size()); }
	// The mesh's own edge record; null and a console report outside the list.
	const K_Edge3D* Edge(int32_t index) const;

	// Centres the points on the origin and scales them so that the largest side of their box
	// is 2 * radius. Coincident points stay as they are.
	void ScaleToRadius(float radius);

	// The file importers; a file that does not open leaves the mesh as it is. OBJ and OFF
	// clear the mesh first and rebuild edges and normals after; MTL appends its materials.
	void ImportOBJ(const char* path);
	void ImportOFF(const char* path);
	void ImportMTL(const char* path);

	void WriteJSON(KovoDocWriter& writer) const;
	// Replaces the whole mesh with the object's; raises the reader's type errors.
	bool ReadJSON(KovoDocReader& reader, const char* basePath, KovoDoc* document);
	void WriteLegacy(VD_IoStream& stream) const;
	// False, with the stream's error text set, when the block does not read to its end; what
	// was read stays.
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, const char* basePath, KovoDoc* document);

private:
	// The mesh's contents without its materials, before a read.
	void _ClearForRead();
	// Ends a read: a default material when none was read, material 0 takes the held values.
	void _FinishRead(const rgb_color& color, const rgb_color& edgeColor, float edgeWidth);
	void _AddFace(int32_t count, const int32_t* corners, bool withTexture);
	void _ClampCurMaterial();
	bool _ReadLegacyItems(VD_IoStream& stream, const char* basePath, KovoDoc* document,
	    rgb_color& color, rgb_color& edgeColor, float& edgeWidth);

	int32_t fCurMaterial = -1;
	bool fClockwise = false;
	std::vector<VD_Vector3> fPoints;
	std::vector<VD_Vector3> fNormals;
	std::vector<VD_Vector2> fTexturePoints;
	std::vector<std::unique_ptr<K_Material3D>> fMaterials;
	std::vector<K_Face3D> fFaces;
	std::vector<K_Edge3D> fEdges;
};
