#include "archive/ppmdi/output.h"

namespace ppmdi {

output::output(nio::output* target, int memory, int order)
    : nio::transform_output<compressor>(target)
{
	fCoder = std::make_unique<compressor>(&fPipe, target, memory, order);
}

output::~output() = default;

} // namespace ppmdi
