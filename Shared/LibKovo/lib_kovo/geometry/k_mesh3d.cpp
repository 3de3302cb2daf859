#include "lib_kovo/geometry/k_mesh3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d_p.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// Points this close on every axis are one point.
constexpr float kSamePointTolerance = 0.000001f;

VD_Vector3 Normalized(const VD_Vector3& vector)
{
	VD_Vector3 result = vector;
	result.NormMe();
	return result;
}

void ReportRange(const char* method)
{
	// ConsolePrintError runs under the script lock.
	ConsolePrintError("K_Mesh3D::%s - out of range", method);
}

// After item removed of a list was deleted: references to it become -1, later ones move down.
void Renumber(int32_t& reference, int32_t removed)
{
	if (reference == removed)
		reference = -1;
	else if (reference > removed)
		reference--;
}

} // namespace

K_Mesh3D::K_Mesh3D()
{
	Clear(false);
	K_Material3D& first = *fMaterials.front();
	const KovoModelState& state = KovoModelState::Instance();
	if (const K_Shape* model = state.newShapeProperties; model != nullptr) {
		first.fColor = model->fMyStyle.fFillCol.CurRGB();
		first.fEdgeColor = model->fMyStyle.fLineCol.CurRGB();
		first.fEdgeWidth = model->fMyStyle.fLineWidth;
	} else {
		first.fColor = state.fillCol;
		first.fEdgeColor = state.lineCol;
		first.fEdgeWidth = state.kovoLineWidth;
	}
	first.fColor.a = 255;
	first.fEdgeColor.a = 255;
}

K_Mesh3D::K_Mesh3D(const K_Mesh3D& other)
    : fCurMaterial(other.fCurMaterial)
    , fClockwise(other.fClockwise)
    , fPoints(other.fPoints)
    , fNormals(other.fNormals)
    , fTexturePoints(other.fTexturePoints)
    , fFaces(other.fFaces)
    , fEdges(other.fEdges)
{
	fMaterials.reserve(other.fMaterials.size());
	for (const auto& material : other.fMaterials)
		fMaterials.push_back(std::make_unique<K_Material3D>(*material));
}

K_Mesh3D::~K_Mesh3D()
{
	// Script objects that refer to the mesh turn into script errors; its faces and materials
	// tell of themselves as they go.
	NotifyObjectGone(this, sizeof(*this));
}

void K_Mesh3D::Clear(bool keepMaterials)
{
	fPoints.clear();
	fNormals.clear();
	fTexturePoints.clear();
	if (!keepMaterials) {
		fMaterials.clear();
		fMaterials.push_back(std::make_unique<K_Material3D>());
	}
	fFaces.clear();
	fEdges.clear();
	_ClampCurMaterial();
}

void K_Mesh3D::_ClampCurMaterial()
{
	// New faces take the current material: it must stay an index of the list (or -1).
	if (fCurMaterial >= CountMaterials())
		fCurMaterial = CountMaterials() - 1;
}

rgb_color K_Mesh3D::DefaultColor() const
{
	return fMaterials.empty() ? rgb_color {255, 255, 255, 255} : fMaterials.front()->fColor;
}

void K_Mesh3D::SetDefaultColor(const rgb_color& color)
{
	if (!fMaterials.empty())
		fMaterials.front()->fColor = color;
}

rgb_color K_Mesh3D::DefaultEdgeColor() const
{
	return fMaterials.empty() ? rgb_color {0, 0, 0, 255} : fMaterials.front()->fEdgeColor;
}

void K_Mesh3D::SetDefaultEdgeColor(const rgb_color& color)
{
	if (!fMaterials.empty())
		fMaterials.front()->fEdgeColor = color;
}

float K_Mesh3D::DefaultEdgeWidth() const
{
	return fMaterials.empty() ? kMesh3DDefaultEdgeWidth : fMaterials.front()->fEdgeWidth;
}

void K_Mesh3D::SetDefaultEdgeWidth(float width)
{
	if (!fMaterials.empty())
		fMaterials.front()->fEdgeWidth = width;
}

VD_Vector3 K_Mesh3D::Point(int32_t index) const
{
	if (index < 0 || index >= CountPoints()) {
		ReportRange("Point");
		return VD_Vector3(0.0f, 0.0f, 0.0f);
	}
	return fPoints[size_t(index)];
}

int32_t K_Mesh3D::AddPoint(const VD_Vector3& point)
{
	fPoints.push_back(point);
	return CountPoints() - 1;
}

int32_t K_Mesh3D::AddUniquePoint(const VD_Vector3& point)
{
	for (int32_t i = CountPoints() - 1; i >= 0; i--) {
		const VD_Vector3& p = fPoints[size_t(i)];
		if (std::fabs(p.x - point.x) <= kSamePointTolerance
		    && std::fabs(p.y - point.y) <= kSamePointTolerance
		    && std::fabs(p.z - point.z) <= kSamePointTolerance)
			return i;
	}
	return AddPoint(point);
}

void K_Mesh3D::SetPoint(int32_t index, const VD_Vector3& point)
{
	if (index < 0 || index >= CountPoints()) {
		ReportRange("SetPoint");
		return;
	}
	fPoints[size_t(index)] = point;
}

void K_Mesh3D::RemovePoint(int32_t index)
{
	if (index < 0 || index >= CountPoints())
		return;
	fPoints.erase(fPoints.begin() + index);
	for (K_Face3D& face : fFaces) {
		for (int32_t k = 0; k < 4; k++)
			Renumber(face.P(k), index);
	}
}

VD_Vector3 K_Mesh3D::Normal(int32_t index) const
{
	if (index < 0 || index >= CountNormals())
		return VD_Vector3(0.0f, 0.0f, 0.0f);
	return fNormals[size_t(index)];
}

int32_t K_Mesh3D::AddNormal(const VD_Vector3& normal)
{
	fNormals.push_back(Normalized(normal));
	return CountNormals() - 1;
}

void K_Mesh3D::SetNormal(int32_t index, const VD_Vector3& normal)
{
	if (index < 0 || index >= CountNormals()) {
		ReportRange("SetNormal");
		return;
	}
	fNormals[size_t(index)] = normal;
}

void K_Mesh3D::RemoveNormal(int32_t index)
{
	if (index < 0 || index >= CountNormals())
		return;
	fNormals.erase(fNormals.begin() + index);
	for (K_Face3D& face : fFaces) {
		for (int32_t k = 0; k < 4; k++)
			Renumber(face.N(k), index);
	}
}

VD_Vector2 K_Mesh3D::TexturePoint(int32_t index) const
{
	if (index < 0 || index >= CountTexturePoints())
		return VD_Vector2(0.0f, 0.0f);
	return fTexturePoints[size_t(index)];
}

int32_t K_Mesh3D::AddTexturePoint(const VD_Vector2& point)
{
	fTexturePoints.push_back(point);
	return CountTexturePoints() - 1;
}

void K_Mesh3D::RemoveTexturePoint(int32_t index)
{
	if (index < 0 || index >= CountTexturePoints())
		return;
	fTexturePoints.erase(fTexturePoints.begin() + index);
	for (K_Face3D& face : fFaces) {
		for (int32_t k = 0; k < 4; k++)
			Renumber(face.T(k), index);
	}
}

K_Face3D* K_Mesh3D::Face(int32_t index)
{
	if (index < 0 || index >= CountFaces()) {
		ReportRange("Face");
		return nullptr;
	}
	return &fFaces[size_t(index)];
}

const K_Face3D* K_Mesh3D::Face(int32_t index) const
{
	return const_cast<K_Mesh3D*>(this)->Face(index);
}

void K_Mesh3D::_AddFace(int32_t count, const int32_t* corners, bool withTexture)
{
	if (fPoints.empty())
		return;
	const int32_t last = CountPoints() - 1;
	K_Face3D face;
	face.numP = count;
	for (int32_t k = 0; k < count; k++) {
		const int32_t index = std::clamp(corners[k], 0, last);
		face.P(k) = index;
		if (withTexture)
			face.T(k) = index;
	}
	face.matID = fCurMaterial;
	fFaces.push_back(face);
}

void K_Mesh3D::AddFace(int32_t a, int32_t b, int32_t c)
{
	const int32_t corners[] = {a, b, c};
	_AddFace(3, corners, false);
}

void K_Mesh3D::AddFace(int32_t a, int32_t b, int32_t c, int32_t d)
{
	const int32_t corners[] = {a, b, c, d};
	_AddFace(4, corners, false);
}

void K_Mesh3D::AddFaceWithTexture(int32_t a, int32_t b, int32_t c)
{
	const int32_t corners[] = {a, b, c};
	_AddFace(3, corners, true);
}

void K_Mesh3D::AddFaceWithTexture(int32_t a, int32_t b, int32_t c, int32_t d)
{
	const int32_t corners[] = {a, b, c, d};
	_AddFace(4, corners, true);
}

void K_Mesh3D::RemoveFace(int32_t index)
{
	if (index < 0 || index >= CountFaces())
		return;
	fFaces.erase(fFaces.begin() + index);
}

void K_Mesh3D::AppendFace(const K_Face3D& face)
{
	fFaces.push_back(face);
}

bool K_Mesh3D::IsFaceUsable(const K_Face3D& face) const
{
	if (face.numP < 3 || face.numP > 4)
		return false;
	for (int32_t k = 0; k < face.numP; k++) {
		if (face.P(k) < 0 || face.P(k) >= CountPoints())
			return false;
	}
	return true;
}

K_Material3D* K_Mesh3D::Material(int32_t index)
{
	const int32_t which = std::max(index, 0);
	if (which >= CountMaterials()) {
		ReportRange("Material");
		return nullptr;
	}
	K_Material3D* material = fMaterials[size_t(which)].get();
	if (which == 0)
		material->fDrawEdges = false;
	return material;
}

K_Material3D* K_Mesh3D::MaterialAt(int32_t index) const
{
	if (index < 0 || index >= CountMaterials())
		return nullptr;
	return fMaterials[size_t(index)].get();
}

K_Material3D* K_Mesh3D::CreateNewMaterial(const char* name)
{
	auto material = std::make_unique<K_Material3D>();
	if (name != nullptr)
		material->SetName(name);
	else
		material->SetName(std::to_string(CountMaterials()).c_str());
	material->fColor = DefaultColor();
	material->fEdgeColor = DefaultEdgeColor();
	material->fEdgeWidth = DefaultEdgeWidth();
	fMaterials.push_back(std::move(material));
	fCurMaterial = CountMaterials() - 1;
	return fMaterials.back().get();
}

void K_Mesh3D::AddMaterial(std::unique_ptr<K_Material3D> material)
{
	if (material != nullptr)
		fMaterials.push_back(std::move(material));
}

void K_Mesh3D::RemoveMaterial(int32_t index)
{
	if (index < 0 || index >= CountMaterials())
		return;
	fMaterials.erase(fMaterials.begin() + index);
	for (K_Face3D& face : fFaces)
		Renumber(face.matID, index);
	_ClampCurMaterial();
}

void K_Mesh3D::SetCurMaterial(int32_t index)
{
	if (index >= 0 && index < CountMaterials())
		fCurMaterial = index;
}

void K_Mesh3D::RebuildNormals(bool force)
{
	if (!force && !fNormals.empty())
		return;
	fNormals.assign(fPoints.size(), VD_Vector3(0.0f, 0.0f, 0.0f));
	for (K_Face3D& face : fFaces) {
		for (int32_t k = 0; k < 4; k++)
			face.N(k) = face.P(k);
		if (!IsFaceUsable(face)) {
			// No normal from corners that are not points; the face adds to no point.
			face.normal = VD_Vector3(0.0f, 0.0f, 1.0f);
			continue;
		}
		const VD_Vector3& a = fPoints[size_t(face.p1)];
		const VD_Vector3 u = fPoints[size_t(face.p2)] - a;
		const VD_Vector3 v = fPoints[size_t(face.p3)] - a;
		face.normal = Normalized(
		    VD_Vector3(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x));
		for (int32_t k = 0; k < face.numP; k++)
			fNormals[size_t(face.N(k))] += face.normal;
	}
	for (VD_Vector3& n : fNormals)
		n.NormMe();
}

void K_Mesh3D::RebuildEdgeList()
{
	// The list is sorted by first point, and among records of one first point the side met
	// last comes first; a side met again takes the later face as its second. Inserting each side
	// into a sorted list in that order is quadratic when the faces come in falling point order
	// (every side goes to the front), so the sides are gathered, sorted once to find repeats,
	// and sorted again into the list's order: n log n whatever the faces' order.
	struct Side {
		int32_t lo;
		int32_t hi;
		int32_t face;
		size_t seen; // the order in which the faces name their sides
	};
	std::vector<Side> sides;
	for (int32_t f = 0; f < CountFaces(); f++) {
		const K_Face3D& face = fFaces[size_t(f)];
		if (!IsFaceUsable(face))
			continue;
		for (int32_t j = 0; j < face.numP; j++) {
			const int32_t a = face.P(j);
			const int32_t b = face.P((j + 1) % face.numP);
			sides.push_back(Side {std::min(a, b), std::max(a, b), f, sides.size()});
		}
	}
	std::sort(sides.begin(), sides.end(), [](const Side& x, const Side& y) {
		return std::tie(x.lo, x.hi, x.seen) < std::tie(y.lo, y.hi, y.seen);
	});
	struct Found {
		K_Edge3D edge;
		size_t firstSeen;
	};
	std::vector<Found> found;
	for (size_t i = 0; i < sides.size();) {
		size_t last = i;
		while (last + 1 < sides.size() && sides[last + 1].lo == sides[i].lo
		    && sides[last + 1].hi == sides[i].hi)
			last++;
		const int32_t second = last > i ? sides[last].face : -1;
		found.push_back(Found {K_Edge3D {sides[i].lo, sides[i].hi, sides[i].face, second},
		    sides[i].seen});
		i = last + 1;
	}
	std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
		if (x.edge.p1 != y.edge.p1)
			return x.edge.p1 < y.edge.p1;
		return x.firstSeen > y.firstSeen;
	});
	fEdges.clear();
	fEdges.reserve(found.size());
	for (const Found& record : found)
		fEdges.push_back(record.edge);
}

const K_Edge3D* K_Mesh3D::Edge(int32_t index) const
{
	if (index < 0 || index >= CountEdges()) {
		ReportRange("Edge");
		return nullptr;
	}
	return &fEdges[size_t(index)];
}

void K_Mesh3D::ScaleToRadius(float radius)
{
	if (fPoints.empty())
		return;
	VD_Vector3 low(1000000.0f, 1000000.0f, 1000000.0f);
	VD_Vector3 high(-1000000.0f, -1000000.0f, -1000000.0f);
	for (const VD_Vector3& p : fPoints) {
		low = VD_Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
		high = VD_Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
	}
	const float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
	// Coincident points have no size to scale; they stay where they are.
	if (!(extent > 0.0f) || !std::isfinite(extent))
		return;
	const VD_Vector3 centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
	const float factor = 2.0f * radius / extent;
	for (VD_Vector3& p : fPoints)
		p = (p - centre) * factor;
}
