#include "charactergen/charactergenerator.h"

#include <cmath>
#include <memory>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_rand15.h"

namespace {

const float kPrimC45 = static_cast<float>(std::cos(3.14159265358979323846 / 4.0));
constexpr float kPrimOneThird = 0.333333f;
constexpr float kPrimTwoThirds = 0.666667f;

// A point in bone space placed by the bone's rest matrix.
VD_Vector2 PrimOnBone(const K_Bone* bone, float x, float y)
{
	VD_Vector2 point(x, y);
	bone->fRestMatrix.Transform(point);
	return point;
}

K_Bone* PrimBone(BoneLayer* boneLayer, int32_t index)
{
	return boneLayer->Skeleton()->Bone(index);
}

}  // namespace

void CharacterGenerator::_DrawClosedCurve(K_Mesh* mesh, const VD_Vector2* points, int32_t count)
{
	mesh->SelectNone();
	const int32_t first = mesh->CountPoints();
	mesh->AddLonePoint(points[0], 0);
	for (int32_t i = 1; i < count; i++)
		mesh->AppendPoint(points[i], 0);
	mesh->AppendPoint(points[0], 0);
	const bool welded = mesh->WeldPoints(mesh->CountPoints() - 1, first, 0);
	(void)welded;
}

void CharacterGenerator::MakeShapeFromSelection(bool filled, K_Mesh* mesh, const rgb_color* color)
{
	mesh->MarkCurveEnds(false);
	struct Edge {
		int32_t curve;
		int32_t segment;
		bool dangling;
	};
	std::vector<Edge> edges;
	int32_t inner = 0;
	for (int32_t c = 0; c < mesh->CountCurves(); c++) {
		const K_Curve* curve = mesh->Curve(c);
		const int32_t count = curve->CountPoints();
		for (int32_t s = 0; s < curve->CountSegments(); s++) {
			const K_Point* a = curve->Point(s);
			const K_Point* b = curve->Point((s + 1) % count);
			if (a == nullptr || b == nullptr || !a->fSelected || !b->fSelected)
				continue;
			const bool dangling = a->fCurveEnd || b->fCurveEnd;
			if (!dangling)
				inner++;
			edges.push_back({c, s, dangling});
		}
	}
	if (!edges.empty() && (!filled || inner > 2)) {
		auto shape = std::make_unique<K_Shape>(0);
		shape->fMyStyle.fFillCol.SetValue(0, color != nullptr ? *color : SkinColor);
		shape->fMyStyle.fLineWidth = fOutlineWidth;
		shape->fMyStyle.fLineCol.SetValue(0, LineColor);
		shape->SetCurFrame(0);
		shape->fHasFill = filled;
		shape->fFillAllowed = inner > 2;
		shape->fHasOutline = true;
		for (const Edge& edge : edges)
			shape->AddEdge(edge.curve, edge.segment, edge.dangling ? K_Shape::kEdgeOpenEnd : 0);
		if (shape->CountEdges() > 0)
			mesh->AddShape(std::move(shape));
	}
	mesh->MarkCurveEnds(false);
}

void CharacterGenerator::BuildBoneQuad(MeshLayer* layer, float a, float b, BoneLayer* boneLayer,
    int32_t bone1, float t1, int32_t bone2, float t2, float curvature)
{
	const K_Bone* first = PrimBone(boneLayer, bone1);
	const K_Bone* second = PrimBone(boneLayer, bone2);
	const VD_Vector2 start = PrimOnBone(first, t1 * first->fLength, 0.0f);
	const VD_Vector2 end = PrimOnBone(second, t2 * second->fLength, 0.0f);
	const VD_Vector2 along = end - start;
	const double turn = 3.14159265358979323846 / 2.0;
	const float c = static_cast<float>(std::cos(turn));
	const float s = static_cast<float>(std::sin(turn));
	VD_Vector2 n(along.x * c - along.y * s, along.x * s + along.y * c);
	n.NormMe();
	const VD_Vector2 points[4] = {start + n * a, end + n * b, end - n * b, start - n * a};
	K_Mesh* mesh = layer->Mesh();
	_DrawClosedCurve(mesh, points, 4);
	K_Curve* curve = mesh->Curve(mesh->CountCurves() - 1);
	for (int32_t i = 0; i < curve->CountPoints(); i++)
		curve->SetCurvature(i, curvature, 0);
	mesh->SelectConnected();
	MakeShapeFromSelection(true, mesh, nullptr);
}

void CharacterGenerator::BuildBoneSpan(
    MeshLayer* layer, float a, float b, BoneLayer* boneLayer, int32_t bone, float curvature)
{
	BuildBoneQuad(layer, a, b, boneLayer, bone, 0.0f, bone, 1.0f, curvature);
}

void CharacterGenerator::BuildJointDisc(
    MeshLayer* layer, float radius, BoneLayer* boneLayer, int32_t bone, float t)
{
	const K_Bone* b = PrimBone(boneLayer, bone);
	const VD_Vector2 p = PrimOnBone(b, t * b->fLength, 0.0f);
	const VD_Vector2 points[4] = {VD_Vector2(p.x, p.y + radius), VD_Vector2(p.x + radius, p.y),
	    VD_Vector2(p.x, p.y - radius), VD_Vector2(p.x - radius, p.y)};
	K_Mesh* mesh = layer->Mesh();
	_DrawClosedCurve(mesh, points, 4);
	K_Curve* curve = mesh->Curve(mesh->CountCurves() - 1);
	for (int32_t i = 0; i < curve->CountPoints(); i++)
		curve->SetCurvature(i, 0.391379f, 0);
	mesh->SelectConnected();
	MakeShapeFromSelection(true, mesh, nullptr);
}

void CharacterGenerator::BuildHeadOutline()
{
	if (fHeadLayer == nullptr || fBone[kHead] == nullptr)
		return;
	const K_Bone* head = fBone[kHead];
	const float length = head->fLength;
	const VD_Vector2 centre = PrimOnBone(head, 0.5f * length, 0.0f);
	const float r = 0.5f * length;
	VD_Vector2 points[8];
	points[0] = VD_Vector2(centre.x, centre.y + r);
	float angle = 0.7853982f;
	for (int32_t i = 1; i < 8; i++) {
		const float dy = r * static_cast<float>(std::cos(static_cast<double>(angle)));
		const float dx = -r * static_cast<float>(std::sin(static_cast<double>(angle)));
		const float h = dy / length + 0.5f;
		float scale = TopHeadScale.value;
		if (h <= kPrimOneThird)
			scale = BottomHeadScale.value;
		else if (h <= kPrimTwoThirds)
			scale = MiddleHeadScale.value;
		points[i] = VD_Vector2(centre.x + dx * scale, centre.y + dy);
		angle += 0.7853982f;
	}
	K_Mesh* mesh = fHeadLayer->Mesh();
	_DrawClosedCurve(mesh, points, 8);
	mesh->SelectConnected();
	MakeShapeFromSelection(true, mesh, nullptr);
}

void CharacterGenerator::BuildLimbSegment(MeshLayer* layer, float w0, float w1,
    BoneLayer* boneLayer, int32_t boneID, float mu, bool lower, bool swapped)
{
	const K_Bone* bone = PrimBone(boneLayer, boneID);
	const float length = bone->fLength;
	float factorZ = mu;
	float factorY = 1.0f;
	float factorX = mu;
	float factorQ = mu;
	if (mu > 1.0f) {
		const float g = mu - 1.0f;
		factorZ = 1.0f;
		factorY = 1.0f + 0.75f * g;
		factorX = 1.0f + 0.25f * g;
		factorQ = 1.0f + 0.5f * g;
	}
	const bool plain = !swapped;
	const float span = lower ? length - w1 : length;
	const float x25 = 0.25f * span;
	const float x75 = 0.75f * span;
	auto width = [w0, w1](float f) { return w0 + (w1 - w0) * f; };
	const VD_Vector2 local[14] = {VD_Vector2(0.0f, plain ? -w0 : -w0 * factorY),
	    VD_Vector2(-w0 * kPrimC45, -w0 * kPrimC45), VD_Vector2(-w0, 0.0f),
	    VD_Vector2(-w0 * kPrimC45, w0 * kPrimC45), VD_Vector2(0.0f, plain ? w0 * factorY : w0),
	    VD_Vector2(x25, width(0.25f) * (plain ? mu : factorQ)),
	    VD_Vector2(x75, width(0.75f) * (plain ? factorX : factorZ)), VD_Vector2(span, w1),
	    lower ? VD_Vector2(length, w1 * kPrimC45)
	          : VD_Vector2(length + w1 * kPrimC45, w1 * kPrimC45),
	    lower ? VD_Vector2(length + 0.5f * w1, 0.0f) : VD_Vector2(length + w1, 0.0f),
	    lower ? VD_Vector2(length, -w1 * kPrimC45)
	          : VD_Vector2(length + w1 * kPrimC45, -w1 * kPrimC45),
	    lower ? VD_Vector2(length - w1, -w1) : VD_Vector2(length, -w1),
	    VD_Vector2(x75, -width(0.75f) * (plain ? factorZ : factorX)),
	    VD_Vector2(x25, -width(0.25f) * (plain ? factorQ : mu))};
	VD_Vector2 points[14];
	for (int32_t i = 0; i < 14; i++)
		points[i] = PrimOnBone(bone, local[i].x, local[i].y);
	K_Mesh* mesh = layer->Mesh();
	_DrawClosedCurve(mesh, points, 14);
	if (CharacterType == kCreature) {
		PantsType = 0;
		ShirtType = 0;
	}
	mesh->SelectAll();
	KovoModelState::Instance().timelineKeysSelected = false;

	const bool upperArm = boneID == fBoneIndex[kUpperArmL] || boneID == fBoneIndex[kUpperArmR];
	const bool forearm = boneID == fBoneIndex[kForearmL] || boneID == fBoneIndex[kForearmR];
	const bool thigh = boneID == fBoneIndex[kThighL] || boneID == fBoneIndex[kThighR];
	const bool shin = boneID == fBoneIndex[kShinL] || boneID == fBoneIndex[kShinR];
	const bool shortOverlays = CharacterType == 1 || CharacterType == 3;
	bool skin = false;
	const rgb_color* whole = nullptr;
	const rgb_color* overlay = nullptr;
	float fraction = 0.0f;
	float cutCurvature = 0.0f;
	if (upperArm) {
		skin = ShirtType == 0 || ShirtType == 1;
		whole = ShirtType == 2 ? &ShirtColor : nullptr;
		if (ShirtType == 1) {
			overlay = &ShirtColor;
			fraction = 0.5f;
			cutCurvature = 0.3f;
		}
	} else if (forearm) {
		skin = ShirtType == 0 || ShirtType == 1 || ShirtType == 2;
		if (ShirtType == 2) {
			overlay = &ShirtColor;
			fraction = shortOverlays ? 0.5f : 0.95f;
			cutCurvature = 0.15f;
		}
	} else if (thigh) {
		skin = PantsType == 0 || PantsType == 1;
		whole = PantsType == 2 ? &PantsColor : nullptr;
		if (PantsType == 1) {
			overlay = &PantsColor;
			fraction = 0.75f;
			cutCurvature = 0.075f;
		}
	} else if (shin) {
		skin = PantsType == 0 || PantsType == 1 || PantsType == 2;
		if (PantsType == 2) {
			overlay = &PantsColor;
			fraction = shortOverlays ? 0.5f : 1.0f;
			cutCurvature = 0.075f;
		}
	}
	if (skin)
		MakeShapeFromSelection(true, mesh, nullptr);
	else if (whole != nullptr)
		MakeShapeFromSelection(true, mesh, whole);
	if (overlay == nullptr || mesh->CountPoints() < 14)
		return;

	const float xE = fraction * span;
	const VD_Vector2 cuts[2] = {
	    PrimOnBone(bone, xE, 1.25f * width(fraction) * (plain ? mu : factorQ)),
	    PrimOnBone(bone, xE, -1.25f * width(fraction) * (plain ? factorZ : factorX))};
	VD_Vector2 over[9];
	for (int32_t i = 0; i < 6; i++)
		over[i] = mesh->Point(i)->fAnimPos.GetValue(0);
	over[6] = cuts[0];
	over[7] = cuts[1];
	over[8] = mesh->Point(13)->fAnimPos.GetValue(0);
	_DrawClosedCurve(mesh, over, 9);
	K_Curve* curve = mesh->Curve(mesh->CountCurves() - 1);
	curve->SetCurvature(6, cutCurvature, 0);
	curve->SetCurvature(7, cutCurvature, 0);
	mesh->SelectConnected();
	MakeShapeFromSelection(true, mesh, overlay);
}

namespace {

void PrimMovePoint(K_Mesh* mesh, int32_t index, const VD_Vector2& position)
{
	K_Point* point = mesh->Point(index);
	point->SetPos(position, 0);
	point->fPos = position;
}

// Moves point `moving` to `anchor` + factor x (moving - anchor).
void PrimPullPoint(K_Mesh* mesh, int32_t moving, int32_t anchor, float factor)
{
	const VD_Vector2 a = mesh->Point(anchor)->fAnimPos.GetValue(0);
	const VD_Vector2 m = mesh->Point(moving)->fAnimPos.GetValue(0);
	PrimMovePoint(mesh, moving, a + (m - a) * factor);
}

}  // namespace

void CharacterGenerator::BuildHandEndPiece(MeshLayer* layer, BoneLayer* boneLayer, int32_t handRole)
{
	K_Mesh* mesh = layer->Mesh();
	const int32_t q0 = mesh->CountPoints();
	BuildBoneSpan(layer, 0.5f * fWristWidth, 0.3f * HandLength.value, boneLayer,
	    fBoneIndex[handRole], 0.1f);
	const int32_t curveIndex = mesh->CountCurves() - 1;
	if (curveIndex < 0 || mesh->CountPoints() < q0 + 4)
		return;
	const bool variantA = (handRole == kHandL && fView == kViewFront) ||
	    (handRole == kHandR && fView == kViewBack);
	if (variantA)
		PrimPullPoint(mesh, q0 + 1, q0, 0.75f);
	else
		PrimPullPoint(mesh, q0 + 2, q0 + 3, 0.75f);
	const int32_t segment = variantA ? 2 : 0;
	K_Curve* curve = mesh->Curve(curveIndex);
	const VD_Vector2 middle = curve->PointOnSegment(segment, 0.5f);
	float start = 0.0f;
	float end = 0.0f;
	curve->GetSegmentRange(segment, start, end);
	const VD_Vector2 tangent = curve->GetPercentTangent((start + end) * 0.5f, false);
	VD_Vector2 normal(-tangent.y, tangent.x);
	normal.NormMe();
	const VD_Vector2 thumb = middle + normal * (0.2f * HandLength.value);
	mesh->AddPoint(middle, curveIndex, segment, 0, true);
	curve = mesh->Curve(curveIndex);
	curve->SetCurvature(segment + 1, 0.1f, 0);
	const int32_t thumbSegment = variantA ? 3 : 0;
	mesh->AddPoint(thumb, curveIndex, thumbSegment, 0, true);
	curve = mesh->Curve(curveIndex);
	curve->SetCurvature(thumbSegment + 1, 0.1f, 0);
}

void CharacterGenerator::BuildFootEndPiece(MeshLayer* layer, BoneLayer* boneLayer, int32_t footRole)
{
	const int32_t bone = fBoneIndex[footRole];
	if (fView == kViewSide) {
		BuildBoneSpan(layer, 0.5f * fAnkleWidth, 0.75f * fAnkleWidth, boneLayer, bone, 0.1f);
		return;
	}
	K_Mesh* mesh = layer->Mesh();
	const int32_t q0 = mesh->CountPoints();
	BuildBoneSpan(layer, 0.5f * fAnkleWidth, 0.3f * FootLength.value, boneLayer, bone, 0.1f);
	if (mesh->CountPoints() < q0 + 4)
		return;
	const int32_t q1 = q0 + 1;
	const int32_t q2 = q0 + 2;
	const int32_t q3 = q0 + 3;
	if (fView == kViewFront34) {
		PrimPullPoint(mesh, q1, q2, kPrimTwoThirds);
		PrimPullPoint(mesh, q1, q0, 1.15f);
		PrimPullPoint(mesh, q2, q3, kPrimTwoThirds);
	} else if (fView == kViewBack34) {
		PrimPullPoint(mesh, q2, q1, kPrimTwoThirds);
		PrimPullPoint(mesh, q2, q3, 1.15f);
		PrimPullPoint(mesh, q1, q0, kPrimTwoThirds);
	} else if (footRole == kFootL) {
		PrimPullPoint(mesh, q2, q3, kPrimTwoThirds);
	} else {
		PrimPullPoint(mesh, q1, q0, kPrimTwoThirds);
	}
}

void CharacterGenerator::RandomizeLineWidths(KovoLayer* layer)
{
	if (layer == nullptr)
		return;
	const int32_t type = layer->LayerType();
	if (type >= LT_GROUP && type <= LT_PARTICLE) {
		auto* group = static_cast<GroupLayer*>(layer);
		for (int32_t i = 0; i < group->CountLayers(); i++)
			RandomizeLineWidths(group->Layer(i));
		return;
	}
	if (type != LT_VECTOR)
		return;
	K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
	for (int32_t i = 0; i < mesh->CountPoints(); i++) {
		K_Point* point = mesh->Point(i);
		if (point->fWidth.CurValue() >= 1e-6f) {
			const float r = static_cast<float>(Rand15()) / 32767.0f * 1.45f + 0.3f;
			point->fTempWidth = r;
			point->fWidth.SetValue(0, r);
		} else {
			point->fWidth.SetValue(0, 0.0f);
		}
	}
}
