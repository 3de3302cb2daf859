// Word balloons: finding a balloon document by name, loading its vector layer with pose,
// mirroring and colours, and fitting it around laid-out text.
#include "lib_kovo/import/inserttextparams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_pointgroup.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_guibase/shell/vd_stockcontent.h"

namespace {

constexpr char kBalloonsKind[] = "Word Balloons";
constexpr char kTextRegionName[] = "Text Region";
constexpr char kDocumentMimeType[] = "application/x-vnd.vd_kovodoc";
// The document kinds a balloon file may be, in the order they are tried.
constexpr int32_t kBalloonKinds[] = {1, 20};

// A name that stays inside the folder it is appended to: no separator of either form and no
// parent reference, so a name from a document or a script cannot reach other files.
bool IsPlainBalloonName(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return false;
	if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr)
		return false;
	return std::strstr(name, "..") == nullptr;
}

void SetEmpty(VD_BBox& box)
{
	box.Clear();
}

} // namespace

VD_Path WordBalloonsFolder(bool stock, bool second)
{
	if (!stock) {
		VD_Path folder = KovoModelState::Instance().editableFilesDir;
		if (folder.IsEmpty())
			return VD_Path();
		folder.Append(kBalloonsKind);
		return folder;
	}
	const std::vector<VD_Path> folders = StockContentFolders(kBalloonsKind);
	const size_t index = second ? 1 : 0;
	return index < folders.size() ? folders[index] : VD_Path();
}

VD_Path FindWordBalloonFile(const char* name)
{
	if (!IsPlainBalloonName(name))
		return VD_Path();
	const VD_Path folders[] = {WordBalloonsFolder(false, false), WordBalloonsFolder(true, false),
	    WordBalloonsFolder(true, true)};
	for (const VD_Path& folder : folders) {
		if (folder.IsEmpty())
			continue;
		for (int32_t kind : kBalloonKinds) {
			VD_String fileName(name);
			fileName.Append(DocumentKindExtension(kind, true).Buffer());
			VD_Path candidate = folder;
			candidate.Append(fileName);
			if (candidate.IsFile())
				return candidate;
		}
	}
	return VD_Path();
}

int32_t FindTabbedNumber(const char* name, const char* poses)
{
	if (name == nullptr || name[0] == '\0' || poses == nullptr || poses[0] == '\0')
		return 0;
	const size_t nameLength = std::strlen(name);
	bool nameField = true;
	bool matched = false;
	const char* start = poses;
	for (const char* p = poses; *p != '\0'; p++) {
		if (*p != '\t')
			continue;
		const size_t length = static_cast<size_t>(p - start);
		if (nameField) {
			matched = length == nameLength && std::memcmp(start, name, length) == 0;
		} else if (matched) {
			if (length == 0)
				return 0;
			const std::string number(start, length);
			return static_cast<int32_t>(std::strtol(number.c_str(), nullptr, 10));
		}
		nameField = !nameField;
		start = p + 1;
	}
	return 0;
}

bool InsertTextParams::LoadBalloon(K_Mesh* mesh, VD_BBox& box) const
{
	SetEmpty(box);
	if (mesh == nullptr || BalloonStyle.IsEmpty())
		return false;
	const VD_Path path = FindWordBalloonFile(BalloonStyle.Buffer());
	if (path.IsEmpty() || !(path.MimeType() == kDocumentMimeType))
		return false;
	std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(path.Buffer());
	if (document == nullptr || document->LoadFailed() || document->CountLayers() < 1)
		return false;
	KovoLayer* first = document->Layer(0);
	if (first == nullptr || first->LayerType() != LT_VECTOR)
		return false;
	auto* layer = static_cast<MeshLayer*>(first);
	K_Mesh* balloon = layer->Mesh();
	if (balloon == nullptr)
		return false;

	if (!BalloonPoses.IsEmpty()) {
		layer->ApplyActionWeights(BalloonPoses.Buffer());
		// The mix was keyed at frame 0; the points show it once the layer is there again.
		layer->SetCurFrame(0, false, false);
	}

	if (BalloonFlipV || BalloonFlipH) {
		for (int32_t i = 0; i < balloon->CountPoints(); i++)
			box.AccumulatePoint(balloon->Point(i)->fPos);
		const VD_Vector2 centre(box.fMin.x + (box.fMax.x - box.fMin.x) * 0.5f,
		    box.fMin.y + (box.fMax.y - box.fMin.y) * 0.5f);
		balloon->SelectAll();
		balloon->PrepMovePoints();
		balloon->ScalePoints(
		    BalloonFlipH ? -1.0f : 1.0f, BalloonFlipV ? -1.0f : 1.0f, centre, true);
		for (int32_t i = 0; i < balloon->CountPoints(); i++) {
			K_Point* point = balloon->Point(i);
			point->fAnimPos.SetValue(0, point->fPos);
		}
		SetEmpty(box);
	}

	bool region = false;
	for (int32_t g = 0; g < balloon->CountGroups(); g++) {
		K_PointGroup* group = balloon->Group(g);
		if (group == nullptr || std::strcmp(group->Name(), kTextRegionName) != 0)
			continue;
		if (group->CountPoints() >= 2) {
			region = true;
			while (group->CountPoints() > 0) {
				const int32_t id = group->PointIDAt(0);
				K_Point* point = group->Point(0);
				if (point == nullptr || id < 0 || id >= balloon->CountPoints()) {
					group->RemovePointIDAt(0);
					continue;
				}
				box.AccumulatePoint(point->fPos);
				const int32_t before = group->CountPoints();
				balloon->DeletePoint(id);
				// The deletion takes the point out of the group; a group it left as it was
				// would never empty.
				if (group->CountPoints() == before)
					group->RemovePointIDAt(0);
			}
			balloon->DeleteGroup(g);
		}
		break;
	}

	for (int32_t s = 0; s < balloon->CountShapes(); s++) {
		K_Shape* shape = balloon->Shape(s);
		if (BalloonFill)
			shape->fMyStyle.fFillCol.SetValue(0, BalloonFillCol);
		if (BalloonStroke)
			shape->fMyStyle.fLineCol.SetValue(0, BalloonLineCol);
		shape->fMyStyle.fLineWidth = BalloonLineWidth;
	}

	// A region without width or height cannot be fitted to any text.
	if (!region || !(box.fMax.x - box.fMin.x > 0.0f) || !(box.fMax.y - box.fMin.y > 0.0f)) {
		SetEmpty(box);
		return false;
	}
	mesh->CopyFrom(*balloon);
	return true;
}

void InsertTextParams::FitBalloonToText(
    K_Mesh* mesh, int32_t first, int32_t count, VD_BBox& box) const
{
	if (mesh == nullptr || first < 0 || count < 0)
		return;
	const int32_t points = mesh->CountPoints();
	const int32_t last = std::min(first + count, points);
	float minX = 1000000.0f;
	float minY = 1000000.0f;
	float maxX = -1000000.0f;
	float maxY = -1000000.0f;
	for (int32_t i = last; i < points; i++) {
		const VD_Vector2& p = mesh->Point(i)->fPos;
		minX = std::min(minX, p.x);
		minY = std::min(minY, p.y);
		maxX = std::max(maxX, p.x);
		maxY = std::max(maxY, p.y);
	}
	const float regionWidth = box.fMax.x - box.fMin.x;
	const float regionHeight = box.fMax.y - box.fMin.y;
	// LoadBalloon refuses such regions; a caller's own box gets no fit rather than infinities.
	if (!(regionWidth > 0.0f) || !(regionHeight > 0.0f) || last >= points)
		return;
	float sx = (maxX - minX) / regionWidth;
	float sy = (maxY - minY) / regionHeight;
	if (BalloonSizeProportional)
		sx = sy = std::max(sx, sy);
	const float cx = box.fMin.x + regionWidth * 0.5f;
	const float cy = box.fMin.y + regionHeight * 0.5f;
	for (int32_t i = first; i < last; i++) {
		VD_Vector2& p = mesh->Point(i)->fPos;
		p = VD_Vector2(cx + (p.x - cx) * sx, cy + (p.y - cy) * sy);
	}
	box.fMin.x = cx + (box.fMin.x - cx) * sx;
	box.fMax.x = cx + (box.fMax.x - cx) * sx;
	box.fMin.y = cy + (box.fMin.y - cy) * sy;
	box.fMax.y = cy + (box.fMax.y - cy) * sy;
	const float dx = cx - (minX + maxX) * 0.5f;
	const float dy = cy - (minY + maxY) * 0.5f;
	for (int32_t i = last; i < points; i++) {
		VD_Vector2& p = mesh->Point(i)->fPos;
		p = VD_Vector2(p.x + dx, p.y + dy);
	}
	const float grow = static_cast<float>(BalloonSize) / 100.0f;
	for (int32_t i = first; i < last; i++) {
		VD_Vector2& p = mesh->Point(i)->fPos;
		p = VD_Vector2(cx + (p.x - cx) * grow, cy + (p.y - cy) * grow);
	}
}
