#pragma once

#include "archive/nio/transform_input.h"
#include "archive/ppmdi/decompressor.h"

namespace ppmdi {

// The decoded bytes of the PPMd data in its source, decoded on a worker
// thread. Open, read to the end, close: close raises the decoder's failure.
class input : public nio::transform_input<decompressor> {
public:
	explicit input(nio::input* source);
	~input() override;
};

} // namespace ppmdi
