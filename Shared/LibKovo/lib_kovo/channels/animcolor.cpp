#include "lib_kovo/channels/animcolor.h"

#include <algorithm>
#include <cmath>

AnimColor::AnimColor(const VD_ColorVector& value)
{
	SetValue(0, value);
	fValue = value;
	fLayerChannel = false;
}

AnimColor::AnimColor(const AnimColor& other)
    : AnimColor()
{
	Assign(other);
}

AnimColor::~AnimColor() = default;

AnimColor& AnimColor::operator=(const AnimColor& other)
{
	Assign(other);
	return *this;
}

const char* AnimColor::ClassName() const
{
	return "AnimColor";
}

int32_t AnimColor::ChannelType() const
{
	return CHANNEL_COLOR;
}

std::unique_ptr<AnimChannel> AnimColor::NewOfSameKind() const
{
	return std::make_unique<AnimColor>();
}

VD_ColorVector AnimColor::_DefaultValue() const
{
	return VD_ColorVector(0.0f, 0.0f, 0.0f, 1.0f);
}

VD_ColorVector AnimColor::_RangeValue() const
{
	return VD_ColorVector(0.0f, 0.0f, 0.0f, 1.0f);
}

VD_ColorVector AnimColor::FromRGB(const rgb_color& color)
{
	return VD_ColorVector(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

rgb_color AnimColor::ToRGB(const VD_ColorVector& color)
{
	auto byte = [](float value) {
		if (std::isnan(value))
			return static_cast<uint8_t>(0);
		return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
	};
	return rgb_color {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

void AnimColor::SetValue(int32_t frame, const rgb_color& color)
{
	SetValue(frame, FromRGB(color));
}

void AnimColor::SetValueByID(int32_t id, const rgb_color& color)
{
	SetValueByID(id, FromRGB(color));
}

rgb_color AnimColor::CurRGB() const
{
	return ToRGB(fValue);
}
