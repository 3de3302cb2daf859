#include "archive/pk/shrink_input.h"

namespace pk {

shrink_input::shrink_input(nio::input* source, uint64_t compressedSize, uint64_t uncompressedSize)
    : nio::transform_input<shrink_decoder>(source)
{
	fCoder = std::make_unique<shrink_decoder>(source, &fPipe, compressedSize, uncompressedSize);
}

shrink_input::~shrink_input() = default;

} // namespace pk
