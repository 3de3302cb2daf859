// Noise effects and the bilinear sampler of 32-bit buffers.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#include "vd_base/foundation/mersennetwister.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kNoiseNegligible = 0.000001f;

// Calls of NoiseDistort so far: each call moves the displacement field on, so repeated calls (one
// per rendered frame) animate it. Render workers share it; interleaved values only change the
// pattern.
std::atomic<int32_t> sDistortCalls {0};

bool NoiseIs32(VD_PixelBuffer& buffer)
{
	buffer.EnsureRowBytes();
	return buffer.data != nullptr && buffer.bytesPerPixel == 4 && buffer.width > 0
	    && buffer.height > 0;
}

uint32_t* NoiseRow(const VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
}

uint32_t AddToChannel(uint32_t p, int shift, int32_t amount)
{
	const int32_t v = std::clamp(int32_t((p >> shift) & 0xFF) + amount, 0, 255);
	return (p & ~(0xFFu << shift)) | (uint32_t(v) << shift);
}

// A pixel as four channels from 0 to 1.
struct Sample {
	float b, g, r, a;

	static Sample Of(uint32_t p)
	{
		return Sample {float(p & 0xFF) / 255.0f, float((p >> 8) & 0xFF) / 255.0f,
		    float((p >> 16) & 0xFF) / 255.0f, float(p >> 24) / 255.0f};
	}
	bool Transparent() const { return a < kNoiseNegligible; }
};

// Linear between p and q; a transparent end takes the other's colour first, so transparent
// pixels never darken an edge.
Sample Mix(Sample p, Sample q, float t)
{
	if (p.Transparent() != q.Transparent()) {
		Sample& clear = p.Transparent() ? p : q;
		const Sample& solid = p.Transparent() ? q : p;
		clear.b = solid.b;
		clear.g = solid.g;
		clear.r = solid.r;
	}
	return Sample {
	    p.b + (q.b - p.b) * t, p.g + (q.g - p.g) * t, p.r + (q.r - p.r) * t, p.a + (q.a - p.a) * t};
}

uint32_t ToByte(float v)
{
	return uint32_t(std::clamp(Round(v * 255.0f), 0, 255));
}

// The column (or row) pair and fraction of a coordinate.
struct Axis {
	int32_t low;
	int32_t high;
	float fraction;
};

Axis WrapAxis(float v, int32_t size)
{
	const float extent = float(size);
	if (v < 0.0f || v >= extent) {
		v = std::fmod(v, extent);
		if (v < 0.0f)
			v += extent;
	}
	// A tiny negative v raised by the size can round up to the size itself: column 0.
	const float whole = std::min(std::floor(v), extent);
	const int32_t low = int32_t(whole) % size;
	return Axis {low, (low + 1) % size, v - whole};
}

Axis ClampAxis(float v, int32_t size)
{
	const float whole = std::clamp(std::floor(v), -1.0f, float(size));
	const int32_t low = std::clamp(int32_t(whole), 0, size - 1);
	const int32_t high = std::clamp(int32_t(whole) + 1, 0, size - 1);
	return Axis {low, high, v - float(low)};
}

} // namespace

void VD_PixelBuffer::AddNoise(int32_t amount, MersenneTwister* generator)
{
	if (amount <= 0 || !NoiseIs32(*this))
		return;
	const int32_t half = amount / 2;
	for (int32_t y = 0; y < height; y++) {
		uint32_t* row = NoiseRow(*this, y);
		for (int32_t x = 0; x < width; x++) {
			// Without a generator the calling thread's 15-bit sequence serves, never the C
			// library's shared one.
			const uint32_t n = generator != nullptr ? generator->Next() >> 1 : uint32_t(Rand15());
			const int32_t offset = int32_t(n % uint32_t(amount)) - half;
			uint32_t p = row[x];
			p = AddToChannel(p, 0, offset);
			p = AddToChannel(p, 8, offset);
			p = AddToChannel(p, 16, offset);
			row[x] = p;
		}
	}
}

void VD_PixelBuffer::NoiseDistort(float displacementAmplitude, float displacementFrequency,
    float colorAmplitude, float colorFrequency, float alphaAmplitude, float alphaFrequency)
{
	if (!NoiseIs32(*this))
		return;
	const size_t count = size_t(width) * size_t(height);
	std::unique_ptr<uint32_t[]> copy(new (std::nothrow) uint32_t[count]);
	if (!copy)
		return;
	for (int32_t y = 0; y < height; y++)
		std::copy(NoiseRow(*this, y), NoiseRow(*this, y) + width, copy.get() + size_t(y) * size_t(width));

	const int32_t call = sDistortCalls.fetch_add(1, std::memory_order_relaxed);
	const float a = displacementAmplitude, b = displacementFrequency;
	const float time = float(call) * 1.3f / b;
	const float h = float(height);
	for (int32_t y = 0; y < height; y++) {
		uint32_t* row = NoiseRow(*this, y);
		const float v = float(y) / h;
		for (int32_t x = 0; x < width; x++) {
			const float u = float(x) / h;
			int32_t sx = x, sy = y;
			if (a > kNoiseNegligible) {
				const float du = Turbulence(VD_Vector3(u, v, time), a, b);
				const float dv = Turbulence(VD_Vector3(u + 16.0f, v, time), a, b);
				sx = std::clamp(Round(float(x) + du - a / 2.0f), 0, width - 1);
				sy = std::clamp(Round(float(y) + dv - a / 2.0f), 0, height - 1);
			}
			uint32_t p = copy[size_t(sy) * size_t(width) + size_t(sx)];
			if ((p >> 24) != 0) {
				if (colorAmplitude > kNoiseNegligible) {
					const float c = colorAmplitude, d = colorFrequency;
					p = AddToChannel(p, 16, Round(Turbulence(VD_Vector3(u, v, 0.0f), c, d)));
					p = AddToChannel(p, 8, Round(Turbulence(VD_Vector3(u + 16.0f, v, 0.0f), c, d)));
					p = AddToChannel(
					    p, 0, Round(Turbulence(VD_Vector3(u + 16.0f, v, 16.0f), c, d)));
				}
				if (alphaAmplitude > kNoiseNegligible) {
					p = AddToChannel(p, 24,
					    Round(Turbulence(VD_Vector3(u, v, 0.0f), alphaAmplitude, alphaFrequency)));
				}
			}
			row[x] = p;
		}
	}
}

uint32_t VD_PixelBuffer::SampleBilinear(float x, float y, bool wrap)
{
	if (!NoiseIs32(*this))
		return 0;
	if (!std::isfinite(x))
		x = 0.0f;
	if (!std::isfinite(y))
		y = 0.0f;
	const Axis column = wrap ? WrapAxis(x, width) : ClampAxis(x, width);
	const Axis line = wrap ? WrapAxis(y, height) : ClampAxis(y, height);
	const uint32_t* top = NoiseRow(*this, line.low);
	const uint32_t* bottom = NoiseRow(*this, line.high);

	const Sample upper
	    = Mix(Sample::Of(top[column.low]), Sample::Of(top[column.high]), column.fraction);
	const Sample p01 = Sample::Of(bottom[column.low]);
	const Sample p11 = Sample::Of(bottom[column.high]);
	Sample result = upper;
	if (!(upper.Transparent() && p01.Transparent() && p11.Transparent()))
		result = Mix(upper, Mix(p01, p11, column.fraction), line.fraction);
	return (ToByte(result.a) << 24) | (ToByte(result.r) << 16) | (ToByte(result.g) << 8)
	    | ToByte(result.b);
}
