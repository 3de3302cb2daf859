#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animsplitchannel.h"
#include "vd_base/foundation/vd_vector3.h"

// A channel of 3D vectors. New channels hold one key at frame 0.
class AnimVec3 : public AnimSplitChannel<VD_Vector3, 3> {
public:
	explicit AnimVec3(const VD_Vector3& value = VD_Vector3());
	// A full copy (settings, keys, values, actions).
	AnimVec3(const AnimVec3& other);
	~AnimVec3() override;
	AnimVec3& operator=(const AnimVec3& other);

	const char* ClassName() const override;
	int32_t ChannelType() const override;
	[[nodiscard]] std::unique_ptr<AnimChannel> NewOfSameKind() const override;
};
