#pragma once

#include <cstdint>
#include <memory>

// The MT19937 generator. A new generator is seeded from the process clock; one that was never
// seeded (index 625) seeds itself with 5489 before its first draw.
class MersenneTwister {
public:
	MersenneTwister();
	MersenneTwister(const MersenneTwister& other);
	MersenneTwister& operator=(const MersenneTwister& other);
	~MersenneTwister();

	// The state follows from the seed at the first draw.
	void Seed(uint32_t value);
	uint32_t Next();
	// 0 to 2147483647.
	uint32_t Next31();
	// 0 to 1, both ends included (the float rounding can reach 1).
	float NextUnit();
	// -1 to 1.
	float NextSigned();

private:
	void _FillFromSeed();
	void _Regenerate();

	std::unique_ptr<uint32_t[]> fState;
	int32_t fIndex;
};
