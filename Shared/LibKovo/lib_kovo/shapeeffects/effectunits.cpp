#include "lib_kovo/shapeeffects/effectunits.h"

#include <cmath>
#include <limits>

#include "lib_kovo/document/kovodoc.h"

namespace {

// Radii in pixels of a 486-pixel-high document, and the factor that scales the radius there.
constexpr float kBlurBreaks[] = {0.0f, 4.0f, 8.0f, 16.0f, 64.0f, 128.0f, 256.0f};
constexpr float kBlurFactors[] = {1.0f, 0.2f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
constexpr int32_t kBlurSteps = 7;
constexpr float kBlurReferenceHeight = 486.0f;
// The height of a new document.
constexpr float kDefaultDocumentHeight = 486.0f;

} // namespace

float BlurRadiusFromLegacy(float x)
{
	const float pixels = kBlurReferenceHeight * x;
	for (int32_t i = 1; i < kBlurSteps; i++) {
		if (pixels < kBlurBreaks[i]) {
			const float t = (pixels - kBlurBreaks[i - 1]) / (kBlurBreaks[i] - kBlurBreaks[i - 1]);
			return x * (kBlurFactors[i - 1] + t * (kBlurFactors[i] - kBlurFactors[i - 1]));
		}
	}
	return x * 0.25f;
}

float BlurRadiusToLegacy(float x)
{
	const float pixels = kBlurReferenceHeight * x;
	for (int32_t i = 1; i < kBlurSteps; i++) {
		const float high = kBlurBreaks[i] * kBlurFactors[i];
		if (pixels < high) {
			const float low = kBlurBreaks[i - 1] * kBlurFactors[i - 1];
			const float t = (pixels - low) / (high - low);
			return x / (kBlurFactors[i - 1] + t * (kBlurFactors[i] - kBlurFactors[i - 1]));
		}
	}
	return x * 4.0f;
}

float EffectDocumentHeight(const KovoDoc* document)
{
	return document != nullptr && document->Height() > 0 ? float(document->Height())
	                                                      : kDefaultDocumentHeight;
}

int32_t EffectRound(float value)
{
	if (!(value == value))
		return 0;
	const float rounded = std::round(value);
	if (rounded >= 2147483520.0f)
		return std::numeric_limits<int32_t>::max();
	if (rounded <= -2147483648.0f)
		return std::numeric_limits<int32_t>::min();
	return int32_t(rounded);
}
