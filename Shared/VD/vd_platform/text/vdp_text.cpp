#include "vd_platform/text/vdp_text.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include <pthread.h>
#include <sys/random.h>
#include <utf8proc.h>
#include <uuid/uuid.h>

namespace {

// Random bytes for new identities, taken from the kernel a batch at a time: one request per
// identity cost more than the rest of reading a layer. Each thread has its own batch, and a
// process made by fork draws a new one, so no two identities share bytes.
struct VdpTextRandomBatch {
	unsigned char bytes[4096];
	size_t used = sizeof(bytes);
	uint32_t generation = 0;
};

thread_local VdpTextRandomBatch sVdpTextRandom;

// Counts the forks since the batches were first used: a child's copy of a batch is then of an
// older generation. Asking for the process id instead took a system call for every identity.
std::atomic<uint32_t> sVdpTextForks {1};

void VdpTextForked()
{
	sVdpTextForks.fetch_add(1, std::memory_order_relaxed);
}

// The generation a batch must have to be used; 0 (never matching) when forks cannot be told.
uint32_t VdpTextGeneration()
{
	static const bool sWatched = pthread_atfork(nullptr, nullptr, &VdpTextForked) == 0;
	return sWatched ? sVdpTextForks.load(std::memory_order_relaxed) : 0;
}

bool VdpTextRandomFill(VdpTextRandomBatch& batch)
{
	size_t got = 0;
	while (got < sizeof(batch.bytes)) {
		const ssize_t read = getrandom(batch.bytes + got, sizeof(batch.bytes) - got, 0);
		if (read < 0 && errno == EINTR)
			continue;
		if (read <= 0)
			return false;
		got += size_t(read);
	}
	batch.used = 0;
	return true;
}

// Count bytes of the batch; false when the kernel gives none.
bool VdpTextRandomTake(unsigned char* out, size_t count)
{
	VdpTextRandomBatch& batch = sVdpTextRandom;
	const uint32_t generation = VdpTextGeneration();
	if (batch.used + count > sizeof(batch.bytes) || batch.generation != generation
	    || generation == 0) {
		if (!VdpTextRandomFill(batch))
			return false;
		batch.generation = generation;
	}
	for (size_t i = 0; i < count; i++) {
		out[i] = batch.bytes[batch.used + i];
		batch.bytes[batch.used + i] = 0;
	}
	batch.used += count;
	return true;
}

} // namespace

namespace vdp {

bool NormalizeNFD(std::string_view text, std::string& out)
{
	out.clear();
	if (text.empty())
		return true;
	utf8proc_uint8_t* result = nullptr;
	// NFD: canonical decomposition followed by canonical ordering; no composition.
	const utf8proc_ssize_t length
	    = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
	        static_cast<utf8proc_ssize_t>(text.size()), &result,
	        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
	const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
	if (length < 0)
		return false;
	try {
		out.assign(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

void NewUuid(char (&text)[kUuidTextSize])
{
	uuid_t uuid;
	if (VdpTextRandomTake(uuid, sizeof(uuid))) {
		// A random (version 4) UUID of the RFC 4122 variant, as uuid_generate makes.
		uuid[6] = (uuid[6] & 0x0F) | 0x40;
		uuid[8] = (uuid[8] & 0x3F) | 0x80;
	} else {
		uuid_generate(uuid);
	}
	uuid_unparse_lower(uuid, text);
}

} // namespace vdp
