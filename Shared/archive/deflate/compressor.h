#pragma once

#include <cstdint>
#include <memory>

#include "archive/nio/transform.h"

namespace nio {
class buffered_output;
template <int LowFirst> class bit_output;
} // namespace nio

namespace deflate {

class code_builder;
class match_input;

// Deflates everything its source holds into one raw deflate stream (RFC 1951;
// deflate64 with extent 16); runs as the coder of a deflate::output.
//
// Levels 1 to 9 parse with hash chains and lazy evaluation, 10 to 15 with a
// binary-tree finder and an optimal parse. Blocks are dynamic, or stored when
// that is no bigger.
class compressor : public nio::transform {
public:
	// Extent -1 is 15, then kept within 10-25; level -1 is 6, then kept within
	// 1-15. Only extents 15 and 16 run.
	compressor(nio::input* source, nio::output* target, int extent, int level);
	~compressor() override;

	void process() override;

	int extent() const noexcept { return fExtent; }
	int level() const noexcept { return fLevel; }

	// Symbols per block.
	static constexpr uint32_t kSymbols = 8192;

private:
	struct symbol {
		uint32_t distance; // distance - 1 of a match
		uint8_t match; // 0 literal, 1 match
		uint8_t value; // the literal, or the match length - 3
	};

	template <class Source> void _Run(Source& source);
	void _EndBlock(match_input& source);
	void _SendSymbols();

	int fExtent;
	int fLevel;
	uint32_t fWindow = 0;
	uint32_t fLongest = 258;
	std::unique_ptr<nio::buffered_output> fBuffered;
	std::unique_ptr<nio::bit_output<1>> fBits;
	std::unique_ptr<symbol[]> fSymbols;
	uint32_t fCount = 0;
	std::unique_ptr<code_builder> fLiteral;
	std::unique_ptr<code_builder> fDistance;
	std::unique_ptr<code_builder> fCodeLength;
	uint64_t fBlockBytes = 0;
	std::unique_ptr<match_input> fMatches;
};

} // namespace deflate
