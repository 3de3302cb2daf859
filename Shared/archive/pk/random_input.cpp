#include "archive/pk/random_input.h"

#include <cerrno>
#include <sys/random.h>

#include "archive/basic/exception.h"

namespace pk {

size_t random_input::raw_read(void* destination, size_t n)
{
	auto* p = static_cast<char*>(destination);
	size_t done = 0;
	while (done < n) {
		const ssize_t got = getrandom(p + done, n - done, 0);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			throw basic::exception("cannot read random bytes");
		}
		done += static_cast<size_t>(got);
	}
	fPosition += n;
	return n;
}

} // namespace pk
