// The character wizard rebuilds its preview on every slider change: for each of the five views a
// new 19-bone skeleton, its rest pose, and the keyed walk cycle with its inverse kinematics.
// Reported in microseconds per rebuild of all five views for one description.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"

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

// The whole preview rebuild that every keystroke in the wizard's stroke-width field causes: the
// preview call of the build driver (all five views with their part layers, joint patches, bodies
// and walk), then the previous preview removed. Milliseconds per rebuild.
void BM_CharacterBuildAllViews(benchmark::State& state)
{
	CharacterGenerator generator;
	generator.ApplyStockPreset(CharacterGenerator::kPresetBoySpiky);
	KovoDoc document;
	document.SetDimensions(640, 480);
	document.SetFps(24.0f);
	for (auto _ : state) {
		KovoLayer* made = generator.BuildCharacter(&document, false, 0, true, true, true, nullptr);
		benchmark::DoNotOptimize(made);
		state.PauseTiming();
		(void)document.RemoveLayer(made);
		state.ResumeTiming();
	}
}
BENCHMARK(BM_CharacterBuildAllViews)->Unit(benchmark::kMillisecond);

}  // namespace
