#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_object.h"

// A millisecond stopwatch on the system tick count.
class VD_Stopwatch : public VD_Object {
public:
	VD_Stopwatch();
	~VD_Stopwatch() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// Restarts from 0.
	void Start();
	// While running, the seconds since Start (also stored); when stopped, the stored reading.
	float ElapsedSeconds();
	// Takes and stores a last reading, stops and returns it.
	float Stop();
	bool IsRunning() const { return fRunning; }

private:
	bool fRunning;
	float fElapsed;
	uint32_t fStartTick;
};
