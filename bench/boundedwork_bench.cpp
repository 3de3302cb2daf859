// Documents at the limits a file may ask for, timed to their first frame: a particle layer of
// 100,000 particles living 100,000 frames with the full-speed start on, and a physics group at
// 0.00001 frames per second. Each iteration builds the document afresh and times frames 0 and 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_polygon_layer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<VD_Vector2> Box(float cx, float cy, float half)
{
	return {VD_Vector2(cx - half, cy - half), VD_Vector2(cx + half, cy - half),
	    VD_Vector2(cx + half, cy + half), VD_Vector2(cx - half, cy + half)};
}

void ShowFirstFrame(KovoDoc& document, KovoLayer& layer)
{
	for (int32_t frame : {0, 1}) {
		document.SetCurFrame(frame);
		layer.SetCurFrame(frame, false, false);
	}
}

void BM_ParticlesAtBothCapsToFirstFrame(benchmark::State& state)
{
	for (auto _ : state) {
		KovoDoc document;
		auto owned = std::make_unique<ParticleLayer>();
		ParticleLayer* layer = owned.get();
		document.AddLayer(std::move(owned));
		AddPolygonLayer(*layer, Box(0.0f, 0.0f, 0.01f), false);
		layer->SetNumParticles(ParticleLayer::kMaxParticles, 20);
		layer->SetLifetime(ParticleLayer::kMaxLifetime);
		layer->SetDamping(0.2f);
		layer->SetFullSpeedStart(true);
		const Clock::time_point start = Clock::now();
		layer->FinalizeSettings();
		ShowFirstFrame(document, *layer);
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
		benchmark::DoNotOptimize(layer->Particle(0));
	}
}

void BM_PhysicsAtATinyFrameRateToFirstFrame(benchmark::State& state)
{
	for (auto _ : state) {
		KovoDoc document;
		document.SetFps(0.00001f);
		auto owned = std::make_unique<GroupLayer>();
		GroupLayer* group = owned.get();
		document.AddLayer(std::move(owned));
		group->fPhysicsSwitch.SetValue(1, true);
		AddPolygonLayer(*group,
		    {VD_Vector2(-2.0f, -1.2f), VD_Vector2(2.0f, -1.2f), VD_Vector2(2.0f, -1.0f),
		        VD_Vector2(-2.0f, -1.0f)},
		    true);
		for (int32_t i = 0; i < 10; i++)
			AddPolygonLayer(*group, Box(-1.0f + 0.2f * float(i), 0.5f, 0.08f), false);
		float stepTime = 0.0f;
		state.counters["sub_steps"] = GroupLayer::PhysicsSubSteps(1.0f / document.Fps(), stepTime);
		const Clock::time_point start = Clock::now();
		ShowFirstFrame(document, *group);
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
	}
}

} // namespace

BENCHMARK(BM_ParticlesAtBothCapsToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PhysicsAtATinyFrameRateToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
