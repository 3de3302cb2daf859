#include "lib_kovo/particles/particlelayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

constexpr float kSimFps = 24.0f;

// A particle layer without a document showing one bare child, restarted with the seed.
std::unique_ptr<ParticleLayer> SimLayer(int32_t count, int32_t preview, int32_t lifetime)
{
	auto layer = std::make_unique<ParticleLayer>();
	layer->AddLayer(std::make_unique<KovoLayer>(), true);
	layer->SetRandomSeed(1234);
	layer->SetNumParticles(count, preview);
	layer->SetLifetime(lifetime);
	layer->FinalizeSettings();
	return layer;
}

// One particle flying straight up at one unit per second, nothing pulling at it.
std::unique_ptr<ParticleLayer> SteadyParticle()
{
	auto layer = std::make_unique<ParticleLayer>();
	layer->SetSourceDimensions(VD_Vector3(0.0f, 0.0f, 0.0f));
	layer->SetDirection(1.5707964f, 0.0f);
	layer->SetVelocity(1.0f, 0.0f);
	layer->SetAcceleration(0.0f, 0.0f);
	layer->SetNumParticles(1, 1);
	layer->SetLifetime(0);
	layer->FinalizeSettings();
	return layer;
}

void ExpectSameRecords(const ParticleLayer& a, const ParticleLayer& b)
{
	ASSERT_EQ(a.CountParticles(), b.CountParticles());
	for (int32_t m = 0; m < a.CountParticles(); m++) {
		SCOPED_TRACE(m);
		const ParticleState& p = *a.Particle(m);
		const ParticleState& q = *b.Particle(m);
		EXPECT_EQ(p.fSeed, q.fSeed);
		EXPECT_EQ(p.fPeriod, q.fPeriod);
		EXPECT_EQ(p.fAge, q.fAge);
		EXPECT_EQ(p.fTime, q.fTime);
		EXPECT_EQ(p.fActive, q.fActive);
		EXPECT_EQ(p.fShown, q.fShown);
		EXPECT_EQ(p.fPos.x, q.fPos.x);
		EXPECT_EQ(p.fPos.y, q.fPos.y);
		EXPECT_EQ(p.fPos.z, q.fPos.z);
		EXPECT_EQ(p.fVel.x, q.fVel.x);
		EXPECT_EQ(p.fVel.y, q.fVel.y);
		EXPECT_EQ(p.fEmitPos.x, q.fEmitPos.x);
	}
}

} // namespace

TEST(ParticleLayerSimulation, SameSeedSameRecordsAndCatchUpEqualsStepping)
{
	for (float depth : {0.0f, 0.4f}) {
		SCOPED_TRACE(depth);
		std::unique_ptr<ParticleLayer> stepped = SimLayer(60, 10, 12);
		std::unique_ptr<ParticleLayer> jumped = SimLayer(60, 10, 12);
		for (ParticleLayer* layer : {stepped.get(), jumped.get()}) {
			layer->SetSourceDimensions(VD_Vector3(0.5f, 0.2f, depth));
			layer->SetDamping(0.3f);
			layer->FinalizeSettings();
		}
		for (int32_t frame = 1; frame <= 50; frame++)
			stepped->SetCurFrame(frame, false, false);
		jumped->SetCurFrame(50, false, false);
		EXPECT_EQ(jumped->CurFrame(), 50);
		ExpectSameRecords(*stepped, *jumped);
		// Particles were born again on the way.
		int32_t active = 0;
		for (int32_t m = 0; m < stepped->CountParticles(); m++)
			active += stepped->Particle(m)->fActive ? 1 : 0;
		EXPECT_GT(active, 0);
	}
}

TEST(ParticleLayerSimulation, GoingBackTakesOneOrTwoBackwardSteps)
{
	std::unique_ptr<ParticleLayer> layer = SteadyParticle();
	layer->SetCurFrame(50, false, false);
	const ParticleState& particle = *layer->Particle(0);
	ASSERT_TRUE(particle.fActive);
	const float at50 = particle.fPos.y;
	// The full-speed start moved it once, then one move per frame.
	EXPECT_NEAR(at50, 51.0f / kSimFps, 1e-4f);

	layer->SetCurFrame(49, false, false);
	EXPECT_NEAR(particle.fPos.y, at50 - 1.0f / kSimFps, 1e-5f);
	EXPECT_EQ(layer->CurFrame(), 49);

	layer->SetCurFrame(50, false, false);
	EXPECT_NEAR(particle.fPos.y, at50, 1e-5f);
	// Two steps, at 49 and 10: not where a forward run to 10 would be.
	layer->SetCurFrame(10, false, false);
	EXPECT_NEAR(particle.fPos.y, at50 - 2.0f / kSimFps, 1e-5f);
	EXPECT_EQ(layer->CurFrame(), 10);
}

TEST(ParticleLayerSimulation, WithoutLifetimeAParticleFliesOnForever)
{
	std::unique_ptr<ParticleLayer> layer = SimLayer(5, 5, 0);
	layer->SetFullSpeedStart(false);
	layer->FinalizeSettings();
	layer->SetCurFrame(1, false, false);
	std::vector<VD_Vector3> born;
	for (int32_t m = 0; m < 5; m++) {
		ASSERT_TRUE(layer->Particle(m)->fActive);
		born.push_back(layer->Particle(m)->fEmitPos);
	}
	layer->SetCurFrame(100, false, false);
	for (int32_t m = 0; m < 5; m++) {
		const ParticleState& particle = *layer->Particle(m);
		EXPECT_TRUE(particle.fActive);
		EXPECT_EQ(particle.fAge, 101);
		EXPECT_EQ(particle.fEmitPos.x, born[size_t(m)].x);
		EXPECT_EQ(particle.fEmitPos.y, born[size_t(m)].y);
	}
}

TEST(ParticleLayerSimulation, SwitchedOffParticlesDieAtTheEndOfTheirLife)
{
	std::unique_ptr<ParticleLayer> layer = SimLayer(20, 20, 6);
	layer->SetCurFrame(10, false, false);
	layer->RunningTrack()->SetValue(11, false);
	layer->SetCurFrame(30, false, false);
	for (int32_t m = 0; m < 20; m++)
		EXPECT_FALSE(layer->Particle(m)->fActive) << m;
}

TEST(ParticleLayerSimulation, EvenlySpacedPeriods)
{
	struct Case {
		int32_t count;
		int32_t lifetime;
	};
	for (const Case& c : {Case {100, 24}, Case {10, 24}}) {
		SCOPED_TRACE(c.count);
		std::unique_ptr<ParticleLayer> layer = SimLayer(c.count, 5, c.lifetime);
		layer->SetEvenlySpaced(true);
		layer->FinalizeSettings();
		for (int32_t m = 0; m < c.count; m++) {
			const int32_t expected
			    = c.lifetime < c.count ? m % c.lifetime + 1 : m * c.lifetime / c.count + 1;
			EXPECT_EQ(layer->Particle(m)->fPeriod, expected) << m;
		}
	}
}

TEST(ParticleLayerSimulation, EvenlySpacedPreviewIsSpreadOverTheIndex)
{
	std::unique_ptr<ParticleLayer> layer = SimLayer(100, 20, 24);
	layer->SetEvenlySpaced(true);
	layer->FinalizeSettings();
	std::set<int32_t> shown;
	for (int32_t m = 0; m < 100; m++) {
		if (layer->Particle(m)->fShown)
			shown.insert(m);
	}
	std::set<int32_t> expected = {0, 1, 2, 3};
	for (int32_t m = 20; m <= 95; m += 5)
		expected.insert(m);
	EXPECT_EQ(shown, expected);

	// The next step marks 0 to 19 again: with 20, 25 ... 95 that is 36.
	layer->SetCurFrame(1, false, false);
	int32_t count = 0;
	for (int32_t m = 0; m < 100; m++)
		count += layer->Particle(m)->fShown ? 1 : 0;
	EXPECT_EQ(count, 36);
}

TEST(ParticleLayerSimulation, FullSpeedStartPreRunsOneLifetime)
{
	for (int32_t lifetime : {24, 0}) {
		SCOPED_TRACE(lifetime);
		std::unique_ptr<ParticleLayer> layer = SimLayer(1, 1, lifetime);
		layer->SetEvenlySpaced(true);
		layer->FinalizeSettings();
		const ParticleState& particle = *layer->Particle(0);
		EXPECT_EQ(particle.fPeriod, 1);
		EXPECT_TRUE(particle.fActive);
		EXPECT_EQ(particle.fAge, lifetime > 0 ? lifetime : 1);

		layer->SetFullSpeedStart(false);
		layer->FinalizeSettings();
		EXPECT_FALSE(particle.fActive);
		EXPECT_EQ(particle.fAge, 0);
	}
}

TEST(ParticleLayerSimulation, DepthSortsOnlyWithDepth)
{
	for (float depth : {0.0f, 1.0f}) {
		SCOPED_TRACE(depth);
		std::unique_ptr<ParticleLayer> layer = SimLayer(48, 5, 24);
		layer->SetEvenlySpaced(true);
		layer->SetSourceDimensions(VD_Vector3(0.1f, 0.1f, depth));
		layer->FinalizeSettings();
		layer->SetCurFrame(10, false, false);
		bool inIndexOrder = true;
		for (int32_t m = 0; m < 48; m++)
			inIndexOrder = inIndexOrder && layer->Particle(m)->fPeriod == m % 24 + 1;
		EXPECT_EQ(inIndexOrder, depth == 0.0f);
		if (depth != 0.0f) {
			// Farthest first from the default camera at z = 3.73 (no document, no transform).
			auto key = [&](int32_t m) {
				const VD_Vector3& p = layer->Particle(m)->fPos;
				const float dz = p.z - 3.7320509f;
				return p.x * p.x + p.y * p.y + dz * dz;
			};
			for (int32_t m = 1; m < 48; m++)
				EXPECT_GE(key(m - 1) + 1e-4f, key(m)) << m;
		}
	}
}

TEST(ParticleLayerSimulation, UndealtRecordsWaitForARestart)
{
	auto layer = std::make_unique<ParticleLayer>();
	layer->AddLayer(std::make_unique<KovoLayer>(), true);
	layer->SetNumParticles(200, 20);
	layer->SetNumParticles(10, 5);
	// Particle 0 was never dealt: the step restarts first.
	layer->SetCurFrame(1, false, false);
	EXPECT_GT(layer->Particle(0)->fPeriod, 0);
	EXPECT_EQ(layer->Particle(10)->fPeriod, 0);

	// Raised within the pool: the new records take no part until the next restart.
	layer->SetNumParticles(200, 5);
	layer->SetCurFrame(2, false, false);
	layer->SetCurFrame(40, false, false);
	layer->SetCurFrame(30, false, false);
	for (int32_t m = 10; m < 200; m++) {
		ASSERT_EQ(layer->Particle(m)->fAge, 0) << m;
		ASSERT_EQ(layer->Particle(m)->fPos.y, 0.0f) << m;
	}
	layer->FinalizeSettings();
	for (int32_t m = 0; m < 200; m++)
		ASSERT_GT(layer->Particle(m)->fPeriod, 0) << m;
}

TEST(ParticleLayerSimulation, BaseLayerShapesAreTheEmissionArea)
{
	auto layer = std::make_unique<ParticleLayer>();
	auto base = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *base->Mesh();
	// A square from (0.2, 0.2) to (0.6, 0.6).
	const VD_Vector2 corners[] = {{0.2f, 0.2f}, {0.6f, 0.2f}, {0.6f, 0.6f}, {0.2f, 0.6f}};
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& c : corners) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(c, 0);
		point->fPos = c;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < 4; s++)
		shape->AddEdge(0, s);
	shape->fHasFill = true;
	layer->AddLayer(std::move(base), true);
	layer->AddLayer(std::make_unique<KovoLayer>(), true);
	layer->SetUseBaseLayerAsSource(true);
	layer->SetNumParticles(40, 5);
	layer->FinalizeSettings();
	ASSERT_TRUE(layer->BaseSourceActive());
	for (int32_t m = 0; m < 40; m++) {
		const ParticleState& particle = *layer->Particle(m);
		EXPECT_GE(particle.fEmitPos.x, 0.19f) << m;
		EXPECT_LE(particle.fEmitPos.x, 0.61f) << m;
		EXPECT_GE(particle.fEmitPos.y, 0.19f) << m;
		EXPECT_LE(particle.fEmitPos.y, 0.61f) << m;
		// The base is never a particle's picture.
		EXPECT_EQ(particle.fSource, layer->Layer(1)) << m;
	}
}

namespace {

// The full-speed start as it was stepped before the pre-run had a bound: frame after frame,
// every particle in turn, from the records a restart without pre-run leaves.
std::vector<ParticleState> SimSteppedPreRun(const ParticleLayer& restarted)
{
	std::vector<ParticleState> particles;
	for (int32_t m = 0; m < restarted.CountParticles(); m++)
		particles.push_back(*restarted.Particle(m));
	float angle = 0.0f;
	float rate = 0.0f;
	restarted.GetAcceleration(angle, rate);
	const float damping = restarted.Damping();
	const int32_t lifetime = restarted.Lifetime();
	for (int32_t q = 1; q <= std::max(lifetime, 1); q++) {
		for (ParticleState& particle : particles) {
			if (!particle.fActive && q % particle.fPeriod == 0)
				particle.fActive = true;
			if (!particle.fActive)
				continue;
			particle.fAge++;
			particle.fTime++;
			if (lifetime > 0 && particle.fAge > lifetime) {
				particle.fAge = 1;
				particle.fTime = 1;
				particle.fPos = particle.fEmitPos;
				particle.fVel = particle.fStartVel;
			}
			particle.fPos.x += particle.fVel.x / kSimFps;
			particle.fPos.y += particle.fVel.y / kSimFps;
			if (damping > 0.000001f) {
				const float loss = damping / kSimFps;
				particle.fVel.x -= particle.fVel.x * loss;
				particle.fVel.y -= particle.fVel.y * loss;
			}
			const float step = rate / kSimFps;
			particle.fVel.x += std::cos(angle) * step;
			particle.fVel.y += std::sin(angle) * step;
		}
	}
	return particles;
}

std::unique_ptr<ParticleLayer> SimPreRunLayer(
    int32_t count, int32_t lifetime, float damping, bool evenly, bool fullSpeed)
{
	auto layer = std::make_unique<ParticleLayer>();
	layer->AddLayer(std::make_unique<KovoLayer>(), true);
	layer->SetRandomSeed(77);
	layer->SetNumParticles(count, count);
	layer->SetLifetime(lifetime);
	layer->SetDamping(damping);
	layer->SetAcceleration(4.0f, 3.0f);
	layer->SetVelocity(1.5f, 0.5f);
	layer->SetEvenlySpaced(evenly);
	layer->SetFullSpeedStart(fullSpeed);
	layer->FinalizeSettings();
	return layer;
}

} // namespace

// Under the pre-run's bound the full-speed start gives exactly the records it gave when every
// step was taken frame after frame.
TEST(ParticleLayerSimulation, FullSpeedStartUnderTheBoundKeepsItsRecords)
{
	struct Case {
		int32_t count;
		int32_t lifetime;
		float damping;
		bool evenly;
	};
	const Case cases[] = {{60, 0, 0.0f, false}, {60, 1, 0.3f, false}, {50, 37, 0.0f, true},
	    {80, 200, 0.7f, false}, {1000, 500, 0.2f, true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.lifetime);
		ASSERT_LE(int64_t(c.count) * std::max(c.lifetime, 1), ParticleLayer::kPreRunMoves);
		const std::unique_ptr<ParticleLayer> restarted
		    = SimPreRunLayer(c.count, c.lifetime, c.damping, c.evenly, false);
		const std::unique_ptr<ParticleLayer> started
		    = SimPreRunLayer(c.count, c.lifetime, c.damping, c.evenly, true);
		const std::vector<ParticleState> expected = SimSteppedPreRun(*restarted);
		ASSERT_EQ(started->CountParticles(), int32_t(expected.size()));
		for (int32_t m = 0; m < started->CountParticles(); m++) {
			SCOPED_TRACE(m);
			const ParticleState& p = *started->Particle(m);
			const ParticleState& q = expected[size_t(m)];
			ASSERT_EQ(p.fActive, q.fActive);
			ASSERT_EQ(p.fAge, q.fAge);
			ASSERT_EQ(p.fTime, q.fTime);
			ASSERT_EQ(p.fPos.x, q.fPos.x);
			ASSERT_EQ(p.fPos.y, q.fPos.y);
			ASSERT_EQ(p.fVel.x, q.fVel.x);
			ASSERT_EQ(p.fVel.y, q.fVel.y);
		}
	}
}

// Past the bound each particle's flight is summed in one step: the same ages, and positions and
// speeds within rounding of the stepped ones.
TEST(ParticleLayerSimulation, FullSpeedStartPastTheBoundSumsTheSameFlight)
{
	for (const float damping : {0.0f, 0.4f}) {
		SCOPED_TRACE(damping);
		const int32_t count = 100000;
		const int32_t lifetime = 200;
		ASSERT_GT(int64_t(count) * lifetime, ParticleLayer::kPreRunMoves);
		const std::unique_ptr<ParticleLayer> restarted
		    = SimPreRunLayer(count, lifetime, damping, false, false);
		const std::unique_ptr<ParticleLayer> started
		    = SimPreRunLayer(count, lifetime, damping, false, true);
		const std::vector<ParticleState> expected = SimSteppedPreRun(*restarted);
		for (int32_t m = 0; m < count; m += 997) {
			SCOPED_TRACE(m);
			const ParticleState& p = *started->Particle(m);
			const ParticleState& q = expected[size_t(m)];
			ASSERT_EQ(p.fActive, q.fActive);
			ASSERT_EQ(p.fAge, q.fAge);
			ASSERT_EQ(p.fTime, q.fTime);
			const auto near = [](float a, float b) {
				return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(b));
			};
			EXPECT_TRUE(near(p.fPos.x, q.fPos.x)) << p.fPos.x << " " << q.fPos.x;
			EXPECT_TRUE(near(p.fPos.y, q.fPos.y)) << p.fPos.y << " " << q.fPos.y;
			EXPECT_TRUE(near(p.fVel.x, q.fVel.x)) << p.fVel.x << " " << q.fVel.x;
			EXPECT_TRUE(near(p.fVel.y, q.fVel.y)) << p.fVel.y << " " << q.fVel.y;
		}
	}
}
