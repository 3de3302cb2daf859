#pragma once

// What a sound holds besides its tone, and how alike two sounds are: the measures the tests of
// rate conversion hold the program's sound to.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

struct ToneSpectrum {
	// The strongest component.
	double toneHz = 0;
	// The strongest component away from it, and how far below it, in dB (negative).
	double otherHz = 0;
	double otherDb = 0;
};

// The spectrum of samples[first ... first + 2^15) (one channel, at rate) through a four-term
// Blackman-Harris window, whose side lobes lie 92 dB down: a component 60 dB below the tone is
// not hidden by the tone's own leakage. Bins within 16 of the tone count as the tone.
inline ToneSpectrum MeasureTone(const std::vector<float>& samples, int32_t rate, size_t first)
{
	constexpr size_t kSize = size_t(1) << 15;
	constexpr size_t kToneBins = 16;
	std::vector<std::complex<double>> x(kSize);
	for (size_t n = 0; n < kSize; n++) {
		const double phase = 2 * M_PI * double(n) / double(kSize - 1);
		const double window = 0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase)
		    - 0.01168 * std::cos(3 * phase);
		x[n] = first + n < samples.size() ? double(samples[first + n]) * window : 0.0;
	}
	// In-place radix-2 transform.
	for (size_t i = 1, j = 0; i < kSize; i++) {
		size_t bit = kSize >> 1;
		for (; (j & bit) != 0; bit >>= 1)
			j ^= bit;
		j ^= bit;
		if (i < j)
			std::swap(x[i], x[j]);
	}
	for (size_t length = 2; length <= kSize; length <<= 1) {
		const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(length));
		for (size_t start = 0; start < kSize; start += length) {
			std::complex<double> w = 1;
			for (size_t k = 0; k < length / 2; k++, w *= step) {
				const std::complex<double> even = x[start + k];
				const std::complex<double> odd = x[start + k + length / 2] * w;
				x[start + k] = even + odd;
				x[start + k + length / 2] = even - odd;
			}
		}
	}
	size_t tone = 1;
	for (size_t k = 1; k <= kSize / 2; k++) {
		if (std::abs(x[k]) > std::abs(x[tone]))
			tone = k;
	}
	size_t other = 0;
	double otherMagnitude = 0;
	for (size_t k = 1; k <= kSize / 2; k++) {
		if ((k > tone ? k - tone : tone - k) > kToneBins && std::abs(x[k]) > otherMagnitude) {
			other = k;
			otherMagnitude = std::abs(x[k]);
		}
	}
	ToneSpectrum spectrum;
	const double binHz = double(rate) / double(kSize);
	spectrum.toneHz = double(tone) * binHz;
	spectrum.otherHz = double(other) * binHz;
	spectrum.otherDb = 20 * std::log10(otherMagnitude / std::abs(x[tone]) + 1e-15);
	return spectrum;
}

// Pearson's correlation of the first count values of a and b.
inline double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t count)
{
	count = std::min({count, a.size(), b.size()});
	if (count == 0)
		return 0;
	double meanA = 0;
	double meanB = 0;
	for (size_t i = 0; i < count; i++) {
		meanA += a[i];
		meanB += b[i];
	}
	meanA /= double(count);
	meanB /= double(count);
	double ab = 0;
	double aa = 0;
	double bb = 0;
	for (size_t i = 0; i < count; i++) {
		ab += (a[i] - meanA) * (b[i] - meanB);
		aa += (a[i] - meanA) * (a[i] - meanA);
		bb += (b[i] - meanB) * (b[i] - meanB);
	}
	return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}
