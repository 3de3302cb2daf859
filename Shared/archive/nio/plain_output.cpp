#include "archive/nio/plain_output.h"

namespace nio {

void plain_output::set_target(output* target)
{
	fTarget = target;
	fPosition = target->tell();
}

} // namespace nio
