#include "archive/nio/direct_input.h"

namespace nio {

void direct_input::set_source(input* source)
{
	fSource = source;
	fPosition = source->tell();
}

} // namespace nio
