#pragma once

#include <memory>
#include <string>

#include "archive/crc/digest.h"
#include "archive/nio/digest_output.h"
#include "archive/nio/filter_output.h"

namespace nio {
template <class C> class cipher_output;
} // namespace nio

namespace pk {
class aes_cipher;
class cipher;
class hmac_digest;
} // namespace pk

namespace zip {

struct item_header;

// The bytes of one entry on their way into the archive: counted, their CRC-32
// computed, compressed with the entry's method and written after the local
// header. close() completes the header's CRC and sizes and writes the data
// descriptor when the header asks for one.
class output : public nio::filter_output {
public:
	output(nio::output* archive, item_header& header, std::string passphrase, int32_t parameter,
	    int32_t level);
	~output() override;

	void open() override;
	void close() override;
	void write(const void* bytes, size_t n) override;
	void flush() override;

private:
	void _OpenTraditional();
	void _OpenAes();

	item_header& fHeader;
	std::unique_ptr<nio::digest_output<crc::zip_digest>> fChecksum;
	std::unique_ptr<nio::cipher_output<pk::cipher>> fTraditional;
	std::unique_ptr<nio::digest_output<pk::hmac_digest>> fAuthentication;
	std::unique_ptr<nio::cipher_output<pk::aes_cipher>> fAes;
	nio::output* fChainEnd = nullptr;
	std::unique_ptr<nio::output> fCompressor;
	std::string fPassphrase;
	int32_t fParameter;
	int32_t fLevel;
	uint64_t fDataStart = 0;
	bool fOpen = false;
};

} // namespace zip
