#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_string.h"

// A frames-per-second meter with a text to show. Mode 0 averages the per-frame rates over batches
// of frames (showing ">60 FPS" above 60); mode 1 counts frames per wall-clock second.
class VD_FrameRateMeter {
public:
	VD_FrameRateMeter();
	~VD_FrameRateMeter();

	void Reset(int32_t mode);
	void FrameStarted();
	void FrameEnded();
	const VD_String& DisplayText() const { return fText; }

private:
	VD_Stopwatch fStopwatch;
	float fLastReport;
	float fFrameStart;
	int32_t fFrames;
	float fSum;
	int32_t fRate;
	int32_t fInstantRate;
	int32_t fMinimum;
	int32_t fMaximum;
	int32_t fMode;
	VD_String fText;
};
