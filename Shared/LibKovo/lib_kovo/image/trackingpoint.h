#pragma once

#include <cstdint>

#include "lib_kovo/channels/animvec2.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

class KovoDocReader;
class KovoDocWriter;
class VD_BaseImage;
class VD_IoStream;

// A motion-tracking point of an image layer: a named position in image pixels (x right, y down
// from the top-left pixel) that follows a feature of the footage from one movie frame to the
// next. Each step matches the window around the point in the previous frame against the
// candidates around it in the new frame and keys the position channel at the best one; a jump,
// a reversal or leaving the picture loses the point until tracking begins again.
class TrackingPoint {
public:
	// The last tracked frame of a point that never tracked.
	static constexpr int32_t kNeverTracked = -1000000;
	// Added to the start frame for a point that tracks without end.
	static constexpr int32_t kOpenEnd = 1000000;
	// The error of a comparison without any pixel inside both pictures.
	static constexpr float kNoOverlapError = 20.0f;

	explicit TrackingPoint(int32_t startFrame);
	TrackingPoint(const TrackingPoint&) = delete;
	TrackingPoint& operator=(const TrackingPoint&) = delete;
	// Script objects that refer to the point or its fields turn into script errors.
	~TrackingPoint();

	const char* Name() const { return fName.Buffer(); }
	// Double quotes are removed: the older text form quotes the name.
	void SetName(const char* name);
	int32_t StartFrame() const { return fStartFrame; }

	// Tracking runs from frame: a linear key there, the start taken from the channel, and the
	// keys of an earlier run after it deleted up to the next linear key.
	void BeginTracking(int32_t frame);
	// One tracking step into frame, which must follow the last tracked frame by one; image is
	// the new movie frame and previous the one before (both 32-bit).
	void Track(int32_t frame, VD_BaseImage& image, VD_BaseImage& previous);

	bool IsTracking() const { return fTracking; }
	bool IsLost() const { return fLost; }
	int32_t LastTrackedFrame() const { return fLastTrackedFrame; }
	// The match error of the last searched step, 0 for a keyed one, -1 before any.
	float LastError() const { return fLastError; }
	const VD_Point& CurrentPoint() const { return fCurrentPoint; }
	const VD_Point& ReferencePoint() const { return fReferencePoint; }
	const VD_Vector2& Motion() const { return fMotion; }

	// The "TrackingPoint" object of the JSON document; every member is optional on reading.
	void WriteJSON(KovoDocWriter& writer) const;
	void ReadJSON(KovoDocReader& reader);
	// One line of values at the stream's indentation, then the position channel. False, with
	// the stream's error text, on the first item that does not read.
	void WriteLegacy(VD_IoStream& stream) const;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream);

	// Mean colour difference per channel of the window of a (inclusive bounds) against the
	// window of the same size at bTopLeft in b, over the pixels inside both pictures;
	// kNoOverlapError when none are.
	static float CompareWindows(VD_BaseImage& a, int32_t left, int32_t top, int32_t right,
	    int32_t bottom, VD_BaseImage& b, int32_t bLeft, int32_t bTop);

	// The script fields.
	AnimVec2 fAnimPos;
	int32_t fCompareRadius = 8;
	int32_t fSearchRadius = 16;
	int32_t fLastFrame;
	bool fSelected = false;

private:
	// Keeps the new position: motion, current and reference points, and the key after a search.
	void _Advance(int32_t frame, const VD_Point& position, bool keyed);

	VD_String fName;
	bool fTracking = false;
	int32_t fLastTrackedFrame = kNeverTracked;
	int32_t fStartFrame;
	// Set by BeginTracking and the readers; tracking reads it only after one of them.
	int32_t fLastUpdateFrame = kNeverTracked;
	VD_Point fStartPoint;
	VD_Point fCurrentPoint;
	VD_Point fReferencePoint;
	VD_Vector2 fMotion;
	bool fLost = false;
	float fLastError = -1.0f;
};
