#include "archive/ppmdi/input.h"

namespace ppmdi {

input::input(nio::input* source)
    : nio::transform_input<decompressor>(source)
{
	fCoder = std::make_unique<decompressor>(source, &fPipe);
}

input::~input() = default;

} // namespace ppmdi
