#pragma once

#include <cstdint>

// Interpolation modes of a key, in their stored numbering.
enum : int32_t {
	INTERP_LINEAR = 0,
	INTERP_SMOOTH = 1,
	INTERP_EASE = 2,
	INTERP_STEP = 3,
	INTERP_NOISY = 4,
	INTERP_CYCLE = 5,
	INTERP_POSE = 6,
	INTERP_EASE_IN = 7,
	INTERP_EASE_OUT = 8,
	INTERP_BEZIER = 9,
	INTERP_BOUNCE = 10,
	INTERP_ELASTIC = 11,
	INTERP_COUNT = 12
};

// Key flag bits.
enum : uint8_t { KEY_SELECTED = 0x01 };

// The interpolation record of one key: how the value travels from this key to the next. The
// Bezier handles belong to the segment that starts at this key: the out handle leaves this key,
// the in handle arrives at the next one; angles are slopes in value units per frame.
class InterpSetting {
public:
	// Mode 1, val1 0.1, val2 0.5, the program-wide default interval, no hold or stagger, Bezier
	// angles 0 and percentages 0.25.
	InterpSetting();

	// Every field back to the defaults of a new record.
	void Reset();

	bool operator==(const InterpSetting& other) const;
	bool operator!=(const InterpSetting& other) const { return !(*this == other); }

	bool IsSelected() const { return (flags & KEY_SELECTED) != 0; }
	void SetSelected(bool selected);

	// A cycle key adds the value gained over each pass when its marker field (val1 while val2
	// names an absolute frame, else val2) is below -900000.
	bool IsAdditiveCycle() const;
	void SetAdditiveCycle();

	// The Bezier getters answer 0 (angles) and 0.25 (percentages) unless the mode is Bezier.
	float BezierOutAngle(int32_t dimension) const;
	float BezierInAngle(int32_t dimension) const;
	float BezierOutPercentage(int32_t dimension) const;
	float BezierInPercentage(int32_t dimension) const;
	// Only in Bezier mode; dimension -1 sets all three. Angles are clamped to +-pi/2,
	// percentages lose their sign and are clamped to 0..1.
	void SetBezierOutAngle(int32_t dimension, float angle);
	void SetBezierInAngle(int32_t dimension, float angle);
	void SetBezierOutPercentage(int32_t dimension, float percentage);
	void SetBezierInPercentage(int32_t dimension, float percentage);

	// The program-wide interpolation mode of new keys ("DefaultInterp"; negative means "copy
	// the previous key" and is read as smooth by the channels) and interval of new keys.
	static int32_t DefaultInterp();
	static void SetDefaultInterp(int32_t mode);
	// DefaultInterp with a negative value read as INTERP_SMOOTH.
	static int32_t EffectiveDefaultInterp();
	static int32_t DefaultKeyInterval();
	static void SetDefaultKeyInterval(int32_t interval);

	static constexpr float kMaxBezierAngle = 1.5707964f;
	static constexpr float kDefaultBezierPercentage = 0.25f;
	static constexpr float kAdditiveCycleMarker = -1000000.0f;

	int32_t interpMode;
	float val1;
	float val2;
	int32_t interval;
	int32_t hold;
	bool stagger;
	int32_t tags;
	uint8_t flags;
	float bezierOutAngle[3];
	float bezierInAngle[3];
	float bezierOutPercentage[3];
	float bezierInPercentage[3];
};
