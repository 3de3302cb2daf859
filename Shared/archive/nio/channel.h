#pragma once

#include "archive/nio/input.h"
#include "archive/nio/output.h"

namespace nio {

// One stream read and written at one shared position: the input side's
// position and pushback buffer are the only ones used.
class channel : public input, public output {
public:
	void open() override { }
	void close() override { }
	void finish() override { }
	void abandon() override { }
	uint64_t size() override { return kUnknown; }

	uint64_t tell() override { return input::tell(); }
	bool seek(uint64_t position) override { return input::seek(position); }
	bool resize(uint64_t length) override { return false; }
};

} // namespace nio
