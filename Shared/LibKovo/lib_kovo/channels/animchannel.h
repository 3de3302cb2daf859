#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/channels/keyarray.h"
#include "vd_base/foundation/vd_string.h"

class VD_IoStream;
class VD_JSONReader;
class VD_JSONWriter;
class VD_Message;

// Value kinds of channels, as ChannelType answers them.
enum : int32_t {
	CHANNEL_NONE = 0,
	CHANNEL_VAL = 1,
	CHANNEL_VEC2 = 2,
	CHANNEL_COLOR = 3,
	CHANNEL_BOOL = 4,
	CHANNEL_STRING = 5,
	CHANNEL_VEC3 = 6
};

// The base of every animated property: keys in ascending frame order, one InterpSetting each,
// the frame the channel was last brought to with its value there, a mute flag, the layer-channel
// (reference) flag and named actions: alternative key sets of the same kind. While an action is
// active, the key operations work on it (and on its own active action, and so on: the innermost
// channel). Values live in the typed subclasses; frames are whole frames.
class AnimChannel {
public:
	AnimChannel();
	AnimChannel(const AnimChannel&) = delete;
	AnimChannel& operator=(const AnimChannel&) = delete;
	virtual ~AnimChannel();

	virtual const char* ClassName() const;
	virtual int32_t ChannelType() const;
	// A new channel of the same class with the default key.
	[[nodiscard]] virtual std::unique_ptr<AnimChannel> NewOfSameKind() const = 0;

	// File forms. flag is unused by the value channels. With actionsOnly the keys, "ref" and
	// "mute" stay and only the actions are read. Malformed members raise the reader's
	// exceptions; a channel whose keys do not fit together answers false and keeps its keys.
	virtual bool ReadJSON(VD_JSONReader& reader, bool flag, bool actionsOnly);
	// Reads one "[" ... "]" block. Without keepKeys the channel starts again from one key. False,
	// with the stream's error text set, when the block cannot be read.
	[[nodiscard]] virtual bool ReadLegacy(VD_IoStream& stream, bool withActions, bool keepKeys);
	// "type", then unless withoutKeys "ref", "mute", "when", "val", "interp" (a key's flags "f"
	// only when the writer has no project path), then with withActions the "actions" array.
	virtual void WriteJSON(VD_JSONWriter& writer, bool withActions, bool withoutKeys) const;
	// The "[" ... "]" block at the stream's indentation.
	virtual void WriteLegacy(VD_IoStream& stream, bool withActions, bool keysLeftOut) const;
	// The script-literal JSON object: "_vdType_", "when", "val", "interp", ending with "]}".
	virtual void WriteWebAnimation(VD_IoStream& stream, const VD_Message& options) const;

	// The frame of the last key (innermost), plus its hold, or for a pose key the length of the
	// action it names less one; 0 without keys.
	virtual int32_t Duration() const;

	// Brings the current value to the frame; a repeated request for the same frame costs
	// nothing. A muted channel shows its frame-0 value unless playMuted.
	virtual void UpdateCurValue(int32_t frame, bool playMuted = false);
	// The same without the cache.
	virtual void RefreshCurValue(int32_t frame, bool playMuted = false);
	void SetCurFrame(int32_t frame, bool useCache = true, bool playMuted = false);
	// The frame the innermost channel was last brought to.
	int32_t GetCurFrame() const;
	// Keys the current value at the current frame.
	virtual void StoreValue() = 0;

	// Key operations; they follow the active action.
	// A key at the frame holding the value there (the current value when the frame is the
	// current frame and not 0); an existing key there is updated.
	virtual void AddKey(int32_t frame) = 0;
	// Keys the frame-0 value at the frame.
	virtual void Reset(int32_t frame) = 0;
	// Deletes the key exactly at the frame unless it is the only key.
	virtual void DeleteKey(int32_t frame);
	virtual void DeleteKeyByID(int32_t id);
	// One key left, at the frame, holding the value of the first key.
	void Clear(int32_t frame);
	// Deletes the keys strictly before the frame (never the key at frame 0) or strictly after.
	void ClearBefore(int32_t frame);
	void ClearAfter(int32_t frame);

	int32_t CountKeys() const;
	// 0, with a report, for an id out of range.
	int32_t GetKeyWhen(int32_t id) const;
	// The key at the frame or the nearest before it; 0 at or before the first key.
	int32_t FindKeyIndex(int32_t frame) const;
	// The last key strictly before / the first key strictly after the frame; -1 when none.
	int32_t KeyBefore(int32_t frame) const;
	int32_t KeyAfter(int32_t frame) const;
	bool HasKey(int32_t frame) const;
	// Moves key id between its neighbours (strictly).
	void SetKeyWhen(int32_t id, int32_t frame);
	// Moves key id anywhere; MakeKeyframesConsistent restores the order.
	void SetKeyWhenNoRestriction(int32_t id, int32_t frame);
	void SwapKeys(int32_t id1, int32_t id2);
	void MakeKeyframesConsistent(bool removeDuplicates);

	// Without a key at the frame, only mode (the default), val1 0.1, val2 0.5 and hold 0 are set.
	void GetKeyInterp(int32_t frame, InterpSetting& interp) const;
	void GetKeyInterpByID(int32_t id, InterpSetting& interp) const;
	int32_t GetKeyInterpMode(int32_t frame) const;
	int32_t GetKeyInterpModeByID(int32_t id) const;
	void SetKeyInterp(int32_t frame, const InterpSetting& interp);
	// Bezier mode also aims the handles along the value's slope and sets percentages 0.25.
	void SetKeyInterp(int32_t frame, int32_t mode, float val1, float val2);
	void SetKeyInterpByID(int32_t id, const InterpSetting& interp);
	void SetKeyInterpByID(int32_t id, int32_t mode, float val1, float val2);

	bool IsKeySelected(int32_t frame) const;
	bool IsKeySelectedByID(int32_t id) const;
	void SetKeySelected(int32_t frame, bool selected);
	void SetKeySelectedByID(int32_t id, bool selected);

	// Maps a frame past a cycle key back into the cycled range [targetFrame, keyFrame).
	double CycleFrame(double frame, int32_t keyFrame, int32_t targetFrame) const;

	void Mute(bool mute);
	bool IsMuted() const { return fMuted; }
	void SetLayerChannelFlag(bool on);
	bool LayerChannelFlag() const { return fLayerChannel; }

	// Actions: named alternative key sets of the same kind.
	int32_t CountActions() const { return static_cast<int32_t>(_Actions().size()); }
	// Null outside the list.
	AnimChannel* Action(int32_t index) const;
	const char* ActionName(int32_t index) const;
	int32_t ActionIndex(const char* name) const;
	AnimChannel* ActionByName(const char* name) const;
	// The name this channel has as an action ("" for a main channel).
	const char* Name() const
	{
		const ActionIdentity* identity = _Actions().Identity();
		return identity != nullptr ? identity->name.Buffer() : "";
	}
	// Null counts as "".
	void SetName(const char* name);
	// Null or "" returns to the main keys; otherwise the named action (created when missing)
	// becomes the one the key operations follow.
	void ActivateAction(const char* name);
	AnimChannel* ActiveAction() const { return _Actions().Active(); }
	// The name of the active action, "" when none.
	const char* CurrentAction() const;
	void DeleteAction(const char* name);
	void DeleteAllActions();
	// Copies the action's keys into the active keys so that its frame 1 falls on the frame.
	virtual void InsertAction(const char* name, int32_t frame);
	// A pose key at the frame that plays the action.
	virtual void InsertActionByReference(const char* name, int32_t frame);
	// Adds weight times the action's values (or, without a name, this channel's frame-0 value)
	// on top of the channel's keys from the frame on; the weight applied, 0 when nothing.
	virtual float AddWeightedAction(const char* name, int32_t frame, float weight);

	// Settings, keys and actions (not the typed values) of another channel of the same kind.
	void CopyFrom(const AnimChannel& other);
	// Through the JSON form; with actionsOnly only the actions are taken over.
	void CopyThroughJSON(const AnimChannel& source, bool flag, bool actionsOnly);

	// Blend membership, kept for the layer's action blending; -1 at start.
	int32_t BlendMembership() const { return fBlendMembership; }
	void SetBlendMembership(int32_t state) { fBlendMembership = state; }

	// The channel the key operations work on: this one or its chain of active actions.
	AnimChannel* Innermost();
	const AnimChannel* Innermost() const;

	static constexpr int32_t kMaxPoseLookAhead = 200;

protected:
	template <typename, int> friend class AnimSplitChannel;

	// The typed value store kept parallel to the keys.
	virtual void _InsertValueSlot(int32_t index) = 0;
	virtual void _EraseValue(int32_t index) = 0;
	virtual void _SwapValues(int32_t first, int32_t second) = 0;
	virtual void _ClearValues() = 0;
	virtual void _CopyValuesFrom(const AnimChannel& other) = 0;
	// Sets a key at frame holding the value source has at sourceFrame.
	virtual void _KeyFromOther(int32_t frame, const AnimChannel& source, int32_t sourceFrame) = 0;
	// Keys at frame the value base has there plus weight times the value source has at
	// sourceFrame.
	virtual void _AddWeightedKey(int32_t frame, const AnimChannel& base, const AnimChannel& source,
	    int32_t sourceFrame, float weight)
	    = 0;
	// The slope in value units per frame of one dimension just after key id and just before
	// the next key; 0 for kinds that do not interpolate.
	virtual void _SegmentSlopes(int32_t id, int32_t dimension, float& out, float& in) const;
	virtual int32_t _Dimensions() const { return 1; }
	virtual void _WriteJsonValues(VD_JSONWriter& writer) const = 0;
	[[nodiscard]] virtual bool _ReadJsonValues(VD_JSONReader& reader, int32_t count) = 0;
	virtual void _WriteLegacyValue(VD_IoStream& stream, int32_t index) const = 0;
	[[nodiscard]] virtual bool _ReadLegacyValue(VD_IoStream& stream, int32_t index) = 0;
	virtual void _WriteWebValues(VD_IoStream& stream) const = 0;
	// Recomputes the current value at fCurFrame.
	virtual void _ComputeCurValue(bool playMuted) = 0;
	// Split vector channels run op on each dimension channel, rebuild themselves and answer
	// true; everything else answers false.
	virtual bool _ApplyToDimensions(const std::function<void(AnimChannel&)>& op);
	// Split vector channels write and read their dimension channels.
	virtual void _WriteJsonExtra(VD_JSONWriter& writer) const;
	virtual void _ReadJsonExtra(VD_JSONReader& reader);
	virtual void _WriteLegacyExtra(VD_IoStream& stream) const;
	[[nodiscard]] virtual bool _ReadLegacyExtra(VD_IoStream& stream, const VD_String& keyword);
	virtual void _CopyExtraFrom(const AnimChannel& other);

	// Adds a key slot at frame with the default record, or finds the key there; its index.
	int32_t _KeySlot(int32_t frame, bool& added);
	void _RemoveKeyAt(int32_t index);
	// Also invalidates the channels this one is an action of.
	void _InvalidateCache();
	bool _CacheValid() const { return fCacheValid; }
	void _MarkCacheValid(bool playMuted);
	void _ReportRange(const char* method) const;
	// Index of the key exactly at the frame, -1 when none.
	int32_t _ExactKey(int32_t frame) const;
	// Resolves the segment of a frame (after the first key): the key index whose interpolation
	// applies, -1 before or at the first key.
	int32_t _SegmentKey(double frame) const;
	// Time of the segment starting at key id, after hold, interval and stagger: 0..1.
	double _SegmentFraction(int32_t id, double frame) const;
	// The frame a cycle key at id cycles back to, the frame it maps the given one to, and how
	// many whole passes lie behind it; false when the key names no earlier frame.
	bool _CycleTarget(
	    int32_t id, double frame, double& target, double& mapped, int32_t& passes) const;
	// The action a pose key names, or null.
	const AnimChannel* _PoseAction(int32_t id) const;
	// The innermost channel a key operation by frame works on: the active chain unless the frame
	// is this channel's first key frame and first is true.
	AnimChannel* _KeyTarget(int32_t frame, bool followUnlessFirst);
	const AnimChannel* _KeyTarget(int32_t frame, bool followUnlessFirst) const;
	void _CopyFirstInterpToActions();
	bool _WriterHasNoProjectPath(const VD_JSONWriter& writer) const;
	bool _ReaderHasNoProjectPath(VD_JSONReader& reader) const;
	// The channel at the top of the action chain: pose keys index its actions.
	const AnimChannel* _Root() const;
	// Gives the action a parent and this channel's kind-independent settings.
	void _AdoptAction(std::unique_ptr<AnimChannel> action, const char* name);
	// The channel whose action this one is; null for a main channel.
	AnimChannel* _Parent() const
	{
		const ActionIdentity* identity = _Actions().Identity();
		return identity != nullptr ? identity->parent : nullptr;
	}
	void _SetParent(AnimChannel* parent);

	// The keys' frames and records: read through _When and _Interp, changed through _EditWhen
	// and _EditInterp (which make the lists when the channel has none).
	std::span<const int32_t> _When() const;
	std::span<const InterpSetting> _Interp() const;
	KeyArray<int32_t>& _EditWhen();
	InterpList& _EditInterp();
	// Goes back to the list-free forms when the lists hold no key, or one key at frame 0 with
	// a shared record. Nobody may hold a list or span of the keys across it.
	void _CompactKeys();
	// The keys' frames and records of another channel, taken over as they are.
	void _AssignKeys(const AnimChannel& other);
	// Makes the keys one key at frame 0 with the record, without lists, when the record can be
	// shared; false (nothing changed) when it cannot.
	bool _SetOneKeyAtZero(const InterpSetting& interp);
	// Whether the keys are one key at frame 0 that holds its value at every frame: its record
	// neither plays a pose nor a cycle.
	bool _OneKeyHolds() const { return fKeyForm == kKeysOneAtZero && fOneKeyHolds; }

	// The name and parent of a channel that is an action; empty for the others (most channels).
	struct ActionIdentity {
		VD_String name;
		AnimChannel* parent = nullptr;
		bool IsEmpty() const { return name.IsEmpty() && parent == nullptr; }
	};
	using ActionList = ChannelActionList<AnimChannel, ActionIdentity>;

	// What only some channels need: key lists, actions, the kinds' value lists and blending
	// snapshots, the mesh's spare numbers. Made by the first of them (through _NewData, so
	// that the kinds add theirs) and given up when none is left.
	struct Data {
		virtual ~Data() = default;
		// The keys while they are listed.
		KeyArray<int32_t> when;
		InterpList interp;
		// The actions, the active one and the channel's own identity as an action.
		ActionList actions;
		// The number channels' spare numbers; the data stays once one was set.
		float handleStore = 0.0f;
		float savedValue = 0.0f;
		bool pinned = false;
	};
	virtual std::unique_ptr<Data> _NewData() const;
	// Whether the kind still keeps something in the data (its value list, its snapshots).
	virtual bool _KindUsesData() const { return false; }
	Data* _Data() const { return fData.get(); }
	Data& _EditData();
	void _ReleaseDataIfUnused();
	const ActionList& _Actions() const { return fData != nullptr ? fData->actions : kNoActions; }
	// Call _ReleaseDataIfUnused after a change that may have emptied the list.
	ActionList& _EditActions() { return _EditData().actions; }
	void _SetActiveAction(AnimChannel* action);
	// Also forgets the active action; the identity stays.
	void _ClearActions();

private:
	// First among the fields, so that the small ones pack together at the end.
	std::unique_ptr<Data> fData;

protected:
	int32_t fCurFrame = 0;
	int8_t fBlendMembership = -1;
	bool fMuted : 1 = false;
	bool fLayerChannel : 1 = false;
	// Off: values step from key to key (number channels; indices and list positions).
	bool fInterpolates : 1 = true;
	// The kinds' values: in the data's list while listed, else the one value inside the kind
	// (when it has one).
	bool fValuesListed : 1 = false;
	bool fHasOneValue : 1 = false;

private:
	enum : uint8_t { kKeysNone = 0, kKeysOneAtZero = 1, kKeysListed = 2 };
	static const ActionList kNoActions;

	void _SetOneRecord(uint8_t index);

	// Most channels hold one key at frame 0 with a shared record all their life: they keep
	// the record's place among the shared records alone (fKeyForm says which), a channel
	// without keys keeps nothing, and only the others have lists in the data.
	uint8_t fKeyForm : 2 = kKeysNone;
	// With the one key at frame 0: its shared record neither plays a pose nor a cycle.
	bool fOneKeyHolds : 1 = false;
	// Written while values are evaluated: a memory location apart from the flags edits write.
	uint8_t : 0;
	bool fCacheValid : 1 = false;
	bool fCachePlayMuted : 1 = false;
	uint8_t fOneRecord = 0;
};
