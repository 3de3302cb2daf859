#include "archive/sha/digest.h"

#include <cstring>

#include "archive/sha/blocks_p.h"

namespace sha {

digest::digest()
    : fCompress(best_compress())
{
	reset();
}

void digest::set_kernel(kernel which) noexcept
{
	fCompress = which == kernel::fast ? best_compress() : compress_blocks_reference;
}

void digest::reset()
{
	std::memset(fValue, 0, sizeof(fValue));
	fState[0] = 0x67452301;
	fState[1] = 0xEFCDAB89;
	fState[2] = 0x98BADCFE;
	fState[3] = 0x10325476;
	fState[4] = 0xC3D2E1F0;
	fLength = 0;
	std::memset(fBlock, 0, sizeof(fBlock));
}

void digest::update(const void* bytes, size_t n)
{
	const auto* p = static_cast<const uint8_t*>(bytes);
	size_t used = static_cast<size_t>((fLength / 8) % 64);
	fLength += uint64_t(n) * 8;
	if (used) {
		const size_t take = n < 64 - used ? n : 64 - used;
		std::memcpy(fBlock + used, p, take);
		p += take;
		n -= take;
		used += take;
		if (used < 64)
			return;
		fCompress(fState, fBlock, 1);
	}
	// Whole blocks of the input are compressed where they lie.
	if (n >= 64) {
		fCompress(fState, p, n / 64);
		p += n / 64 * 64;
		n %= 64;
	}
	if (n)
		std::memcpy(fBlock, p, n);
}

void digest::finish()
{
	const uint64_t length = fLength;
	const uint8_t one = 0x80;
	update(&one, 1);
	const uint8_t zero = 0;
	while ((fLength / 8) % 64 != 56)
		update(&zero, 1);
	uint8_t tail[8];
	for (int i = 0; i < 8; ++i)
		tail[i] = static_cast<uint8_t>(length >> (56 - 8 * i));
	update(tail, 8);
	for (int i = 0; i < 5; ++i) {
		fValue[4 * i] = static_cast<uint8_t>(fState[i] >> 24);
		fValue[4 * i + 1] = static_cast<uint8_t>(fState[i] >> 16);
		fValue[4 * i + 2] = static_cast<uint8_t>(fState[i] >> 8);
		fValue[4 * i + 3] = static_cast<uint8_t>(fState[i]);
	}
	std::memset(fState, 0, sizeof(fState));
	fLength = 0;
	std::memset(fBlock, 0, sizeof(fBlock));
}

} // namespace sha
