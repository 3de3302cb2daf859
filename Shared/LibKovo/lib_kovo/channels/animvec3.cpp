#include "lib_kovo/channels/animvec3.h"

AnimVec3::AnimVec3(const VD_Vector3& value)
{
	SetValue(0, value);
	fValue = value;
	fLayerChannel = false;
}

AnimVec3::AnimVec3(const AnimVec3& other)
    : AnimVec3()
{
	Assign(other);
}

AnimVec3::~AnimVec3() = default;

AnimVec3& AnimVec3::operator=(const AnimVec3& other)
{
	Assign(other);
	return *this;
}

const char* AnimVec3::ClassName() const
{
	return "AnimVec3";
}

int32_t AnimVec3::ChannelType() const
{
	return CHANNEL_VEC3;
}

std::unique_ptr<AnimChannel> AnimVec3::NewOfSameKind() const
{
	return std::make_unique<AnimVec3>();
}
