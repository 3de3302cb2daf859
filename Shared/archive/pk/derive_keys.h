#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pk {

// The key derivation of the zip AES scheme: PBKDF2 (RFC 2898) with HMAC-SHA1
// and 1,000 iterations over the passphrase's bytes and the salt. One output
// of aesLength + hmacLength + verifierLength bytes is split in that order.
void derive_keys(std::string_view passphrase, const uint8_t* salt, size_t saltLength,
    uint8_t* aesKey, size_t aesLength, uint8_t* hmacKey, size_t hmacLength, uint8_t* verifier,
    size_t verifierLength);

// PBKDF2-HMAC-SHA1 itself: `length` bytes of output.
void pbkdf2_sha1(std::string_view passphrase, const uint8_t* salt, size_t saltLength,
    uint32_t iterations, uint8_t* output, size_t length);

} // namespace pk
