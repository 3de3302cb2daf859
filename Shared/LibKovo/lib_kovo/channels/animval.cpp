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

float AnimVal::HandleStore() const
{
	return _Spare(&Data::handleStore);
}

float AnimVal::SavedValue() const
{
	return _Spare(&Data::savedValue);
}

void AnimVal::SetHandleStore(float value)
{
	_SetSpare(&Data::handleStore, value);
}

void AnimVal::SetSavedValue(float value)
{
	_SetSpare(&Data::savedValue, value);
}

float AnimVal::_Spare(float Data::*field) const
{
	const Data* data = _Data();
	return data != nullptr ? data->*field : 0.0f;
}

// Few channels ever hold a spare number: a channel without data that is given a plain 0 keeps
// none.
void AnimVal::_SetSpare(float Data::*field, float value)
{
	if (_Data() == nullptr && value == 0.0f && !std::signbit(value))
		return;
	Data& data = _EditData();
	data.pinned = true;
	data.*field = value;
}

float AnimVal::_RangeValue() const
{
	return 0.0f;
}

void AnimVal::_CopyExtraFrom(const AnimChannel& other)
{
	const auto& source = static_cast<const AnimVal&>(other);
	fInterpolates = source.fInterpolates;
	SetHandleStore(source.HandleStore());
	SetSavedValue(source.SavedValue());
}

void AnimVal::SetInterpolation(bool interpolate)
{
	fInterpolates = interpolate;
	for (const std::unique_ptr<AnimChannel>& action : _Actions())
		static_cast<AnimVal&>(*action).SetInterpolation(interpolate);
	_InvalidateCache();
}

void AnimVal::ScaleValues(float factor)
{
	if (_Values().size() == 1 && std::fabs(_Values()[0] - 1.0f) <= 1e-6f) {
		_Values()[0] = -1.0f;
	} else {
		for (float& value : _Values())
			value *= factor;
	}
	for (const std::unique_ptr<AnimChannel>& action : _Actions())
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
	for (float& value : _Values())
		value /= w;
	for (const std::unique_ptr<AnimChannel>& action : _Actions())
		static_cast<AnimVal&>(*action).DivideValues(w);
	RefreshCurValue(fCurFrame);
}

void AnimVal::_ConvertValues(float (*convert)(float))
{
	for (float& value : _Values())
		value = convert(value);
	for (const std::unique_ptr<AnimChannel>& action : _Actions())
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
