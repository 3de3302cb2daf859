#include "MediaPlugins/Common/bsound.h"

#include <algorithm>
#include <utility>

namespace {

// Frame numbers beyond this are not representable; positions are clamped to it.
constexpr double kLargestFrame = 2147483647.0;

int32_t FrameOf(double value)
{
	if (!(value > 0))
		return 0;
	return static_cast<int32_t>(std::min(value, kLargestFrame - 1));
}

} // namespace

BSound::BSound() = default;

BSound::~BSound() = default;

void BSound::Render(double)
{
}

double BSound::Seek(double position, double scale)
{
	if (fBusy)
		return position;
	const double spanEnd = std::min(fEnd, fStart + fFrameCount - 1);
	if (position < fStart || position > spanEnd)
		return position;
	const double offset = fOffset;
	fOffset = 0;
	SetRange(position, position);
	fOffset = offset;
	Render(scale != 0 ? fFactor * scale : fFactor / fRate);
	return position;
}

void BSound::SetRange(double firstPosition, double secondPosition)
{
	if (fRate == 0)
		return;
	const double first = (firstPosition - fOffset - 1) / fRate * fFactor;
	fFirstFrame = first < 0 ? 1 : FrameOf(first) + 1;
	fLastFrame = std::min(FrameOf((secondPosition - fOffset) * fFactor / fRate) + 1, fFrameCount);
	if (fLastFrame < fFirstFrame) {
		fFirstFrame = 1;
		fLastFrame = FrameOf(fFactor / fRate);
	}
}

void BSound::SetSamples(std::unique_ptr<float[]> samples, int32_t frameCount)
{
	fSamples = std::move(samples);
	fFrameCount = frameCount;
}

void BSound::SetTiming(double offset, double rate, double factor)
{
	fOffset = offset;
	fRate = rate;
	fFactor = factor;
}

void BSound::SetSpan(double start, double end)
{
	fStart = start;
	fEnd = end;
}
