#pragma once

#include <cstdint>

#include "archive/nio/filter_input.h"

namespace nio {

// Entry i is byte i with its eight bits in reverse order.
struct byte_reversal {
	uint8_t entry[256];
};

inline constexpr byte_reversal kByteReversal = [] {
	byte_reversal table {};
	for (int i = 0; i < 256; ++i) {
		int reversed = 0;
		for (int bit = 0; bit < 8; ++bit)
			reversed |= ((i >> bit) & 1) << (7 - bit);
		table.entry[i] = static_cast<uint8_t>(reversed);
	}
	return table;
}();

// Reads bit fields from the bytes of its source.
//
// LowFirst: the least significant bit of each byte comes first (deflate,
// implode); the input then also keeps a mirrored register in which the next
// bits stand first-bit-most-significant, as canonical Huffman codes compare.
// Otherwise the most significant bit comes first (bzip2).
// Strict: a request the source cannot meet fails; otherwise zero bytes are
// supplied past the end and counted (invented()).
//
// Requests are at most 24 bits, so one 32-bit register holds them plus a byte.
template <int LowFirst, int Mirrored, int Strict> class bit_input : public filter_input {
	static_assert(LowFirst == Mirrored, "the low-first inputs keep the mirrored register");

public:
	explicit bit_input(input* source = nullptr)
	    : filter_input(source)
	{
	}

	void open() override;
	// Gives the whole bytes read ahead (never invented ones) back to the source.
	void close() override;
	size_t raw_read(void* destination, size_t n) override;
	uint64_t raw_tell() override;

	// Makes at least n bits available; false when a strict input's source ends first.
	bool need(int n)
	{
		while (fCount < n) {
			int byte = fSource->get();
			if (byte < 0) {
				if constexpr (Strict)
					return false;
				byte = 0;
				++fInvented;
			}
			_Push(static_cast<uint32_t>(byte));
		}
		return true;
	}

	// The next n bits, first bit in bit 0 (low-first) or as the most
	// significant (high-first); consumed even when they are not all there,
	// and then a strict input answers -1.
	int32_t get_bits(int n)
	{
		const bool ok = need(n);
		uint32_t value;
		if constexpr (LowFirst)
			value = fRegister & _Mask(n);
		else
			value = fCount >= n ? (fRegister >> (fCount - n)) & _Mask(n)
			                    : (fRegister << (n - fCount)) & _Mask(n);
		skip_bits(n);
		if constexpr (Strict) {
			if (!ok)
				return -1;
		}
		return static_cast<int32_t>(value);
	}

	// The next n bits without consuming them, first bit in bit 0; -1 when they
	// are not all there.
	int32_t peek_bits(int n) requires(LowFirst == 1)
	{
		if (!need(n))
			return -1;
		return static_cast<int32_t>(fRegister & _Mask(n));
	}

	// The next k bits, first bit as the most significant; bits past the end
	// of a strict input read as zeros.
	uint32_t peek_code(int k) requires(LowFirst == 1)
	{
		need(k);
		if (fCount >= k)
			return (fMirror >> (fCount - k)) & _Mask(k);
		return (fMirror << (k - fCount)) & _Mask(k);
	}

	// Consumes n bits; consuming past what is held empties the register.
	void skip_bits(int n)
	{
		if (n >= fCount) {
			fRegister = 0;
			fCount = 0;
			return;
		}
		if constexpr (LowFirst)
			fRegister >>= n;
		fCount -= n;
	}

	// Bits held in the register.
	int count() const noexcept { return fCount; }
	// Zero bytes supplied after the source ended (zero-filling input only).
	uint64_t invented() const noexcept { return fInvented; }

private:
	static constexpr uint32_t _Mask(int n) { return n >= 32 ? ~0u : (1u << n) - 1; }

	void _Push(uint32_t byte)
	{
		if constexpr (LowFirst) {
			fRegister |= byte << fCount;
			fMirror = kByteReversal.entry[byte] | fMirror << 8;
		} else {
			fRegister = fRegister << 8 | byte;
		}
		fCount += 8;
	}

	uint32_t fRegister = 0;
	uint32_t fMirror = 0;
	int32_t fCount = 0;
	uint64_t fInvented = 0;
};

extern template class bit_input<1, 1, 1>;
extern template class bit_input<1, 1, 0>;
extern template class bit_input<0, 0, 1>;

} // namespace nio
