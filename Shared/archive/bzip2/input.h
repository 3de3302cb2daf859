#pragma once

#include "archive/bzip2/decompressor.h"
#include "archive/nio/transform_input.h"

namespace bzip2 {

// The decoded bytes of the bzip2 streams in its source, decoded on a worker
// thread. Open, read to the end, close: close raises the decoder's failure.
class input : public nio::transform_input<decompressor> {
public:
	explicit input(nio::input* source);
	~input() override;
};

} // namespace bzip2
