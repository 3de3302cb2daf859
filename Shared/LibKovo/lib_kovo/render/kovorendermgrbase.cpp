#include "lib_kovo/render/kovorendermgrbase.h"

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
