#include "lib_kovo/geometry/k_mesh3d.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "lib_kovo/geometry/k_material3d.h"

namespace {

// Points this close on every axis are one point.
constexpr float kSamePointTolerance = 0.000001f;
constexpr const char* kDefaultMaterialName = "Default";

} // namespace

K_Mesh3D::K_Mesh3D()
{
	_AddDefaultMaterial();
}

K_Mesh3D::K_Mesh3D(const K_Mesh3D& other)
    : fPoints(other.fPoints)
    , fNormals(other.fNormals)
    , fTexturePoints(other.fTexturePoints)
    , fFaces(other.fFaces)
    , fEdges(other.fEdges)
    , fCurrentMaterial(other.fCurrentMaterial)
{
	for (const auto& material : other.fMaterials)
		fMaterials.push_back(std::make_unique<K_Material3D>(*material));
}

K_Mesh3D::~K_Mesh3D() = default;

void K_Mesh3D::_AddDefaultMaterial()
{
	fMaterials.push_back(std::make_unique<K_Material3D>(kDefaultMaterialName));
}

void K_Mesh3D::Clear(bool keepMaterials)
{
	fPoints.clear();
	fNormals.clear();
	fTexturePoints.clear();
	fFaces.clear();
	fEdges.clear();
	if (!keepMaterials) {
		fMaterials.clear();
		_AddDefaultMaterial();
		fCurrentMaterial = 0;
	}
}

int32_t K_Mesh3D::AddPoint(const VD_Vector3& point)
{
	fPoints.push_back(point);
	return CountPoints() - 1;
}

int32_t K_Mesh3D::AddNormal(const VD_Vector3& normal)
{
	fNormals.push_back(normal);
	return CountNormals() - 1;
}

int32_t K_Mesh3D::AddTexturePoint(const VD_Vector2& point)
{
	fTexturePoints.push_back(point);
	return CountTexturePoints() - 1;
}

int32_t K_Mesh3D::AddUniquePoint(const VD_Vector3& point)
{
	for (int32_t i = CountPoints() - 1; i >= 0; i--) {
		const VD_Vector3& p = fPoints[size_t(i)];
		if (std::fabs(p.x - point.x) < kSamePointTolerance
		    && std::fabs(p.y - point.y) < kSamePointTolerance
		    && std::fabs(p.z - point.z) < kSamePointTolerance)
			return i;
	}
	return AddPoint(point);
}

void K_Mesh3D::AddFace(int32_t a, int32_t b, int32_t c)
{
	if (fPoints.empty())
		return;
	const int32_t last = CountPoints() - 1;
	K_Face3D face;
	face.count = 3;
	const int32_t corners[3] = {a, b, c};
	for (int32_t i = 0; i < 3; i++) {
		const int32_t index = std::clamp(corners[i], 0, last);
		face.points[i] = index;
		face.normals[i] = index;
		face.texturePoints[i] = index;
	}
	face.material = fCurrentMaterial;
	fFaces.push_back(face);
}

void K_Mesh3D::AddFace(const K_Face3D& face)
{
	fFaces.push_back(face);
}

int32_t K_Mesh3D::CreateNewMaterial(const char* name)
{
	fMaterials.push_back(std::make_unique<K_Material3D>(name));
	return CountMaterials() - 1;
}

K_Material3D* K_Mesh3D::Material(int32_t index) const
{
	if (index < 0 || index >= CountMaterials())
		return nullptr;
	return fMaterials[size_t(index)].get();
}

void K_Mesh3D::RebuildNormals(bool force)
{
	if (!force && !fNormals.empty())
		return;
	fNormals.assign(fPoints.size(), VD_Vector3(0.0f, 0.0f, 0.0f));
	for (K_Face3D& face : fFaces) {
		const int32_t count = std::clamp(face.count, 3, 4);
		bool valid = true;
		for (int32_t i = 0; i < count; i++)
			valid = valid && face.points[i] >= 0 && face.points[i] < CountPoints();
		if (!valid)
			continue;
		const VD_Vector3& a = fPoints[size_t(face.points[0])];
		const VD_Vector3& b = fPoints[size_t(face.points[1])];
		const VD_Vector3& c = fPoints[size_t(face.points[2])];
		const VD_Vector3 u = b - a;
		const VD_Vector3 v = c - a;
		const VD_Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
		for (int32_t i = 0; i < count; i++) {
			fNormals[size_t(face.points[i])] += n;
			face.normals[i] = face.points[i];
		}
	}
	for (VD_Vector3& n : fNormals) {
		const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
		if (length > 0.0f)
			n /= length;
		else
			n = VD_Vector3(0.0f, 0.0f, 1.0f);
	}
}

void K_Mesh3D::RebuildEdgeList()
{
	fEdges.clear();
	std::map<std::pair<int32_t, int32_t>, size_t> known;
	for (int32_t f = 0; f < CountFaces(); f++) {
		const K_Face3D& face = fFaces[size_t(f)];
		const int32_t count = std::clamp(face.count, 3, 4);
		for (int32_t i = 0; i < count; i++) {
			const int32_t a = face.points[i];
			const int32_t b = face.points[(i + 1) % count];
			if (a == b)
				continue;
			const auto key = std::make_pair(std::min(a, b), std::max(a, b));
			const auto found = known.find(key);
			if (found == known.end()) {
				K_Edge3D edge;
				edge.points[0] = a;
				edge.points[1] = b;
				edge.faces[0] = f;
				known.emplace(key, fEdges.size());
				fEdges.push_back(edge);
			} else if (fEdges[found->second].faces[1] < 0) {
				fEdges[found->second].faces[1] = f;
			}
		}
	}
}
