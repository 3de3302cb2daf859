#pragma once

#include <cstdint>
#include <memory>

#include "archive/nio/transform.h"

namespace pk {

// Decodes zip method 1 (Shrink: LZW with codes of 9 to 13 bits and partial
// clearing) from its source into its target; runs as the coder of a
// pk::shrink_input. Decoding ends when the uncompressed size has been
// produced; data that ends before it, or codes the method never produces,
// are a basic::algorithm_exception.
class shrink_decoder : public nio::transform {
public:
	shrink_decoder(nio::input* source, nio::output* target, uint64_t compressedSize,
	    uint64_t uncompressedSize);
	~shrink_decoder() override;

	void process() override;

private:
	static constexpr int kCodes = 8192;

	void _PartialClear();

	uint64_t fCompressedSize;
	uint64_t fUncompressedSize;
	std::unique_ptr<uint16_t[]> fParent;
	std::unique_ptr<uint8_t[]> fSuffix;
	std::unique_ptr<uint8_t[]> fStack;
	uint32_t fNextFree = 0;
};

} // namespace pk
