#pragma once

#include <cstdint>
#include <memory>

#include "archive/nio/transform.h"

namespace deflate {

class output_window;

// Inflates one deflate stream (RFC 1951) from its source into its target;
// runs as the coder of a deflate::input.
//
// The extent is the base-2 logarithm of the window: 15 is deflate, 16 is
// deflate64 (length symbol 285 then carries 16 extra bits), any other value
// from 10 to 25 a plain deflate window of that size, and 0 the engine's own
// form, whose first byte is the extent and whose distance-count field is six
// bits wide. Distance codes 30 to 49 continue the deflate64 rule.
//
// Every failure is a basic::algorithm_exception; a stream that ends early
// fails too, it is never completed with made-up bits.
class decompressor : public nio::transform {
public:
	// The fast kernel decodes; the reference one is the plain version it is
	// tested against.
	enum class kernel { fast, reference };

	// With extent 0 the extent is read from the source here.
	decompressor(nio::input* source, nio::output* target, int extent);
	~decompressor() override;

	void process() override;

	// The extent in use.
	int extent() const noexcept { return fExtent; }
	void set_kernel(kernel which) noexcept { fKernel = which; }

private:
	void _ProcessReference();
	void _ProcessFast();

	int fExtent;
	// The extent was given at construction: the distance count is five bits.
	bool fNarrowDistanceCount;
	bool fDeflate64;
	uint32_t fLongest;
	kernel fKernel = kernel::fast;
	std::unique_ptr<output_window> fWindow;
};

} // namespace deflate
