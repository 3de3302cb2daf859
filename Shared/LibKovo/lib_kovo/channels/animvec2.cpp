#include "lib_kovo/channels/animvec2.h"

AnimVec2::AnimVec2(const VD_Vector2& value)
{
	SetValue(0, value);
	fValue = value;
	fLayerChannel = false;
}

AnimVec2::AnimVec2(const AnimVec2& other)
    : AnimVec2()
{
	Assign(other);
}

AnimVec2::~AnimVec2() = default;

AnimVec2& AnimVec2::operator=(const AnimVec2& other)
{
	Assign(other);
	return *this;
}

const char* AnimVec2::ClassName() const
{
	return "AnimVec2";
}

int32_t AnimVec2::ChannelType() const
{
	return CHANNEL_VEC2;
}

std::unique_ptr<AnimChannel> AnimVec2::NewOfSameKind() const
{
	return std::make_unique<AnimVec2>();
}
