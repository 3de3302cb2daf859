#include "archive/zip/output.h"

#include <cstring>

#include "archive/basic/exception.h"
#include "archive/bzip2/output.h"
#include "archive/deflate/output.h"
#include "archive/nio/cipher_output.h"
#include "archive/pk/aes_cipher.h"
#include "archive/pk/cipher.h"
#include "archive/pk/derive_keys.h"
#include "archive/pk/hmac_digest.h"
#include "archive/pk/random_input.h"
#include "archive/ppmdi/output.h"
#include "archive/zip/data_descriptor.h"
#include "archive/zip/item_header.h"
#include "archive/zip/records.h"

namespace zip {

namespace {

constexpr size_t kTraditionalHeader = 12;

// Random parts of encryption headers and salts come from the system's random
// source, in the reproducible form too: a repeated salt under one passphrase
// repeats the AES keystream.
void RandomBytes(void* bytes, size_t n)
{
	pk::random_input random;
	random.read(bytes, n);
}

} // namespace

output::output(nio::output* archive, item_header& header, std::string passphrase, int32_t parameter,
    int32_t level)
    : nio::filter_output(archive)
    , fHeader(header)
    , fPassphrase(std::move(passphrase))
    , fParameter(parameter)
    , fLevel(level)
{
}

output::~output()
{
	// Stop the compressor's worker before the layers beneath it go.
	if (fCompressor)
		fCompressor->abandon();
}

void output::open()
{
	if (fHeader.method == -1)
		fHeader.method = kDeflate;
	fPosition = 0;
	fDataStart = fTarget->tell();
	fChainEnd = fTarget;

	if (fHeader.encryption == item_header::kTraditional
	    || fHeader.encryption == item_header::kAes) {
		// No passphrase means no encryption worth the name; there is no built-in one.
		if (fPassphrase.empty())
			throw basic::passphrase_exception("bad zip passphrase");
		if (fHeader.encryption == item_header::kTraditional)
			_OpenTraditional();
		else
			_OpenAes();
	}

	switch (fHeader.method) {
	case kStored:
		fCompressor = std::make_unique<nio::filter_output>(fChainEnd);
		break;
	case kDeflate:
		fCompressor = std::make_unique<deflate::output>(fChainEnd, kDeflateExtent, fLevel);
		break;
	case kDeflate64:
		fCompressor = std::make_unique<deflate::output>(fChainEnd, kDeflate64Extent, fLevel);
		break;
	case kBzip2:
		fCompressor = std::make_unique<bzip2::output>(fChainEnd, fLevel);
		break;
	case kPpmd:
		fCompressor = std::make_unique<ppmdi::output>(fChainEnd, fParameter, fLevel);
		break;
	default:
		throw basic::format_exception("unsupported zip compression method");
	}
	fChecksum = std::make_unique<nio::digest_output<crc::zip_digest>>(fCompressor.get());
	fCompressor->open();
	fChecksum->open();
	fOpen = true;
}

void output::_OpenTraditional()
{
	// Sizes and CRC follow the data, so the header's check byte is the DOS
	// time's high byte.
	fHeader.flags |= item_header::kDataDescriptor;
	fTraditional = std::make_unique<nio::cipher_output<pk::cipher>>(fTarget);
	fTraditional->set_key(fPassphrase.data(), fPassphrase.size());
	uint8_t header[kTraditionalHeader];
	RandomBytes(header, kTraditionalHeader - 1);
	header[kTraditionalHeader - 1] = fHeader.check_byte;
	fTraditional->write(header, sizeof(header));
	fChainEnd = fTraditional.get();
}

void output::_OpenAes()
{
	const int64_t keyLength = fHeader.aes_key_length;
	if (keyLength != 16 && keyLength != 24 && keyLength != 32)
		throw basic::format_exception("bad AES key size");
	const size_t key = static_cast<size_t>(keyLength);
	uint8_t salt[16];
	RandomBytes(salt, key / 2);
	uint8_t aesKey[32];
	uint8_t hmacKey[32];
	uint8_t verifier[kVerifier];
	pk::derive_keys(fPassphrase, salt, key / 2, aesKey, key, hmacKey, key, verifier, kVerifier);
	fTarget->write(salt, key / 2);
	fTarget->write(verifier, kVerifier);
	// The code covers the encrypted bytes.
	fAuthentication = std::make_unique<nio::digest_output<pk::hmac_digest>>(fTarget);
	fAuthentication->open();
	fAuthentication->key(hmacKey, key);
	fAes = std::make_unique<nio::cipher_output<pk::aes_cipher>>(fAuthentication.get());
	fAes->set_key(aesKey, key);
	fChainEnd = fAes.get();
	std::memset(aesKey, 0, sizeof(aesKey));
	std::memset(hmacKey, 0, sizeof(hmacKey));
}

void output::write(const void* bytes, size_t n)
{
	if (!fOpen)
		return;
	fChecksum->write(bytes, n);
	fPosition += n;
}

void output::flush()
{
	if (fCompressor)
		fCompressor->flush();
}

void output::close()
{
	if (!fOpen)
		return;
	fOpen = false;
	fCompressor->close();
	if (fAes) {
		fAuthentication->close();
		fTarget->write(fAuthentication->value(), kAuthenticationCode);
	}
	fChecksum->close();
	fHeader.crc = fChecksum->checksum();
	fHeader.uncompressed_size = fPosition;
	fHeader.compressed_size = fTarget->tell() - fDataStart;
	if (fHeader.flags & item_header::kDataDescriptor) {
		// Without a zip64 field in the local header the descriptor has 4-byte
		// sizes, and a reader could not tell an entry of 4 GiB or more.
		if (!fHeader.zip64
		    && (fHeader.uncompressed_size >= kMax32 || fHeader.compressed_size >= kMax32))
			throw basic::format_exception("zip item size exceeds its reserved header");
		data_descriptor descriptor;
		descriptor.crc = fHeader.crc;
		descriptor.compressed_size = fHeader.compressed_size;
		descriptor.uncompressed_size = fHeader.uncompressed_size;
		write_data_descriptor(*fTarget, descriptor, fHeader.zip64);
	}
}

} // namespace zip
