#include "archive/bzip2/input.h"

namespace bzip2 {

input::input(nio::input* source)
    : nio::transform_input<decompressor>(source)
{
	fCoder = std::make_unique<decompressor>(source, &fPipe);
}

input::~input() = default;

} // namespace bzip2
