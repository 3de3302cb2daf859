#include "lib_kovo/render/kovorendermgrbase.h"

#include <cstdio>

#include "lib_kovo/render/exportsettings.h"

KovoRenderMgrBase::~KovoRenderMgrBase() = default;

void KovoRenderMgrBase::Stop()
{
}

void KovoRenderMgrBase::SetPaused(int32_t /*paused*/)
{
}

void KovoRenderMgrBase::PrepareFrameSteps(ExportSettings& settings)
{
	if (settings.halfFps)
		settings.frameInc = 2;
	// A step of 0 would never leave the first frame.
	if (settings.frameInc < 1)
		settings.frameInc = 1;
	settings.masterStartFrame = settings.startFrame;
}

std::string KovoRenderMgrBase::EmptyRangeText(int32_t startFrame, int32_t endFrame)
{
	char text[96];
	std::snprintf(text, sizeof(text), "The frame range %d to %d holds no frame.", startFrame,
	    endFrame);
	return text;
}

void KovoRenderMgrBase::SetFailure(Failure kind, const std::string& text)
{
	if (fFailure != Failure::kNone)
		return;
	fFailure = kind;
	fFailureText = text;
}
