#pragma once

#include <cstdint>
#include <memory>

#include "archive/deflate/match_input.h"
#include "archive/lz/match_input.h"

namespace deflate {

// The match source of levels 10 to 15: the binary-tree finder reports, for
// every length, the nearest match, and an optimal parse picks the cheapest
// path of literals and matches through the next positions (up to 4,095),
// costing each step in bits by the code lengths of the block written last.
class new_input final : public match_input, public lz::match_input {
public:
	// Matches reach at most `nice` bytes; extra is the longest match - nice.
	new_input(nio::input* source, uint32_t window, uint32_t nice, uint32_t extra);
	~new_input() override;

	void set_source(nio::input* source) override;

	void reset() override;
	bool at_end() override;
	uint64_t lookahead() override;
	uint64_t position() override { return fParse; }
	const uint8_t* bytes_at(int64_t offset) override { return at(fParse + offset); }
	void set_literal_lengths(const uint8_t* lengths) override;
	void set_distance_lengths(const uint8_t* lengths) override;
	uint32_t next(uint32_t& distance) override;
	uint64_t history() override { return fParse - oldest(); }

	// Steps of the last path not yet handed out.
	bool pending() const noexcept { return fCursor < fPathEnd; }

	// Positions in a path, and the cost of a node not yet reached.
	static constexpr int kPathNodes = 4096;
	static constexpr uint32_t kUnreached = 268435455;

private:
	struct node {
		uint32_t cost;
		uint32_t distance;
		uint32_t link;
	};
	struct step {
		uint32_t length;
		uint32_t distance;
	};

	uint32_t _MatchCost(uint32_t length, uint32_t distance) const;
	uint32_t _LayOut(uint32_t longest);

	uint64_t fParse = 0;
	std::unique_ptr<node[]> fPath;
	std::unique_ptr<step[]> fSteps;
	uint32_t fCursor = 0;
	uint32_t fPathEnd = 0;
	std::unique_ptr<uint32_t[]> fDistances;

	uint32_t fLiteralCost[256];
	// For lengths 3 to 258.
	uint32_t fLengthCost[256];
	uint32_t fDistanceCost[50];
};

} // namespace deflate
