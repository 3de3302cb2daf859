#pragma once

#include <cstdint>

#include "archive/nio/transform.h"

namespace ppmdi {

// Compresses its source into its target as zip method 98 (PPMd var.I):
// a 16-bit parameter word (order - 1, memory in MB - 1, restoration method),
// then the range coder's bytes, ended by the end marker. Runs as the coder
// of a ppmdi::output. Memory -1 means 50 MB, held to 1-256; order -1 means
// 8, held to 2-16; the restoration method is 0 (restart).
class compressor : public nio::transform {
public:
	compressor(nio::input* source, nio::output* target, int memory, int order);

	void process() override;

	int memory() const noexcept { return fMemory; }
	int order() const noexcept { return fOrder; }
	// The parameter word the data begins with.
	uint16_t parameter_word() const noexcept;

private:
	int fMemory;
	int fOrder;
	int fRestoration = 0;
};

} // namespace ppmdi
