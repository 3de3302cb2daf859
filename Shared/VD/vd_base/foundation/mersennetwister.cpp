#include "vd_base/foundation/mersennetwister.h"

#include <algorithm>

#include "vd_base/foundation/vd_thread.h"

namespace {

constexpr int32_t kStateSize = 624;
constexpr int32_t kMiddleOffset = 397;
constexpr uint32_t kTwist = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr int32_t kNeverSeeded = kStateSize + 1;
// Seeded, the state not yet filled from the seed in fState[0]: a generator is seeded for each
// shape drawn, and most shapes draw nothing.
constexpr int32_t kSeedPending = kStateSize + 2;
constexpr uint32_t kDefaultSeed = 5489u;

} // namespace

MersenneTwister::MersenneTwister()
    : fState(new uint32_t[kStateSize]())
    , fIndex(kNeverSeeded)
{
	Seed(Clock());
}

MersenneTwister::MersenneTwister(const MersenneTwister& other)
    : fState(new uint32_t[kStateSize])
    , fIndex(other.fIndex)
{
	std::copy(other.fState.get(), other.fState.get() + kStateSize, fState.get());
}

MersenneTwister& MersenneTwister::operator=(const MersenneTwister& other)
{
	if (this != &other) {
		std::copy(other.fState.get(), other.fState.get() + kStateSize, fState.get());
		fIndex = other.fIndex;
	}
	return *this;
}

MersenneTwister::~MersenneTwister() = default;

void MersenneTwister::Seed(uint32_t value)
{
	fState[0] = value;
	fIndex = kSeedPending;
}

void MersenneTwister::_FillFromSeed()
{
	for (int32_t i = 1; i < kStateSize; i++) {
		const uint32_t previous = fState[i - 1];
		fState[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
	}
	fIndex = kStateSize;
}

void MersenneTwister::_Regenerate()
{
	for (int32_t i = 0; i < kStateSize; i++) {
		const uint32_t y = (fState[i] & kUpperMask) | (fState[(i + 1) % kStateSize] & kLowerMask);
		uint32_t next = fState[(i + kMiddleOffset) % kStateSize] ^ (y >> 1);
		if (y & 1u)
			next ^= kTwist;
		fState[i] = next;
	}
	fIndex = 0;
}

uint32_t MersenneTwister::Next()
{
	if (fIndex >= kStateSize) {
		if (fIndex == kNeverSeeded)
			Seed(kDefaultSeed);
		if (fIndex == kSeedPending)
			_FillFromSeed();
		_Regenerate();
	}
	uint32_t y = fState[fIndex++];
	y ^= y >> 11;
	y ^= (y << 7) & 0x9D2C5680u;
	y ^= (y << 15) & 0xEFC60000u;
	y ^= y >> 18;
	return y;
}

uint32_t MersenneTwister::Next31()
{
	return Next() >> 1;
}

float MersenneTwister::NextUnit()
{
	return static_cast<float>(Next()) * 2.3283064e-10f;
}

float MersenneTwister::NextSigned()
{
	return NextUnit() * 2.0f - 1.0f;
}
