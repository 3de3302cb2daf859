#include "vd_base/foundation/vd_stopwatch.h"

#include <cstring>

#include "vd_platform/thread/vdp_thread.h"

VD_Stopwatch::VD_Stopwatch()
    : fRunning(false)
    , fElapsed(0.0f)
    , fStartTick(0)
{
}

VD_Stopwatch::~VD_Stopwatch() = default;

const char* VD_Stopwatch::ClassName() const
{
	return "VD_Stopwatch";
}

bool VD_Stopwatch::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "VD_Stopwatch") == 0)
		return true;
	return VD_Object::IsKindOf(name);
}

void VD_Stopwatch::Start()
{
	fStartTick = vdp::TickCount();
	fElapsed = 0.0f;
	fRunning = true;
}

float VD_Stopwatch::ElapsedSeconds()
{
	if (fRunning) {
		// Unsigned difference: right across the tick counter's wrap-around.
		const uint32_t ticks = vdp::TickCount() - fStartTick;
		fElapsed = static_cast<float>(ticks) / 1000.0f;
	}
	return fElapsed;
}

float VD_Stopwatch::Stop()
{
	const float elapsed = ElapsedSeconds();
	fRunning = false;
	return elapsed;
}
