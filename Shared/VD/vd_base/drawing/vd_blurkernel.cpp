#include "vd_base/drawing/vd_blurkernel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double kPiDouble = 3.14159265358979323846;

// (r + 1) - r (3t^2 - 2t^3), rounded half away from zero: r + 1 at t = 0, 1 at t = 1.
int32_t Falloff(int32_t r, float t)
{
	const float value = float(r + 1) - float(r) * (3.0f * t * t - 2.0f * t * t * t);
	return int32_t(std::floor(value + 0.5f));
}

float Distance(int32_t dx, int32_t dy)
{
	return float(std::sqrt(double(dx * dx + dy * dy)));
}

void Clear(VD_BlurKernel& kernel, int32_t radius)
{
	std::fill(std::begin(kernel.weights), std::end(kernel.weights), 0);
	kernel.radius = radius;
	kernel.weightSum = 1;
}

void FinishSum(VD_BlurKernel& kernel)
{
	int32_t sum = 0;
	const int32_t n = 2 * kernel.radius + 1;
	for (int32_t q = 0; q < n; q++) {
		for (int32_t c = 0; c < n; c++)
			sum += kernel.At(c, q);
	}
	kernel.weightSum = sum > 0 ? sum : 1;
}

} // namespace

void BuildDiscKernel(VD_BlurKernel& kernel, int32_t& size)
{
	const int32_t r = std::clamp(size / 2, 1, VD_BlurKernel::kMaxRadius);
	size = r;
	Clear(kernel, r);
	for (int32_t q = 0; q <= 2 * r; q++) {
		for (int32_t c = 0; c <= 2 * r; c++) {
			const float t = std::clamp(Distance(c - r, q - r) / float(r), 0.0f, 1.0f);
			kernel.At(c, q) = Falloff(r, t);
		}
	}
	FinishSum(kernel);
}

void BuildMotionBlurKernel(VD_BlurKernel& kernel, int32_t& length, int32_t angle)
{
	const int32_t r = std::clamp(length, 1, VD_BlurKernel::kMaxRadius);
	length = r;
	int64_t degrees = angle;
	if (degrees > 359)
		degrees %= 360;
	else if (degrees < 0)
		degrees = 359 - ((-degrees - 1) % 360);
	const double line = double(degrees % 180) * kPiDouble / 180.0;

	Clear(kernel, r);
	for (int32_t i = 0; i <= 2 * r; i++) {
		for (int32_t j = 0; j <= 2 * r; j++) {
			const int32_t dx = j - r;
			const int32_t dy = i - r;
			double stretch = 1.0;
			if (dx != 0 || dy != 0) {
				double direction = std::atan2(double(-dy), double(dx));
				if (direction < 0.0)
					direction += 2.0 * kPiDouble;
				if (direction >= kPiDouble)
					direction -= kPiDouble;
				// Directions are lines, so a deviation past a quarter turn is measured from the
				// line's other end: the kernel stays symmetric about its line.
				double deviation = std::fabs(direction - line);
				if (deviation > kPiDouble / 2.0)
					deviation = kPiDouble - deviation;
				deviation = std::clamp(deviation / (kPiDouble / 2.0), 0.0, 1.0);
				stretch = double(r - 1) * deviation + 1.0;
			}
			const double d = std::sqrt(double(dx * dx + dy * dy));
			// Taps that mirror each other differ only by rounding; on a grid of 1e-6 they agree,
			// and the taps of the line itself end exactly at t = 1.
			const double t = std::round(stretch * d / double(r) * 1e6) / 1e6;
			kernel.At(j, i) = t > 1.0 ? 0 : Falloff(r, float(t));
		}
	}
	FinishSum(kernel);
}
