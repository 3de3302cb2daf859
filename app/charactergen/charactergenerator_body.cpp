#include "charactergen/charactergenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

const float kBodyC45 = static_cast<float>(std::cos(3.14159265358979323846 / 4.0));
constexpr float kBodyHalfSin60 = 0.4330127f;
constexpr float kBodyQuarterSin10 = 0.0434120f;

struct BodyPoint {
	float x;
	float y;
};

VD_Vector2 BodyOnBone(const K_Bone* bone, const BodyPoint& p)
{
	VD_Vector2 point(p.x, p.y);
	bone->fRestMatrix.Transform(point);
	return point;
}

} // namespace

void CharacterGenerator::_PelvisClothing(K_Mesh* mesh, bool side)
{
	const int32_t a = 3;
	const int32_t b = side ? 7 : 11;
	if (PantsType == 0 && ShirtType == 0) {
		mesh->SelectAll();
		MakeShapeFromSelection(true, mesh, nullptr);
		return;
	}
	const rgb_color shirt = ShirtType != 0 ? ShirtColor : SkinColor;
	const rgb_color pants = PantsType != 0 ? PantsColor : SkinColor;
	const VD_Vector2 pa = mesh->Point(a)->fAnimPos.GetValue(0);
	const VD_Vector2 pb = mesh->Point(b)->fAnimPos.GetValue(0);
	mesh->SelectNone();
	const int32_t lone = mesh->CountPoints();
	mesh->AddLonePoint(VD_Vector2(0.0f, 0.0f), 0);
	mesh->AppendPoint(VD_Vector2(0.0f, 0.0f), 0);
	(void)mesh->WeldPoints(lone + 1, a, 0);
	(void)mesh->WeldPoints(lone, b, 0);
	mesh->SelectAll();
	if (side) {
		for (int32_t i = 4; i <= 6; i++)
			mesh->Point(i)->fSelected = false;
	} else {
		for (int32_t i = 0; i <= 2; i++)
			mesh->Point(i)->fSelected = false;
	}
	MakeShapeFromSelection(true, mesh, &shirt);
	mesh->SelectNone();
	if (side) {
		for (int32_t i = 3; i <= 7; i++)
			mesh->Point(i)->fSelected = true;
	} else {
		for (int32_t i : {0, 1, 2, 3, 11})
			mesh->Point(i)->fSelected = true;
	}
	MakeShapeFromSelection(true, mesh, &pants);
	if (MeshLayer* belt = fPart[kSlotBelt]) {
		K_Mesh* line = belt->Mesh();
		line->SelectNone();
		line->AddLonePoint(pa, 0);
		line->AppendPoint(pb, 0);
		line->SelectAll();
		MakeShapeFromSelection(false, line, nullptr);
	}
}

void CharacterGenerator::_DrawLimbs(BoneLayer* boneLayer, int32_t view)
{
	struct Limb {
		int32_t slot;
		int32_t bone;
		int32_t kind; // 0 upper arm, 1 forearm, 2 hand, 3 thigh, 4 shin, 5 foot
		bool swapped;
	};
	const Limb limbs[12] = {{kSlotUpperArmL, kUpperArmL, 0, view == kViewFront},
	    {kSlotForearmL, kForearmL, 1, view == kViewFront}, {kSlotHandL, kHandL, 2, false},
	    {kSlotUpperArmR, kUpperArmR, 0, view == kViewBack},
	    {kSlotForearmR, kForearmR, 1, view == kViewBack}, {kSlotHandR, kHandR, 2, false},
	    {kSlotThighL, kThighL, 3, view != kViewBack}, {kSlotShinL, kShinL, 4, view != kViewBack},
	    {kSlotFootL, kFootL, 5, false}, {kSlotThighR, kThighR, 3, view != kViewFront},
	    {kSlotShinR, kShinR, 4, view != kViewFront}, {kSlotFootR, kFootR, 5, false}};
	for (const Limb& limb : limbs) {
		MeshLayer* layer = fPart[limb.slot];
		if (layer == nullptr)
			continue;
		const int32_t bone = fBoneIndex[limb.bone];
		switch (limb.kind) {
		case 0:
			BuildLimbSegment(layer, fUpperArmWidth, fElbowWidth, boneLayer, bone, ArmMuscles.value,
			    false, limb.swapped);
			break;
		case 1:
			BuildLimbSegment(layer, fElbowWidth, fWristWidth, boneLayer, bone, ArmMuscles.value,
			    true, limb.swapped);
			break;
		case 2:
			if (HandDoc == nullptr)
				BuildHandEndPiece(layer, boneLayer, limb.bone);
			break;
		case 3:
			BuildLimbSegment(layer, fThighWidth, fKneeWidth, boneLayer, bone, LegMuscles.value,
			    false, limb.swapped);
			break;
		case 4:
			BuildLimbSegment(layer, fKneeWidth, fAnkleWidth, boneLayer, bone, LegMuscles.value,
			    true, limb.swapped);
			break;
		default:
			if (FeetDoc == nullptr)
				BuildFootEndPiece(layer, boneLayer, limb.bone);
			break;
		}
	}
}

void CharacterGenerator::BuildHumanBody(BoneLayer* boneLayer, int32_t view)
{
	fView = view;
	const float lab = fBone[kAbdomen]->fLength;
	const float lt = fBone[kTorso]->fLength;
	const float lh = fBone[kHead]->fLength;
	const float bw2 = BellyWidth.value / 2.0f;
	const float s = ShoulderWidth.value / 2.0f + ArmWidth.value;
	const float f = std::max(HipWidth.value / 2.0f + LegWidth.value, 0.75f * bw2);
	const float j = std::min(LegWidth.value, lab / 2.0f);
	const float g = std::min(lt, bw2);
	const float n = 0.25f * lt + 0.1f * lh;
	const float sh = kBodyHalfSin60 * ShoulderWidth.value;
	const float ds = kBodyQuarterSin10 * ShoulderWidth.value;
	const float dh = kBodyQuarterSin10 * HipWidth.value;
	const float w = std::max(f, (f + sh) / 2.0f);
	const float c = kBodyC45;
	const float aw = ArmWidth.value;
	const rgb_color shirt = ShirtType != 0 ? ShirtColor : SkinColor;
	MeshLayer* pelvisLayer = fPart[kSlotPelvis];
	MeshLayer* torsoLayer = fPart[kSlotTorso];
	const K_Bone* abdomen = fBone[kAbdomen];
	const K_Bone* torso = fBone[kTorso];
	std::vector<BodyPoint> pelvis;
	std::vector<BodyPoint> chest;
	if (view == kViewSide) {
		const float range = BellyWidth.max - BellyWidth.min;
		const float u = range > 0.0f ? (BellyWidth.value - BellyWidth.min) / range : 0.0f;
		const float back = bw2 * (0.25f + u);
		const float reachA = LegWidth.value + 0.35f * LegWidth.value / 2.0f;
		const float reachP = ArmWidth.value + 0.5f * ShoulderWidth.value / 2.0f;
		const float reach = (reachA + reachP) / 2.0f;
		const float drop = lab + LegWidth.value;
		const float height = 1.25f * lt + 0.1f * lh;
		const float twoPi = 6.2831853f;
		float step = 0.62831855f;
		for (float angle = 0.0f; angle < twoPi - step / 2.0f; angle += step) {
			float x = std::cos(angle);
			float y = std::sin(angle);
			y *= y > 0.0f ? reach : back;
			x *= x > 0.0f ? reach : drop;
			pelvis.push_back({x + lab, y});
		}
		step = 0.31415927f;
		const float sinA = std::sin(std::acos(std::clamp(lt, -1.0f, 1.0f)));
		const float k = sinA > 1e-6f ? reachP / sinA : reachP;
		for (float angle = 0.0f; angle < twoPi - step / 2.0f; angle += step) {
			float x = std::cos(angle);
			float y = std::sin(angle);
			if (y > 0.0f)
				y *= reach;
			else if (y < 0.0f)
				y *= x < 0.0f ? back : back + (3.0f * x * x - 2.0f * x * x * x) * (k - back);
			if (angle > 0.0001f) {
				const float neck = lh * NeckWidth.value * (angle >= 3.14159265f ? -1.0f : 1.0f);
				const float part
				    = angle < 3.14159265f ? angle / 2.0943952f : (twoPi - angle) / 2.0943952f;
				y += neck * (1.0f - std::clamp(part, 0.0f, 1.0f));
			}
			if (x > 0.0f)
				x *= height;
			else if (x < 0.0f)
				x *= reach;
			chest.push_back({x, y});
		}
	} else if (view == kViewFront34 || view == kViewBack34) {
		const float d = view == kViewFront34 ? dh : -dh;
		pelvis = {{d, -f}, {-j, 0.0f}, {-d, f}, {-d + 0.25f * (lab + d), f + 0.25f * (w - f)},
		    {-d + 0.75f * (lab + d), f + 0.75f * (w - f)}, {lab, w}, {lab + w * c, w * c},
		    {lab + std::max(g, w), 0.0f}, {lab + g * c, -bw2 * c}, {lab, -bw2},
		    {d + 0.75f * (lab - d), 0.75f * (f - bw2) - f},
		    {d + 0.25f * (lab - d), 0.25f * (f - bw2) - f}};
		const float m = std::min(bw2, lab);
		if (view == kViewFront34) {
			const float t2 = lt - ds + aw;
			chest = {{0.0f, -bw2}, {-m * c, -bw2 * c}, {-std::min(w, m), 0.0f}, {-m * c, w * c},
			    {0.0f, w}, {0.25f * t2, w + 0.25f * (sh - w)}, {0.75f * t2, w + 0.75f * (sh - w)},
			    {t2, sh}, {lt + n, 0.0f}, {lt + ds + 0.75f * aw, -sh},
			    {0.75f * lt, 0.75f * (bw2 - sh) - bw2}, {0.25f * lt, 0.25f * (bw2 - sh) - bw2}};
		} else {
			const float t4 = lt - ds + 0.75f * aw;
			chest = {{0.0f, -bw2}, {-m * c, -bw2 * c}, {-std::min(w, m), 0.0f}, {-m * c, w * c},
			    {0.0f, w}, {0.25f * lt, w + 0.25f * (sh - w)}, {0.75f * lt, w + 0.75f * (sh - w)},
			    {lt + ds + aw, sh}, {lt + n, 0.0f}, {t4, -sh},
			    {0.75f * t4, 0.75f * (bw2 - sh) - bw2}, {0.25f * t4, 0.25f * (bw2 - sh) - bw2}};
		}
	} else {
		pelvis = {{0.0f, -f}, {-j, 0.0f}, {0.0f, f}, {0.25f * lab, f + 0.25f * (bw2 - f)},
		    {0.75f * lab, f + 0.75f * (bw2 - f)}, {lab, bw2}, {lab + g * c, bw2 * c},
		    {lab + g, 0.0f}, {lab + g * c, -bw2 * c}, {lab, -bw2},
		    {0.75f * lab, 0.75f * (f - bw2) - f}, {0.25f * lab, 0.25f * (f - bw2) - f}};
		const float m = std::min(lab, bw2);
		chest = {{0.0f, -bw2}, {-m * c, -bw2 * c}, {-m, 0.0f}, {-m * c, bw2 * c}, {0.0f, bw2},
		    {0.25f * lt, bw2 + 0.25f * (s - bw2)}, {0.75f * lt, bw2 + 0.75f * (s - bw2)}, {lt, s},
		    {lt + n, 0.0f}, {lt, -s}, {0.75f * lt, 0.75f * (bw2 - s) - bw2},
		    {0.25f * lt, 0.25f * (bw2 - s) - bw2}};
	}
	if (pelvisLayer != nullptr) {
		std::vector<VD_Vector2> placed;
		for (const BodyPoint& p : pelvis)
			placed.push_back(BodyOnBone(abdomen, p));
		_DrawClosedCurve(pelvisLayer->Mesh(), placed.data(), static_cast<int32_t>(placed.size()));
		_PelvisClothing(pelvisLayer->Mesh(), view == kViewSide);
	}
	if (torsoLayer != nullptr) {
		std::vector<VD_Vector2> placed;
		for (const BodyPoint& p : chest)
			placed.push_back(BodyOnBone(torso, p));
		K_Mesh* mesh = torsoLayer->Mesh();
		_DrawClosedCurve(mesh, placed.data(), static_cast<int32_t>(placed.size()));
		mesh->SelectConnected();
		MakeShapeFromSelection(true, mesh, &shirt);
	}
	if (HeadDoc == nullptr)
		BuildHeadOutline();
	_DrawLimbs(boneLayer, view);
}

void CharacterGenerator::BuildCreatureBody(BoneLayer* boneLayer, int32_t view)
{
	fView = view;
	const float lab = fBone[kAbdomen]->fLength;
	const float lt = fBone[kTorso]->fLength;
	const float bw2 = BellyWidth.value / 2.0f;
	const float s = ShoulderWidth.value / 2.0f + ArmWidth.value;
	const float l = std::max(s, bw2);
	const float g = std::max(HipWidth.value / 2.0f + LegWidth.value, 0.75f * l);
	const float m = std::min(HipWidth.value / 2.0f, 0.5f * fBone[kThighL]->fLength);
	const float o = std::min(l, lt);
	const float k = std::min(l, lab);
	const float r = lt > fHeadShare + l ? lt - l : fHeadShare;
	const float c = kBodyC45;
	const BodyPoint pelvis[10]
	    = {{0.0f, -g}, {-m * c, -g * c}, {-m, 0.0f}, {-m * c, g * c}, {0.0f, g}, {lab, l},
	        {lab + o * c, l * c}, {lab + o, 0.0f}, {lab + o * c, -l * c}, {lab, -l}};
	const BodyPoint chest[8] = {{0.0f, -l}, {-k * c, -l * c}, {-k, 0.0f}, {-k * c, l * c},
	    {0.0f, l}, {r + l * c, l * c}, {r + l, 0.0f}, {r + l * c, -l * c}};
	auto draw
	    = [this](MeshLayer* layer, const K_Bone* bone, const BodyPoint* points, int32_t count) {
		      if (layer == nullptr)
			      return;
		      std::vector<VD_Vector2> placed;
		      for (int32_t i = 0; i < count; i++)
			      placed.push_back(BodyOnBone(bone, points[i]));
		      K_Mesh* mesh = layer->Mesh();
		      _DrawClosedCurve(mesh, placed.data(), count);
		      mesh->SelectConnected();
		      MakeShapeFromSelection(true, mesh, nullptr);
	      };
	draw(fPart[kSlotPelvis], fBone[kAbdomen], pelvis, 10);
	draw(fPart[kSlotTorso], fBone[kTorso], chest, 8);
	_DrawLimbs(boneLayer, view);
}

void CharacterGenerator::BuildMannequinBody(BoneLayer* boneLayer, int32_t view)
{
	fView = view;
	const float bw2 = BellyWidth.value / 2.0f;
	const float a = std::min(fThighWidth, 0.05f);
	const float e = std::min(fUpperArmWidth, 0.05f);
	const int32_t abdomen = fBoneIndex[kAbdomen];
	const int32_t torso = fBoneIndex[kTorso];
	if (MeshLayer* pelvis = fPart[kSlotPelvis]) {
		BuildBoneSpan(pelvis, a / 2.0f, BellyWidth.value / 4.0f, boneLayer, abdomen, 0.0f);
		BuildBoneQuad(pelvis, a / 2.0f, fThighWidth / 2.0f, boneLayer, abdomen, 0.0f,
		    fBoneIndex[kThighL], 0.0f, 0.0f);
		BuildBoneQuad(pelvis, a / 2.0f, fThighWidth / 2.0f, boneLayer, abdomen, 0.0f,
		    fBoneIndex[kThighR], 0.0f, 0.0f);
		BuildJointDisc(pelvis, a, boneLayer, abdomen, 0.0f);
		BuildJointDisc(pelvis, bw2, boneLayer, abdomen, 1.0f);
	}
	if (MeshLayer* chest = fPart[kSlotTorso]) {
		BuildBoneSpan(chest, BellyWidth.value / 4.0f, e / 2.0f, boneLayer, torso, 0.0f);
		BuildBoneQuad(chest, e / 2.0f, fUpperArmWidth / 2.0f, boneLayer, torso, 1.0f,
		    fBoneIndex[kUpperArmL], 0.0f, 0.0f);
		BuildBoneQuad(chest, e / 2.0f, fUpperArmWidth / 2.0f, boneLayer, torso, 1.0f,
		    fBoneIndex[kUpperArmR], 0.0f, 0.0f);
		BuildJointDisc(chest, bw2, boneLayer, torso, 0.0f);
		BuildJointDisc(chest, e, boneLayer, torso, 1.0f);
	}
	if (HeadDoc == nullptr)
		BuildHeadOutline();
	auto segment = [&](int32_t slot, int32_t role, float w0, float w1) {
		MeshLayer* layer = fPart[slot];
		if (layer == nullptr)
			return;
		const int32_t bone = fBoneIndex[role];
		BuildBoneSpan(layer, w0 / 2.0f, w1 / 2.0f, boneLayer, bone, 0.0f);
		BuildJointDisc(layer, w0, boneLayer, bone, 0.0f);
		BuildJointDisc(layer, w1, boneLayer, bone, 1.0f);
	};
	auto hand = [&](int32_t slot, int32_t role) {
		MeshLayer* layer = fPart[slot];
		if (layer == nullptr || HandDoc != nullptr)
			return;
		BuildHandEndPiece(layer, boneLayer, role);
		BuildJointDisc(layer, fWristWidth, boneLayer, fBoneIndex[role], 0.0f);
	};
	auto foot = [&](int32_t slot, int32_t role) {
		MeshLayer* layer = fPart[slot];
		if (layer == nullptr || FeetDoc != nullptr)
			return;
		BuildFootEndPiece(layer, boneLayer, role);
		BuildJointDisc(layer, fAnkleWidth, boneLayer, fBoneIndex[role], 0.0f);
	};
	segment(kSlotUpperArmL, kUpperArmL, fUpperArmWidth, fElbowWidth);
	segment(kSlotForearmL, kForearmL, fElbowWidth, fWristWidth);
	hand(kSlotHandL, kHandL);
	segment(kSlotUpperArmR, kUpperArmR, fUpperArmWidth, fElbowWidth);
	segment(kSlotForearmR, kForearmR, fElbowWidth, fWristWidth);
	hand(kSlotHandR, kHandR);
	segment(kSlotThighL, kThighL, fThighWidth, fKneeWidth);
	segment(kSlotShinL, kShinL, fKneeWidth, fAnkleWidth);
	foot(kSlotFootL, kFootL);
	segment(kSlotThighR, kThighR, fThighWidth, fKneeWidth);
	segment(kSlotShinR, kShinR, fKneeWidth, fAnkleWidth);
	foot(kSlotFootR, kFootR);
}
