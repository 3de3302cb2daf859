#include "archive/pk/derive_keys.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/sha/digest.h"

namespace pk {

namespace {

constexpr uint32_t kIterations = 1000;
constexpr size_t kDigest = 20;

} // namespace

void pbkdf2_sha1(std::string_view passphrase, const uint8_t* salt, size_t saltLength,
    uint32_t iterations, uint8_t* output, size_t length)
{
	// HMAC-SHA1 with the hash states after the inner and the outer key block
	// computed once: each iteration then costs two compressions.
	constexpr size_t kBlock = 64;
	uint8_t key[kBlock] = {};
	if (passphrase.size() > kBlock) {
		sha::digest h;
		h.update(passphrase.data(), passphrase.size());
		h.finish();
		std::memcpy(key, h.value(), kDigest);
	} else if (!passphrase.empty()) {
		std::memcpy(key, passphrase.data(), passphrase.size());
	}
	uint8_t pad[kBlock];
	sha::digest inner;
	sha::digest outer;
	for (size_t i = 0; i < kBlock; ++i)
		pad[i] = key[i] ^ 0x36;
	inner.update(pad, kBlock);
	for (size_t i = 0; i < kBlock; ++i)
		pad[i] = key[i] ^ 0x5C;
	outer.update(pad, kBlock);
	std::memset(key, 0, sizeof(key));
	std::memset(pad, 0, sizeof(pad));

	auto mac = [&](const sha::digest& innerStart, const uint8_t* data, size_t n, uint8_t* out) {
		sha::digest h = innerStart;
		if (n)
			h.update(data, n);
		h.finish();
		sha::digest o = outer;
		o.update(h.value(), kDigest);
		o.finish();
		std::memcpy(out, o.value(), kDigest);
	};

	sha::digest salted = inner;
	if (saltLength)
		salted.update(salt, saltLength);
	uint8_t u[kDigest];
	uint8_t t[kDigest];
	for (uint32_t block = 1; length > 0; ++block) {
		const uint8_t index[4]
		    = {static_cast<uint8_t>(block >> 24), static_cast<uint8_t>(block >> 16),
		        static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
		mac(salted, index, sizeof(index), u);
		std::memcpy(t, u, kDigest);
		for (uint32_t j = 1; j < iterations; ++j) {
			mac(inner, u, kDigest, u);
			for (size_t i = 0; i < kDigest; ++i)
				t[i] ^= u[i];
		}
		const size_t take = std::min(length, kDigest);
		std::memcpy(output, t, take);
		output += take;
		length -= take;
	}
}

void derive_keys(std::string_view passphrase, const uint8_t* salt, size_t saltLength,
    uint8_t* aesKey, size_t aesLength, uint8_t* hmacKey, size_t hmacLength, uint8_t* verifier,
    size_t verifierLength)
{
	std::vector<uint8_t> derived(aesLength + hmacLength + verifierLength);
	pbkdf2_sha1(passphrase, salt, saltLength, kIterations, derived.data(), derived.size());
	std::copy_n(derived.data(), aesLength, aesKey);
	std::copy_n(derived.data() + aesLength, hmacLength, hmacKey);
	std::copy_n(derived.data() + aesLength + hmacLength, verifierLength, verifier);
	std::fill(derived.begin(), derived.end(), 0);
}

} // namespace pk
