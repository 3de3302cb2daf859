// libFuzzer target: lists an archive with the zip reader and decodes every
// entry it finds with the entry decoder. Any input may fail with an engine
// exception; nothing else may escape, crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "archive/basic/exception.h"
#include "archive/generic/fork.h"
#include "archive/nio/filter_input.h"
#include "archive/nio/input.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/reader_interface.h"

namespace {

// A seekable input over the fuzzer's bytes.
class bytes_input : public nio::input {
public:
	bytes_input(const uint8_t* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{
	}

	size_t raw_read(void* destination, size_t n) override
	{
		const size_t left = fPosition < fSize ? fSize - static_cast<size_t>(fPosition) : 0;
		const size_t count = n < left ? n : left;
		if (count)
			std::memcpy(destination, fData + fPosition, count);
		fPosition += count;
		return count;
	}

	bool raw_seek(uint64_t position) override
	{
		if (position > fSize)
			return false;
		fPosition = position;
		return true;
	}

	uint64_t size() override { return fSize; }

private:
	const uint8_t* fData;
	size_t fSize;
};

// Decoded output beyond this is not read: a small input can claim a lot.
constexpr uint64_t kMaxDecoded = uint64_t(1) << 24;

void Decode(zip::decoder_interface& decoder, int64_t position)
{
	try {
		nio::filter_input* in = decoder.open_item(static_cast<uint64_t>(position));
		char chunk[4096];
		uint64_t total = 0;
		size_t n;
		while (total < kMaxDecoded && (n = in->read(chunk, sizeof(chunk))) > 0)
			total += n;
		if (total < kMaxDecoded)
			decoder.finish_item();
	} catch (const basic::exception&) {
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	bytes_input listing(data, size);
	bytes_input decoding(data, size);
	zip::reader_interface reader(&listing);
	zip::decoder_interface decoder(&decoding);
	reader.set_passphrase("pw");
	decoder.set_passphrase("pw");
	reader.start();
	while (generic::element* e = reader.next()) {
		if (const generic::fork* fork = e->as_fork())
			Decode(decoder, fork->position());
		reader.resume();
	}
	try {
		reader.finish();
	} catch (const basic::exception&) {
	}
	return 0;
}
