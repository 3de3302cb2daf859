#include "lib_kovo/channels/animchannel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib_kovo/channels/animchannelio_p.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_lua/lua/vd_console.h"

namespace {

constexpr float kAnimchannelRelativeCycleLimit = -0.000001f;
constexpr float kAnimchannelDefaultVal1 = 0.1f;
constexpr float kAnimchannelDefaultVal2 = 0.5f;
// Words of the older text form are short; this bounds one keyword.
constexpr int32_t kKeywordSize = 64;
// Actions nest only a few levels in practice; this stops a hostile file from recursing deep.
constexpr int32_t kMaxLegacyDepth = 16;

thread_local int32_t sLegacyDepth = 0;
// Pose keys may name actions that play each other; durations stop descending here.
constexpr int32_t kMaxDurationDepth = 32;
thread_local int32_t sDurationDepth = 0;

bool IsEmptyName(const char* name)
{
	return name == nullptr || name[0] == '\0';
}

void WriteInterpJson(VD_JSONWriter& writer, const InterpSetting& interp, bool withFlags)
{
	writer.StartObject();
	writer.Int("mode", interp.interpMode);
	writer.Float("val1", interp.val1);
	writer.Float("val2", interp.val2);
	writer.Int("interval", interp.interval);
	writer.Int("hold", interp.hold);
	writer.Bool("stagger", interp.stagger);
	writer.Int("tags", interp.tags);
	if (withFlags)
		writer.Int("f", interp.flags);
	if (interp.interpMode == INTERP_BEZIER) {
		auto triple = [&writer](const char* name, const float(&values)[3]) {
			writer.StartArray(name);
			for (float value : values)
				writer.Float(value);
			writer.EndArray();
		};
		triple("bezier_out_angle", interp.bezierOutAngle);
		triple("bezier_in_angle", interp.bezierInAngle);
		triple("bezier_out_pct", interp.bezierOutPercentage);
		triple("bezier_in_pct", interp.bezierInPercentage);
	}
	writer.EndObject();
}

bool ReadTriple(VD_JSONReader& reader, const char* name, float (&values)[3])
{
	bool good = true;
	reader.ForEachInArray(name, [&](int32_t index) {
		float value = 0.0f;
		if (index >= 3 || !animchannelio::CurrentFloat(reader, value)) {
			good = false;
			return false;
		}
		values[index] = value;
		return true;
	});
	return good;
}

bool ReadInterpJson(VD_JSONReader& reader, InterpSetting& interp, bool withFlags)
{
	interp.Reset();
	reader.GetInt("mode", interp.interpMode, true);
	animchannelio::MemberFloat(reader, "val1", interp.val1);
	animchannelio::MemberFloat(reader, "val2", interp.val2);
	reader.GetInt("interval", interp.interval, false);
	reader.GetInt("hold", interp.hold, false);
	reader.GetBool("stagger", interp.stagger, false);
	reader.GetInt("tags", interp.tags, false);
	if (withFlags) {
		int32_t flags = 0;
		if (reader.GetInt("f", flags, false))
			interp.flags = static_cast<uint8_t>(flags);
	}
	if (interp.interpMode == INTERP_BEZIER) {
		if (!ReadTriple(reader, "bezier_out_angle", interp.bezierOutAngle)
		    || !ReadTriple(reader, "bezier_in_angle", interp.bezierInAngle)
		    || !ReadTriple(reader, "bezier_out_pct", interp.bezierOutPercentage)
		    || !ReadTriple(reader, "bezier_in_pct", interp.bezierInPercentage))
			return false;
		// Through the setters so that stored handles stay within their ranges.
		for (int32_t d = 0; d < 3; d++) {
			interp.SetBezierOutAngle(d, interp.bezierOutAngle[d]);
			interp.SetBezierInAngle(d, interp.bezierInAngle[d]);
			interp.SetBezierOutPercentage(d, interp.bezierOutPercentage[d]);
			interp.SetBezierInPercentage(d, interp.bezierInPercentage[d]);
		}
	}
	return true;
}

void WriteInterpLegacy(VD_IoStream& stream, const InterpSetting& interp)
{
	stream.WriteInt(interp.interpMode);
	stream.WriteSpace();
	stream.WriteFloat(interp.val1);
	stream.WriteSpace();
	stream.WriteFloat(interp.val2);
	stream.WriteSpace();
	stream.WriteInt(interp.interval);
	stream.WriteSpace();
	stream.WriteInt(interp.hold);
	stream.WriteSpace();
	stream.WriteBool(interp.stagger);
	stream.WriteSpace();
	stream.WriteInt(interp.tags);
	stream.WriteSpace();
	stream.WriteInt(interp.flags);
	if (interp.interpMode == INTERP_BEZIER) {
		for (const float* values : {interp.bezierOutAngle, interp.bezierInAngle,
		         interp.bezierOutPercentage, interp.bezierInPercentage}) {
			for (int32_t d = 0; d < 3; d++) {
				stream.WriteSpace();
				stream.WriteFloat(values[d]);
			}
		}
	}
}

bool ReadInterpLegacy(VD_IoStream& stream, InterpSetting& interp)
{
	interp.Reset();
	int32_t flags = 0;
	if (!stream.ReadLong(interp.interpMode) || !stream.ReadFloat(interp.val1)
	    || !stream.ReadFloat(interp.val2) || !stream.ReadLong(interp.interval)
	    || !stream.ReadLong(interp.hold) || !stream.ReadBool(interp.stagger)
	    || !stream.ReadLong(interp.tags) || !stream.ReadLong(flags))
		return false;
	interp.flags = static_cast<uint8_t>(flags);
	if (interp.interpMode == INTERP_BEZIER) {
		float handles[12];
		for (float& value : handles) {
			if (!stream.ReadFloat(value))
				return false;
		}
		for (int32_t d = 0; d < 3; d++) {
			interp.SetBezierOutAngle(d, handles[d]);
			interp.SetBezierInAngle(d, handles[3 + d]);
			interp.SetBezierOutPercentage(d, handles[6 + d]);
			interp.SetBezierInPercentage(d, handles[9 + d]);
		}
	}
	return true;
}

} // namespace

namespace animchannelio {

bool CurrentInt(VD_JSONReader& reader, int32_t& value)
{
	// Integers beyond the 32-bit range fail the range check whatever their kind.
	int64_t read = 0;
	if (!JsonValueInteger(reader.CurrentValue(), read) || read < INT32_MIN || read > INT32_MAX)
		return false;
	value = static_cast<int32_t>(read);
	return true;
}

// Numbers are read straight from the parsed value, with the rounding their text would give, or
// as written where the text holds exact numbers.
bool CurrentFloat(VD_JSONReader& reader, float& value)
{
	const VD_JSONValue& current = reader.CurrentValue();
	if (!JsonValueIs32BitNumber(current))
		return false;
	value = reader.ReadsExactNumbers() ? JsonValueExactFloat(current) : JsonValueTextFloat(current);
	return std::isfinite(value);
}

bool CurrentBool(VD_JSONReader& reader, bool& value)
{
	return JsonValueBool(reader.CurrentValue(), value);
}

bool CurrentString(VD_JSONReader& reader, VD_String& value)
{
	if (std::strcmp(VD_JSONReader::TypeName(reader.CurrentValue()), "STRING") != 0)
		return false;
	return reader.GetCurrentString(value);
}

bool MemberFloat(VD_JSONReader& reader, const char* name, float& value)
{
	const VD_JSONValue& member = reader.MemberValue(name, false);
	if (!JsonValueIs32BitNumber(member))
		return false;
	const float read
	    = reader.ReadsExactNumbers() ? JsonValueExactFloat(member) : JsonValueTextFloat(member);
	if (!std::isfinite(read))
		return false;
	value = read;
	return true;
}

bool LegacyError(VD_IoStream& stream, const char* what)
{
	const std::string text = std::string("Animation channel: ") + what + " (line "
	    + std::to_string(stream.CurrentLineNumber()) + ")";
	stream.SetErrorIfEmpty(text.c_str());
	return false;
}

} // namespace animchannelio

const AnimChannel::ActionList AnimChannel::kNoActions;

AnimChannel::AnimChannel() = default;

AnimChannel::~AnimChannel()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

// ---------------------------------------------------------------------------------------------
// Data and key lists

std::unique_ptr<AnimChannel::Data> AnimChannel::_NewData() const
{
	return std::make_unique<Data>();
}

AnimChannel::Data& AnimChannel::_EditData()
{
	if (fData == nullptr)
		fData = _NewData();
	return *fData;
}

void AnimChannel::_ReleaseDataIfUnused()
{
	if (fData != nullptr && fKeyForm != kKeysListed && fData->actions.IsUnused() && !fData->pinned
	    && !_KindUsesData())
		fData.reset();
}

std::span<const int32_t> AnimChannel::_When() const
{
	static constexpr int32_t kAnimchannelFrameZero = 0;
	switch (fKeyForm) {
	case kKeysListed:
		return {fData->when.data(), fData->when.size()};
	case kKeysOneAtZero:
		return {&kAnimchannelFrameZero, 1};
	default:
		return {};
	}
}

std::span<const InterpSetting> AnimChannel::_Interp() const
{
	switch (fKeyForm) {
	case kKeysListed:
		return {fData->interp.begin(), fData->interp.size()};
	case kKeysOneAtZero:
		return {InterpList::SharedRecord(fOneRecord), 1};
	default:
		return {};
	}
}

KeyArray<int32_t>& AnimChannel::_EditWhen()
{
	if (fKeyForm != kKeysListed) {
		Data& data = _EditData();
		data.when.clear();
		data.interp.clear();
		if (fKeyForm == kKeysOneAtZero) {
			data.when.push_back(0);
			data.interp.push_back(*InterpList::SharedRecord(fOneRecord));
		}
		fKeyForm = kKeysListed;
	}
	return fData->when;
}

InterpList& AnimChannel::_EditInterp()
{
	(void)_EditWhen();
	return fData->interp;
}

void AnimChannel::_SetOneRecord(uint8_t index)
{
	fOneRecord = index;
	const int32_t mode = InterpList::SharedRecord(index)->interpMode;
	fOneKeyHolds = mode != INTERP_POSE && mode != INTERP_CYCLE;
}

void AnimChannel::_CompactKeys()
{
	if (fKeyForm != kKeysListed)
		return;
	Data& data = *fData;
	if (data.when.empty() && data.interp.empty()) {
		fKeyForm = kKeysNone;
	} else if (data.when.size() == 1 && data.when[0] == 0 && data.interp.IsShared()) {
		_SetOneRecord(InterpList::SharedIndex(&data.interp[0]));
		fKeyForm = kKeysOneAtZero;
	} else {
		return;
	}
	data.when = KeyArray<int32_t>();
	data.interp = InterpList();
	_ReleaseDataIfUnused();
}

bool AnimChannel::_SetOneKeyAtZero(const InterpSetting& interp)
{
	InterpList one;
	one.push_back(interp);
	if (!one.IsShared())
		return false;
	_SetOneRecord(InterpList::SharedIndex(&one[0]));
	if (fKeyForm == kKeysListed) {
		fKeyForm = kKeysOneAtZero;
		fData->when = KeyArray<int32_t>();
		fData->interp = InterpList();
		_ReleaseDataIfUnused();
	}
	fKeyForm = kKeysOneAtZero;
	return true;
}

void AnimChannel::_AssignKeys(const AnimChannel& other)
{
	if (&other == this)
		return;
	if (other.fKeyForm == kKeysListed) {
		KeyArray<int32_t>& when = _EditWhen();
		when = other.fData->when;
		fData->interp = other.fData->interp;
		return;
	}
	if (fKeyForm == kKeysListed) {
		fData->when = KeyArray<int32_t>();
		fData->interp = InterpList();
	}
	if (other.fKeyForm == kKeysOneAtZero)
		_SetOneRecord(other.fOneRecord);
	fKeyForm = other.fKeyForm;
	_ReleaseDataIfUnused();
}

const char* AnimChannel::ClassName() const
{
	return "AnimChannel";
}

int32_t AnimChannel::ChannelType() const
{
	return CHANNEL_NONE;
}

// ---------------------------------------------------------------------------------------------
// Chain of active actions

AnimChannel* AnimChannel::Innermost()
{
	AnimChannel* channel = this;
	while (channel->_Actions().Active() != nullptr)
		channel = channel->_Actions().Active();
	return channel;
}

const AnimChannel* AnimChannel::Innermost() const
{
	const AnimChannel* channel = this;
	while (channel->_Actions().Active() != nullptr)
		channel = channel->_Actions().Active();
	return channel;
}

const AnimChannel* AnimChannel::_Root() const
{
	const AnimChannel* channel = this;
	while (channel->_Parent() != nullptr)
		channel = channel->_Parent();
	return channel;
}

AnimChannel* AnimChannel::_KeyTarget(int32_t frame, bool followUnlessFirst)
{
	if (followUnlessFirst && !_When().empty() && _When()[0] == frame)
		return this;
	return Innermost();
}

const AnimChannel* AnimChannel::_KeyTarget(int32_t frame, bool followUnlessFirst) const
{
	if (followUnlessFirst && !_When().empty() && _When()[0] == frame)
		return this;
	return Innermost();
}

// ---------------------------------------------------------------------------------------------
// Cache

void AnimChannel::_MarkCacheValid(bool playMuted)
{
	fCacheValid = true;
	fCachePlayMuted = playMuted;
}

void AnimChannel::UpdateCurValue(int32_t frame, bool playMuted)
{
	if (AnimChannel* active = _Actions().Active(); active != nullptr)
		active->UpdateCurValue(frame, playMuted);
	if (fCacheValid && frame == fCurFrame && playMuted == fCachePlayMuted)
		return;
	fCurFrame = frame;
	_ComputeCurValue(playMuted);
	_MarkCacheValid(playMuted);
}

void AnimChannel::RefreshCurValue(int32_t frame, bool playMuted)
{
	fCacheValid = false;
	UpdateCurValue(frame, playMuted);
}

void AnimChannel::SetCurFrame(int32_t frame, bool useCache, bool playMuted)
{
	if (useCache)
		UpdateCurValue(frame, playMuted);
	else
		RefreshCurValue(frame, playMuted);
}

int32_t AnimChannel::GetCurFrame() const
{
	return Innermost()->fCurFrame;
}

// ---------------------------------------------------------------------------------------------
// Keys

int32_t AnimChannel::_ExactKey(int32_t frame) const
{
	auto it = std::lower_bound(_When().begin(), _When().end(), frame);
	if (it == _When().end() || *it != frame)
		return -1;
	return static_cast<int32_t>(it - _When().begin());
}

int32_t AnimChannel::_KeySlot(int32_t frame, bool& added)
{
	const std::span<const int32_t> frames = _When();
	auto it = std::lower_bound(frames.begin(), frames.end(), frame);
	const int32_t index = static_cast<int32_t>(it - frames.begin());
	_InvalidateCache();
	if (it != frames.end() && *it == frame) {
		added = false;
		return index;
	}
	added = true;
	InterpSetting interp;
	interp.interpMode = InterpSetting::EffectiveDefaultInterp();
	// A new channel's first key, the commonest case, makes no lists.
	if (fKeyForm == kKeysNone && frame == 0 && _SetOneKeyAtZero(interp)) {
		_InsertValueSlot(0);
		return 0;
	}
	KeyArray<int32_t>& when = _EditWhen();
	when.insert(when.begin() + index, frame);
	_EditInterp().insert(static_cast<size_t>(index), interp);
	_InsertValueSlot(index);
	return index;
}

void AnimChannel::_RemoveKeyAt(int32_t index)
{
	KeyArray<int32_t>& when = _EditWhen();
	when.erase(when.begin() + index);
	InterpList& interp = _EditInterp();
	interp.erase(static_cast<size_t>(index));
	// Back to one key, the lists give their storage up: the record is shared again and the
	// frame kept inside its list.
	if (when.size() == 1) {
		const int32_t frame = when[0];
		when.assign(&frame, &frame + 1);
		const InterpSetting record = interp[0];
		interp.clear();
		interp.push_back(record);
	}
	_EraseValue(index);
	_InvalidateCache();
}

void AnimChannel::_ReportRange(const char* method) const
{
	ConsolePrintError("%s:%s - out of range", ClassName(), method);
}

int32_t AnimChannel::CountKeys() const
{
	return static_cast<int32_t>(Innermost()->_When().size());
}

int32_t AnimChannel::GetKeyWhen(int32_t id) const
{
	const AnimChannel* target = Innermost();
	if (id < 0 || id >= static_cast<int32_t>(target->_When().size())) {
		ConsolePrintError("AnimChannel:GetKeyWhen - out of range");
		return 0;
	}
	return target->_When()[id];
}

int32_t AnimChannel::FindKeyIndex(int32_t frame) const
{
	const std::span<const int32_t> when = Innermost()->_When();
	if (when.empty() || frame <= when.front())
		return 0;
	auto it = std::upper_bound(when.begin(), when.end(), frame);
	return static_cast<int32_t>(it - when.begin()) - 1;
}

int32_t AnimChannel::KeyBefore(int32_t frame) const
{
	const std::span<const int32_t> when = Innermost()->_When();
	auto it = std::lower_bound(when.begin(), when.end(), frame);
	return static_cast<int32_t>(it - when.begin()) - 1;
}

int32_t AnimChannel::KeyAfter(int32_t frame) const
{
	const std::span<const int32_t> when = Innermost()->_When();
	auto it = std::upper_bound(when.begin(), when.end(), frame);
	if (it == when.end())
		return -1;
	return static_cast<int32_t>(it - when.begin());
}

bool AnimChannel::HasKey(int32_t frame) const
{
	return Innermost()->_ExactKey(frame) >= 0;
}

void AnimChannel::DeleteKey(int32_t frame)
{
	AnimChannel* target = Innermost();
	if (target->_ApplyToDimensions([frame](AnimChannel& d) { d.DeleteKey(frame); })) {
		_InvalidateCache();
		return;
	}
	const int32_t index = target->_ExactKey(frame);
	if (index < 0 || target->_When().size() < 2)
		return;
	target->_RemoveKeyAt(index);
	target->_CompactKeys();
	target->fLayerChannel = false;
	_InvalidateCache();
}

void AnimChannel::DeleteKeyByID(int32_t id)
{
	AnimChannel* target = Innermost();
	if (id < 0 || id >= static_cast<int32_t>(target->_When().size())) {
		_ReportRange("DeleteKeyByID");
		return;
	}
	DeleteKey(target->_When()[id]);
}

void AnimChannel::Clear(int32_t frame)
{
	AnimChannel* target = Innermost();
	if (target->_When().empty())
		return;
	target->fLayerChannel = false;
	if (target->_ApplyToDimensions([frame](AnimChannel& d) { d.Clear(frame); })) {
		_InvalidateCache();
		return;
	}
	while (target->_When().size() > 1)
		target->_RemoveKeyAt(static_cast<int32_t>(target->_When().size()) - 1);
	if (target->_When()[0] != frame) {
		target->AddKey(frame);
		const int32_t first = target->_ExactKey(frame) == 0 ? 1 : 0;
		target->_RemoveKeyAt(first);
	}
	target->_CompactKeys();
	_InvalidateCache();
}

void AnimChannel::ClearBefore(int32_t frame)
{
	AnimChannel* target = Innermost();
	if (target->_When().empty())
		return;
	target->fLayerChannel = false;
	if (target->_ApplyToDimensions([frame](AnimChannel& d) { d.ClearBefore(frame); })) {
		_InvalidateCache();
		return;
	}
	target->AddKey(0);
	for (int32_t i = static_cast<int32_t>(target->_When().size()) - 1; i >= 0; i--) {
		if (target->_When()[i] != 0 && target->_When()[i] < frame)
			target->_RemoveKeyAt(i);
	}
	_InvalidateCache();
}

void AnimChannel::ClearAfter(int32_t frame)
{
	AnimChannel* target = Innermost();
	if (target->_When().empty())
		return;
	target->fLayerChannel = false;
	if (target->_ApplyToDimensions([frame](AnimChannel& d) { d.ClearAfter(frame); })) {
		_InvalidateCache();
		return;
	}
	for (int32_t i = static_cast<int32_t>(target->_When().size()) - 1; i > 0; i--) {
		if (target->_When()[i] > frame)
			target->_RemoveKeyAt(i);
	}
	_InvalidateCache();
}

void AnimChannel::SetKeyWhen(int32_t id, int32_t frame)
{
	AnimChannel* target = Innermost();
	const int32_t count = static_cast<int32_t>(target->_When().size());
	if (id < 0 || id >= count) {
		ConsolePrintError("AnimChannel:SetKeyWhen - out of range");
		return;
	}
	if (id > 0 && frame <= target->_When()[id - 1])
		return;
	if (id < count - 1 && frame >= target->_When()[id + 1])
		return;
	const int32_t old = target->_When()[id];
	target->fLayerChannel = false;
	if (target->_ApplyToDimensions([old, frame](AnimChannel& d) {
		    const int32_t key = d._ExactKey(old);
		    if (key >= 0)
			    d.SetKeyWhen(key, frame);
	    })) {
		_InvalidateCache();
		return;
	}
	target->_EditWhen()[id] = frame;
	target->_InvalidateCache();
	_InvalidateCache();
}

void AnimChannel::SetKeyWhenNoRestriction(int32_t id, int32_t frame)
{
	AnimChannel* target = Innermost();
	if (id < 0 || id >= static_cast<int32_t>(target->_When().size())) {
		ConsolePrintError("AnimChannel:SetKeyWhenNoRestriction - out of range");
		return;
	}
	const int32_t old = target->_When()[id];
	target->fLayerChannel = false;
	// The dimension channels move their matching keys; the vector keys follow when they are
	// made consistent again.
	target->_ApplyToDimensions([old, frame](AnimChannel& d) {
		const int32_t key = d._ExactKey(old);
		if (key >= 0)
			d.SetKeyWhenNoRestriction(key, frame);
	});
	target->_EditWhen()[id] = frame;
	target->_InvalidateCache();
	_InvalidateCache();
}

void AnimChannel::SwapKeys(int32_t id1, int32_t id2)
{
	AnimChannel* target = Innermost();
	const int32_t count = static_cast<int32_t>(target->_When().size());
	if (id1 < 0 || id2 < 0 || id1 >= count || id2 >= count || id1 == id2)
		return;
	std::swap(target->_EditWhen()[id1], target->_EditWhen()[id2]);
	target->_EditInterp().Swap(static_cast<size_t>(id1), static_cast<size_t>(id2));
	target->_SwapValues(id1, id2);
	target->fLayerChannel = false;
	target->_InvalidateCache();
	_InvalidateCache();
}

void AnimChannel::MakeKeyframesConsistent(bool removeDuplicates)
{
	AnimChannel* target = Innermost();
	if (target->_ApplyToDimensions(
	        [removeDuplicates](AnimChannel& d) { d.MakeKeyframesConsistent(removeDuplicates); })) {
		_InvalidateCache();
		return;
	}
	// Neighbour swaps keep keys of one frame in their present order.
	const int32_t count = static_cast<int32_t>(target->_When().size());
	for (int32_t pass = 0; pass < count; pass++) {
		bool swapped = false;
		for (int32_t i = 0; i + 1 < count; i++) {
			if (target->_When()[i] > target->_When()[i + 1]) {
				std::swap(target->_EditWhen()[i], target->_EditWhen()[i + 1]);
				target->_EditInterp().Swap(static_cast<size_t>(i), static_cast<size_t>(i) + 1);
				target->_SwapValues(i, i + 1);
				swapped = true;
			}
		}
		if (!swapped)
			break;
	}
	if (removeDuplicates) {
		for (int32_t i = 0; i + 1 < static_cast<int32_t>(target->_When().size());) {
			if (target->_When()[i] != target->_When()[i + 1]) {
				i++;
				continue;
			}
			const bool keepEarlier
			    = target->_Interp()[i].IsSelected() && !target->_Interp()[i + 1].IsSelected();
			target->_RemoveKeyAt(keepEarlier ? i + 1 : i);
		}
	}
	target->_InvalidateCache();
	_InvalidateCache();
}

// ---------------------------------------------------------------------------------------------
// Interpolation records

void AnimChannel::GetKeyInterp(int32_t frame, InterpSetting& interp) const
{
	const AnimChannel* target = _KeyTarget(frame, true);
	const int32_t index = target->_ExactKey(frame);
	if (index >= 0) {
		interp = target->_Interp()[index];
		return;
	}
	interp.interpMode = InterpSetting::EffectiveDefaultInterp();
	interp.val1 = kAnimchannelDefaultVal1;
	interp.val2 = kAnimchannelDefaultVal2;
	interp.hold = 0;
}

void AnimChannel::GetKeyInterpByID(int32_t id, InterpSetting& interp) const
{
	const AnimChannel* target = id == 0 ? this : Innermost();
	if (id < 0 || id >= static_cast<int32_t>(target->_Interp().size())) {
		ConsolePrintError("AnimChannel:GetKeyInterpByID - out of range");
		return;
	}
	interp = target->_Interp()[id];
}

int32_t AnimChannel::GetKeyInterpMode(int32_t frame) const
{
	const AnimChannel* target = _KeyTarget(frame, true);
	const int32_t index = target->_ExactKey(frame);
	if (index < 0)
		return InterpSetting::EffectiveDefaultInterp();
	return target->_Interp()[index].interpMode;
}

int32_t AnimChannel::GetKeyInterpModeByID(int32_t id) const
{
	const AnimChannel* target = id == 0 ? this : Innermost();
	if (id < 0 || id >= static_cast<int32_t>(target->_Interp().size())) {
		ConsolePrintError("AnimChannel:GetKeyInterpModeByID - out of range");
		return INTERP_SMOOTH;
	}
	return target->_Interp()[id].interpMode;
}

void AnimChannel::_CopyFirstInterpToActions()
{
	if (_Interp().empty())
		return;
	for (const std::unique_ptr<AnimChannel>& action : _Actions()) {
		if (!action->_Interp().empty()) {
			action->_EditInterp().Set(0, _Interp()[0]);
			action->_InvalidateCache();
		}
	}
}

void AnimChannel::SetKeyInterp(int32_t frame, const InterpSetting& interp)
{
	AnimChannel* target = _KeyTarget(frame, true);
	// Each dimension channel takes the handles of its own dimension as its dimension 0.
	int32_t dimension = 0;
	if (target->_ApplyToDimensions([frame, &interp, &dimension](AnimChannel& d) {
		    InterpSetting own = interp;
		    const int32_t k = std::min(dimension++, 2);
		    own.bezierOutAngle[0] = interp.bezierOutAngle[k];
		    own.bezierInAngle[0] = interp.bezierInAngle[k];
		    own.bezierOutPercentage[0] = interp.bezierOutPercentage[k];
		    own.bezierInPercentage[0] = interp.bezierInPercentage[k];
		    d.SetKeyInterp(frame, own);
	    })) {
		_InvalidateCache();
		return;
	}
	const int32_t index = target->_ExactKey(frame);
	if (index < 0)
		return;
	target->fLayerChannel = false;
	target->_EditInterp().Set(static_cast<size_t>(index), interp);
	target->_InvalidateCache();
	if (target == this && index == 0)
		_CopyFirstInterpToActions();
	_InvalidateCache();
}

void AnimChannel::SetKeyInterp(int32_t frame, int32_t mode, float val1, float val2)
{
	AnimChannel* target = _KeyTarget(frame, true);
	if (target->_ApplyToDimensions(
	        [=](AnimChannel& d) { d.SetKeyInterp(frame, mode, val1, val2); })) {
		_InvalidateCache();
		return;
	}
	const int32_t index = target->_ExactKey(frame);
	if (index < 0)
		return;
	target->fLayerChannel = false;
	// The handles follow the value as it moves now, before the mode changes.
	float outSlopes[3] = {0.0f, 0.0f, 0.0f};
	float inSlopes[3] = {0.0f, 0.0f, 0.0f};
	if (mode == INTERP_BEZIER) {
		const int32_t dims = std::min(target->_Dimensions(), 3);
		for (int32_t d = 0; d < dims; d++)
			target->_SegmentSlopes(index, d, outSlopes[d], inSlopes[d]);
	}
	InterpSetting& interp = target->_EditInterp().Edit(static_cast<size_t>(index));
	interp.interpMode = mode;
	interp.val1 = val1;
	interp.val2 = val2;
	if (mode == INTERP_BEZIER) {
		for (int32_t d = 0; d < 3; d++) {
			interp.SetBezierOutAngle(d, std::atan(outSlopes[d]));
			interp.SetBezierInAngle(d, std::atan(inSlopes[d]));
			interp.SetBezierOutPercentage(d, InterpSetting::kDefaultBezierPercentage);
			interp.SetBezierInPercentage(d, InterpSetting::kDefaultBezierPercentage);
		}
	}
	target->_InvalidateCache();
	if (target == this && index == 0)
		_CopyFirstInterpToActions();
	_InvalidateCache();
}

void AnimChannel::SetKeyInterpByID(int32_t id, const InterpSetting& interp)
{
	AnimChannel* target = id == 0 ? this : Innermost();
	if (id < 0 || id >= static_cast<int32_t>(target->_When().size())) {
		ConsolePrintError("AnimChannel:SetKeyInterpByID - out of range");
		return;
	}
	target->SetKeyInterp(target->_When()[id], interp);
	if (id == 0)
		_CopyFirstInterpToActions();
	_InvalidateCache();
}

void AnimChannel::SetKeyInterpByID(int32_t id, int32_t mode, float val1, float val2)
{
	AnimChannel* target = id == 0 ? this : Innermost();
	if (id < 0 || id >= static_cast<int32_t>(target->_When().size())) {
		ConsolePrintError("AnimChannel:SetKeyInterpByID - out of range");
		return;
	}
	target->SetKeyInterp(target->_When()[id], mode, val1, val2);
	if (id == 0)
		_CopyFirstInterpToActions();
	_InvalidateCache();
}

bool AnimChannel::IsKeySelected(int32_t frame) const
{
	const AnimChannel* target = Innermost();
	const int32_t index = target->_ExactKey(frame);
	return index >= 0 && target->_Interp()[index].IsSelected();
}

bool AnimChannel::IsKeySelectedByID(int32_t id) const
{
	InterpSetting interp;
	interp.flags = 0;
	GetKeyInterpByID(id, interp);
	return interp.IsSelected();
}

void AnimChannel::SetKeySelected(int32_t frame, bool selected)
{
	AnimChannel* target = _KeyTarget(frame, true);
	const bool layerChannel = target->fLayerChannel;
	if (target->_ApplyToDimensions(
	        [frame, selected](AnimChannel& d) { d.SetKeySelected(frame, selected); })) {
		target->fLayerChannel = layerChannel;
		return;
	}
	const int32_t index = target->_ExactKey(frame);
	if (index < 0)
		return;
	InterpSetting interp = target->_Interp()[index];
	interp.SetSelected(selected);
	SetKeyInterp(frame, interp);
	target->fLayerChannel = layerChannel;
}

void AnimChannel::SetKeySelectedByID(int32_t id, bool selected)
{
	AnimChannel* target = id == 0 ? this : Innermost();
	const bool layerChannel = target->fLayerChannel;
	InterpSetting interp;
	GetKeyInterpByID(id, interp);
	interp.SetSelected(selected);
	SetKeyInterpByID(id, interp);
	target->fLayerChannel = layerChannel;
}

// ---------------------------------------------------------------------------------------------
// Timing of segments: cycle, pose, hold, interval and stagger

double AnimChannel::CycleFrame(double frame, int32_t keyFrame, int32_t targetFrame) const
{
	const double length = static_cast<double>(keyFrame) - targetFrame;
	if (length <= 0.0 || frame <= keyFrame)
		return frame;
	const AnimChannel* target = Innermost();
	const int32_t index = target->_ExactKey(keyFrame);
	if (index >= 0) {
		const int32_t interval = target->_Interp()[index].interval;
		if (interval > 1)
			frame = keyFrame + std::floor((frame - keyFrame) / interval) * interval;
	}
	return targetFrame + std::fmod(frame - targetFrame, length);
}

bool AnimChannel::_CycleTarget(
    int32_t id, double frame, double& target, double& mapped, int32_t& passes) const
{
	const InterpSetting& interp = _Interp()[id];
	const int32_t keyFrame = _When()[id];
	if (interp.val2 > kAnimchannelRelativeCycleLimit)
		target = std::round(interp.val2);
	else
		target = keyFrame - std::round(interp.val1);
	if (!(target < keyFrame) || target < -1.0e9)
		return false;
	const double length = keyFrame - target;
	double quantised = frame;
	if (interp.interval > 1)
		quantised = keyFrame + std::floor((frame - keyFrame) / interp.interval) * interp.interval;
	passes = static_cast<int32_t>(std::floor((quantised - target) / length));
	mapped = target + std::fmod(quantised - target, length);
	return true;
}

const AnimChannel* AnimChannel::_PoseAction(int32_t id) const
{
	const long index = std::lround(_Interp()[id].val1);
	const AnimChannel* root = _Root();
	if (index < 0 || index >= static_cast<long>(root->_Actions().size()))
		return nullptr;
	const AnimChannel* action = root->_Actions()[static_cast<size_t>(index)].get();
	// A pose key inside the action it plays would recurse without end.
	for (const AnimChannel* c = this; c != nullptr; c = c->_Parent()) {
		if (c == action)
			return nullptr;
	}
	return action;
}

int32_t AnimChannel::_SegmentKey(double frame) const
{
	if (_When().empty() || frame <= _When().front())
		return -1;
	auto it = std::upper_bound(_When().begin(), _When().end(), frame,
	    [](double f, int32_t when) { return f < static_cast<double>(when); });
	return static_cast<int32_t>(it - _When().begin()) - 1;
}

double AnimChannel::_SegmentFraction(int32_t id, double frame) const
{
	const InterpSetting& interp = _Interp()[id];
	const double start = static_cast<double>(_When()[id]) + std::max(interp.hold, 0);
	const double end = _When()[id + 1];
	if (start >= end || frame <= start)
		return 0.0;
	double local = frame - start;
	const int32_t interval = std::max(interp.interval, 1);
	if (interval > 1 || interp.stagger) {
		double step = std::floor(local / interval);
		// Stagger: every other step falls back behind the one before it.
		if (interp.stagger && std::fmod(step, 2.0) == 1.0)
			step = std::max(step - 2.0, 0.0);
		local = step * interval;
	}
	return std::clamp(local / (end - start), 0.0, 1.0);
}

void AnimChannel::_SegmentSlopes(int32_t, int32_t, float& out, float& in) const
{
	out = 0.0f;
	in = 0.0f;
}

int32_t AnimChannel::Duration() const
{
	const AnimChannel* target = Innermost();
	if (target->_When().empty())
		return 0;
	const int32_t last = static_cast<int32_t>(target->_When().size()) - 1;
	const InterpSetting& interp = target->_Interp()[last];
	if (interp.interpMode == INTERP_POSE && sDurationDepth < kMaxDurationDepth) {
		const AnimChannel* action = target->_PoseAction(last);
		if (action != nullptr) {
			sDurationDepth++;
			const int32_t length = action->Duration();
			sDurationDepth--;
			return length + target->_When()[last] - 1;
		}
	}
	if (interp.hold > 0)
		return target->_When()[last] + interp.hold;
	return target->_When()[last];
}

// ---------------------------------------------------------------------------------------------
// Flags

void AnimChannel::Mute(bool mute)
{
	if (_ApplyToDimensions([mute](AnimChannel& d) { d.Mute(mute); })) {
		_InvalidateCache();
		return;
	}
	if (fMuted == mute)
		return;
	fMuted = mute;
	_InvalidateCache();
}

void AnimChannel::SetLayerChannelFlag(bool on)
{
	fLayerChannel = on;
	_ApplyToDimensions([on](AnimChannel& d) { d.SetLayerChannelFlag(on); });
}

bool AnimChannel::_ApplyToDimensions(const std::function<void(AnimChannel&)>&)
{
	return false;
}

// ---------------------------------------------------------------------------------------------
// Actions

AnimChannel* AnimChannel::Action(int32_t index) const
{
	if (index < 0 || index >= CountActions())
		return nullptr;
	return _Actions()[static_cast<size_t>(index)].get();
}

const char* AnimChannel::ActionName(int32_t index) const
{
	const AnimChannel* action = Action(index);
	return action != nullptr ? action->Name() : nullptr;
}

int32_t AnimChannel::ActionIndex(const char* name) const
{
	if (name == nullptr)
		return -1;
	for (size_t i = 0; i < _Actions().size(); i++) {
		if (std::strcmp(_Actions()[i]->Name(), name) == 0)
			return static_cast<int32_t>(i);
	}
	return -1;
}

AnimChannel* AnimChannel::ActionByName(const char* name) const
{
	return Action(ActionIndex(name));
}

void AnimChannel::SetName(const char* name)
{
	if (IsEmptyName(name)) {
		if (_Actions().Identity() == nullptr)
			return;
		_EditActions().EditIdentity().name.Set("");
		_EditActions().DropUnusedIdentity();
		_ReleaseDataIfUnused();
		return;
	}
	_EditActions().EditIdentity().name.Set(name);
}

void AnimChannel::_SetParent(AnimChannel* parent)
{
	if (parent == nullptr) {
		if (_Actions().Identity() == nullptr)
			return;
		_EditActions().EditIdentity().parent = nullptr;
		_EditActions().DropUnusedIdentity();
		_ReleaseDataIfUnused();
		return;
	}
	_EditActions().EditIdentity().parent = parent;
}

const char* AnimChannel::CurrentAction() const
{
	const AnimChannel* active = _Actions().Active();
	return active != nullptr ? active->Name() : "";
}

void AnimChannel::_AdoptAction(std::unique_ptr<AnimChannel> action, const char* name)
{
	action->SetName(name);
	action->_SetParent(this);
	action->_SetActiveAction(nullptr);
	_EditActions().push_back(std::move(action));
}

void AnimChannel::_SetActiveAction(AnimChannel* action)
{
	if (action == nullptr && fData == nullptr)
		return;
	_EditActions().SetActive(action);
	_ReleaseDataIfUnused();
}

void AnimChannel::_ClearActions()
{
	if (fData == nullptr)
		return;
	fData->actions.clear();
	_ReleaseDataIfUnused();
}

void AnimChannel::ActivateAction(const char* name)
{
	_SetActiveAction(nullptr);
	_InvalidateCache();
	if (IsEmptyName(name)) {
		RefreshCurValue(fCurFrame, fCachePlayMuted);
		return;
	}
	const bool layerChannel = fLayerChannel;
	AnimChannel* action = ActionByName(name);
	if (action == nullptr) {
		std::unique_ptr<AnimChannel> created = NewOfSameKind();
		created->_ClearValues();
		created->_EditWhen().clear();
		created->_EditInterp().clear();
		created->_CompactKeys();
		created->fMuted = false;
		_AdoptAction(std::move(created), name);
		action = _Actions().back().get();
	}
	// An action starts from the channel's own frame-0 value.
	if (action->_When().empty())
		action->_KeyFromOther(0, *this, 0);
	_SetActiveAction(action);
	RefreshCurValue(fCurFrame, fCachePlayMuted);
	fLayerChannel = layerChannel;
}

void AnimChannel::DeleteAction(const char* name)
{
	const int32_t index = ActionIndex(name);
	if (index < 0)
		return;
	if (_Actions().Active() == _Actions()[static_cast<size_t>(index)].get())
		ActivateAction(nullptr);
	_EditActions().erase(_Actions().begin() + index);
	_ReleaseDataIfUnused();
	_InvalidateCache();
}

void AnimChannel::DeleteAllActions()
{
	fLayerChannel = false;
	_ClearActions();
	RefreshCurValue(fCurFrame, fCachePlayMuted);
}

void AnimChannel::InsertAction(const char* name, int32_t frame)
{
	const AnimChannel* action = ActionByName(name);
	if (action == nullptr)
		return;
	const int32_t length = action->Duration();
	if (length <= 0)
		return;
	AnimChannel* target = Innermost();
	if (target == action)
		return;
	const int32_t end = frame + length - 1;
	for (int32_t i = static_cast<int32_t>(target->_When().size()) - 1; i >= 0; i--) {
		if (target->_When()[i] > frame && target->_When()[i] < end && target->_When().size() > 1)
			target->_RemoveKeyAt(i);
	}
	if (frame > 1 && length > 1)
		target->AddKey(frame - 1);
	for (size_t k = 1; k < action->_When().size(); k++) {
		const int32_t to = frame + action->_When()[k] - 1;
		target->_KeyFromOther(to, *action, action->_When()[k]);
		const int32_t index = target->_ExactKey(to);
		if (index >= 0)
			target->_EditInterp().Set(static_cast<size_t>(index), action->_Interp()[k]);
	}
	target->fLayerChannel = false;
	_InvalidateCache();
}

void AnimChannel::InsertActionByReference(const char* name, int32_t frame)
{
	const int32_t actionIndex = ActionIndex(name);
	const AnimChannel* action = Action(actionIndex);
	if (action == nullptr)
		return;
	const int32_t length = action->Duration();
	if (length <= 0)
		return;
	fLayerChannel = false;
	AnimChannel* target = this;
	if (_Actions().Active() != nullptr) {
		target = Innermost();
		_SetActiveAction(nullptr);
	}
	if (target == action)
		return;
	if (frame > 1 && length > 1)
		target->AddKey(frame - 1);
	target->AddKey(frame);
	target->SetKeyInterp(frame, INTERP_POSE, static_cast<float>(actionIndex), -1.0f);
	const int32_t end = frame + length - 1;
	const int32_t next = target->KeyAfter(frame);
	if (next >= 0 && target->_When()[next] > end)
		target->AddKey(end);
	_InvalidateCache();
}

float AnimChannel::AddWeightedAction(const char* name, int32_t frame, float weight)
{
	if (IsEmptyName(name)) {
		_AddWeightedKey(frame, *this, *this, 0, weight);
		fLayerChannel = false;
		_InvalidateCache();
		return weight;
	}
	const AnimChannel* action = ActionByName(name);
	if (action == nullptr)
		return 0.0f;
	std::vector<int32_t> frames;
	for (int32_t when : action->_When()) {
		if (when >= 1)
			frames.push_back(when);
	}
	if (frames.empty())
		return 0.0f;
	// Every sum starts from the channel as it was, not from keys this call has just added.
	std::unique_ptr<AnimChannel> base = NewOfSameKind();
	base->CopyFrom(*this);
	base->_CopyValuesFrom(*this);
	for (int32_t when : frames)
		_AddWeightedKey(frame + when - 1, *base, *action, when, weight);
	fLayerChannel = false;
	_InvalidateCache();
	return weight;
}

// ---------------------------------------------------------------------------------------------
// Copies

void AnimChannel::_CopyExtraFrom(const AnimChannel&)
{
}

void AnimChannel::CopyFrom(const AnimChannel& other)
{
	if (&other == this)
		return;
	_AssignKeys(other);
	fCurFrame = other.fCurFrame;
	fMuted = other.fMuted;
	fLayerChannel = other.fLayerChannel;
	fBlendMembership = other.fBlendMembership;
	_ClearActions();
	_ClearValues();
	for (size_t i = 0; i < _When().size(); i++)
		_InsertValueSlot(static_cast<int32_t>(i));
	for (const std::unique_ptr<AnimChannel>& source : other._Actions()) {
		std::unique_ptr<AnimChannel> copy = source->NewOfSameKind();
		copy->CopyFrom(*source);
		copy->_CopyValuesFrom(*source);
		_AdoptAction(std::move(copy), source->Name());
		if (other._Actions().Active() == source.get())
			_SetActiveAction(_Actions().back().get());
	}
	_CopyExtraFrom(other);
	_InvalidateCache();
}

void AnimChannel::CopyThroughJSON(const AnimChannel& source, bool flag, bool actionsOnly)
{
	if (&source == this)
		return;
	VD_JSONWriter writer;
	source.WriteJSON(writer, true, false);
	VD_JSONReader reader;
	if (!reader.Parse(writer.OutputText(), writer.OutputLength()))
		return;
	try {
		ReadJSON(reader, flag, actionsOnly);
	} catch (const VD_JSONReader::MissingParameter&) {
	} catch (const VD_JSONReader::TypeMismatch&) {
	}
}

// ---------------------------------------------------------------------------------------------
// JSON form

bool AnimChannel::_WriterHasNoProjectPath(const VD_JSONWriter& writer) const
{
	const auto* docWriter = dynamic_cast<const VD_JSONDocWriter*>(&writer);
	return docWriter == nullptr || docWriter->ProjectPath()[0] == '\0';
}

bool AnimChannel::_ReaderHasNoProjectPath(VD_JSONReader& reader) const
{
	const auto* docReader = dynamic_cast<const VD_JSONDocReader*>(&reader);
	return docReader == nullptr || docReader->ProjectPath()[0] == '\0';
}

void AnimChannel::_WriteJsonExtra(VD_JSONWriter&) const
{
}

void AnimChannel::_ReadJsonExtra(VD_JSONReader&)
{
}

void AnimChannel::WriteJSON(VD_JSONWriter& writer, bool withActions, bool withoutKeys) const
{
	writer.StartObject();
	// "Val", "Vec2", ...: the class name without its prefix.
	writer.String("type", ClassName() + 4);
	if (Name()[0] != '\0')
		writer.String("name", Name());
	if (!withoutKeys) {
		writer.Bool("ref", fLayerChannel);
		writer.Bool("mute", fMuted);
		writer.StartArray("when");
		for (int32_t when : _When())
			writer.Int(when);
		writer.EndArray();
		_WriteJsonValues(writer);
		const bool withFlags = _WriterHasNoProjectPath(writer);
		writer.StartArray("interp");
		for (const InterpSetting& interp : _Interp())
			WriteInterpJson(writer, interp, withFlags);
		writer.EndArray();
		_WriteJsonExtra(writer);
	}
	if (withActions && !_Actions().empty()) {
		writer.StartArray("actions");
		for (const std::unique_ptr<AnimChannel>& action : _Actions())
			action->WriteJSON(writer, true, false);
		writer.EndArray();
	}
	writer.EndObject();
}

bool AnimChannel::ReadJSON(VD_JSONReader& reader, bool flag, bool actionsOnly)
{
	// The type's text is compared where it lies; only an unusual member takes the longer way,
	// which also raises the mismatch a member of another kind gives.
	if (const char* type = JsonValueString(reader.MemberValue("type", false))) {
		if (std::strcmp(type, ClassName() + 4) != 0)
			return false;
	} else {
		VD_String text;
		if (reader.GetString("type", text) && !text.Equals(ClassName() + 4))
			return false;
	}
	bool good = true;
	if (!actionsOnly) {
		animchannelio::Scratch<int32_t> whenScratch;
		std::vector<int32_t>& when = whenScratch.Items();
		bool whenGood = true;
		const bool hasKeys = reader.ForEachInArray("when", [&](int32_t) {
			int32_t frame = 0;
			if (!animchannelio::CurrentInt(reader, frame)
			    || (!when.empty() && frame <= when.back())) {
				whenGood = false;
				return false;
			}
			when.push_back(frame);
			return true;
		});
		animchannelio::Scratch<InterpSetting> interpScratch;
		std::vector<InterpSetting>& interps = interpScratch.Items();
		// Asked only once an interpolation holds flags: the check is slow, and most hold none.
		int32_t withFlags = -1;
		auto flagsWanted = [&] {
			if (withFlags < 0)
				withFlags = _ReaderHasNoProjectPath(reader) ? 1 : 0;
			return withFlags == 1;
		};
		bool interpGood = true;
		reader.ForEachInArray("interp", [&](int32_t) {
			InterpSetting interp;
			bool read = false;
			reader.WithObject([&] {
				const bool hasFlags = reader.HasMember("f") && flagsWanted();
				read = ReadInterpJson(reader, interp, hasFlags);
				return true;
			});
			if (!read) {
				interpGood = false;
				return false;
			}
			interps.push_back(interp);
			return true;
		});
		if (hasKeys) {
			// The values change only when the whole array reads, so a bad one keeps the keys.
			const int32_t count = static_cast<int32_t>(when.size());
			if (!whenGood || !interpGood || static_cast<int32_t>(interps.size()) != count
			    || !_ReadJsonValues(reader, count))
				return false;
			if (count != 1 || when[0] != 0 || !_SetOneKeyAtZero(interps[0])) {
				_EditWhen().assign(when.begin(), when.end());
				_EditInterp().assign(interps.begin(), interps.end());
				_CompactKeys();
			}
		}
		bool ref = fLayerChannel;
		if (reader.GetBool("ref", ref, false))
			fLayerChannel = ref;
		bool mute = fMuted;
		if (reader.GetBool("mute", mute, false))
			fMuted = mute;
		_ReadJsonExtra(reader);
	}
	// Actions are replaced by those of the object.
	std::vector<std::unique_ptr<AnimChannel>> actions;
	bool actionsGood = true;
	reader.ForEachInArray("actions", [&](int32_t) {
		std::unique_ptr<AnimChannel> action = NewOfSameKind();
		VD_String name;
		reader.WithObject([&] {
			reader.GetString("name", name);
			action->_SetParent(this);
			if (!action->ReadJSON(reader, flag, false))
				actionsGood = false;
			return true;
		});
		action->SetName(name.Buffer());
		actions.push_back(std::move(action));
		return true;
	});
	_ClearActions();
	for (std::unique_ptr<AnimChannel>& action : actions) {
		const VD_String name(action->Name());
		_AdoptAction(std::move(action), name.Buffer());
	}
	_InvalidateCache();
	return good && actionsGood;
}

// ---------------------------------------------------------------------------------------------
// Older text form

void AnimChannel::_WriteLegacyExtra(VD_IoStream&) const
{
}

bool AnimChannel::_ReadLegacyExtra(VD_IoStream& stream, const VD_String& keyword)
{
	const std::string what = std::string("unknown keyword ") + keyword.Buffer();
	return animchannelio::LegacyError(stream, what.c_str());
}

// The block, one keyword and its values per line at the stream's indentation, inner lines one
// tab deeper:
//   [
//   	ref <bool>
//   	mute <bool>
//   	keys <count>
//   	key <frame> <mode> <val1> <val2> <interval> <hold> <stagger> <tags> <flags>
//   	    [12 Bezier floats: out angles, in angles, out and in percentages; mode 9 only] <value>
//   	split                     (split vectors: one block per dimension follows)
//   	actions <count>
//   	action "<name>"           (each followed by the action's own block)
//   ]
// Values: a float, "true"/"false", two or three floats, four colour floats, or a quoted text.
void AnimChannel::WriteLegacy(VD_IoStream& stream, bool withActions, bool keysLeftOut) const
{
	WriteLine(stream, "[");
	stream.IncreaseIndent();
	WriteBoolLine(stream, "ref", fLayerChannel);
	WriteBoolLine(stream, "mute", fMuted);
	if (!keysLeftOut) {
		WriteIntLine(stream, "keys", static_cast<int32_t>(_When().size()));
		for (size_t i = 0; i < _When().size(); i++) {
			BeginLine(stream, "key");
			stream.WriteInt(_When()[i]);
			stream.WriteSpace();
			WriteInterpLegacy(stream, _Interp()[i]);
			stream.WriteSpace();
			_WriteLegacyValue(stream, static_cast<int32_t>(i));
			stream.WriteNewline();
		}
		_WriteLegacyExtra(stream);
	}
	if (withActions && !_Actions().empty()) {
		WriteIntLine(stream, "actions", CountActions());
		for (const std::unique_ptr<AnimChannel>& action : _Actions()) {
			BeginLine(stream, "action");
			stream.WriteQuotedString(action->Name());
			stream.WriteNewline();
			action->WriteLegacy(stream, true, false);
		}
	}
	stream.DecreaseIndent();
	WriteLine(stream, "]");
}

bool AnimChannel::ReadLegacy(VD_IoStream& stream, bool withActions, bool keepKeys)
{
	using animchannelio::LegacyError;
	char word[kKeywordSize];
	if (!stream.ReadWord(kKeywordSize, word) || std::strcmp(word, "[") != 0)
		return LegacyError(stream, "expected [");
	if (sLegacyDepth >= kMaxLegacyDepth)
		return LegacyError(stream, "actions nested too deep");
	sLegacyDepth++;
	struct DepthGuard {
		~DepthGuard() { sLegacyDepth--; }
	} guard;

	// Everything is read into a scratch channel and taken over only when the block is whole.
	std::unique_ptr<AnimChannel> scratch = NewOfSameKind();
	scratch->_SetParent(_Parent());
	if (keepKeys) {
		scratch->CopyFrom(*this);
		scratch->_CopyValuesFrom(*this);
	}
	scratch->_ClearActions();
	bool sawKeys = false;
	for (;;) {
		if (!stream.ReadWord(kKeywordSize, word))
			return LegacyError(stream, "unexpected end of channel");
		const VD_String keyword(word);
		if (keyword.Equals("]"))
			break;
		if (keyword.Equals("ref")) {
			bool on = false;
			if (!stream.ReadBool(on))
				return LegacyError(stream, "bad ref");
			scratch->fLayerChannel = on;
		} else if (keyword.Equals("mute")) {
			bool on = false;
			if (!stream.ReadBool(on))
				return LegacyError(stream, "bad mute");
			scratch->fMuted = on;
		} else if (keyword.Equals("keys")) {
			int32_t count = 0;
			if (!stream.ReadLong(count) || count < 0)
				return LegacyError(stream, "bad key count");
			scratch->_EditWhen().clear();
			scratch->_EditInterp().clear();
			scratch->_ClearValues();
			for (int32_t i = 0; i < count; i++) {
				if (!stream.ReadWord(kKeywordSize, word) || std::strcmp(word, "key") != 0)
					return LegacyError(stream, "expected key");
				int32_t frame = 0;
				InterpSetting interp;
				if (!stream.ReadLong(frame) || !ReadInterpLegacy(stream, interp))
					return LegacyError(stream, "bad key");
				if (!scratch->_When().empty() && frame <= scratch->_When().back())
					return LegacyError(stream, "keys out of order");
				scratch->_EditWhen().push_back(frame);
				scratch->_EditInterp().push_back(interp);
				scratch->_InsertValueSlot(i);
				if (!scratch->_ReadLegacyValue(stream, i))
					return LegacyError(stream, "bad key value");
			}
			sawKeys = true;
		} else if (keyword.Equals("actions")) {
			int32_t count = 0;
			if (!stream.ReadLong(count) || count < 0)
				return LegacyError(stream, "bad action count");
			for (int32_t i = 0; i < count; i++) {
				VD_String name;
				if (!stream.ReadWord(kKeywordSize, word) || std::strcmp(word, "action") != 0
				    || !stream.ReadString(name))
					return LegacyError(stream, "expected action");
				std::unique_ptr<AnimChannel> action = NewOfSameKind();
				action->_SetParent(scratch.get());
				if (!action->ReadLegacy(stream, true, false))
					return false;
				if (withActions)
					scratch->_AdoptAction(std::move(action), name.Buffer());
			}
		} else if (!scratch->_ReadLegacyExtra(stream, keyword)) {
			return false;
		}
	}
	if (!sawKeys && !keepKeys)
		return LegacyError(stream, "channel without keys");
	scratch->_InvalidateCache();
	// Take the scratch channel over; the actions keep their place in this channel.
	const int32_t curFrame = fCurFrame;
	const int32_t blend = fBlendMembership;
	AnimChannel* parent = _Parent();
	const VD_String name(Name());
	ActionList actions;
	if (scratch->fData != nullptr)
		actions = std::move(scratch->fData->actions);
	scratch->_ClearActions();
	ActionList kept;
	if (!withActions && fData != nullptr)
		kept = std::move(fData->actions);
	CopyFrom(*scratch);
	_CopyValuesFrom(*scratch);
	if (!withActions) {
		_EditActions() = std::move(kept);
		// The copy above left no action active.
		_SetActiveAction(nullptr);
	} else {
		_ClearActions();
		for (std::unique_ptr<AnimChannel>& action : actions) {
			const VD_String actionName(action->Name());
			_AdoptAction(std::move(action), actionName.Buffer());
		}
	}
	fCurFrame = curFrame;
	fBlendMembership = blend;
	_SetParent(parent);
	SetName(name.Buffer());
	_InvalidateCache();
	return true;
}

// ---------------------------------------------------------------------------------------------
// Web-page animation form

void AnimChannel::WriteWebAnimation(VD_IoStream& stream, const VD_Message&) const
{
	static constexpr char kSeparator[] = ",\\\n";
	stream.WriteChar('{');
	stream.WriteName("_vdType_");
	stream.WriteEscapedQuotedString(ClassName());
	stream.WriteText(kSeparator);
	stream.WriteName("when");
	stream.WriteChar('[');
	for (size_t i = 0; i < _When().size(); i++) {
		if (i > 0)
			stream.WriteChar(',');
		stream.WriteInt(_When()[i]);
	}
	stream.WriteChar(']');
	stream.WriteText(kSeparator);
	stream.WriteName("val");
	stream.WriteChar('[');
	_WriteWebValues(stream);
	stream.WriteChar(']');
	stream.WriteText(kSeparator);
	stream.WriteName("interp");
	stream.WriteChar('[');
	for (size_t i = 0; i < _Interp().size(); i++) {
		const InterpSetting& interp = _Interp()[i];
		if (i > 0)
			stream.WriteText(kSeparator);
		stream.WriteChar('{');
		stream.WriteName("mode");
		stream.WriteInt(interp.interpMode);
		stream.WriteChar(',');
		stream.WriteName("hold");
		stream.WriteInt(interp.hold);
		stream.WriteChar(',');
		stream.WriteName("val1");
		stream.WriteFloat(interp.val1);
		stream.WriteChar(',');
		stream.WriteName("val2");
		stream.WriteFloat(interp.val2);
		stream.WriteChar('}');
	}
	stream.WriteText("]}");
}

void AnimChannel::_InvalidateCache()
{
	for (AnimChannel* channel = this; channel != nullptr; channel = channel->_Parent())
		channel->fCacheValid = false;
}
