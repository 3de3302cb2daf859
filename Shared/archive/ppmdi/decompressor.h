#pragma once

#include "archive/nio/transform.h"

namespace ppmdi {

// Decodes zip method 98 data (PPMd var.I) from its source into its target,
// with the order, memory and restoration method of its parameter word; runs
// as the coder of a ppmdi::input. Decoding ends at the end marker; bytes
// after it stay in the source. A parameter word for order 1, damage the model
// cannot decode, or data that ends before the end marker is a
// basic::format_exception.
class decompressor : public nio::transform {
public:
	decompressor(nio::input* source, nio::output* target);

	void process() override;
};

} // namespace ppmdi
