#pragma once

#include "archive/nio/output.h"

namespace nio {

// A sink that only counts.
class infinite_output : public output {
public:
	void write(const void* bytes, size_t n) override;
	bool seek(uint64_t position) override;
	uint64_t size() override { return fLength; }
	bool resize(uint64_t length) override;

private:
	uint64_t fLength = 0;
};

} // namespace nio
