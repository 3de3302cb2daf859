// The character wizard rebuilds its preview on every slider change: for each of the five views a
// new 19-bone skeleton, its rest pose, and the keyed walk cycle with its inverse kinematics.
// Reported in microseconds per rebuild of all five views for one description.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"

namespace {

void BM_CharacterSkeletonPosesAndWalk(benchmark::State& state)
{
	CharacterGenerator generator;
	generator.ConstrainWidths();
	generator.PrepareBuildState(480, 24.0f);
	for (auto _ : state) {
		for (int32_t view = 1; view <= 5; view++) {
			K_Skeleton skeleton;
			generator.BuildSkeleton(&skeleton);
			generator.SetRestPose(view);
			skeleton.UpdateBoneMatrix(-1);
			generator.BuildWalkCycle(view);
			benchmark::DoNotOptimize(skeleton.Bone(CharacterGenerator::kFootL)->fAngle);
		}
	}
}
BENCHMARK(BM_CharacterSkeletonPosesAndWalk)->Unit(benchmark::kMicrosecond);

void BM_CharacterSkeletonAndPosesOnly(benchmark::State& state)
{
	CharacterGenerator generator;
	generator.PrepareBuildState(480, 24.0f);
	for (auto _ : state) {
		for (int32_t view = 1; view <= 5; view++) {
			K_Skeleton skeleton;
			generator.BuildSkeleton(&skeleton);
			generator.SetRestPose(view);
			skeleton.UpdateBoneMatrix(-1);
			benchmark::DoNotOptimize(skeleton.Bone(CharacterGenerator::kHead)->fRestMatrix.fM[12]);
		}
	}
}
BENCHMARK(BM_CharacterSkeletonAndPosesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
