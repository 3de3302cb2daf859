#pragma once

#include "archive/basic/buffer.h"
#include "archive/nio/channel.h"

namespace nio {

template <int N> class block;

// A channel over fixed-size storage of its own.
template <> class block<1> : public channel, public basic::buffer<char> {
public:
	explicit block(uint64_t size);
	block(const block& other);

	size_t raw_read(void* destination, size_t n) override;
	int raw_get() override;
	bool raw_seek(uint64_t position) override;
	void write(const void* bytes, size_t n) override;
	void put(uint8_t byte) override;
	uint64_t size() override { return count(); }
	bool resize(uint64_t length) override;

private:
	uint64_t _Left() const { return input::fPosition < count() ? count() - input::fPosition : 0; }
};

} // namespace nio
