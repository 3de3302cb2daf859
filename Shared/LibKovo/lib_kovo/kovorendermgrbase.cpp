#include "lib_kovo/kovorendermgrbase.h"

KovoRenderMgrBase::~KovoRenderMgrBase() = default;

void KovoRenderMgrBase::Stop()
{
}

void KovoRenderMgrBase::SetPaused(int32_t /*paused*/)
{
}
