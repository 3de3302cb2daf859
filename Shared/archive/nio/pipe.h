#pragma once

#include <atomic>
#include <memory>

#include "archive/basic/buffer.h"
#include "archive/nio/channel.h"

namespace basic {
class event;
}

namespace nio {

// A bounded ring between one producer and one consumer thread. The sides wake
// each other only at the ring's edges (full, empty) and on finish, abandon and
// open, so data moves in ring-sized batches.
class pipe : public channel {
public:
	static constexpr uint64_t kDefaultSize = 65536;

	explicit pipe(uint64_t size = kDefaultSize);
	~pipe() override;

	void open() override;
	void close() override { finish(); }
	void finish() override;
	void abandon() override;
	size_t raw_read(void* destination, size_t n) override;
	int raw_get() override;
	uint64_t raw_tell() override { return 0; }
	void write(const void* bytes, size_t n) override;
	void put(uint8_t byte) override;
	uint64_t tell() override { return 0; }

private:
	void _SignalData();
	void _SignalSpace();

	uint64_t fSize;
	basic::buffer<char> fRing;
	std::atomic<uint64_t> fRead {0};
	std::atomic<uint64_t> fWrite {0};
	std::atomic<bool> fClosed {false};
	std::atomic<bool> fAbandoned {false};
	std::unique_ptr<basic::event> fData;
	std::unique_ptr<basic::event> fSpace;
};

} // namespace nio
