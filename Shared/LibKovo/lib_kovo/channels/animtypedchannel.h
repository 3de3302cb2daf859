#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib_kovo/channels/animchannel.h"

// The value store and evaluation shared by the six channel kinds: one value per key, the current
// value at the current frame and the two snapshot values of the layer's action blending.
// Instantiated (in its .cpp) for float, bool, VD_Vector2, VD_Vector3, VD_ColorVector and
// VD_String only.
template <typename T> class AnimTypedChannel : public AnimChannel {
public:
	AnimTypedChannel();
	~AnimTypedChannel() override;

	// The value at the frame, active action and muting followed first; the current frame and
	// value are left alone.
	T GetValue(int32_t frame) const;
	// The same at any point in time between frames.
	T ValueAt(double frame) const;
	// Adds or replaces the key at the frame (in the active action; at frame 0 in the channel
	// too); at the current frame of an unmuted channel the current value changes too. Clears the
	// layer-channel flag.
	void SetValue(int32_t frame, const T& value);
	// Of the innermost channel; out of range: a report and the kind's fallback value.
	T GetValueByID(int32_t id) const;
	void SetValueByID(int32_t id, const T& value);

	// The value at the frame the channel was last brought to; tools may change it without a key.
	const T& CurValue() const;
	void SetCurValue(const T& value);
	// Snapshot values of the layer's action blending, T{} until set; few channels blend, so
	// they are made on first use.
	T& PrevSnapshot() { return _Snapshots().first; }
	T& NextSnapshot() { return _Snapshots().second; }

	// The per-key values and the current value of another channel of the kind.
	void CopyValuesFrom(const AnimTypedChannel& other);
	// Settings, keys, values, actions (and split dimensions): a full copy. Nothing for itself.
	void Assign(const AnimTypedChannel& other);

	void AddKey(int32_t frame) override;
	void Reset(int32_t frame) override;
	void StoreValue() override;

protected:
	template <typename, int> friend class AnimSplitChannel;

	// The value a new channel's key holds.
	virtual T _DefaultValue() const;
	// The fallback of GetValueByID.
	virtual T _RangeValue() const;
	// Split vector channels evaluate their dimension channels here.
	virtual bool _SplitValueAt(double frame, T& value) const;
	// A split vector channel keys each dimension here; true when it did.
	virtual bool _SplitSetValue(int32_t frame, const T& value);

	void _InsertValueSlot(int32_t index) override;
	void _EraseValue(int32_t index) override;
	void _SwapValues(int32_t first, int32_t second) override;
	void _ClearValues() override;
	void _CopyValuesFrom(const AnimChannel& other) override;
	void _KeyFromOther(int32_t frame, const AnimChannel& source, int32_t sourceFrame) override;
	void _AddWeightedKey(int32_t frame, const AnimChannel& base, const AnimChannel& source,
	    int32_t sourceFrame, float weight) override;
	void _SegmentSlopes(int32_t id, int32_t dimension, float& out, float& in) const override;
	int32_t _Dimensions() const override;
	void _WriteJsonValues(VD_JSONWriter& writer) const override;
	[[nodiscard]] bool _ReadJsonValues(VD_JSONReader& reader, int32_t count) override;
	void _WriteLegacyValue(VD_IoStream& stream, int32_t index) const override;
	[[nodiscard]] bool _ReadLegacyValue(VD_IoStream& stream, int32_t index) override;
	void _WriteWebValues(VD_IoStream& stream) const override;
	void _ComputeCurValue(bool playMuted) override;

	// Evaluation over this channel's own keys (no action or mute handling).
	T _OwnValueAt(double frame) const;
	T _SegmentValue(int32_t id, double frame) const;
	const AnimTypedChannel* _InnermostTyped() const;
	AnimTypedChannel* _InnermostTyped();
	// Sets the value of an existing key or adds one, on this very channel.
	void _SetOwnKey(int32_t frame, const T& value);

	// The kind's part of the data.
	struct TypedData : Data {
		// The values while listed (std::vector<bool> hands out no item addresses).
		std::conditional_t<std::is_same_v<T, bool>, KeyArray<T>, std::vector<T>> values;
		// The blending snapshots, once asked for.
		std::unique_ptr<std::pair<T, T>> snapshots;
	};
	std::unique_ptr<Data> _NewData() const override;
	bool _KindUsesData() const override;
	TypedData* _TypedData() const { return static_cast<TypedData*>(_Data()); }
	TypedData& _EditTypedData() { return static_cast<TypedData&>(_EditData()); }
	std::pair<T, T>& _Snapshots();
	void _CopySnapshotsFrom(const AnimTypedChannel& other);

	// The values, one per key: the one value inside the channel, or a list in the data once
	// there are more. Spans are valid until the next change of the values.
	std::span<const T> _Values() const;
	std::span<T> _Values();
	void _AssignValues(std::span<const T> values);
	void _InsertValue(size_t index, const T& value);
	void _EraseValueAt(size_t index);

	// The value at the current frame.
	T fValue {};

private:
	// The one value while the values are not listed.
	T fOneValue {};
};
