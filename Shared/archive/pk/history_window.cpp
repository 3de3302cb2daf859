#include "archive/pk/history_window.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace pk {

history_window::history_window(size_t size)
    : fBytes(new uint8_t[size]())
    , fMask(size - 1)
{
	assert(size > 0 && (size & (size - 1)) == 0);
}

history_window::~history_window() = default;

size_t history_window::serve(void* destination, size_t n)
{
	auto* out = static_cast<uint8_t*>(destination);
	size_t done = 0;
	while (done < n && fServed < fWritten) {
		const size_t at = static_cast<size_t>(fServed & fMask);
		const size_t chunk = std::min({n - done, waiting(), fMask + 1 - at});
		std::memcpy(out + done, fBytes.get() + at, chunk);
		done += chunk;
		fServed += chunk;
	}
	return done;
}

} // namespace pk
