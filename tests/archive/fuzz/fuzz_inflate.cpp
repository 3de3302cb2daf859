// libFuzzer target: inflates the input with the fast and the reference kernel
// and checks that they agree. The first byte picks the form: deflate (extent
// 15), deflate64 (16) or the engine's own stream form (extent from the
// stream). Any input may fail with an engine exception; nothing else may
// escape, crash, hang or leak, and the kernels must give the same bytes, the
// same failure and give the same bytes back to the source.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/basic/exception.h"
#include "archive/deflate/decompressor.h"
#include "archive/nio/input.h"
#include "archive/nio/output.h"

namespace {

class bytes_input : public nio::input {
public:
	bytes_input(const uint8_t* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{
	}

	size_t raw_read(void* destination, size_t n) override
	{
		const size_t left = fSize - fAt;
		const size_t count = n < left ? n : left;
		if (count)
			std::memcpy(destination, fData + fAt, count);
		fAt += count;
		return count;
	}

	std::vector<uint8_t> rest()
	{
		std::vector<uint8_t> out;
		int byte;
		while ((byte = get()) >= 0)
			out.push_back(static_cast<uint8_t>(byte));
		return out;
	}

private:
	const uint8_t* fData;
	size_t fSize;
	size_t fAt = 0;
};

// A small input can claim a lot of output (deflate64 matches reach 65,538
// bytes): decoding stops past this much.
constexpr size_t kMaxDecoded = size_t(1) << 23;

class capped_output : public nio::output {
public:
	void write(const void* bytes, size_t n) override
	{
		if (fBytes.size() + n > kMaxDecoded) {
			fCapped = true;
			throw basic::exception("fuzz output cap");
		}
		const auto* p = static_cast<const uint8_t*>(bytes);
		fBytes.insert(fBytes.end(), p, p + n);
	}

	std::vector<uint8_t> fBytes;
	bool fCapped = false;
};

struct outcome {
	std::vector<uint8_t> data;
	std::vector<uint8_t> rest;
	std::string error;
	bool capped = false;
};

outcome inflate(const uint8_t* data, size_t size, int extent, deflate::decompressor::kernel which)
{
	outcome result;
	bytes_input source(data, size);
	capped_output target;
	try {
		deflate::decompressor coder(&source, &target, extent);
		coder.set_kernel(which);
		coder.process();
		result.rest = source.rest();
	} catch (const basic::exception& e) {
		result.error = e.message();
	}
	result.data = std::move(target.fBytes);
	result.capped = target.fCapped;
	return result;
}

bool prefix_of(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
	// memcmp must not see the null data of an empty vector, even for no bytes.
	return a.size() <= b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	static const int kExtents[3] = {15, 16, 0};
	const int extent = kExtents[data[0] % 3];
	const outcome fast = inflate(data + 1, size - 1, extent, deflate::decompressor::kernel::fast);
	const outcome reference
	    = inflate(data + 1, size - 1, extent, deflate::decompressor::kernel::reference);

	// What reached the target is, for both, a prefix of the stream's bytes:
	// the kernels hand over their output window at different moments.
	if (!prefix_of(fast.data, reference.data) && !prefix_of(reference.data, fast.data))
		std::abort();
	if (fast.capped || reference.capped)
		return 0;
	if (fast.error != reference.error)
		std::abort();
	if (fast.error.empty() && (fast.data != reference.data || fast.rest != reference.rest))
		std::abort();
	return 0;
}
