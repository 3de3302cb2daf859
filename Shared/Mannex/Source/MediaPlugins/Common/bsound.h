#pragma once

#include <cstdint>
#include <memory>

#include "MediaPlugins/Common/mpstring.h"

// A sound buffer of a plug-in: samples, and the frame range (1-based, inclusive) that a time
// range covers. Positions are in the caller's time units; rate units make one frame step of
// factor frames.
class BSound {
public:
	BSound();
	BSound(const BSound&) = delete;
	BSound& operator=(const BSound&) = delete;
	virtual ~BSound();

	// Hands the current range on for playing; step is frames per position unit. Does nothing
	// here.
	virtual void Render(double step);
	// Selects the frames around position and renders them at factor * scale (factor / rate for
	// a scale of 0). Ignored while busy or outside the span. Returns position.
	virtual double Seek(double position, double scale);
	// The frames from firstPosition to secondPosition, limited to the frame count; an empty
	// range becomes 1 ... factor / rate.
	virtual void SetRange(double firstPosition, double secondPosition);

	// Takes the samples (frameCount frames).
	void SetSamples(std::unique_ptr<float[]> samples, int32_t frameCount);
	void SetTiming(double offset, double rate, double factor);
	// The positions that Seek accepts begin at start and end at end.
	void SetSpan(double start, double end);
	void SetBusy(bool busy) { fBusy = busy; }
	void SetText(const MPString& text) { fText = text; }

	const float* Samples() const { return fSamples.get(); }
	int32_t FrameCount() const { return fFrameCount; }
	int32_t FirstFrame() const { return fFirstFrame; }
	int32_t LastFrame() const { return fLastFrame; }
	const MPString& Text() const { return fText; }

private:
	std::unique_ptr<float[]> fSamples;
	int32_t fFrameCount = 0;
	int32_t fFirstFrame = 1;
	int32_t fLastFrame = 0;
	double fOffset = 0;
	double fRate = 1;
	double fFactor = 1;
	double fStart = 0;
	double fEnd = 0;
	bool fBusy = false;
	MPString fText;
};
