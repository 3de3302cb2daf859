#pragma once

#include <cstdint>

#include "archive/nio/transform_input.h"
#include "archive/pk/shrink_decoder.h"

namespace pk {

// The bytes of zip method 1 (Shrink) from the data in its source, decoded on
// a worker thread. Open, read to the end, close: close raises the decoder's failure.
class shrink_input : public nio::transform_input<shrink_decoder> {
public:
	shrink_input(nio::input* source, uint64_t compressedSize, uint64_t uncompressedSize);
	~shrink_input() override;
};

} // namespace pk
