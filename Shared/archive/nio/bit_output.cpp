#include "archive/nio/bit_output.h"

namespace nio {

void bit_output<1>::open()
{
	fRegister = 0;
	fCount = 0;
	fStaged = 0;
}

void bit_output<1>::write(const void* bytes, size_t n)
{
	const auto* in = static_cast<const uint8_t*>(bytes);
	for (size_t i = 0; i < n; ++i)
		put_bits(in[i], 8);
}

void bit_output<1>::_Send()
{
	if (fStaged > 0)
		fTarget->write(fStage, fStaged);
	fStaged = 0;
}

void bit_output<1>::flush()
{
	_Spill();
	if (fCount > 0)
		fStage[fStaged++] = static_cast<uint8_t>(fRegister);
	_Send();
	fRegister = 0;
	fCount = 0;
}

uint64_t bit_output<1>::tell()
{
	return fTarget->tell() + fStaged + (fCount >= 1 ? static_cast<uint64_t>(fCount + 7) / 8 : 0);
}

} // namespace nio
