#pragma once

#include "archive/deflate/compressor.h"
#include "archive/nio/transform_output.h"

namespace deflate {

// Deflates what is written to it into its target on a worker thread (see
// compressor for extent and level). Open, write, close: close ends the data,
// waits for the encoder and raises its failure.
class output : public nio::transform_output<compressor> {
public:
	output(nio::output* target, int extent, int level);
	~output() override;
};

} // namespace deflate
