// A particle layer of 1000 particles showing a small vector ring: stepping 240 frames, a scrub
// over random frames, and rendering frame 120 at 1920x1080, against the floor of drawing the
// ring 1000 times at the particles' places directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_matrix.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kParticles = 1000;
constexpr int32_t kFrames = 240;
constexpr int32_t kRenderFrame = 120;

struct ParticleScene {
	KovoDoc document;
	ParticleLayer* layer = nullptr;
	MeshLayer* drop = nullptr;

	ParticleScene()
	{
		document.SetDimensions(kWidth, kHeight);
		document.SetStartFrame(1);
		document.SetEndFrame(kFrames);
		auto owned = std::make_unique<ParticleLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		auto ring = std::make_unique<MeshLayer>();
		drop = ring.get();
		benchshapes::Ring shape;
		shape.radius = 0.02f;
		shape.points = 8;
		shape.fillColor = rgb_color {40, 90, 200, 255};
		benchshapes::AddRing(*ring->Mesh(), shape);
		ring->Mesh()->RelinkPointsToCurves();
		layer->AddLayer(std::move(ring), true);
		layer->SetRandomSeed(7);
		layer->SetNumParticles(kParticles, 100);
		layer->SetLifetime(48);
		layer->SetSourceDimensions(VD_Vector3(1.5f, 0.2f, 0.0f));
		layer->FinalizeSettings();
	}
};

struct Frame {
	VD_BaseImage target;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	ExportSettings settings;

	bool Ready()
	{
		if (target.Allocate(kWidth, kHeight, 32) != 0 || graphics.AttachBuffer(target.Buffer()) != 0)
			return false;
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		graphics.SetSmoothing(true);
		settings.antialiasing = true;
		return true;
	}
};

void BM_StepParticles(benchmark::State& state)
{
	ParticleScene scene;
	for (auto _ : state) {
		scene.layer->SetCurFrame(0, false, false);
		for (int32_t frame = 1; frame <= kFrames; frame++)
			scene.layer->SetCurFrame(frame, false, false);
		benchmark::DoNotOptimize(scene.layer->Particle(0));
	}
	state.counters["frames"] = benchmark::Counter(
	    double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScrubParticles(benchmark::State& state)
{
	ParticleScene scene;
	uint32_t lcg = 12345;
	int32_t visits = 0;
	for (auto _ : state) {
		lcg = lcg * 1664525u + 1013904223u;
		const int32_t frame = 1 + static_cast<int32_t>((lcg >> 8) % kFrames);
		scene.layer->SetCurFrame(frame, false, false);
		visits++;
		benchmark::DoNotOptimize(scene.layer->Particle(0));
	}
	state.counters["frames"] = benchmark::Counter(double(visits), benchmark::Counter::kIsRate);
}

void BM_RenderParticles(benchmark::State& state)
{
	ParticleScene scene;
	Frame frame;
	if (!frame.Ready()) {
		state.SkipWithError("no memory for the frame");
		return;
	}
	scene.document.Refresh(kRenderFrame, false, false);
	for (auto _ : state) {
		frame.graphics.BeginDraw();
		frame.graphics.Clear(0, 0, 0, 0);
		scene.layer->DrawPass(&scene.document, frame.graphics, *frame.target.Buffer(),
		    frame.scratch, 0, frame.settings);
		frame.graphics.EndDraw();
		benchmark::DoNotOptimize(frame.target.Buffer()->data);
	}
}

// The floor: the ring drawn at every active particle's place, with nothing else to do.
void BM_RenderSourceDirectly(benchmark::State& state)
{
	ParticleScene scene;
	Frame frame;
	if (!frame.Ready()) {
		state.SkipWithError("no memory for the frame");
		return;
	}
	scene.document.Refresh(kRenderFrame, false, false);
	std::vector<VD_Matrix> places;
	for (int32_t m = 0; m < kParticles; m++) {
		const ParticleState& particle = *scene.layer->Particle(m);
		if (!particle.fActive)
			continue;
		VD_Matrix place = particle.fBirthMatrix;
		place.Translate(particle.fPos.x, particle.fPos.y, particle.fPos.z);
		place.Rotate(2, std::atan2(-particle.fVel.x, particle.fVel.y));
		places.push_back(place);
	}
	for (auto _ : state) {
		frame.graphics.BeginDraw();
		frame.graphics.Clear(0, 0, 0, 0);
		for (const VD_Matrix& place : places) {
			frame.graphics.Push();
			frame.graphics.ApplyMatrix(place);
			for (int32_t i = 0; i < scene.drop->CountDrawPasses(); i++)
				scene.drop->DrawPass(&scene.document, frame.graphics, *frame.target.Buffer(),
				    frame.scratch, i, frame.settings);
			frame.graphics.Pop();
		}
		frame.graphics.EndDraw();
		benchmark::DoNotOptimize(frame.target.Buffer()->data);
	}
	state.counters["particles"] = double(places.size());
}

} // namespace

BENCHMARK(BM_StepParticles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrubParticles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderParticles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSourceDirectly)->Unit(benchmark::kMillisecond);
