#include "archive/basic/probes.h"

#include <cstring>

#include "archive/nio/input.h"

namespace basic {

namespace {

constexpr size_t kSignatureLength = 10;
constexpr unsigned char kBlockMagic[6] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};

} // namespace

bool is_bzip2_signature(const void* bytes, size_t count, bool refuse)
{
	if (refuse || count < kSignatureLength)
		return false;
	const auto* b = static_cast<const unsigned char*>(bytes);
	return b[0] == 'B' && b[1] == 'Z' && b[2] == 'h' && b[3] >= '1' && b[3] <= '9'
	    && std::memcmp(b + 4, kBlockMagic, sizeof(kBlockMagic)) == 0;
}

bool is_bzip2_signature(nio::input& source, bool refuse)
{
	unsigned char bytes[kSignatureLength];
	size_t got = 0;
	while (got < kSignatureLength) {
		const size_t n = source.read(bytes + got, kSignatureLength - got);
		if (n == 0)
			break;
		got += n;
	}
	source.unread(bytes, got);
	return is_bzip2_signature(bytes, got, refuse);
}

bool has_prefix(const void* prefix, size_t prefixLength, const void* text, size_t textLength)
{
	return textLength >= prefixLength && std::memcmp(prefix, text, prefixLength) == 0;
}

} // namespace basic
