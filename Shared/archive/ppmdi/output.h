#pragma once

#include "archive/nio/transform_output.h"
#include "archive/ppmdi/compressor.h"

namespace ppmdi {

// Compresses what is written to it into its target as PPMd data, on a
// worker thread (see compressor for the parameters). Open, write, close:
// close completes the data and raises the coder's failure.
class output : public nio::transform_output<compressor> {
public:
	output(nio::output* target, int memory, int order);
	~output() override;
};

} // namespace ppmdi
