#include "lib_kovo/channels/animstring.h"

#include <algorithm>
#include <cmath>

namespace {

// Pose keys may name actions that play each other; lookups stop descending here.
constexpr int32_t kMaxLookupDepth = 32;
thread_local int32_t sLookupDepth = 0;

struct LookupGuard {
	LookupGuard() { sLookupDepth++; }
	~LookupGuard() { sLookupDepth--; }
	LookupGuard(const LookupGuard&) = delete;
	LookupGuard& operator=(const LookupGuard&) = delete;
};

bool SameText(const VD_String* a, const VD_String* b)
{
	if (a == nullptr || b == nullptr)
		return a == b;
	return a->Equals(*b);
}

} // namespace

AnimString::AnimString(const char* value)
{
	SetValue(0, value);
	fValue.Set(value != nullptr ? value : "");
	fLayerChannel = false;
}

AnimString::AnimString(const AnimString& other)
    : AnimString()
{
	Assign(other);
}

AnimString::~AnimString() = default;

AnimString& AnimString::operator=(const AnimString& other)
{
	Assign(other);
	return *this;
}

const char* AnimString::ClassName() const
{
	return "AnimString";
}

int32_t AnimString::ChannelType() const
{
	return CHANNEL_STRING;
}

std::unique_ptr<AnimChannel> AnimString::NewOfSameKind() const
{
	return std::make_unique<AnimString>();
}

VD_String AnimString::_RangeValue() const
{
	return VD_String();
}

const VD_String* AnimString::_TextAt(double frame) const
{
	if (fMuted)
		frame = 0.0;
	if (const AnimChannel* active = _Actions().Active(); active != nullptr)
		return static_cast<const AnimString*>(active)->_TextAt(frame);
	return _OwnTextAt(frame);
}

const VD_String* AnimString::_OwnTextAt(double frame) const
{
	if (_When().empty())
		return nullptr;
	const int32_t id = _SegmentKey(frame);
	if (id < 0)
		return &_Values()[0];
	const InterpSetting& interp = _Interp()[id];
	if (interp.interpMode == INTERP_POSE) {
		const AnimChannel* action = _PoseAction(id);
		if (action == nullptr || sLookupDepth >= kMaxLookupDepth)
			return &_Values()[id];
		LookupGuard guard;
		return static_cast<const AnimString*>(action)->_TextAt(frame - _When()[id] + 1.0);
	}
	if (frame != _When()[id] && interp.interpMode == INTERP_CYCLE) {
		double target = 0.0;
		double mapped = 0.0;
		int32_t passes = 0;
		if (!_CycleTarget(id, frame, target, mapped, passes) || sLookupDepth >= kMaxLookupDepth)
			return &_Values()[id];
		LookupGuard guard;
		return _OwnTextAt(mapped);
	}
	return &_Values()[id];
}

const char* AnimString::GetValue(int32_t frame) const
{
	const VD_String* text = _TextAt(frame);
	return text != nullptr ? text->Buffer() : nullptr;
}

void AnimString::SetValue(int32_t frame, const char* value)
{
	AnimTypedChannel<VD_String>::SetValue(frame, VD_String(value != nullptr ? value : ""));
}

const char* AnimString::GetValueByID(int32_t id) const
{
	const auto* inner = static_cast<const AnimString*>(Innermost());
	if (id < 0 || id >= static_cast<int32_t>(inner->_Values().size())) {
		_ReportRange("GetValueByID");
		return nullptr;
	}
	return inner->_Values()[id].Buffer();
}

void AnimString::SetValueByID(int32_t id, const char* value)
{
	AnimTypedChannel<VD_String>::SetValueByID(id, VD_String(value != nullptr ? value : ""));
}

void AnimString::CopyValues(const AnimString& other)
{
	CopyValuesFrom(other);
}

void AnimString::GetNeighbourValues(
    int32_t frame, VD_String& before, VD_String& after, float& fraction) const
{
	const auto* inner = static_cast<const AnimString*>(Innermost());
	before.Set("");
	after.Set("");
	fraction = 0.0f;
	const std::span<const int32_t> when = inner->_When();
	if (when.empty())
		return;
	const int32_t exact = inner->_ExactKey(frame);
	if (exact >= 0 && inner->_Interp()[exact].interpMode != INTERP_POSE) {
		before.Set(inner->_Values()[exact]);
		after.Set(inner->_Values()[exact]);
		return;
	}
	const int32_t id = inner->_SegmentKey(frame);
	if (id < 0) {
		before.Set(inner->_Values()[0]);
		after.Set(inner->_Values()[0]);
		return;
	}
	const InterpSetting& interp = inner->_Interp()[id];
	const int32_t last = static_cast<int32_t>(when.size()) - 1;
	if (interp.interpMode == INTERP_CYCLE) {
		double target = 0.0;
		double mapped = 0.0;
		int32_t passes = 0;
		if (inner->_CycleTarget(id, frame, target, mapped, passes)) {
			const int32_t earlier = std::max(inner->_SegmentKey(mapped), 0);
			const int32_t later = std::min(earlier + 1, last);
			before.Set(inner->_Values()[earlier]);
			after.Set(inner->_Values()[later]);
			if (later == earlier || mapped <= when[earlier]) {
				fraction = later == earlier ? 1.0f : 0.0f;
			} else {
				fraction = static_cast<float>(
				    (mapped - when[earlier]) / static_cast<double>(when[later] - when[earlier]));
			}
			fraction = std::clamp(fraction, 0.0f, 1.0f);
			return;
		}
	}
	if (interp.interpMode == INTERP_POSE) {
		const VD_String* current = inner->_OwnTextAt(frame);
		const int32_t limit = when[last] + kMaxPoseLookAhead;
		int32_t runStart = frame;
		while (runStart > when[id] && SameText(inner->_OwnTextAt(runStart - 1), current))
			runStart--;
		int32_t runEnd = frame;
		while (runEnd < limit && SameText(inner->_OwnTextAt(runEnd + 1), current))
			runEnd++;
		if (current != nullptr)
			before.Set(*current);
		const VD_String* next = inner->_OwnTextAt(runEnd + 1);
		after.Set(next != nullptr ? *next : before);
		fraction = std::clamp(
		    static_cast<float>(frame - runStart) / static_cast<float>(runEnd + 1 - runStart), 0.0f,
		    1.0f);
		return;
	}
	before.Set(inner->_Values()[id]);
	if (id == last) {
		after.Set(inner->_Values()[id]);
		return;
	}
	after.Set(inner->_Values()[id + 1]);
	if (interp.interpMode == INTERP_STEP)
		return;
	if (interp.interval > 1 || interp.hold > 0 || interp.stagger) {
		fraction = static_cast<float>(inner->_SegmentFraction(id, frame));
	} else {
		fraction
		    = static_cast<float>(frame - when[id]) / static_cast<float>(when[id + 1] - when[id]);
	}
	fraction = std::clamp(fraction, 0.0f, 1.0f);
}
