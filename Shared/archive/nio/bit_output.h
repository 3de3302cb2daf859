#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "archive/nio/filter_output.h"

namespace nio {

template <int LowFirst> class bit_output;

// Writes bit fields, least significant bit first, as whole bytes to its
// target. A flush pads the last byte with zero bits, so a flush in the middle
// of a stream aligns the output to a byte boundary.
//
// Fields gather in a 64-bit register; when the next one would not fit, the
// register's whole bytes go to a staging buffer with one eight-byte store, and
// the buffer goes to the target a kilobyte at a time: no call per byte or per
// field on the encoder's hot path.
template <> class bit_output<1> : public filter_output {
public:
	explicit bit_output(output* target = nullptr)
	    : filter_output(target)
	{
	}

	void open() override;
	void close() override { flush(); }
	// Each byte goes in as eight bits at the current bit position.
	void write(const void* bytes, size_t n) override;
	void put(uint8_t byte) override { put_bits(byte, 8); }
	void flush() override;
	uint64_t tell() override;

	// n is at most 32.
	void put_bits(uint32_t value, int n)
	{
		assert(n >= 0 && n <= 32);
		if (fCount + n > 63)
			_Spill();
		fRegister |= (value & ((uint64_t(1) << n) - 1)) << fCount;
		fCount += n;
	}

	// Sends a symbol's codeword as the table holds it: already in sending order.
	template <class CodeTable> void put_code(const CodeTable& table, int symbol)
	{
		put_bits(table.code(symbol), static_cast<int>(table.length(symbol)));
	}

private:
	// Staged bytes are sent on before the next eight-byte store could pass the end.
	static constexpr size_t kStage = 1024;

	// Moves the register's whole bytes to the staging buffer.
	void _Spill()
	{
		uint64_t bytes = fRegister;
		if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
			bytes = __builtin_bswap64(bytes);
		std::memcpy(fStage + fStaged, &bytes, 8);
		fStaged += static_cast<uint32_t>(fCount) >> 3;
		fRegister >>= fCount & ~7;
		fCount &= 7;
		if (fStaged > kStage - 8)
			_Send();
	}
	void _Send();

	uint64_t fRegister = 0;
	int32_t fCount = 0;
	uint32_t fStaged = 0;
	uint8_t fStage[kStage];
};

} // namespace nio
