#pragma once

#include <memory>
#include <string>

#include "archive/crc/digest.h"
#include "archive/nio/digest_input.h"
#include "archive/nio/filter_input.h"
#include "archive/zip/item_header.h"

namespace nio {
class limited_input;
template <class C> class cipher_input;
} // namespace nio

namespace pk {
class aes_cipher;
class cipher;
class hmac_digest;
} // namespace pk

namespace zip {

// The uncompressed bytes of one entry: a size limit, the decryption layers,
// the decoder of the entry's method and a CRC-32 filter stacked over the
// archive. close() reads the rest and verifies the entry.
class input : public nio::filter_input {
public:
	input(nio::input* archive, const item_header& header, std::string passphrase);
	~input() override;

	void open() override;
	void close() override;
	uint64_t size() override { return fHeader.uncompressed_size; }
	size_t raw_read(void* destination, size_t n) override;

	const item_header& header() const noexcept { return fHeader; }

protected:
	// Asked for another passphrase after a failed passphrase check.
	[[noreturn]] virtual std::string next_passphrase();

private:
	void _OpenTraditional();
	void _OpenAes(uint8_t* aesKey, uint8_t* hmacKey);

	item_header fHeader;
	std::unique_ptr<nio::limited_input> fLimit;
	std::unique_ptr<nio::cipher_input<pk::cipher>> fTraditional;
	std::unique_ptr<nio::digest_input<pk::hmac_digest>> fAuthentication;
	std::unique_ptr<nio::cipher_input<pk::aes_cipher>> fAes;
	nio::input* fChainEnd = nullptr;
	std::unique_ptr<nio::input> fDecoder;
	std::unique_ptr<nio::digest_input<crc::zip_digest>> fChecksum;
	std::string fPassphrase;
	bool fOpen = false;
};

} // namespace zip
