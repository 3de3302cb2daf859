#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animtypedchannel.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"

// A channel of colours stored as floats 0..1. New channels hold one key at frame 0.
class AnimColor : public AnimTypedChannel<VD_ColorVector> {
public:
	explicit AnimColor(const VD_ColorVector& value = VD_ColorVector(0.0f, 0.0f, 0.0f, 1.0f));
	// A full copy (settings, keys, values, actions).
	AnimColor(const AnimColor& other);
	~AnimColor() override;
	AnimColor& operator=(const AnimColor& other);

	const char* ClassName() const override;
	int32_t ChannelType() const override;
	[[nodiscard]] std::unique_ptr<AnimChannel> NewOfSameKind() const override;

	using AnimTypedChannel<VD_ColorVector>::SetValue;
	using AnimTypedChannel<VD_ColorVector>::SetValueByID;
	// The bytes divided by 255 first.
	void SetValue(int32_t frame, const rgb_color& color);
	void SetValueByID(int32_t id, const rgb_color& color);
	// The current value in bytes, as drawing reads it (rounded, clamped to 0..255).
	rgb_color CurRGB() const;

	static VD_ColorVector FromRGB(const rgb_color& color);
	static rgb_color ToRGB(const VD_ColorVector& color);

protected:
	VD_ColorVector _DefaultValue() const override;
	VD_ColorVector _RangeValue() const override;
};
