#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animsplitchannel.h"
#include "vd_base/foundation/vd_vector2.h"

// A channel of 2D vectors. New channels hold one key at frame 0.
class AnimVec2 : public AnimSplitChannel<VD_Vector2, 2> {
public:
	explicit AnimVec2(const VD_Vector2& value = VD_Vector2());
	// A full copy (settings, keys, values, actions).
	AnimVec2(const AnimVec2& other);
	~AnimVec2() override;
	AnimVec2& operator=(const AnimVec2& other);

	const char* ClassName() const override;
	int32_t ChannelType() const override;
	[[nodiscard]] std::unique_ptr<AnimChannel> NewOfSameKind() const override;
};
