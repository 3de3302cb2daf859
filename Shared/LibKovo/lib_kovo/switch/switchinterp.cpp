#include "lib_kovo/switch/switchinterp.h"

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_arraylist.h"

namespace {

bool HoldsChildren(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

void BlendValue(AnimVal* value, const AnimVal* partner, float t)
{
	if (value == nullptr || partner == nullptr)
		return;
	const float p = value->CurValue();
	value->SetCurValue(p + (partner->CurValue() - p) * t);
}

void BlendMesh(K_Mesh& mesh, const K_Mesh& partner, float t)
{
	const int32_t count = mesh.CountPoints();
	for (int32_t i = 0; i < count; i++) {
		K_Point* point = mesh.Point(i);
		const K_Point* other = partner.Point(i);
		if (point == nullptr || other == nullptr)
			continue;
		point->fPos.x += (other->fPos.x - point->fPos.x) * t;
		point->fPos.y += (other->fPos.y - point->fPos.y) * t;
		if (point->CountCurves() != other->CountCurves())
			continue;
		for (int32_t k = 0; k < point->CountCurves(); k++) {
			int32_t at = -1, otherAt = -1;
			K_Curve* curve = point->Curve(k, at);
			const K_Curve* otherCurve = other->Curve(k, otherAt);
			if (curve == nullptr || otherCurve == nullptr || at < 0 || otherAt < 0)
				continue;
			BlendValue(curve->Curvature(at), otherCurve->Curvature(otherAt), t);
			for (bool before : {true, false}) {
				BlendValue(curve->Weight(at, before), otherCurve->Weight(otherAt, before), t);
				BlendValue(curve->Offset(at, before), otherCurve->Offset(otherAt, before), t);
			}
		}
	}
}

} // namespace

void CollectVectorLayerPairs(
    KovoLayer* layer, KovoLayer* other, VD_ArrayList& list, VD_ArrayList& otherList, int32_t frame)
{
	// Nested switches are followed by a loop rather than recursion.
	while (layer != nullptr && other != nullptr && layer->LayerType() == LT_SWITCH
	    && other->LayerType() == LT_SWITCH) {
		layer = static_cast<SwitchLayer*>(layer)->ActiveChildAt(frame);
		other = static_cast<SwitchLayer*>(other)->ActiveChildAt(frame);
	}
	if (layer == nullptr || other == nullptr)
		return;
	if (layer->LayerType() == LT_VECTOR && other->LayerType() == LT_VECTOR) {
		list.Append(layer);
		otherList.Append(other);
		return;
	}
	if (!HoldsChildren(layer) || !HoldsChildren(other))
		return;
	auto* group = dynamic_cast<GroupLayer*>(layer);
	auto* otherGroup = dynamic_cast<GroupLayer*>(other);
	if (group == nullptr || otherGroup == nullptr)
		return;
	const int32_t count = group->CountLayers();
	if (count == 0 || count != otherGroup->CountLayers())
		return;
	for (int32_t i = 0; i < count; i++)
		CollectVectorLayerPairs(group->Layer(i), otherGroup->Layer(i), list, otherList, frame);
}

void BlendMeshLists(
    const std::vector<K_Mesh*>& meshes, const std::vector<K_Mesh*>& partners, float t)
{
	if (meshes.size() != partners.size())
		return;
	for (size_t i = 0; i < meshes.size(); i++) {
		K_Mesh* mesh = meshes[i];
		const K_Mesh* partner = partners[i];
		if (mesh == nullptr || partner == nullptr || mesh == partner)
			continue;
		if (mesh->CountPoints() == 0 || mesh->CountPoints() != partner->CountPoints())
			continue;
		BlendMesh(*mesh, *partner, t);
	}
}
