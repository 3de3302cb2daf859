#pragma once

#include <cstdint>

#include "archive/nio/filter_input.h"

namespace deflate {

// Where the deflate encoder gets its parse: one literal or match per next().
// A match is a length of 3 or more and its distance - 1; a literal is length 1
// and its byte is byte_at(-1). Offsets count from the current byte, the first
// one not yet handed out.
class match_input : public nio::filter_input {
public:
	explicit match_input(nio::input* source)
	    : nio::filter_input(source)
	{
	}

	virtual void set_level(int level) { }
	virtual void reset() = 0;
	// No literal or match is left.
	virtual bool at_end() = 0;
	// Bytes not yet parsed.
	virtual uint64_t lookahead() = 0;
	// Bytes handed out so far.
	virtual uint64_t position() = 0;
	virtual const uint8_t* bytes_at(int64_t offset) = 0;
	uint8_t byte_at(int64_t offset) { return *bytes_at(offset); }
	// The code lengths of the block just written (literal/length: 286, distance: 50).
	virtual void set_literal_lengths(const uint8_t* lengths) { }
	virtual void set_distance_lengths(const uint8_t* lengths) { }
	// The length of the next step; for a match, distance receives distance - 1.
	virtual uint32_t next(uint32_t& distance) = 0;
	// How many bytes before the current one are still held, for a stored block
	// that copies its bytes back out of the window.
	virtual uint64_t history() = 0;
};

} // namespace deflate
