#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

class K_Material3D;

// One face of a 3D mesh: three or four corners, each with a point, a normal and a texture index,
// and the index of its material.
struct K_Face3D {
	int32_t count = 3;
	int32_t points[4] = {0, 0, 0, 0};
	int32_t normals[4] = {0, 0, 0, 0};
	int32_t texturePoints[4] = {0, 0, 0, 0};
	int32_t material = 0;
};

// An edge between two points, with the faces on either side (-1 when only one).
struct K_Edge3D {
	int32_t points[2] = {0, 0};
	int32_t faces[2] = {-1, -1};
};

// A 3D mesh: points, normals, texture points, faces, the edges between them, and materials with
// a current one that new triangles take. Made with one default material.
class K_Mesh3D {
public:
	K_Mesh3D();
	K_Mesh3D(const K_Mesh3D& other);
	K_Mesh3D& operator=(const K_Mesh3D&) = delete;
	~K_Mesh3D();

	// Empties points, normals, texture points, faces and edges; unless keepMaterials, the
	// materials become one default material.
	void Clear(bool keepMaterials);

	int32_t AddPoint(const VD_Vector3& point);
	int32_t AddNormal(const VD_Vector3& normal);
	int32_t AddTexturePoint(const VD_Vector2& point);
	// An existing point within 0.000001 on every axis (the latest such), else a new one.
	int32_t AddUniquePoint(const VD_Vector3& point);
	// A triangle in the current material, its normal and texture indices those of its points;
	// the indices are clamped to the points. Nothing while the mesh has no points.
	void AddFace(int32_t a, int32_t b, int32_t c);
	// A face as given.
	void AddFace(const K_Face3D& face);

	// Appends a material named name; answers its index.
	int32_t CreateNewMaterial(const char* name);
	// Null outside 0 .. CountMaterials() - 1.
	K_Material3D* Material(int32_t index) const;
	int32_t CountMaterials() const { return static_cast<int32_t>(fMaterials.size()); }
	int32_t CurrentMaterial() const { return fCurrentMaterial; }
	void SetCurrentMaterial(int32_t index) { fCurrentMaterial = index; }

	// Without force nothing when the mesh has normals; otherwise one normal per point, the
	// normalised sum of the normals of the faces around it, and every face corner uses its
	// point's normal.
	void RebuildNormals(bool force);
	// Every side of every face once, with the faces that share it.
	void RebuildEdgeList();

	int32_t CountPoints() const { return static_cast<int32_t>(fPoints.size()); }
	int32_t CountNormals() const { return static_cast<int32_t>(fNormals.size()); }
	int32_t CountTexturePoints() const { return static_cast<int32_t>(fTexturePoints.size()); }
	int32_t CountFaces() const { return static_cast<int32_t>(fFaces.size()); }
	int32_t CountEdges() const { return static_cast<int32_t>(fEdges.size()); }
	const VD_Vector3& Point(int32_t index) const { return fPoints[size_t(index)]; }
	const VD_Vector3& Normal(int32_t index) const { return fNormals[size_t(index)]; }
	const VD_Vector2& TexturePoint(int32_t index) const { return fTexturePoints[size_t(index)]; }
	const K_Face3D& Face(int32_t index) const { return fFaces[size_t(index)]; }
	const K_Edge3D& Edge(int32_t index) const { return fEdges[size_t(index)]; }

private:
	void _AddDefaultMaterial();

	std::vector<VD_Vector3> fPoints;
	std::vector<VD_Vector3> fNormals;
	std::vector<VD_Vector2> fTexturePoints;
	std::vector<K_Face3D> fFaces;
	std::vector<K_Edge3D> fEdges;
	std::vector<std::unique_ptr<K_Material3D>> fMaterials;
	int32_t fCurrentMaterial = 0;
};
