#include "archive/deflate/new_input.h"

#include <algorithm>

#include "archive/deflate/code_tables.h"

namespace deflate {

new_input::new_input(nio::input* source, uint32_t window, uint32_t nice, uint32_t extra)
    : deflate::match_input(source)
    , lz::match_input(source, window, nice, extra)
    , fPath(std::make_unique<node[]>(kPathNodes))
    , fSteps(std::make_unique<step[]>(kPathNodes))
    , fDistances(std::make_unique<uint32_t[]>(nice + 1))
{
	reset();
}

new_input::~new_input() = default;

void new_input::set_source(nio::input* source)
{
	deflate::match_input::set_source(source);
	lz::match_input::set_source(source);
}

void new_input::reset()
{
	const auto& codes = kCodeTables;
	std::fill(fLiteralCost, fLiteralCost + 256, 8);
	for (int length = 3; length <= 258; ++length)
		fLengthCost[length - 3] = 5 + codes.length_extra[codes.length_code[length - 3]];
	for (int c = 0; c < code_tables::kDistanceCodes; ++c)
		fDistanceCost[c] = 5 + codes.distance_extra[c];
	fCursor = 0;
	fPathEnd = 0;
	fParse = current();
}

bool new_input::at_end()
{
	return !pending() && current() >= end() && source_done();
}

uint64_t new_input::lookahead()
{
	return end() - current();
}

void new_input::set_literal_lengths(const uint8_t* lengths)
{
	const auto& codes = kCodeTables;
	for (int b = 0; b < 256; ++b)
		fLiteralCost[b] = lengths[b] ? lengths[b] : 13;
	for (int length = 3; length <= 258; ++length) {
		const int code = codes.length_code[length - 3];
		const uint32_t bits = lengths[257 + code];
		fLengthCost[length - 3] = (bits ? bits : 13) + codes.length_extra[code];
	}
}

void new_input::set_distance_lengths(const uint8_t* lengths)
{
	const auto& codes = kCodeTables;
	for (int c = 0; c < code_tables::kDistanceCodes; ++c)
		fDistanceCost[c] = (lengths[c] ? lengths[c] : 8) + codes.distance_extra[c];
}

uint32_t new_input::_MatchCost(uint32_t length, uint32_t distance) const
{
	return fLengthCost[length - 3] + fDistanceCost[kCodeTables.distance_code(distance)];
}

uint32_t new_input::next(uint32_t& distance)
{
	if (fCursor == fPathEnd) {
		const uint32_t longest = search(fDistances.get());
		if (longest < 3) {
			++fParse;
			return 1;
		}
		_LayOut(longest);
	}
	const step s = fSteps[fCursor++];
	fParse += s.length;
	distance = s.distance;
	return s.length;
}

// Lays out the cheapest path from the parse position, given the longest match
// found there, and leaves its steps in fSteps.
uint32_t new_input::_LayOut(uint32_t longest)
{
	const uint32_t* d = fDistances.get();
	node* path = fPath.get();
	path[0] = {0, 0, 0};
	path[1] = {fLiteralCost[*at(fParse)], 0, 0};
	path[2] = {kUnreached, 0, 1};
	for (uint32_t k = 3; k <= longest; ++k)
		path[k] = {_MatchCost(k, d[k]), d[k], 0};
	uint32_t furthest = longest;

	for (uint32_t j = 1; j < furthest; ++j) {
		const uint32_t found = search(fDistances.get());
		const uint32_t base = path[j].cost;
		const uint32_t literal = base + fLiteralCost[*at(fParse + j)];
		if (literal < path[j + 1].cost)
			path[j + 1] = {literal, 0, j};
		if (found < 3)
			continue;
		const uint32_t reach = std::min<uint32_t>(j + found, kPathNodes - 1);
		while (furthest < reach) {
			++furthest;
			path[furthest] = {kUnreached, 0, furthest - 1};
		}
		for (uint32_t k = 3; k <= found && j + k <= reach; ++k) {
			const uint32_t cost = base + _MatchCost(k, d[k]);
			if (cost < path[j + k].cost)
				path[j + k] = {cost, d[k], j};
		}
	}

	uint32_t steps = 0;
	for (uint32_t k = furthest; k > 0; k = path[k].link)
		++steps;
	uint32_t i = steps;
	for (uint32_t k = furthest; k > 0; k = path[k].link)
		fSteps[--i] = {k - path[k].link, path[k].distance};
	fCursor = 0;
	fPathEnd = steps;
	return furthest;
}

} // namespace deflate
