#include "archive/nio/pipe.h"

#include <algorithm>
#include <cstring>

#include "archive/basic/event.h"
#include "archive/basic/exception.h"

namespace nio {

namespace {

// Copies of up to three bytes are cheaper byte by byte than as a call.
void Copy(char* to, const char* from, uint64_t n)
{
	if (n <= 3) {
		for (uint64_t i = 0; i < n; ++i)
			to[i] = from[i];
	} else {
		std::memcpy(to, from, n);
	}
}

uint64_t CheckedSize(uint64_t size)
{
	if (size == 0 || (size & (size - 1)) != 0)
		throw basic::exception("pipe size must be a power of 2");
	return size;
}

} // namespace

pipe::pipe(uint64_t size)
    : fSize(CheckedSize(size))
    , fRing(size)
    , fData(std::make_unique<basic::event>())
    , fSpace(std::make_unique<basic::event>())
{
	fData->reset();
	fSpace->signal();
}

pipe::~pipe() = default;

void pipe::_SignalData()
{
	fData->signal();
}

void pipe::_SignalSpace()
{
	fSpace->signal();
}

void pipe::open()
{
	fClosed.store(false, std::memory_order_release);
	fAbandoned.store(false, std::memory_order_release);
	_SignalSpace();
}

void pipe::finish()
{
	fClosed.store(true, std::memory_order_release);
	_SignalData();
	_SignalSpace();
}

void pipe::abandon()
{
	fAbandoned.store(true, std::memory_order_release);
	_SignalSpace();
	_SignalData();
}

size_t pipe::raw_read(void* destination, size_t n)
{
	char* out = static_cast<char*>(destination);
	const uint64_t mask = fSize - 1;
	size_t done = 0;
	while (done < n) {
		if (fAbandoned.load(std::memory_order_acquire))
			throw basic::cancel_exception("reading from abandoned pipe");
		const uint64_t r = fRead.load(std::memory_order_relaxed);
		const uint64_t w = fWrite.load(std::memory_order_acquire);
		if (r != w) {
			const uint64_t run = w > r ? w - r : fSize - r;
			const uint64_t take = std::min<uint64_t>(n - done, run);
			Copy(out + done, fRing.data() + r, take);
			fRead.store((r + take) & mask, std::memory_order_release);
			done += take;
			continue;
		}
		// The producer sets closed after its last write: look at the ring once more.
		if (fClosed.load(std::memory_order_acquire)) {
			if (fWrite.load(std::memory_order_acquire) == r)
				return done;
			continue;
		}
		_SignalSpace();
		fData->wait();
	}
	return done;
}

int pipe::raw_get()
{
	const uint64_t mask = fSize - 1;
	for (;;) {
		const uint64_t r = fRead.load(std::memory_order_relaxed);
		if (fWrite.load(std::memory_order_acquire) != r) {
			const int byte = static_cast<unsigned char>(fRing[r]);
			fRead.store((r + 1) & mask, std::memory_order_release);
			return byte;
		}
		if (fAbandoned.load(std::memory_order_acquire))
			throw basic::cancel_exception("reading from abandoned pipe");
		if (fClosed.load(std::memory_order_acquire)) {
			if (fWrite.load(std::memory_order_acquire) == r)
				return -1;
			continue;
		}
		_SignalSpace();
		fData->wait();
	}
}

void pipe::write(const void* bytes, size_t n)
{
	const char* in = static_cast<const char*>(bytes);
	const uint64_t mask = fSize - 1;
	size_t done = 0;
	while (done < n) {
		if (fClosed.load(std::memory_order_acquire) || fAbandoned.load(std::memory_order_acquire))
			throw basic::cancel_exception("writing to abandoned pipe");
		const uint64_t w = fWrite.load(std::memory_order_relaxed);
		const uint64_t r = fRead.load(std::memory_order_acquire);
		const uint64_t room = w < r ? r - w - 1 : fSize - w - (r == 0 ? 1 : 0);
		if (room) {
			const uint64_t take = std::min<uint64_t>(n - done, room);
			Copy(fRing.data() + w, in + done, take);
			fWrite.store((w + take) & mask, std::memory_order_release);
			done += take;
			continue;
		}
		_SignalData();
		fSpace->wait();
	}
}

void pipe::put(uint8_t byte)
{
	const uint64_t mask = fSize - 1;
	for (;;) {
		const uint64_t w = fWrite.load(std::memory_order_relaxed);
		if (((w + 1) & mask) != fRead.load(std::memory_order_acquire)) {
			fRing[w] = static_cast<char>(byte);
			fWrite.store((w + 1) & mask, std::memory_order_release);
			return;
		}
		if (fClosed.load(std::memory_order_acquire) || fAbandoned.load(std::memory_order_acquire))
			throw basic::cancel_exception("writing to abandoned pipe");
		_SignalData();
		fSpace->wait();
	}
}

} // namespace nio
