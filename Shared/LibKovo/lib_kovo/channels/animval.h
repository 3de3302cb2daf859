#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animtypedchannel.h"

// A channel of numbers. New channels hold one key at frame 0.
class AnimVal : public AnimTypedChannel<float> {
public:
	explicit AnimVal(float value = 0.0f);
	// A full copy (settings, keys, values, actions).
	AnimVal(const AnimVal& other);
	~AnimVal() override;
	// A full copy (settings, keys, values, interpolation switch); nothing for itself.
	AnimVal& operator=(const AnimVal& other);

	const char* ClassName() const override;
	int32_t ChannelType() const override;
	[[nodiscard]] std::unique_ptr<AnimChannel> NewOfSameKind() const override;

	// Off: values step from key to key. Set on the channel and its actions; copies keep it.
	void SetInterpolation(bool interpolate);
	bool Interpolates() const { return fInterpolates; }

	// Multiplies every key value, in the actions too; a channel with one key of value 1 gets -1
	// instead. Then brings the current value up to date.
	void ScaleValues(float factor);
	// Divides every key value, in the actions too, by w (a negative value becomes 1); then
	// brings the current value up to date.
	void DivideValues(float w);
	// Converts every key value, in the actions too, in place between blur-radius units with the
	// given conversion; the current value is not recomputed.
	void ConvertBlurToLegacy(float (*toLegacy)(float));
	void ConvertBlurFromLegacy(float (*fromLegacy)(float));

	// A spare number per channel kept for the mesh's handle preservation.
	float HandleStore() const;
	void SetHandleStore(float value);
	// The current value as saved before a point move.
	float SavedValue() const;
	void SetSavedValue(float value);

protected:
	float _RangeValue() const override;
	void _CopyExtraFrom(const AnimChannel& other) override;

private:
	void _ConvertValues(float (*convert)(float));
	float _Spare(float Data::*field) const;
	void _SetSpare(float Data::*field, float value);
};
