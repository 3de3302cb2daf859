#include "lib_kovo/channels/animbool.h"

AnimBool::AnimBool(bool value)
{
	SetValue(0, value);
	fValue = value;
	fLayerChannel = false;
}

AnimBool::AnimBool(const AnimBool& other)
    : AnimBool()
{
	Assign(other);
}

AnimBool::~AnimBool() = default;

AnimBool& AnimBool::operator=(const AnimBool& other)
{
	Assign(other);
	return *this;
}

const char* AnimBool::ClassName() const
{
	return "AnimBool";
}

int32_t AnimBool::ChannelType() const
{
	return CHANNEL_BOOL;
}

std::unique_ptr<AnimChannel> AnimBool::NewOfSameKind() const
{
	return std::make_unique<AnimBool>();
}
