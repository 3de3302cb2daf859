#include "archive/deflate/decompressor.h"

#include "archive/basic/exception.h"
#include "archive/deflate/decompressor_p.h"
#include "archive/deflate/output_window.h"
#include "archive/nio/input.h"

namespace deflate {

namespace {

// Windows from 1 KiB to 32 MiB.
constexpr int kMinExtent = 10;
constexpr int kMaxExtent = 25;
// deflate64 matches reach 65,538 bytes; the buffer allows a little more.
constexpr uint32_t kDeflate64Longest = 65794;
constexpr uint32_t kDeflateLongest = 258;

} // namespace

decompressor::decompressor(nio::input* source, nio::output* target, int extent)
    : nio::transform(source, target)
    , fExtent(extent)
    , fNarrowDistanceCount(extent != 0)
    , fDeflate64(extent == 16)
    , fLongest(extent == 16 ? kDeflate64Longest : kDeflateLongest)
{
	if (extent == 0)
		fExtent = source->get();
	if (fExtent < kMinExtent || fExtent > kMaxExtent)
		throw basic::algorithm_exception(inflate::kBadExtent);
	fWindow = std::make_unique<output_window>(target, size_t(1) << fExtent, fLongest);
}

decompressor::~decompressor() = default;

void decompressor::process()
{
	fWindow->set_target(fTarget);
	fWindow->fFill = 0;
	fWindow->fWritten = 0;
	if (fKernel == kernel::reference)
		_ProcessReference();
	else
		_ProcessFast();
}

} // namespace deflate
