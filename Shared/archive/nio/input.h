#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/basic/buffer.h"

namespace nio {

class output;

// "No length", "no limit" and "everything" in the engine's 64-bit counts.
inline constexpr uint64_t kUnknown = ~uint64_t(0);

// Abstract byte input. Callers read through the non-virtual operations, which
// deliver bytes pushed back by unread() before anything the stream produces.
// End of data is a short count from read() and -1 from get(), never an exception.
class input {
public:
	input() = default;
	input(const input&) = delete;
	input& operator=(const input&) = delete;
	virtual ~input() = default;

	virtual void open() { }
	virtual void close() { }
	virtual void finish() { }
	virtual void abandon() { }
	virtual uint64_t size() { return kUnknown; }
	virtual size_t raw_read(void* destination, size_t n) = 0;
	virtual int raw_get();
	virtual uint64_t raw_tell() { return fPosition; }
	virtual bool raw_seek(uint64_t position) { return false; }

	void unread(const void* bytes, size_t n);

	size_t read(void* destination, size_t n)
	{
		if (n == 0)
			return 0;
		if (fPushCursor >= fPushEnd)
			return raw_read(destination, n);
		return _ReadPushedBack(static_cast<char*>(destination), n);
	}

	int get()
	{
		if (fPushCursor < fPushEnd) {
			const int byte = static_cast<unsigned char>(fPushback[fPushCursor++]);
			if (fPushCursor == fPushEnd)
				_DropPushback();
			return byte;
		}
		return raw_get();
	}

	uint64_t tell()
	{
		if (fPushCursor < fPushEnd)
			return fPushOrigin + fPushCursor;
		return raw_tell();
	}

	bool seek(uint64_t position)
	{
		if (!raw_seek(position))
			return false;
		_DropPushback();
		return true;
	}

	// Skips n bytes, by seeking when the stream can, else by reading them.
	uint64_t skip(uint64_t n);
	// Copies n bytes (kUnknown: everything) to the output; answers the count copied.
	uint64_t copy_to(output& target, uint64_t n = kUnknown);
	// One byte at a time, for streams whose reads must not run ahead.
	uint64_t skip_bytewise(uint64_t n);
	uint64_t copy_bytewise(output& target, uint64_t n);

	// Bytes the stream does not deliver stay zero.
	uint8_t read_u8();
	uint16_t read_le16();
	uint32_t read_le32();
	uint64_t read_le64();
	uint32_t read_be32();

	// Whether bytes pushed back by unread() are waiting.
	bool pushed_back() const noexcept { return fPushCursor < fPushEnd; }

protected:
	uint64_t fPosition = 0;

private:
	size_t _ReadPushedBack(char* destination, size_t n);
	void _DropPushback();

	basic::buffer<char> fPushback;
	uint64_t fPushEnd = 0;
	uint64_t fPushCursor = 0;
	uint64_t fPushOrigin = 0;
};

} // namespace nio
