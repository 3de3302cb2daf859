#include "archive/nio/input.h"

#include <algorithm>
#include <cstring>

#include "archive/nio/infinite_output.h"
#include "archive/nio/output.h"

namespace nio {

namespace {

// The copying operations work through one buffer of at most this size.
constexpr uint64_t kCopyChunk = 65536;

} // namespace

int input::raw_get()
{
	unsigned char byte;
	return raw_read(&byte, 1) == 1 ? byte : -1;
}

void input::unread(const void* bytes, size_t n)
{
	if (n == 0)
		return;
	if (n <= fPushCursor) {
		fPushCursor -= n;
		std::memcpy(fPushback.data() + fPushCursor, bytes, n);
		return;
	}
	const uint64_t waiting = fPushEnd - fPushCursor;
	const uint64_t origin = raw_tell();
	basic::buffer<char> pushback(waiting + n);
	std::memcpy(pushback.data(), bytes, n);
	if (waiting)
		std::memcpy(pushback.data() + n, fPushback.data() + fPushCursor, waiting);
	fPushback = pushback;
	fPushEnd = waiting + n;
	fPushCursor = 0;
	fPushOrigin = origin - fPushEnd;
}

size_t input::_ReadPushedBack(char* destination, size_t n)
{
	const size_t take = static_cast<size_t>(std::min<uint64_t>(n, fPushEnd - fPushCursor));
	std::memcpy(destination, fPushback.data() + fPushCursor, take);
	fPushCursor += take;
	if (fPushCursor == fPushEnd)
		_DropPushback();
	if (take == n)
		return take;
	return take + raw_read(destination + take, n - take);
}

void input::_DropPushback()
{
	fPushback.resize(0);
	fPushEnd = 0;
	fPushCursor = 0;
}

uint64_t input::skip(uint64_t n)
{
	if (n == 0)
		return 0;
	if (raw_seek(tell() + n)) {
		_DropPushback();
		return n;
	}
	infinite_output sink;
	return copy_to(sink, n);
}

uint64_t input::copy_to(output& target, uint64_t n)
{
	basic::buffer<char> chunk(std::min(n, kCopyChunk));
	uint64_t copied = 0;
	while (copied < n) {
		const size_t want = static_cast<size_t>(std::min(n - copied, chunk.count()));
		const size_t got = read(chunk.data(), want);
		if (got)
			target.write(chunk.data(), got);
		copied += got;
		if (got < want)
			break;
	}
	return copied;
}

uint64_t input::skip_bytewise(uint64_t n)
{
	uint64_t skipped = 0;
	while (skipped < n && get() >= 0)
		++skipped;
	return skipped;
}

uint64_t input::copy_bytewise(output& target, uint64_t n)
{
	uint64_t copied = 0;
	while (copied < n) {
		const int byte = get();
		if (byte < 0)
			break;
		target.put(static_cast<uint8_t>(byte));
		++copied;
	}
	return copied;
}

uint8_t input::read_u8()
{
	uint8_t byte = 0;
	read(&byte, 1);
	return byte;
}

uint16_t input::read_le16()
{
	uint8_t b[2] = {};
	read(b, 2);
	return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t input::read_le32()
{
	uint8_t b[4] = {};
	read(b, 4);
	return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t input::read_le64()
{
	uint8_t b[8] = {};
	read(b, 8);
	uint64_t value = 0;
	for (int i = 7; i >= 0; --i)
		value = value << 8 | b[i];
	return value;
}

uint32_t input::read_be32()
{
	uint8_t b[4] = {};
	read(b, 4);
	return uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
}

} // namespace nio
