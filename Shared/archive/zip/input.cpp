#include "archive/zip/input.h"

#include <cstring>

#include "archive/basic/exception.h"
#include "archive/bzip2/input.h"
#include "archive/deflate/input.h"
#include "archive/nio/cipher_input.h"
#include "archive/pk/aes_cipher.h"
#include "archive/pk/cipher.h"
#include "archive/pk/dcl_input.h"
#include "archive/pk/derive_keys.h"
#include "archive/pk/hmac_digest.h"
#include "archive/pk/implode_input.h"
#include "archive/pk/reduce_input.h"
#include "archive/pk/shrink_input.h"
#include "archive/ppmdi/input.h"
#include "archive/nio/infinite_output.h"
#include "archive/nio/limited_input.h"
#include "archive/zip/data_descriptor.h"
#include "archive/zip/records.h"

namespace zip {

namespace {

// General-purpose flag bits of Implode.
constexpr uint16_t kBigDictionary = 0x0002;
constexpr uint16_t kLiteralTree = 0x0004;
// Traditional encryption header; AES salt is half the key, then a 2-byte
// verifier before and a 10-byte authentication code after the data.
constexpr uint64_t kTraditionalOverhead = 12;
constexpr uint64_t kAesOverhead = 12;
constexpr int32_t kAe2 = 2;

bool InputReadFully(nio::input& from, void* bytes, size_t n)
{
	auto* p = static_cast<char*>(bytes);
	size_t got = 0;
	for (size_t k; got < n && (k = from.read(p + got, n - got)) > 0;)
		got += k;
	return got == n;
}

} // namespace

input::input(nio::input* archive, const item_header& header, std::string passphrase)
    : nio::filter_input(archive)
    , fHeader(header)
    , fPassphrase(std::move(passphrase))
{
}

input::~input()
{
	// Stop the decoder's worker before the layers beneath it go.
	if (fDecoder)
		fDecoder->abandon();
}

std::string input::next_passphrase()
{
	throw basic::passphrase_exception("bad zip passphrase");
}

void input::open()
{
	const bool descriptor = (fHeader.flags & item_header::kDataDescriptor) != 0;
	bool limited = true;
	uint64_t length = 0;
	if (!descriptor || fHeader.central || fHeader.compressed_size != 0) {
		uint64_t overhead = 0;
		if (fHeader.encryption == item_header::kTraditional)
			overhead = kTraditionalOverhead;
		else if (fHeader.encryption == item_header::kAes)
			overhead = static_cast<uint64_t>(fHeader.aes_key_length) / 2 + kAesOverhead;
		length = fHeader.compressed_size > overhead ? fHeader.compressed_size - overhead : 0;
	} else if (fHeader.method == kDeflate || fHeader.method == kDeflate64) {
		limited = false;
	} else if (fHeader.method == kStored) {
		length = fHeader.uncompressed_size;
	} else {
		throw basic::format_exception("compressed_size required for non-deflate zip expansion");
	}
	const bool traditional = fHeader.encryption == item_header::kTraditional;
	const bool aes = fHeader.encryption == item_header::kAes;
	uint8_t aesKey[32];
	uint8_t hmacKey[32];
	if (traditional || aes) {
		// Without its size the end of the encrypted data is unknown.
		if (!limited)
			throw basic::format_exception("compressed_size required for non-deflate zip expansion");
		// No passphrase opens nothing: there is no built-in one to try.
		if (fPassphrase.empty())
			throw basic::passphrase_exception("bad zip passphrase");
	}
	// The encryption header, or salt and verifier, come before the limited data.
	if (traditional)
		_OpenTraditional();
	else if (aes)
		_OpenAes(aesKey, hmacKey);

	fChainEnd = fSource;
	if (limited) {
		fLimit = std::make_unique<nio::limited_input>(fSource, length);
		fLimit->open();
		fChainEnd = fLimit.get();
	}
	if (traditional) {
		fTraditional->set_source(fChainEnd);
		fChainEnd = fTraditional.get();
	} else if (aes) {
		// The code covers the encrypted bytes.
		const size_t keyLength = static_cast<size_t>(fHeader.aes_key_length);
		fAuthentication = std::make_unique<nio::digest_input<pk::hmac_digest>>(fChainEnd);
		fAuthentication->open();
		fAuthentication->key(hmacKey, keyLength);
		fAes = std::make_unique<nio::cipher_input<pk::aes_cipher>>(fAuthentication.get());
		fAes->set_key(aesKey, keyLength);
		fChainEnd = fAes.get();
		std::memset(aesKey, 0, sizeof(aesKey));
		std::memset(hmacKey, 0, sizeof(hmacKey));
	}

	switch (fHeader.method) {
	case kStored:
		fDecoder = std::make_unique<nio::filter_input>(fChainEnd);
		break;
	case kShrink:
		fDecoder = std::make_unique<pk::shrink_input>(fChainEnd, length, fHeader.uncompressed_size);
		break;
	case kReduce1:
	case kReduce1 + 1:
	case kReduce1 + 2:
	case kReduce4:
		fDecoder = std::make_unique<pk::reduce_input>(
		    fChainEnd, fHeader.method - 1, fHeader.uncompressed_size);
		break;
	case kImplode:
		fDecoder = std::make_unique<pk::implode_input>(fChainEnd, fHeader.uncompressed_size,
		    (fHeader.flags & kLiteralTree) != 0, (fHeader.flags & kBigDictionary) != 0);
		break;
	case kDcl:
		fDecoder = std::make_unique<pk::dcl_input>(fChainEnd);
		break;
	case kDeflate:
		fDecoder = std::make_unique<deflate::input>(fChainEnd, kDeflateExtent);
		break;
	case kDeflate64:
		fDecoder = std::make_unique<deflate::input>(fChainEnd, kDeflate64Extent);
		break;
	case kBzip2:
		fDecoder = std::make_unique<bzip2::input>(fChainEnd);
		break;
	case kPpmd:
		fDecoder = std::make_unique<ppmdi::input>(fChainEnd);
		break;
	default:
		throw basic::format_exception("unsupported zip compression method");
	}
	fChecksum = std::make_unique<nio::digest_input<crc::zip_digest>>(fDecoder.get());
	fDecoder->open();
	fChecksum->open();
	fOpen = true;
}

size_t input::raw_read(void* destination, size_t n)
{
	if (!fOpen)
		return 0;
	const size_t count = fChecksum->read(destination, n);
	fPosition += count;
	return count;
}

void input::close()
{
	if (!fOpen)
		return;
	fOpen = false;
	nio::infinite_output sink;
	fChecksum->copy_to(sink);
	fDecoder->close();

	if (fAes) {
		// The code covers every encrypted byte, also those the decoder left.
		fAuthentication->copy_to(sink);
		uint8_t code[kAuthenticationCode];
		const bool complete = InputReadFully(*fSource, code, sizeof(code));
		fAuthentication->close();
		if (!complete || std::memcmp(code, fAuthentication->value(), sizeof(code)) != 0)
			throw basic::digest_exception("digest mismatch, data is invalid");
	}

	data_descriptor descriptor;
	const bool hasDescriptor = (fHeader.flags & item_header::kDataDescriptor) != 0;
	if (hasDescriptor) {
		// The descriptor follows the whole stored data, also where the decoder
		// stopped before the limit.
		if (fLimit)
			fLimit->copy_to(sink);
		read_data_descriptor(*fSource, descriptor, fHeader.zip64);
	}
	// AE-2 entries carry no CRC: the authentication code stands for it.
	if (fAes && fHeader.aes_version == kAe2)
		return;
	fChecksum->close();
	const uint32_t expected = hasDescriptor ? descriptor.crc : fHeader.crc;
	if (fChecksum->checksum() != expected)
		throw basic::digest_exception("digest mismatch, data is invalid");
}

void input::_OpenTraditional()
{
	// The header's last byte must decrypt to the check byte: the DOS time's
	// high byte when sizes follow the data, else the CRC's high byte.
	uint8_t header[12];
	if (!InputReadFully(*fSource, header, sizeof(header)))
		throw basic::format_exception("bad zip header");
	const uint8_t check = (fHeader.flags & item_header::kDataDescriptor)
	    ? fHeader.check_byte
	    : static_cast<uint8_t>(fHeader.crc >> 24);
	fTraditional = std::make_unique<nio::cipher_input<pk::cipher>>(nullptr);
	std::string passphrase = fPassphrase;
	for (;;) {
		uint8_t plain[sizeof(header)];
		std::memcpy(plain, header, sizeof(header));
		fTraditional->set_key(passphrase.data(), passphrase.size());
		fTraditional->decrypt(plain, sizeof(plain));
		if (plain[11] == check)
			return;
		passphrase = next_passphrase();
	}
}

void input::_OpenAes(uint8_t* aesKey, uint8_t* hmacKey)
{
	const int64_t keyLength = fHeader.aes_key_length;
	if (keyLength != 16 && keyLength != 24 && keyLength != 32)
		throw basic::format_exception("bad AES key size");
	const size_t key = static_cast<size_t>(keyLength);
	uint8_t salt[16];
	uint8_t stored[kVerifier];
	if (!InputReadFully(*fSource, salt, key / 2) || !InputReadFully(*fSource, stored, kVerifier))
		throw basic::format_exception("bad zip header");
	std::string passphrase = fPassphrase;
	for (;;) {
		uint8_t verifier[kVerifier];
		pk::derive_keys(passphrase, salt, key / 2, aesKey, key, hmacKey, key, verifier, kVerifier);
		if (std::memcmp(verifier, stored, kVerifier) == 0)
			return;
		passphrase = next_passphrase();
	}
}

} // namespace zip
