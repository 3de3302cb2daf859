#include "lib_kovo/layers/kovomodelstate.h"

KovoModelState& KovoModelState::Instance()
{
	static KovoModelState sInstance;
	return sInstance;
}
