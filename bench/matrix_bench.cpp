// Matrix and vector throughput: products, inversion and transforming many points, the work the
// renderers and the 3D and bone layers repeat for every frame.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

VD_Matrix SampleMatrix()
{
	VD_Matrix m;
	m.Translate(3.0f, -2.0f, 5.0f);
	m.Rotate(0, 0.3f);
	m.Rotate(1, -1.1f);
	m.Scale(2.0f, 0.5f, 4.0f);
	return m;
}

template <typename Point> std::vector<Point> RandomPoints(size_t count);

template <> std::vector<VD_Vector2> RandomPoints(size_t count)
{
	std::mt19937 random(1);
	std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
	std::vector<VD_Vector2> points(count);
	for (VD_Vector2& p : points)
		p.Set(coordinate(random), coordinate(random));
	return points;
}

template <> std::vector<VD_Vector3> RandomPoints(size_t count)
{
	std::mt19937 random(1);
	std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
	std::vector<VD_Vector3> points(count);
	for (VD_Vector3& p : points)
		p.Set(coordinate(random), coordinate(random), coordinate(random));
	return points;
}

void BM_MatrixMultiply(benchmark::State& state)
{
	const VD_Matrix other = SampleMatrix();
	VD_Matrix m;
	for (auto _ : state) {
		m.Multiply(other);
		benchmark::DoNotOptimize(m.fM);
		// Keep the values finite.
		if (m.fM[0] > 1e20f)
			m.Identity();
	}
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInvert(benchmark::State& state)
{
	const VD_Matrix source = SampleMatrix();
	for (auto _ : state) {
		VD_Matrix m(source);
		m.Invert();
		benchmark::DoNotOptimize(m.fM);
	}
}
BENCHMARK(BM_MatrixInvert);

void BM_MatrixRotateTranslateChain(benchmark::State& state)
{
	for (auto _ : state) {
		VD_Matrix m;
		m.Translate(1.0f, 2.0f, 3.0f);
		m.Rotate(2, 0.7f);
		m.Scale(1.5f, 1.5f, 1.0f);
		benchmark::DoNotOptimize(m.fM);
	}
}
BENCHMARK(BM_MatrixRotateTranslateChain);

void BM_TransformPoints2D(benchmark::State& state)
{
	VD_Matrix m = SampleMatrix();
	m.Perspective(0.8f, 1.0f, 1000.0f, 1.5f);
	const std::vector<VD_Vector2> source
	    = RandomPoints<VD_Vector2>(static_cast<size_t>(state.range(0)));
	std::vector<VD_Vector2> points(source.size());
	for (auto _ : state) {
		points = source;
		for (VD_Vector2& p : points)
			m.Transform(p);
		benchmark::DoNotOptimize(points.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformPoints2D)->Arg(1024)->Arg(65536);

void BM_TransformPoints3D(benchmark::State& state)
{
	const VD_Matrix m = SampleMatrix();
	const std::vector<VD_Vector3> source
	    = RandomPoints<VD_Vector3>(static_cast<size_t>(state.range(0)));
	std::vector<VD_Vector3> points(source.size());
	for (auto _ : state) {
		points = source;
		for (VD_Vector3& p : points)
			m.TransformPoint3(p);
		benchmark::DoNotOptimize(points.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformPoints3D)->Arg(1024)->Arg(65536);

void BM_NormalizeVectors(benchmark::State& state)
{
	const std::vector<VD_Vector3> source = RandomPoints<VD_Vector3>(4096);
	std::vector<VD_Vector3> vectors(source.size());
	for (auto _ : state) {
		vectors = source;
		for (VD_Vector3& v : vectors)
			v.NormMe();
		benchmark::DoNotOptimize(vectors.data());
	}
	state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_NormalizeVectors);

} // namespace
