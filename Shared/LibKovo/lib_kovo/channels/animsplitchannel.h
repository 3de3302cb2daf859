#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animtypedchannel.h"

class AnimVal;

// A vector channel of N dimensions that can be split into one number channel per dimension.
// While split, the dimension channels hold the keys; the vector's own keys are rebuilt from
// them after every change. Instantiated for VD_Vector2 (2) and VD_Vector3 (3) only.
template <typename T, int N> class AnimSplitChannel : public AnimTypedChannel<T> {
public:
	AnimSplitChannel();
	~AnimSplitChannel() override;

	// On the innermost channel: splitting fills one number channel per dimension from the keys
	// (records included, Bezier handles of that dimension); joining writes them back first.
	void SplitDimensions(bool split);
	// Rebuilds the vector keys from the dimension channels; mute and layer-channel flags become
	// set when set on every dimension.
	void SyncSplitDimensionsBack();
	bool AreDimensionsSplit() const;
	// The number channel of a dimension of the innermost channel while split, else null.
	AnimVal* DimensionChannel(int32_t dimension) const;

protected:
	bool _SplitValueAt(double frame, T& value) const override;
	bool _SplitSetValue(int32_t frame, const T& value) override;
	bool _ApplyToDimensions(const std::function<void(AnimChannel&)>& op) override;
	void _WriteJsonExtra(VD_JSONWriter& writer) const override;
	void _ReadJsonExtra(VD_JSONReader& reader) override;
	void _WriteLegacyExtra(VD_IoStream& stream) const override;
	[[nodiscard]] bool _ReadLegacyExtra(VD_IoStream& stream, const VD_String& keyword) override;
	void _CopyExtraFrom(const AnimChannel& other) override;

private:
	// The dimension channels while split, else null: few channels are ever split.
	using Dimensions = std::array<std::unique_ptr<AnimVal>, N>;
	std::unique_ptr<Dimensions> fDims;
};
