#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animtypedchannel.h"

// A channel of on/off values; they step from key to key. New channels hold one key at frame 0.
class AnimBool : public AnimTypedChannel<bool> {
public:
	explicit AnimBool(bool value = false);
	// A full copy (settings, keys, values, actions).
	AnimBool(const AnimBool& other);
	~AnimBool() override;
	AnimBool& operator=(const AnimBool& other);

	const char* ClassName() const override;
	int32_t ChannelType() const override;
	[[nodiscard]] std::unique_ptr<AnimChannel> NewOfSameKind() const override;
};
