#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pk {

// The output side of the legacy decoders: decoded bytes go into a circular
// window from which earlier bytes are copied and read requests are served.
// The window starts zero-filled, so a copy from before the start of the data
// yields zero bytes. Decoders emit only while room() allows their longest
// emission, so no byte is overwritten before it has been served.
class history_window {
public:
	// size: a power of 2, at least the longest copy distance.
	explicit history_window(size_t size);
	~history_window();

	void put(uint8_t byte) { fBytes[fWritten++ & fMask] = byte; }

	// Copies length bytes from distance (1..size) back, byte by byte, so a
	// copy may overlap what it writes.
	void copy(uint32_t distance, uint32_t length)
	{
		for (; length > 0; --length, ++fWritten)
			fBytes[fWritten & fMask] = fBytes[(fWritten - distance) & fMask];
	}

	// Bytes that may be emitted before unserved ones would be overwritten.
	size_t room() const noexcept { return fMask + 1 - static_cast<size_t>(fWritten - fServed); }
	size_t waiting() const noexcept { return static_cast<size_t>(fWritten - fServed); }
	// Serves up to n waiting bytes; answers the count.
	size_t serve(void* destination, size_t n);
	uint64_t written() const noexcept { return fWritten; }

private:
	std::unique_ptr<uint8_t[]> fBytes;
	size_t fMask;
	uint64_t fWritten = 0;
	uint64_t fServed = 0;
};

} // namespace pk
