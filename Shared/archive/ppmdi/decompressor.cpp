#include "archive/ppmdi/decompressor.h"

#include "archive/basic/exception.h"
#include "archive/nio/buffered_input.h"
#include "archive/nio/buffered_output.h"
#include "archive/ppmdi/model.h"
#include "archive/range/decoder.h"

namespace ppmdi {

namespace {

constexpr size_t kDecompressorBuffer = 4096;

} // namespace

decompressor::decompressor(nio::input* source, nio::output* target)
    : nio::transform(source, target)
{
}

void decompressor::process()
{
	nio::buffered_input in(fSource, kDecompressorBuffer);
	nio::buffered_output out(fTarget, kDecompressorBuffer);
	in.open();
	out.open();
	uint8_t word[2];
	if (in.read(word, 1) != 1 || in.read(word + 1, 1) != 1)
		throw basic::format_exception("PPMd data ends before its end marker");
	const unsigned parameters = word[0] | unsigned(word[1]) << 8;
	const int order = static_cast<int>(parameters & 0xF) + 1;
	const uint32_t memory = ((parameters >> 4) & 0xFF) + 1;
	const int restoration = static_cast<int>(parameters >> 12);
	// A fresh model cannot start at order 1.
	if (order < model::kMinOrder)
		throw basic::format_exception("bad PPMd parameter word");
	{
		model m(memory << 20);
		range::decoder<15> coder(&in);
		coder.open();
		m.start(order, restoration);
		for (;;) {
			const int symbol = m.decode(coder);
			if (coder.missing() > 0)
				throw basic::format_exception("PPMd data ends before its end marker");
			if (symbol == -1)
				break;
			if (symbol < 0)
				throw basic::format_exception("bad PPMd data");
			out.put(static_cast<uint8_t>(symbol));
		}
	}
	in.close();
	out.close();
}

} // namespace ppmdi
