#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animtypedchannel.h"
#include "vd_base/foundation/vd_string.h"

// A channel of texts; they step from key to key. New channels hold one key at frame 0 with an
// empty text.
class AnimString : public AnimTypedChannel<VD_String> {
public:
	explicit AnimString(const char* value = "");
	// A full copy (settings, keys, values, actions).
	AnimString(const AnimString& other);
	~AnimString() override;
	AnimString& operator=(const AnimString& other);

	const char* ClassName() const override;
	int32_t ChannelType() const override;
	[[nodiscard]] std::unique_ptr<AnimChannel> NewOfSameKind() const override;

	// The text of the key at or before the frame (actions and muting followed); null without
	// keys. Valid until the channel's keys change.
	const char* GetValue(int32_t frame) const;
	// Null counts as the empty text.
	void SetValue(int32_t frame, const char* value);
	// Null, with a report, out of range.
	const char* GetValueByID(int32_t id) const;
	void SetValueByID(int32_t id, const char* value);
	// The per-key texts and the current text of another text channel.
	void CopyValues(const AnimString& other);

	// The texts of the keys around the frame and the fraction of the way between them.
	void GetNeighbourValues(
	    int32_t frame, VD_String& before, VD_String& after, float& fraction) const;

protected:
	VD_String _RangeValue() const override;

private:
	// The stored text shown at a frame: with muting and actions, or over the own keys only.
	const VD_String* _TextAt(double frame) const;
	const VD_String* _OwnTextAt(double frame) const;
};
