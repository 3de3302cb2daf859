#include "lib_kovo/channels/animtypedchannel.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "lib_kovo/channels/animchannelio_p.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_lua/lua/vd_console.h"

// How a segment from key k (frame t0, value v0) to key k+1 (t1, v1) is evaluated at frame f.
//
// Timing first: the key's hold keeps v0 for `hold` frames, so the segment really starts at
// s = t0 + hold. The interval n (> 1) samples the value only every n frames after s; stagger
// makes every odd sample fall back two steps (forward two, back one: a judder). That gives the
// fraction u = (f' - s) / (t1 - s) in 0..1, and the value is v0 + (v1 - v0) * w(u), per
// dimension, with w by mode:
//   linear    w = u
//   ease      w = u^2 (3 - 2u)            ease in   w = u^2        ease out  w = u (2 - u)
//   step      v0 until the next key
//   smooth    SmoothKeyValue per dimension: a cubic whose control values follow the neighbouring
//             keys and are clamped into the range of the segment's two keys, so no segment
//             swings past them; beyond the first and last key the segment is mirrored, so the
//             ends follow the secant (two keys give a line)
//   bezier    cubic in (time, value): out handle at (s + po h, v0 + po h tan(ao)), in handle at
//             (t1 - pi h, v1 - pi h tan(ai)), h = t1 - s, angles and percentages per dimension
//             from the key's record; solved for time by bisection
//   noisy     linear plus val1 * (N(x) - ((1 - u) N(0) + u N(X))), x = (f' - s) val2, X its
//             value at t1, N smooth value noise in -1..1 seeded by the key's frame, the
//             dimension and the key's value only: repeatable and exact at both keys; two
//             channels with the same keys wiggle alike (stored documents depend on the seed)
//   bounce    n = round(val1) bounces, each rising to the fraction d^j (d = val2 in 0..1) of
//             the first drop: with r = sqrt(d) the drop takes time 1 (w = t^2) and bounce j
//             takes 2 r^j (w = 1 - (r^2j - s^2), s from -r^j to r^j), all scaled into 0..1
//   elastic   w = 1 - e^(-10 d u) cos((n + 1/2) pi u), n = round(val1) overshoots, d = val2
//   cycle     after the key the frame maps back: the target is val2 (an absolute frame) when
//             val2 > -1e-6, else t0 - val1; f maps to target + (f - target) mod (t0 - target).
//             An additive cycle adds (v(t0) - v(target)) once per completed pass.
//   pose      from the key on, the value of action round(val1) at frame f - t0 + 1.
// Before the first key the first key's value holds, after the last key the last one's.
// On/off and text channels step (cycle and pose still map their frames).

namespace {

template <typename T> constexpr int32_t kDims = 0;
template <> constexpr int32_t kDims<float> = 1;
template <> constexpr int32_t kDims<VD_Vector2> = 2;
template <> constexpr int32_t kDims<VD_Vector3> = 3;
template <> constexpr int32_t kDims<VD_ColorVector> = 4;

// Pose keys may name actions that play each other; evaluation stops descending here.
constexpr int32_t kMaxEvaluationDepth = 32;
thread_local int32_t sEvaluationDepth = 0;

struct DepthGuard {
	DepthGuard() { sEvaluationDepth++; }
	~DepthGuard() { sEvaluationDepth--; }
	DepthGuard(const DepthGuard&) = delete;
	DepthGuard& operator=(const DepthGuard&) = delete;
};

void Load(const float& value, float* out)
{
	out[0] = value;
}

void Load(const VD_Vector2& value, float* out)
{
	out[0] = value.x;
	out[1] = value.y;
}

void Load(const VD_Vector3& value, float* out)
{
	out[0] = value.x;
	out[1] = value.y;
	out[2] = value.z;
}

void Load(const VD_ColorVector& value, float* out)
{
	out[0] = value.r;
	out[1] = value.g;
	out[2] = value.b;
	out[3] = value.a;
}

void Store(const float* in, float& value)
{
	value = in[0];
}

void Store(const float* in, VD_Vector2& value)
{
	value.x = in[0];
	value.y = in[1];
}

void Store(const float* in, VD_Vector3& value)
{
	value.x = in[0];
	value.y = in[1];
	value.z = in[2];
}

void Store(const float* in, VD_ColorVector& value)
{
	value.r = in[0];
	value.g = in[1];
	value.b = in[2];
	value.a = in[3];
}

uint32_t Hash(uint32_t x)
{
	x ^= x >> 16;
	x *= 0x7feb352dU;
	x ^= x >> 15;
	x *= 0x846ca68bU;
	x ^= x >> 16;
	return x;
}

// -1..1 at each whole x.
float Lattice(uint32_t seed, int64_t x)
{
	const uint32_t h = Hash(seed ^ Hash(static_cast<uint32_t>(x) ^ static_cast<uint32_t>(x >> 32)));
	return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
}

double Noise(uint32_t seed, double x)
{
	const double cell = std::floor(x);
	const double t = x - cell;
	const double smooth = t * t * (3.0 - 2.0 * t);
	const int64_t i = static_cast<int64_t>(cell);
	const double a = Lattice(seed, i);
	const double b = Lattice(seed, i + 1);
	return a + (b - a) * smooth;
}

double BounceWeight(double u, float count, float damping)
{
	const int32_t bounces = std::clamp(static_cast<int32_t>(std::lround(count)), 0, 100);
	const double restitution = std::sqrt(std::clamp(static_cast<double>(damping), 0.0, 1.0));
	double total = 1.0;
	double r = 1.0;
	for (int32_t j = 1; j <= bounces; j++) {
		r *= restitution;
		total += 2.0 * r;
	}
	double t = u * total;
	if (t <= 1.0)
		return t * t;
	t -= 1.0;
	r = 1.0;
	for (int32_t j = 1; j <= bounces; j++) {
		r *= restitution;
		if (t <= 2.0 * r) {
			const double s = t - r;
			return 1.0 - (r * r - s * s);
		}
		t -= 2.0 * r;
	}
	return 1.0;
}

double ElasticWeight(double u, float count, float damping)
{
	const int32_t overshoots = std::clamp(static_cast<int32_t>(std::lround(count)), 0, 1000);
	const double decay = 10.0 * std::clamp(static_cast<double>(damping), 0.0, 1.0);
	return 1.0 - std::exp(-decay * u) * std::cos((overshoots + 0.5) * M_PI * u);
}

double BezierValue(double u, double v0, double v1, double h, float outAngle, float inAngle,
    float outPercentage, float inPercentage)
{
	const double x1 = outPercentage;
	const double x2 = 1.0 - inPercentage;
	const double y1 = v0 + outPercentage * h * std::tan(static_cast<double>(outAngle));
	const double y2 = v1 - inPercentage * h * std::tan(static_cast<double>(inAngle));
	auto bezier = [](double s, double p0, double p1, double p2, double p3) {
		const double r = 1.0 - s;
		return r * r * r * p0 + 3.0 * r * r * s * p1 + 3.0 * r * s * s * p2 + s * s * s * p3;
	};
	// x runs from 0 to 1 without turning back because both handle times lie inside the segment.
	double low = 0.0;
	double high = 1.0;
	for (int32_t i = 0; i < 40; i++) {
		const double mid = 0.5 * (low + high);
		if (bezier(mid, 0.0, x1, x2, 1.0) < u)
			low = mid;
		else
			high = mid;
	}
	return bezier(0.5 * (low + high), v0, y1, y2, v1);
}

// File forms of one value.
void WriteJsonValue(VD_JSONWriter& writer, float value)
{
	writer.Float(value);
}

void WriteJsonValue(VD_JSONWriter& writer, bool value)
{
	writer.Bool(value);
}

void WriteJsonValue(VD_JSONWriter& writer, const VD_String& value)
{
	writer.String(value.Buffer());
}

void WriteJsonValue(VD_JSONWriter& writer, const VD_Vector2& value)
{
	writer.WriteVector2(value);
}

void WriteJsonValue(VD_JSONWriter& writer, const VD_Vector3& value)
{
	writer.WriteVector3(value);
}

void WriteJsonValue(VD_JSONWriter& writer, const VD_ColorVector& value)
{
	writer.WriteColorVector(value);
}

bool ReadJsonValue(VD_JSONReader& reader, float& value)
{
	return animchannelio::CurrentFloat(reader, value);
}

bool ReadJsonValue(VD_JSONReader& reader, bool& value)
{
	return animchannelio::CurrentBool(reader, value);
}

bool ReadJsonValue(VD_JSONReader& reader, VD_String& value)
{
	return animchannelio::CurrentString(reader, value);
}

template <typename T> bool ReadJsonComponents(VD_JSONReader& reader, T& value, const char* names)
{
	if (std::strcmp(VD_JSONReader::TypeName(reader.CurrentValue()), "OBJECT") != 0)
		return false;
	float parts[4] = {0.0f, 0.0f, 0.0f, 1.0f};
	bool good = true;
	reader.WithObject([&] {
		for (int32_t d = 0; names[d] != '\0'; d++) {
			const char name[2] = {names[d], '\0'};
			if (!animchannelio::MemberFloat(reader, name, parts[d]) && d < 3)
				good = false;
		}
		return true;
	});
	if (good)
		Store(parts, value);
	return good;
}

bool ReadJsonValue(VD_JSONReader& reader, VD_Vector2& value)
{
	return ReadJsonComponents(reader, value, "xy");
}

bool ReadJsonValue(VD_JSONReader& reader, VD_Vector3& value)
{
	return ReadJsonComponents(reader, value, "xyz");
}

bool ReadJsonValue(VD_JSONReader& reader, VD_ColorVector& value)
{
	return ReadJsonComponents(reader, value, "rgba");
}

void WriteLegacyValue(VD_IoStream& stream, float value)
{
	stream.WriteFloat(value);
}

void WriteLegacyValue(VD_IoStream& stream, bool value)
{
	stream.WriteBool(value);
}

void WriteLegacyValue(VD_IoStream& stream, const VD_String& value)
{
	stream.WriteQuotedString(value.Buffer());
}

void WriteLegacyValue(VD_IoStream& stream, const VD_Vector2& value)
{
	stream.WriteVector2(value);
}

void WriteLegacyValue(VD_IoStream& stream, const VD_Vector3& value)
{
	stream.WriteVector3(value);
}

void WriteLegacyValue(VD_IoStream& stream, const VD_ColorVector& value)
{
	stream.WriteFloatColor(value);
}

bool ReadLegacyValue(VD_IoStream& stream, float& value)
{
	return stream.ReadFloat(value);
}

bool ReadLegacyValue(VD_IoStream& stream, bool& value)
{
	return stream.ReadBool(value);
}

bool ReadLegacyValue(VD_IoStream& stream, VD_String& value)
{
	return stream.ReadString(value);
}

bool ReadLegacyValue(VD_IoStream& stream, VD_Vector2& value)
{
	return stream.ReadVector2(value);
}

bool ReadLegacyValue(VD_IoStream& stream, VD_Vector3& value)
{
	return stream.ReadVector3(value);
}

bool ReadLegacyValue(VD_IoStream& stream, VD_ColorVector& value)
{
	return stream.ReadFloatColor(value);
}

void WriteWebValue(VD_IoStream& stream, bool value)
{
	stream.WriteText(value ? "true" : "false");
}

void WriteWebValue(VD_IoStream& stream, const VD_String& value)
{
	stream.WriteEscapedQuotedString(value.Buffer());
}

template <typename T> void WriteWebValue(VD_IoStream& stream, const T& value)
{
	float parts[4];
	Load(value, parts);
	if (kDims<T> == 1) {
		stream.WriteFloat(parts[0]);
		return;
	}
	stream.WriteChar('[');
	for (int32_t d = 0; d < kDims<T>; d++) {
		if (d > 0)
			stream.WriteChar(',');
		stream.WriteFloat(parts[d]);
	}
	stream.WriteChar(']');
}

} // namespace

template <typename T> AnimTypedChannel<T>::AnimTypedChannel() = default;

template <typename T> AnimTypedChannel<T>::~AnimTypedChannel()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

template <typename T> T AnimTypedChannel<T>::_DefaultValue() const
{
	return T();
}

template <typename T> T AnimTypedChannel<T>::_RangeValue() const
{
	return _DefaultValue();
}

template <typename T> bool AnimTypedChannel<T>::_SplitValueAt(double, T&) const
{
	return false;
}

template <typename T> bool AnimTypedChannel<T>::_SplitSetValue(int32_t, const T&)
{
	return false;
}

template <typename T> const AnimTypedChannel<T>* AnimTypedChannel<T>::_InnermostTyped() const
{
	return static_cast<const AnimTypedChannel*>(Innermost());
}

template <typename T> AnimTypedChannel<T>* AnimTypedChannel<T>::_InnermostTyped()
{
	return static_cast<AnimTypedChannel*>(Innermost());
}

// ---------------------------------------------------------------------------------------------
// Evaluation

template <typename T> T AnimTypedChannel<T>::GetValue(int32_t frame) const
{
	return ValueAt(frame);
}

template <typename T> T AnimTypedChannel<T>::ValueAt(double frame) const
{
	if (fMuted)
		frame = 0.0;
	if (const AnimChannel* active = this->_Actions().Active(); active != nullptr)
		return static_cast<const AnimTypedChannel*>(active)->ValueAt(frame);
	return _OwnValueAt(frame);
}

template <typename T> T AnimTypedChannel<T>::_OwnValueAt(double frame) const
{
	if (_When().empty())
		return _DefaultValue();
	T split;
	if (_SplitValueAt(frame, split))
		return split;
	// A lone key holds at every frame unless it plays a pose or a cycle: most channels of a mesh
	// are such, and every one of them is brought to each frame.
	if (_OneKeyHolds())
		return _Values()[0];
	if (_When().size() == 1) {
		const int32_t mode = _Interp()[0].interpMode;
		if (mode != INTERP_POSE && mode != INTERP_CYCLE)
			return _Values()[0];
	}
	const int32_t id = _SegmentKey(frame);
	if (id < 0)
		return _Values()[0];
	return _SegmentValue(id, frame);
}

template <typename T> T AnimTypedChannel<T>::_SegmentValue(int32_t id, double frame) const
{
	const std::span<const T> values = _Values();
	const InterpSetting& interp = _Interp()[id];
	const int32_t last = static_cast<int32_t>(_When().size()) - 1;
	if (interp.interpMode == INTERP_POSE) {
		const AnimChannel* action = _PoseAction(id);
		if (action == nullptr || sEvaluationDepth >= kMaxEvaluationDepth)
			return values[id];
		DepthGuard guard;
		return static_cast<const AnimTypedChannel*>(action)->ValueAt(frame - _When()[id] + 1.0);
	}
	if (frame == _When()[id])
		return values[id];
	if (interp.interpMode == INTERP_CYCLE) {
		double target = 0.0;
		double mapped = 0.0;
		int32_t passes = 0;
		if (!_CycleTarget(id, frame, target, mapped, passes)
		    || sEvaluationDepth >= kMaxEvaluationDepth)
			return values[id];
		DepthGuard guard;
		T value = _OwnValueAt(mapped);
		if constexpr (kDims < T >> 0) {
			if (interp.IsAdditiveCycle() && passes > 0) {
				float result[4];
				float start[4];
				float end[4];
				Load(value, result);
				Load(_OwnValueAt(target), start);
				Load(values[id], end);
				for (int32_t d = 0; d < kDims<T>; d++)
					result[d] += static_cast<float>(passes) * (end[d] - start[d]);
				Store(result, value);
			}
		}
		return value;
	}
	if (id == last)
		return values[id];
	if constexpr (kDims<T> == 0) {
		return values[id];
	} else {
		if (!fInterpolates || interp.interpMode == INTERP_STEP)
			return values[id];
		const double u = _SegmentFraction(id, frame);
		float v0[4];
		float v1[4];
		float out[4];
		Load(values[id], v0);
		Load(values[id + 1], v1);
		const double start = static_cast<double>(_When()[id]) + std::max(interp.hold, 0);
		const double length = std::max(static_cast<double>(_When()[id + 1]) - start, 1e-9);
		switch (interp.interpMode) {
		case INTERP_SMOOTH: {
			float vPrev[4];
			float vNext[4];
			const bool hasPrev = id > 0;
			const bool hasNext = id + 2 <= last;
			if (hasPrev)
				Load(values[id - 1], vPrev);
			if (hasNext)
				Load(values[id + 2], vNext);
			const auto startTime = static_cast<float>(start);
			const auto endTime = static_cast<float>(_When()[id + 1]);
			const float prevTime = hasPrev ? static_cast<float>(_When()[id - 1])
			                               : static_cast<float>(start - length);
			const float nextTime = hasNext ? static_cast<float>(_When()[id + 2])
			                               : static_cast<float>(_When()[id + 1] + length);
			const auto x = static_cast<float>(start + u * length);
			for (int32_t d = 0; d < kDims<T>; d++) {
				// A hold that reaches the next key leaves the segment no length to divide by.
				if (u <= 0.0 || u >= 1.0) {
					out[d] = u <= 0.0 ? v0[d] : v1[d];
					continue;
				}
				const float before = hasPrev ? vPrev[d] : 2.0f * v0[d] - v1[d];
				const float after = hasNext ? vNext[d] : 2.0f * v1[d] - v0[d];
				out[d]
				    = SmoothKeyValue(x, VD_Vector2(prevTime, before), VD_Vector2(startTime, v0[d]),
				        VD_Vector2(endTime, v1[d]), VD_Vector2(nextTime, after));
			}
			break;
		}
		case INTERP_BEZIER:
			for (int32_t d = 0; d < kDims<T>; d++) {
				const int32_t k = std::min(d, 2);
				out[d] = static_cast<float>(BezierValue(u, v0[d], v1[d], length,
				    interp.bezierOutAngle[k], interp.bezierInAngle[k],
				    interp.bezierOutPercentage[k], interp.bezierInPercentage[k]));
			}
			break;
		case INTERP_NOISY: {
			const double x = u * length * interp.val2;
			const double xEnd = length * interp.val2;
			for (int32_t d = 0; d < kDims<T>; d++) {
				uint32_t bits = 0;
				std::memcpy(&bits, &v0[d], sizeof(bits));
				const uint32_t seed = Hash(
				    static_cast<uint32_t>(_When()[id]) * 73856093U ^ (d + 1) * 19349663U ^ bits);
				const double n0 = Noise(seed, 0.0);
				const double n1 = Noise(seed, xEnd);
				const double noise = Noise(seed, x) - ((1.0 - u) * n0 + u * n1);
				out[d] = static_cast<float>(v0[d] + (v1[d] - v0[d]) * u + interp.val1 * noise);
			}
			break;
		}
		default: {
			double w = u;
			switch (interp.interpMode) {
			case INTERP_EASE:
				w = u * u * (3.0 - 2.0 * u);
				break;
			case INTERP_EASE_IN:
				w = u * u;
				break;
			case INTERP_EASE_OUT:
				w = u * (2.0 - u);
				break;
			case INTERP_BOUNCE:
				w = BounceWeight(u, interp.val1, interp.val2);
				break;
			case INTERP_ELASTIC:
				w = ElasticWeight(u, interp.val1, interp.val2);
				break;
			default:
				break;
			}
			for (int32_t d = 0; d < kDims<T>; d++)
				out[d] = static_cast<float>(v0[d] + (v1[d] - v0[d]) * w);
			break;
		}
		}
		T value;
		Store(out, value);
		return value;
	}
}

template <typename T>
void AnimTypedChannel<T>::_SegmentSlopes(int32_t id, int32_t dimension, float& out, float& in) const
{
	out = 0.0f;
	in = 0.0f;
	if constexpr (kDims < T >> 0) {
		if (id < 0 || id + 1 >= static_cast<int32_t>(_When().size()) || dimension < 0
		    || dimension >= kDims<T>)
			return;
		const int32_t t0 = _When()[id];
		const int32_t t1 = _When()[id + 1];
		float a[4];
		float b[4];
		Load(_OwnValueAt(t0), a);
		Load(_OwnValueAt(t0 + 1), b);
		out = b[dimension] - a[dimension];
		Load(_OwnValueAt(t1 - 1), a);
		Load(_OwnValueAt(t1), b);
		in = b[dimension] - a[dimension];
	}
}

template <typename T> int32_t AnimTypedChannel<T>::_Dimensions() const
{
	return kDims<T>;
}

// ---------------------------------------------------------------------------------------------
// Current value

template <typename T> void AnimTypedChannel<T>::_ComputeCurValue(bool playMuted)
{
	const double frame = fMuted && !playMuted ? 0.0 : static_cast<double>(fCurFrame);
	if (const AnimChannel* active = this->_Actions().Active(); active != nullptr)
		fValue = static_cast<const AnimTypedChannel*>(active)->ValueAt(frame);
	else
		fValue = _OwnValueAt(frame);
}

template <typename T> const T& AnimTypedChannel<T>::CurValue() const
{
	return fValue;
}

template <typename T> void AnimTypedChannel<T>::SetCurValue(const T& value)
{
	fValue = value;
}

// ---------------------------------------------------------------------------------------------
// Keys and values

template <typename T> void AnimTypedChannel<T>::_SetOwnKey(int32_t frame, const T& value)
{
	if (_SplitSetValue(frame, value))
		return;
	bool added = false;
	const int32_t index = _KeySlot(frame, added);
	_Values()[index] = value;
	_CompactKeys();
}

template <typename T> void AnimTypedChannel<T>::SetValue(int32_t frame, const T& value)
{
	AnimTypedChannel* inner = _InnermostTyped();
	inner->_SetOwnKey(frame, value);
	inner->fLayerChannel = false;
	if (inner != this && frame == 0)
		_SetOwnKey(0, value);
	fLayerChannel = false;
	_InvalidateCache();
	if (frame == fCurFrame && !fMuted)
		fValue = value;
}

template <typename T> T AnimTypedChannel<T>::GetValueByID(int32_t id) const
{
	const AnimTypedChannel* inner = _InnermostTyped();
	if (id < 0 || id >= static_cast<int32_t>(inner->_Values().size())) {
		_ReportRange("GetValueByID");
		return _RangeValue();
	}
	return inner->_Values()[id];
}

template <typename T> void AnimTypedChannel<T>::SetValueByID(int32_t id, const T& value)
{
	AnimTypedChannel* inner = _InnermostTyped();
	if (id < 0 || id >= static_cast<int32_t>(inner->_Values().size())) {
		_ReportRange("SetValueByID");
		return;
	}
	if (!inner->_SplitSetValue(inner->_When()[id], value))
		inner->_Values()[id] = value;
	inner->fLayerChannel = false;
	inner->_InvalidateCache();
	_InvalidateCache();
}

template <typename T> void AnimTypedChannel<T>::AddKey(int32_t frame)
{
	AnimTypedChannel* inner = _InnermostTyped();
	const bool present = frame == GetCurFrame() && frame != 0 && _CacheValid();
	const T value = present ? fValue : ValueAt(frame);
	inner->_SetOwnKey(frame, value);
	_InvalidateCache();
}

template <typename T> void AnimTypedChannel<T>::Reset(int32_t frame)
{
	AnimTypedChannel* inner = _InnermostTyped();
	const T value = inner->ValueAt(0.0);
	inner->_SetOwnKey(frame, value);
	if (frame != 0) {
		inner->fLayerChannel = false;
		fLayerChannel = false;
	}
	_InvalidateCache();
}

template <typename T> void AnimTypedChannel<T>::StoreValue()
{
	const T value = fValue;
	SetValue(GetCurFrame(), value);
}

template <typename T> void AnimTypedChannel<T>::CopyValuesFrom(const AnimTypedChannel& other)
{
	if (&other == this)
		return;
	_AssignValues(other._Values());
	fValue = other.fValue;
	fInterpolates = other.fInterpolates;
	_InvalidateCache();
}

template <typename T> void AnimTypedChannel<T>::Assign(const AnimTypedChannel& other)
{
	if (&other == this)
		return;
	CopyFrom(other);
	CopyValuesFrom(other);
	_CopySnapshotsFrom(other);
}

// ---------------------------------------------------------------------------------------------
// Value store

template <typename T> std::unique_ptr<AnimChannel::Data> AnimTypedChannel<T>::_NewData() const
{
	return std::make_unique<TypedData>();
}

template <typename T> bool AnimTypedChannel<T>::_KindUsesData() const
{
	return fValuesListed || _TypedData()->snapshots != nullptr;
}

template <typename T> std::pair<T, T>& AnimTypedChannel<T>::_Snapshots()
{
	TypedData& data = _EditTypedData();
	if (data.snapshots == nullptr)
		data.snapshots = std::make_unique<std::pair<T, T>>();
	return *data.snapshots;
}

template <typename T> void AnimTypedChannel<T>::_CopySnapshotsFrom(const AnimTypedChannel& other)
{
	const TypedData* source = other._TypedData();
	if (source != nullptr && source->snapshots != nullptr) {
		_Snapshots() = *source->snapshots;
	} else if (TypedData* data = _TypedData(); data != nullptr && data->snapshots != nullptr) {
		data->snapshots.reset();
		_ReleaseDataIfUnused();
	}
}

template <typename T> std::span<const T> AnimTypedChannel<T>::_Values() const
{
	if (fValuesListed) {
		const auto& list = _TypedData()->values;
		return {list.data(), list.size()};
	}
	return {&fOneValue, fHasOneValue ? size_t(1) : size_t(0)};
}

template <typename T> std::span<T> AnimTypedChannel<T>::_Values()
{
	if (fValuesListed) {
		auto& list = _TypedData()->values;
		return {list.data(), list.size()};
	}
	return {&fOneValue, fHasOneValue ? size_t(1) : size_t(0)};
}

template <typename T> void AnimTypedChannel<T>::_AssignValues(std::span<const T> values)
{
	if (values.size() > 1) {
		// Copied first: the values may be this channel's own.
		decltype(TypedData::values) list;
		list.assign(values.begin(), values.end());
		_EditTypedData().values = std::move(list);
		fValuesListed = true;
		fHasOneValue = false;
		fOneValue = T();
		return;
	}
	T one = values.empty() ? T() : values[0];
	fOneValue = std::move(one);
	fHasOneValue = !values.empty();
	if (fValuesListed) {
		fValuesListed = false;
		// A fresh list: clearing would keep the storage.
		_TypedData()->values = decltype(TypedData::values)();
		_ReleaseDataIfUnused();
	}
}

template <typename T> void AnimTypedChannel<T>::_InsertValue(size_t index, const T& value)
{
	// Copied first: the value may be one of the values about to move.
	T copy(value);
	if (!fValuesListed && !fHasOneValue) {
		assert(index == 0);
		fOneValue = std::move(copy);
		fHasOneValue = true;
		return;
	}
	if (!fValuesListed) {
		auto& list = _EditTypedData().values;
		list.clear();
		list.push_back(fOneValue);
		fOneValue = T();
		fHasOneValue = false;
		fValuesListed = true;
	}
	auto& list = _TypedData()->values;
	list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), copy);
}

template <typename T> void AnimTypedChannel<T>::_EraseValueAt(size_t index)
{
	if (!fValuesListed) {
		fOneValue = T();
		fHasOneValue = false;
		return;
	}
	auto& list = _TypedData()->values;
	list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
	// Back to one value, the list gives its storage up.
	if (list.size() <= 1)
		_AssignValues(std::span<const T>(list.data(), list.size()));
}

template <typename T> void AnimTypedChannel<T>::_InsertValueSlot(int32_t index)
{
	_InsertValue(static_cast<size_t>(index), _DefaultValue());
}

template <typename T> void AnimTypedChannel<T>::_EraseValue(int32_t index)
{
	_EraseValueAt(static_cast<size_t>(index));
}

template <typename T> void AnimTypedChannel<T>::_SwapValues(int32_t first, int32_t second)
{
	const std::span<T> values = _Values();
	const T value = values[first];
	values[first] = values[second];
	values[second] = value;
}

template <typename T> void AnimTypedChannel<T>::_ClearValues()
{
	_AssignValues({});
}

template <typename T> void AnimTypedChannel<T>::_CopyValuesFrom(const AnimChannel& other)
{
	assert(other.ChannelType() == ChannelType());
	_AssignValues(static_cast<const AnimTypedChannel&>(other)._Values());
	fInterpolates = static_cast<const AnimTypedChannel&>(other).fInterpolates;
	_InvalidateCache();
}

template <typename T>
void AnimTypedChannel<T>::_KeyFromOther(
    int32_t frame, const AnimChannel& source, int32_t sourceFrame)
{
	assert(source.ChannelType() == ChannelType());
	_SetOwnKey(frame, static_cast<const AnimTypedChannel&>(source).ValueAt(sourceFrame));
}

template <typename T>
void AnimTypedChannel<T>::_AddWeightedKey(int32_t frame, const AnimChannel& base,
    const AnimChannel& source, int32_t sourceFrame, float weight)
{
	assert(source.ChannelType() == ChannelType() && base.ChannelType() == ChannelType());
	const T added = static_cast<const AnimTypedChannel&>(source).ValueAt(sourceFrame);
	T value = static_cast<const AnimTypedChannel&>(base).ValueAt(frame);
	if constexpr (kDims < T >> 0) {
		float a[4];
		float b[4];
		Load(value, a);
		Load(added, b);
		for (int32_t d = 0; d < kDims<T>; d++)
			a[d] += weight * b[d];
		Store(a, value);
	} else {
		// Kinds without arithmetic take the action's value once it weighs at least half.
		if (weight >= 0.5f)
			value = added;
	}
	_SetOwnKey(frame, value);
}

// ---------------------------------------------------------------------------------------------
// File forms

template <typename T> void AnimTypedChannel<T>::_WriteJsonValues(VD_JSONWriter& writer) const
{
	writer.StartArray("val");
	for (const T& value : _Values())
		WriteJsonValue(writer, value);
	writer.EndArray();
}

template <typename T>
bool AnimTypedChannel<T>::_ReadJsonValues(VD_JSONReader& reader, int32_t count)
{
	animchannelio::Scratch<T> scratch;
	std::vector<T>& values = scratch.Items();
	bool good = true;
	const bool present = reader.ForEachInArray("val", [&](int32_t) {
		T value {};
		if (!ReadJsonValue(reader, value)) {
			good = false;
			return false;
		}
		values.push_back(value);
		return true;
	});
	if (!present || !good || static_cast<int32_t>(values.size()) != count)
		return false;
	if (values.size() == 1) {
		const T one = values[0];
		_AssignValues({&one, 1});
	} else {
		KeyArray<T> list;
		list.assign(values.begin(), values.end());
		_AssignValues({list.data(), list.size()});
	}
	return true;
}

template <typename T>
void AnimTypedChannel<T>::_WriteLegacyValue(VD_IoStream& stream, int32_t index) const
{
	WriteLegacyValue(stream, _Values()[index]);
}

template <typename T> bool AnimTypedChannel<T>::_ReadLegacyValue(VD_IoStream& stream, int32_t index)
{
	T value = _Values()[index];
	if (!ReadLegacyValue(stream, value))
		return false;
	_Values()[index] = value;
	return true;
}

template <typename T> void AnimTypedChannel<T>::_WriteWebValues(VD_IoStream& stream) const
{
	const std::span<const T> values = _Values();
	for (size_t i = 0; i < values.size(); i++) {
		if (i > 0)
			stream.WriteChar(',');
		WriteWebValue(stream, values[i]);
	}
}

template class AnimTypedChannel<float>;
template class AnimTypedChannel<bool>;
template class AnimTypedChannel<VD_Vector2>;
template class AnimTypedChannel<VD_Vector3>;
template class AnimTypedChannel<VD_ColorVector>;
template class AnimTypedChannel<VD_String>;
