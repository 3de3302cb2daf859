#include "lib_kovo/layers/kovomodelstate.h"

#include "vd_base/foundation/vd_thread.h"

namespace {

// The innermost drawing pass open on this thread.
thread_local KovoModelState::DrawPass* tPass = nullptr;

} // namespace

KovoModelState& KovoModelState::Instance()
{
	static KovoModelState sInstance;
	return sInstance;
}

uint32_t KovoModelState::DrawQualityFlags() const
{
	return tPass != nullptr ? tPass->fQualityFlags : displayQualityFlags;
}

int32_t KovoModelState::DrawViewMode() const
{
	return tPass != nullptr && tPass->fViewMode >= 0 ? tPass->fViewMode : brvxViewMode;
}

void KovoModelState::NoteLiveContentDrawn()
{
	if (tPass != nullptr)
		tPass->fLiveContentDrawn = true;
}

KovoModelState::DrawPass::DrawPass(uint32_t qualityFlags)
    : fQualityFlags(qualityFlags)
    , fOuter(tPass)
{
	tPass = this;
}

KovoModelState::DrawPass::~DrawPass()
{
	tPass = fOuter;
}

DocumentCopyScope::DocumentCopyScope()
    : fRaised(IsMainThread())
{
	if (fRaised)
		KovoModelState::Instance().documentCopyCount++;
}

DocumentCopyScope::~DocumentCopyScope()
{
	if (fRaised)
		KovoModelState::Instance().documentCopyCount--;
}
