#include "archive/deflate/input.h"

namespace deflate {

input::input(nio::input* source, int extent)
    : nio::transform_input<decompressor>(source)
{
	fCoder = std::make_unique<decompressor>(source, &fPipe, extent);
}

input::~input() = default;

} // namespace deflate
