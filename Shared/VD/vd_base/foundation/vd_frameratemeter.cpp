#include "vd_base/foundation/vd_frameratemeter.h"

#include <algorithm>

#include "vd_base/foundation/vd_numeric.h"

namespace {

// Mode 0 reports once this many frames are averaged.
constexpr int32_t kBatchFrames = 10;
constexpr int32_t kShownRateLimit = 60;

} // namespace

VD_FrameRateMeter::VD_FrameRateMeter()
{
	Reset(1);
}

VD_FrameRateMeter::~VD_FrameRateMeter() = default;

void VD_FrameRateMeter::Reset(int32_t mode)
{
	fMode = mode;
	fText.Set("Computing FPS...");
	fFrameStart = 0.0f;
	fFrames = 0;
	fSum = 0.0f;
	fInstantRate = 0;
	fLastReport = 0.0f;
	fMinimum = 100000;
	fMaximum = 0;
	fRate = 0;
	fStopwatch.Start();
}

void VD_FrameRateMeter::FrameStarted()
{
	fFrameStart = fStopwatch.ElapsedSeconds();
}

void VD_FrameRateMeter::FrameEnded()
{
	const float t = fStopwatch.ElapsedSeconds();
	fFrames++;
	if (fMode == 1 && t > fLastReport + 1.0f) {
		fRate = Round(static_cast<float>(fFrames) / (t - fLastReport));
		fMinimum = std::min(fMinimum, fRate);
		fMaximum = std::max(fMaximum, fRate);
		fText.Set(VD_String("%d FPS (%d-%d)", fRate, fMinimum, fMaximum));
		fLastReport = t;
		fFrames = 0;
	}
	const float d = t - fFrameStart;
	fInstantRate = d > 1e-6f ? Round(1.0f / d) : 0;
	if (fMode == 1)
		return;

	fSum += static_cast<float>(fInstantRate);
	if (fFrames <= kBatchFrames)
		return;
	fRate = Round(fSum / static_cast<float>(fFrames));
	fMinimum = std::min(fMinimum, fRate);
	if (fRate > kShownRateLimit) {
		if (fMaximum <= kShownRateLimit)
			fMaximum = kShownRateLimit;
		fText.Set(">60 FPS");
	} else {
		fMaximum = std::max(fMaximum, fRate);
		fText.Set(VD_String("%d FPS (%d-%d)", fRate, fMinimum, fMaximum));
	}
	fFrames = 0;
	fSum = 0.0f;
}
