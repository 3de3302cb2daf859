#include "charactergen/charactergenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr float kPartsTinyWidth = 9.9999997e-07f;

bool PartsIsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool PartsTrimmedEquals(const char* text, const char* wanted)
{
	if (text == nullptr || wanted == nullptr)
		return false;
	size_t begin = 0;
	size_t end = std::strlen(text);
	while (begin < end && PartsIsSpace(text[begin]))
		begin++;
	while (end > begin && PartsIsSpace(text[end - 1]))
		end--;
	const size_t length = std::strlen(wanted);
	return end - begin == length && std::memcmp(text + begin, wanted, length) == 0;
}

bool PartsSameRgb(const rgb_color& a, uint8_t r, uint8_t g, uint8_t b)
{
	return a.r == r && a.g == g && a.b == b;
}

VD_Vector3 PartsBonePoint(const K_Bone* bone, float d)
{
	VD_Vector3 point(d, 0.0f, 0.0f);
	bone->fRestMatrix.TransformPoint3(point);
	return point;
}

VD_Vector3 PartsScaled(const VD_Vector3& value, float factor)
{
	return VD_Vector3(value.x * factor, value.y * factor, value.z * factor);
}

} // namespace

std::unique_ptr<KovoLayer> CharacterGenerator::FindPartLayer(
    const KovoDoc* document, const char* name)
{
	if (document == nullptr || name == nullptr)
		return nullptr;
	for (int32_t i = 0; i < document->CountLayers(); i++) {
		KovoLayer* layer = document->Layer(i);
		if (layer != nullptr && PartsTrimmedEquals(layer->Name(), name))
			return layer->Duplicate();
	}
	return nullptr;
}

void CharacterGenerator::AdaptPartLayer(KovoLayer* layer)
{
	if (layer == nullptr)
		return;
	layer->SetScaleCompensation(ScaleCompensation);
	const int32_t type = layer->LayerType();
	if (type >= LT_GROUP && type <= LT_PARTICLE) {
		auto* group = static_cast<GroupLayer*>(layer);
		for (int32_t i = 0; i < group->CountLayers(); i++)
			AdaptPartLayer(group->Layer(i));
		return;
	}
	if (type != LT_VECTOR)
		return;
	KovoDoc* document = fTargetDocument != nullptr ? fTargetDocument : layer->Document();
	const int32_t height = document != nullptr ? std::max(document->Height(), 1) : 1;
	float w = LineWidth / static_cast<float>(height);
	if (ScaleCompensation) {
		VD_Matrix m;
		layer->GetFullTransform(0, m, document);
		VD_Vector3 u(1.0f, 1.0f, 0.0f);
		u.NormMe();
		VD_Vector3 origin(0.0f, 0.0f, 0.0f);
		m.TransformPoint3(u);
		m.TransformPoint3(origin);
		const float k = (u - origin).Mag();
		// A vanishing or unusable scale would give an infinite or undefined width.
		if (std::isfinite(k) && k >= 1e-6f && Scale.value >= 1e-6f)
			w = w / Scale.value / k;
	}
	K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
	for (int32_t i = 0; i < mesh->CountShapes(); i++) {
		K_Shape* shape = mesh->Shape(i);
		shape->fInheritedStyleName.Set("");
		shape->fInheritedStyleName2.Set("");
		shape->fInheritedStyle = nullptr;
		shape->fInheritedStyle2 = nullptr;
		if (PartsSameRgb(shape->fMyStyle.fFillCol.CurRGB(), 255, 255, 0))
			shape->fMyStyle.fFillCol.SetValue(0, SkinColor);
		if (PartsSameRgb(shape->fMyStyle.fFillCol.CurRGB(), 0, 255, 255))
			shape->fMyStyle.fFillCol.SetValue(0, HairColor);
		if (PartsSameRgb(shape->fMyStyle.fLineCol.CurRGB(), 0, 0, 0))
			shape->fMyStyle.fLineCol.SetValue(0, LineColor);
		shape->fMyStyle.fLineWidth = w;
		shape->SetCurFrame(0);
	}
	for (int32_t i = 0; i < mesh->CountPoints(); i++) {
		K_Point* point = mesh->Point(i);
		const float v = point->fWidth.CurValue();
		if (!(v >= kPartsTinyWidth)) {
			point->fWidth.SetValue(0, 0.0f);
		} else if (RandomizeLineWidth) {
			const float d = static_cast<float>(Rand15()) / 32767.0f * 1.45f + 0.3f;
			point->fTempWidth = d;
			point->fWidth.SetValue(0, d);
		} else {
			point->fWidth.SetValue(0, 1.0f);
		}
	}
}

void CharacterGenerator::AddJointPatch(
    BoneLayer* boneLayer, KovoLayer* target, int32_t bone, float radius)
{
	auto patch = std::make_unique<PatchLayer>();
	patch->SetTargetLayer(target);
	const float s = radius / 0.1f;
	patch->fScale.SetValue(0, VD_Vector3(s, s, s));
	const K_Bone* b = boneLayer->Skeleton()->Bone(bone);
	if (b != nullptr)
		patch->fTranslation.SetValue(
		    0, VD_Vector3(b->fRestMatrix.fM[12], b->fRestMatrix.fM[13], 0.0f));
	boneLayer->InsertLayer(std::move(patch), nullptr, false, true);
}

std::unique_ptr<MeshLayer> CharacterGenerator::_NewPartLayer(
    const char* key, int32_t boneRole, int32_t slot)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetScaleCompensation(ScaleCompensation);
	if (boneRole >= 0)
		layer->SetLayerParentBone(fBoneIndex[boneRole]);
	layer->SetName(Localize(key));
	if (slot >= 0)
		fPart[slot] = layer.get();
	return layer;
}

KovoLayer* CharacterGenerator::_AddLimbPart(
    BoneLayer* boneLayer, int32_t boneRole, int32_t slot, const char* const* names, int32_t count)
{
	fPart[slot] = nullptr;
	const bool hand = boneRole == kHandL || boneRole == kHandR;
	const KovoDoc* source = hand ? HandDoc : FeetDoc;
	std::unique_ptr<KovoLayer> part;
	for (int32_t i = 0; i < count && part == nullptr; i++)
		part = FindPartLayer(source, names[i]);
	if (part == nullptr)
		return nullptr;
	const K_Bone* bone = fBone[boneRole];
	const VD_Vector3 p0 = PartsBonePoint(bone, 0.0f);
	if (hand) {
		const VD_Vector3 p1 = PartsBonePoint(bone, bone->fLength);
		const float turn = std::atan2(-(p1.x - p0.x), p1.y - p0.y);
		part->fRotationZ.SetValue(0, part->fRotationZ.GetValue(0) + turn);
	}
	part->fTranslation.Clear(0);
	const VD_Vector2 origin = part->Origin();
	part->fTranslation.SetValue(0, VD_Vector3(p0.x - origin.x, p0.y - origin.y, 0.0f));
	const float factor = 0.5f * (hand ? HandLength.value : FootLength.value);
	part->fScale.SetValue(0, PartsScaled(part->fScale.GetValue(0), factor));
	part->SetLayerParentBone(fBoneIndex[boneRole]);
	static const char* const kPartsLimbKeys[4]
	    = {"/CharacterWizard/HandL=Hand L", "/CharacterWizard/HandR=Hand R",
	        "/CharacterWizard/FootL=Foot L", "/CharacterWizard/FootR=Foot R"};
	const int32_t keyIndex = boneRole == kHandL ? 0
	    : boneRole == kHandR                    ? 1
	    : boneRole == kFootL                    ? 2
	                                            : 3;
	part->SetName(Localize(kPartsLimbKeys[keyIndex]));
	KovoLayer* placed = part.get();
	boneLayer->InsertLayer(std::move(part), nullptr, false, true);
	AdaptPartLayer(placed);
	return placed;
}

void CharacterGenerator::_AddHandSwitch(BoneLayer* boneLayer, int32_t boneRole, int32_t slot)
{
	const char* key
	    = boneRole == kHandL ? "/CharacterWizard/HandL=Hand L" : "/CharacterWizard/HandR=Hand R";
	std::unique_ptr<MeshLayer> hand = _NewPartLayer(key, -1, slot);
	auto toggle = std::make_unique<SwitchLayer>();
	toggle->SetLayerParentBone(fBoneIndex[boneRole]);
	toggle->SetName(hand->Name());
	const VD_String name(hand->Name());
	toggle->AddLayer(std::move(hand), true);
	// Not yet in the bone layer, so document frame 0 is the switch's own frame 0.
	toggle->SetSwitchValue(0, name.Buffer());
	boneLayer->InsertLayer(std::move(toggle), nullptr, false, true);
}

std::unique_ptr<GroupLayer> CharacterGenerator::_NewHeadGroup()
{
	auto group = std::make_unique<GroupLayer>();
	group->SetName(Localize("/CharacterWizard/Head=Head"));
	group->SetScaleCompensation(ScaleCompensation);
	fPart[kSlotHead] = nullptr;
	fHeadLayer = nullptr;
	if (CharacterType == kCreature) {
		group->SetLayerParentBone(fBoneIndex[kTorso]);
		group->fTranslation.SetValue(
		    0, VD_Vector3(0.0f, fHeadShare - 0.25f * fBone[kTorso]->fLength, 0.0f));
	} else {
		group->SetLayerParentBone(fBoneIndex[kHead]);
	}
	return group;
}

KovoLayer* CharacterGenerator::_AddHeadPart(GroupLayer* group, const KovoDoc* source,
    const char* const* names, int32_t count, const char* key, bool first)
{
	std::unique_ptr<KovoLayer> part;
	for (int32_t i = 0; i < count && part == nullptr; i++)
		part = FindPartLayer(source, names[i]);
	if (part == nullptr)
		return nullptr;
	part->fTranslation.Clear(0);
	const float* m = fBone[kHead]->fRestMatrix.fM;
	const VD_Vector2 origin = part->Origin();
	part->fTranslation.SetValue(0, VD_Vector3(m[12] - origin.x, m[13] - origin.y, m[14]));
	part->fScale.SetValue(0, PartsScaled(part->fScale.GetValue(0), 0.5f * fHeadShare));
	part->SetName(Localize(key));
	KovoLayer* placed = part.get();
	group->InsertLayer(std::move(part), nullptr, first, true);
	AdaptPartLayer(placed);
	return placed;
}

void CharacterGenerator::_AddFacePart(GroupLayer* group, const KovoDoc* source,
    const char* const* names, int32_t count, const char* key, float size, float height, float dx,
    float dy)
{
	std::unique_ptr<KovoLayer> part;
	for (int32_t i = 0; i < count && part == nullptr; i++)
		part = FindPartLayer(source, names[i]);
	if (part == nullptr)
		return;
	const bool creature = CharacterType == kCreature;
	const K_Bone* reference = fBone[creature ? kTorso : kHead];
	const float length = creature ? fHeadShare + fBone[kTorso]->fLength : reference->fLength;
	const float s = size * (creature ? fTorsoShare : fHeadShare);
	const VD_Vector3 p0 = PartsBonePoint(reference, 0.0f);
	const VD_Vector3 p1 = PartsBonePoint(reference, length);
	const VD_Vector3 a(p0.x + height * (p1.x - p0.x), p0.y + height * (p1.y - p0.y),
	    p0.z + height * (p1.z - p0.z));
	const float x = a.x + dx;
	const float y = a.y + length * FacialVerticalCorrection.value + dy;
	part->fTranslation.Clear(0);
	const VD_Vector2 origin = part->Origin();
	part->fTranslation.SetValue(0, VD_Vector3(x - origin.x, y - origin.y, a.z));
	part->fScale.SetValue(0, PartsScaled(part->fScale.GetValue(0), s));
	part->SetName(Localize(key));
	KovoLayer* placed = part.get();
	group->InsertLayer(std::move(part), nullptr, false, true);
	AdaptPartLayer(placed);
}

void CharacterGenerator::_AddHeadProp(GroupLayer* group, const char* const* names, int32_t count)
{
	std::unique_ptr<KovoLayer> part;
	for (int32_t i = 0; i < count && part == nullptr; i++)
		part = FindPartLayer(HeadPropDoc, names[i]);
	if (part == nullptr)
		return;
	const K_Bone* reference = nullptr;
	float length = 0.0f;
	float s = 0.0f;
	if (CharacterType != kCreature) {
		reference = fBone[kHead];
		length = reference->fLength;
		s = fHeadShare * HeadPropSize.value;
	} else {
		reference = fBone[kTorso];
		const float lt = reference->fLength;
		const float w
		    = std::max(0.5f * ShoulderWidth.value + ArmWidth.value, 0.5f * BellyWidth.value);
		const float reach = lt > w + fHeadShare ? lt : fHeadShare + w;
		s = reach * HeadPropSize.value;
		length = reach - (fHeadShare - 0.25f * lt);
	}
	const VD_Vector3 p0 = PartsBonePoint(reference, 0.0f);
	const VD_Vector3 p1 = PartsBonePoint(reference, length);
	const float t = HeadPropHeight.value;
	const VD_Vector3 a(
	    p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z));
	part->fTranslation.Clear(0);
	const VD_Vector2 origin = part->Origin();
	part->fTranslation.SetValue(0, VD_Vector3(a.x - origin.x, a.y - origin.y, a.z));
	part->fScale.SetValue(0, PartsScaled(part->fScale.GetValue(0), s));
	part->SetName(Localize("/CharacterWizard/HeadProp=Head Prop"));
	KovoLayer* placed = part.get();
	group->InsertLayer(std::move(part), nullptr, false, true);
	AdaptPartLayer(placed);
}
