#pragma once

#include "archive/deflate/decompressor.h"
#include "archive/nio/transform_input.h"

namespace deflate {

// The inflated bytes of the deflate data in its source, decoded on a worker
// thread (see decompressor for the extent). Open, read to the end, close:
// close raises the decoder's failure.
class input : public nio::transform_input<decompressor> {
public:
	input(nio::input* source, int extent);
	~input() override;
};

} // namespace deflate
