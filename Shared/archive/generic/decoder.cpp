#include "archive/generic/decoder.h"

namespace generic {

namespace {

constexpr size_t kDecoderBuffer = 65536;

} // namespace

decoder::decoder(nio::input* archive)
    : fArchive(archive)
    , fStartPosition(archive->tell())
    , fBuffer(archive, kDecoderBuffer)
{
	fBuffer.open();
}

decoder::~decoder() = default;

} // namespace generic
