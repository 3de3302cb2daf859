#include "archive/pk/hmac_digest.h"

#include <cstring>

#include "archive/basic/exception.h"

namespace pk {

namespace {

constexpr int kBlock = 64;
constexpr int64_t kDataMode = -1;

} // namespace

void hmac_digest::reset()
{
	std::memset(fValue, 0x01, sizeof(fValue));
	std::memset(fKeyBlock, 0, sizeof(fKeyBlock));
	fKeyLength = 0;
}

void hmac_digest::key(const void* bytes, size_t n)
{
	if (fKeyLength == kDataMode)
		throw basic::algorithm_exception("HMAC key input attempted in data mode");
	if (fKeyLength + int64_t(n) <= kBlock) {
		std::memcpy(fKeyBlock + fKeyLength, bytes, n);
	} else {
		// A key longer than a block is hashed; start the hash with what was kept.
		if (fKeyLength <= kBlock) {
			fInner.reset();
			fInner.update(fKeyBlock, static_cast<size_t>(fKeyLength));
		}
		fInner.update(bytes, n);
	}
	fKeyLength += int64_t(n);
}

void hmac_digest::_EndKeyMode()
{
	if (fKeyLength == kDataMode)
		return;
	if (fKeyLength > kBlock) {
		fInner.finish();
		std::memcpy(fKeyBlock, fInner.value(), 20);
		fKeyLength = 20;
	}
	std::memset(fKeyBlock + fKeyLength, 0, static_cast<size_t>(kBlock - fKeyLength));
	for (uint8_t& b : fKeyBlock)
		b ^= 0x36;
	fInner.reset();
	fInner.update(fKeyBlock, kBlock);
	fKeyLength = kDataMode;
}

void hmac_digest::update(const void* bytes, size_t n)
{
	_EndKeyMode();
	fInner.update(bytes, n);
}

void hmac_digest::finish()
{
	_EndKeyMode();
	fInner.finish();
	uint8_t innerDigest[20];
	std::memcpy(innerDigest, fInner.value(), 20);
	for (uint8_t& b : fKeyBlock)
		b ^= 0x36 ^ 0x5C;
	fInner.reset();
	fInner.update(fKeyBlock, kBlock);
	fInner.update(innerDigest, 20);
	fInner.finish();
	std::memcpy(fValue, fInner.value(), 20);
}

} // namespace pk
