#include "archive/ppmdi/compressor.h"

#include <algorithm>

#include "archive/nio/buffered_input.h"
#include "archive/nio/buffered_output.h"
#include "archive/ppmdi/model.h"
#include "archive/range/encoder.h"

namespace ppmdi {

namespace {

constexpr size_t kBuffer = 4096;
constexpr int kDefaultMemory = 50;
constexpr int kMaxMemory = 256;
constexpr int kDefaultOrder = 8;

} // namespace

compressor::compressor(nio::input* source, nio::output* target, int memory, int order)
    : nio::transform(source, target)
    , fMemory(memory == -1 ? kDefaultMemory : std::clamp(memory, 1, kMaxMemory))
    , fOrder(order == -1 ? kDefaultOrder : std::clamp(order, model::kMinOrder, model::kMaxOrder))
{
}

uint16_t compressor::parameter_word() const noexcept
{
	return static_cast<uint16_t>((fOrder - 1) | (fMemory - 1) << 4 | fRestoration << 12);
}

void compressor::process()
{
	nio::buffered_input in(fSource, kBuffer);
	nio::buffered_output out(fTarget, kBuffer);
	in.open();
	out.open();
	out.write_le16(parameter_word());
	{
		model m(static_cast<uint32_t>(fMemory) << 20);
		range::encoder<15, 1> coder(&out);
		coder.open();
		m.start(fOrder, fRestoration);
		for (int byte; (byte = in.get()) >= 0;)
			m.encode(coder, byte);
		m.encode(coder, -1);
		coder.close();
	}
	in.close();
	out.close();
}

} // namespace ppmdi
