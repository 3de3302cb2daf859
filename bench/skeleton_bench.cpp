// Deforming the points of a vector layer bound to a skeleton, as every frame of a rigged
// character does: the skeleton's matrices are rebuilt for the new pose, then each point is
// weighted against every bone's frame-0 segment (flexi binding) and moved by the weighted sum of
// the bones' point matrices. The skeleton is five chains of ten bones fanning out from the
// origin; the points are scattered over the area the chains cover.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr int32_t kChains = 5;
constexpr int32_t kBonesPerChain = 10;
constexpr int32_t kPoints = 100000;
constexpr float kBoneLength = 0.2f;

void BuildSkeleton(K_Skeleton& skeleton)
{
	for (int32_t c = 0; c < kChains; c++) {
		for (int32_t b = 0; b < kBonesPerChain; b++) {
			K_Bone* bone = skeleton.AddBone(0);
			const bool root = b == 0;
			bone->fParent = root ? -1 : skeleton.CountBones() - 2;
			bone->fAnimParent.SetValue(0, static_cast<float>(bone->fParent));
			const VD_Vector2 pos = root ? VD_Vector2(0.0f, 0.0f) : VD_Vector2(kBoneLength, 0.0f);
			const float angle = root ? 6.2831855f * static_cast<float>(c) / kChains : 0.0f;
			bone->fAnimPos.SetValue(0, pos);
			bone->fAnimAngle.SetValue(0, angle);
			bone->fPos = pos;
			bone->fAngle = angle;
			bone->fLength = kBoneLength;
		}
	}
	skeleton.UpdateBoneMatrix(-1);
}

std::vector<VD_Vector2> ScatterPoints()
{
	std::vector<VD_Vector2> points;
	points.reserve(kPoints);
	uint32_t seed = 12345;
	auto next = [&seed]() {
		seed = seed * 1664525u + 1013904223u;
		return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
	};
	const float reach = kBoneLength * kBonesPerChain;
	for (int32_t i = 0; i < kPoints; i++)
		points.emplace_back((next() * 2.0f - 1.0f) * reach, (next() * 2.0f - 1.0f) * reach);
	return points;
}

void BM_DeformPointsOfFiftyBoneSkeleton(benchmark::State& state)
{
	K_Skeleton skeleton;
	BuildSkeleton(skeleton);
	skeleton.SetFlexiBoneSubset(nullptr, false);
	const std::vector<VD_Vector2> points = ScatterPoints();
	std::vector<VD_Vector2> moved(points.size());
	int32_t frame = 0;
	for (auto _ : state) {
		frame++;
		for (int32_t i = 0; i < skeleton.CountBones(); i++) {
			K_Bone* bone = skeleton.Bone(i);
			bone->fAngle = bone->fAnimAngle.GetValue(0) + 0.05f * std::sin(0.1f * frame + i);
		}
		skeleton.UpdateBoneMatrix(-1);
		for (size_t p = 0; p < points.size(); p++)
			skeleton.DeformPoint(points[p], moved[p]);
		benchmark::DoNotOptimize(moved.data());
	}
	state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DeformPointsOfFiftyBoneSkeleton)->Unit(benchmark::kMillisecond);

} // namespace
