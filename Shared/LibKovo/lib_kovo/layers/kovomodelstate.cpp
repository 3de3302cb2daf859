#include "lib_kovo/layers/kovomodelstate.h"

KovoModelState& KovoModelState::Instance()
{
	static KovoModelState sInstance;
	return sInstance;
}

namespace {

thread_local bool tScoped = false;
thread_local uint32_t tScopedFlags = 0;

} // namespace

uint32_t DisplayQualityFlags()
{
	return tScoped ? tScopedFlags : KovoModelState::Instance().displayQualityFlags;
}

DisplayQualityScope::DisplayQualityScope(uint32_t flags)
    : fHadOuter(tScoped)
    , fOuter(tScopedFlags)
{
	tScoped = true;
	tScopedFlags = flags;
}

DisplayQualityScope::~DisplayQualityScope()
{
	tScoped = fHadOuter;
	tScopedFlags = fOuter;
}
