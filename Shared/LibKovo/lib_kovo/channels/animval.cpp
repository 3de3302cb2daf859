#include "lib_kovo/channels/animval.h"

#include <cmath>

AnimVal::AnimVal(float value)
{
	SetValue(0, value);
	fValue = value;
	fLayerChannel = false;
}

AnimVal::AnimVal(const AnimVal& other)
    : AnimVal()
{
	Assign(other);
}

AnimVal::~AnimVal() = default;

AnimVal& AnimVal::operator=(const AnimVal& other)
{
	Assign(other);
	return *this;
}

const char* AnimVal::ClassName() const
{
	return "AnimVal";
}

int32_t AnimVal::ChannelType() const
{
	return CHANNEL_VAL;
}

std::unique_ptr<AnimChannel> AnimVal::NewOfSameKind() const
{
	auto channel = std::make_unique<AnimVal>();
	channel->fInterpolates = fInterpolates;
	return channel;
}

float AnimVal::_RangeValue() const
{
	return 0.0f;
}

void AnimVal::_CopyExtraFrom(const AnimChannel& other)
{
	const auto& source = static_cast<const AnimVal&>(other);
	fInterpolates = source.fInterpolates;
	fHandleStore = source.fHandleStore;
	fSavedValue = source.fSavedValue;
}

void AnimVal::SetInterpolation(bool interpolate)
{
	fInterpolates = interpolate;
	for (const std::unique_ptr<AnimChannel>& action : fActions)
		static_cast<AnimVal&>(*action).SetInterpolation(interpolate);
	_InvalidateCache();
}

void AnimVal::ScaleValues(float factor)
{
	if (fValues.size() == 1 && std::fabs(fValues[0] - 1.0f) <= 1e-6f) {
		fValues[0] = -1.0f;
	} else {
		for (float& value : fValues)
			value *= factor;
	}
	for (const std::unique_ptr<AnimChannel>& action : fActions)
		static_cast<AnimVal&>(*action).ScaleValues(factor);
	RefreshCurValue(fCurFrame);
}

void AnimVal::DivideValues(float w)
{
	if (w < 0.0f)
		w = 1.0f;
	// A zero divisor would turn every key into infinity; the values stay as they are.
	if (w == 0.0f)
		return;
	for (float& value : fValues)
		value /= w;
	for (const std::unique_ptr<AnimChannel>& action : fActions)
		static_cast<AnimVal&>(*action).DivideValues(w);
	RefreshCurValue(fCurFrame);
}

void AnimVal::_ConvertValues(float (*convert)(float))
{
	for (float& value : fValues)
		value = convert(value);
	for (const std::unique_ptr<AnimChannel>& action : fActions)
		static_cast<AnimVal&>(*action)._ConvertValues(convert);
	_InvalidateCache();
}

void AnimVal::ConvertBlurToLegacy(float (*toLegacy)(float))
{
	if (toLegacy != nullptr)
		_ConvertValues(toLegacy);
}

void AnimVal::ConvertBlurFromLegacy(float (*fromLegacy)(float))
{
	if (fromLegacy != nullptr)
		_ConvertValues(fromLegacy);
}
