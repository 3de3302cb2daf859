#include "archive/pk/cipher.h"

namespace pk {

namespace {

// The initial key words of the zip application note.
constexpr uint32_t kInitialKey0 = 0x12345678;
constexpr uint32_t kInitialKey1 = 0x23456789;
constexpr uint32_t kInitialKey2 = 0x34567890;

} // namespace

cipher::cipher()
{
	set_key(nullptr, 0);
}

void cipher::set_key(const void* key, size_t n)
{
	fKey0 = kInitialKey0;
	fKey1 = kInitialKey1;
	fKey2 = kInitialKey2;
	const auto* p = static_cast<const uint8_t*>(key);
	for (size_t i = 0; i < n; ++i)
		_Update(p[i]);
}

void cipher::encrypt(void* buffer, size_t n)
{
	auto* p = static_cast<uint8_t*>(buffer);
	for (size_t i = 0; i < n; ++i) {
		const uint8_t plain = p[i];
		p[i] = plain ^ _StreamByte();
		_Update(plain);
	}
}

void cipher::decrypt(void* buffer, size_t n)
{
	auto* p = static_cast<uint8_t*>(buffer);
	for (size_t i = 0; i < n; ++i) {
		const uint8_t plain = p[i] ^ _StreamByte();
		p[i] = plain;
		_Update(plain);
	}
}

} // namespace pk
