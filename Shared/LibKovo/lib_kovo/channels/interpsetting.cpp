#include "lib_kovo/channels/interpsetting.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<int32_t> sDefaultInterp {INTERP_SMOOTH};
std::atomic<int32_t> sDefaultKeyInterval {1};

constexpr float kDefaultVal1 = 0.1f;
constexpr float kDefaultVal2 = 0.5f;
// val2 at or below this names a relative cycle (val1 frames back) instead of an absolute frame.
constexpr float kRelativeCycleLimit = -0.000001f;
constexpr float kAdditiveMarkerLimit = -900000.0f;

void StoreForDimension(float (&values)[3], int32_t dimension, float value)
{
	if (dimension == -1) {
		values[0] = values[1] = values[2] = value;
	} else if (dimension >= 0 && dimension < 3) {
		values[dimension] = value;
	}
}

float ReadForDimension(const float (&values)[3], int32_t dimension, float fallback)
{
	if (dimension < 0 || dimension >= 3)
		return fallback;
	return values[dimension];
}

float ClampAngle(float angle)
{
	if (std::isnan(angle))
		return 0.0f;
	return std::clamp(angle, -InterpSetting::kMaxBezierAngle, InterpSetting::kMaxBezierAngle);
}

float ClampPercentage(float percentage)
{
	if (std::isnan(percentage))
		return InterpSetting::kDefaultBezierPercentage;
	return std::min(std::fabs(percentage), 1.0f);
}

} // namespace

InterpSetting::InterpSetting()
{
	Reset();
}

void InterpSetting::Reset()
{
	interpMode = INTERP_SMOOTH;
	val1 = kDefaultVal1;
	val2 = kDefaultVal2;
	interval = DefaultKeyInterval();
	hold = 0;
	stagger = false;
	tags = 0;
	flags = 0;
	for (int32_t i = 0; i < 3; i++) {
		bezierOutAngle[i] = 0.0f;
		bezierInAngle[i] = 0.0f;
		bezierOutPercentage[i] = kDefaultBezierPercentage;
		bezierInPercentage[i] = kDefaultBezierPercentage;
	}
}

bool InterpSetting::operator==(const InterpSetting& other) const
{
	if (interpMode != other.interpMode || val1 != other.val1 || val2 != other.val2
	    || interval != other.interval || hold != other.hold || stagger != other.stagger
	    || tags != other.tags || flags != other.flags)
		return false;
	for (int32_t i = 0; i < 3; i++) {
		if (bezierOutAngle[i] != other.bezierOutAngle[i]
		    || bezierInAngle[i] != other.bezierInAngle[i]
		    || bezierOutPercentage[i] != other.bezierOutPercentage[i]
		    || bezierInPercentage[i] != other.bezierInPercentage[i])
			return false;
	}
	return true;
}

void InterpSetting::SetSelected(bool selected)
{
	if (selected)
		flags |= KEY_SELECTED;
	else
		flags &= static_cast<uint8_t>(~KEY_SELECTED);
}

bool InterpSetting::IsAdditiveCycle() const
{
	if (interpMode != INTERP_CYCLE)
		return false;
	const float marker = val2 > kRelativeCycleLimit ? val1 : val2;
	return marker < kAdditiveMarkerLimit;
}

void InterpSetting::SetAdditiveCycle()
{
	if (interpMode != INTERP_CYCLE)
		return;
	if (val2 > kRelativeCycleLimit)
		val1 = kAdditiveCycleMarker;
	else
		val2 = kAdditiveCycleMarker;
}

float InterpSetting::BezierOutAngle(int32_t dimension) const
{
	return interpMode == INTERP_BEZIER ? ReadForDimension(bezierOutAngle, dimension, 0.0f) : 0.0f;
}

float InterpSetting::BezierInAngle(int32_t dimension) const
{
	return interpMode == INTERP_BEZIER ? ReadForDimension(bezierInAngle, dimension, 0.0f) : 0.0f;
}

float InterpSetting::BezierOutPercentage(int32_t dimension) const
{
	if (interpMode != INTERP_BEZIER)
		return kDefaultBezierPercentage;
	return ReadForDimension(bezierOutPercentage, dimension, kDefaultBezierPercentage);
}

float InterpSetting::BezierInPercentage(int32_t dimension) const
{
	if (interpMode != INTERP_BEZIER)
		return kDefaultBezierPercentage;
	return ReadForDimension(bezierInPercentage, dimension, kDefaultBezierPercentage);
}

void InterpSetting::SetBezierOutAngle(int32_t dimension, float angle)
{
	if (interpMode == INTERP_BEZIER)
		StoreForDimension(bezierOutAngle, dimension, ClampAngle(angle));
}

void InterpSetting::SetBezierInAngle(int32_t dimension, float angle)
{
	if (interpMode == INTERP_BEZIER)
		StoreForDimension(bezierInAngle, dimension, ClampAngle(angle));
}

void InterpSetting::SetBezierOutPercentage(int32_t dimension, float percentage)
{
	if (interpMode == INTERP_BEZIER)
		StoreForDimension(bezierOutPercentage, dimension, ClampPercentage(percentage));
}

void InterpSetting::SetBezierInPercentage(int32_t dimension, float percentage)
{
	if (interpMode == INTERP_BEZIER)
		StoreForDimension(bezierInPercentage, dimension, ClampPercentage(percentage));
}

int32_t InterpSetting::DefaultInterp()
{
	return sDefaultInterp.load(std::memory_order_relaxed);
}

void InterpSetting::SetDefaultInterp(int32_t mode)
{
	sDefaultInterp.store(mode, std::memory_order_relaxed);
}

int32_t InterpSetting::EffectiveDefaultInterp()
{
	const int32_t mode = DefaultInterp();
	return mode < 0 ? INTERP_SMOOTH : mode;
}

int32_t InterpSetting::DefaultKeyInterval()
{
	return sDefaultKeyInterval.load(std::memory_order_relaxed);
}

void InterpSetting::SetDefaultKeyInterval(int32_t interval)
{
	sDefaultKeyInterval.store(interval, std::memory_order_relaxed);
}
