#include "vd_base/drawing/vd_blendtables.h"

#include <atomic>

namespace {

// Computed by the compiler: no thread can ever see a half-built table, and a later "build" has
// nothing to write.
constexpr std::array<uint8_t, 65536> MakeMultiplyTable()
{
	std::array<uint8_t, 65536> table {};
	for (int a = 0; a < 256; a++) {
		const float scale = static_cast<float>(a) / 255.0f;
		for (int b = 0; b < 256; b++) {
			// No product lies exactly half-way, so the float form rounds exactly.
			int value = static_cast<int>(scale * static_cast<float>(b) + 0.5f);
			value = value < 0 ? 0 : (value > 255 ? 255 : value);
			table[a * 256 + b] = static_cast<uint8_t>(value);
		}
	}
	return table;
}

constexpr std::array<uint8_t, 65536> MakeDivideTable()
{
	std::array<uint8_t, 65536> table {};
	for (int a = 0; a < 256; a++) {
		for (int b = 0; b < 256; b++) {
			int value = b;
			if (a != 0 && a != 255) {
				value = (b * 255 + a / 2) / a;
				value = value > 255 ? 255 : value;
			}
			table[a * 256 + b] = static_cast<uint8_t>(value);
		}
	}
	return table;
}

std::atomic<bool> sTablesBuilt {false};

} // namespace

alignas(64) constinit const std::array<uint8_t, 65536> gMultiplyTable = MakeMultiplyTable();
alignas(64) constinit const std::array<uint8_t, 65536> gDivideTable = MakeDivideTable();

void BuildBlendTables()
{
	sTablesBuilt.store(true, std::memory_order_release);
}

bool BlendTablesBuilt()
{
	return sTablesBuilt.load(std::memory_order_acquire);
}
