#include "lib_kovo/kovomodelstate.h"

KovoModelState& KovoModelState::Instance()
{
	static KovoModelState sInstance;
	return sInstance;
}
