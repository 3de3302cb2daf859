#pragma once

#include <cstdint>

#include "archive/nio/filter_output.h"

namespace nio {

template <int LowFirst> class bit_output;

// Writes bit fields, least significant bit first, as whole bytes to its
// target. A flush pads the last byte with zero bits, so a flush in the middle
// of a stream aligns the output to a byte boundary.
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

	// n is at most 24.
	void put_bits(uint32_t value, int n)
	{
		if (n + fCount > 31)
			_Drain();
		fRegister |= (value & ((1u << n) - 1)) << fCount;
		fCount += n;
	}

	// Sends a symbol's codeword as the table holds it: already in sending order.
	template <class CodeTable> void put_code(const CodeTable& table, int symbol)
	{
		put_bits(table.code(symbol), table.length(symbol));
	}

private:
	// Sends the whole bytes held, lowest first, in one write.
	void _Drain()
	{
		uint8_t bytes[4];
		int n = 0;
		while (fCount > 7) {
			bytes[n++] = static_cast<uint8_t>(fRegister);
			fRegister >>= 8;
			fCount -= 8;
		}
		fTarget->write(bytes, n);
	}

	uint32_t fRegister = 0;
	int32_t fCount = 0;
};

} // namespace nio
