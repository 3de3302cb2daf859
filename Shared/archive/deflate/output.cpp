#include "archive/deflate/output.h"

namespace deflate {

output::output(nio::output* target, int extent, int level)
    : nio::transform_output<compressor>(target)
{
	fCoder = std::make_unique<compressor>(&fPipe, target, extent, level);
}

output::~output() = default;

} // namespace deflate
