#pragma once

#include "archive/generic/element.h"
#include "archive/nio/block.h"

namespace nio {
class input;
}

namespace generic {

// One data stream of a file, matched to its file by name and fork index.
class fork : public element {
public:
	static constexpr int64_t kNoValue = -1;

	explicit fork(std::string name = {})
	    : element(kFork, std::move(name))
	    , fData(0)
	{
	}
	fork(const fork&) = default;
	fork& operator=(const fork&) = delete;

	fork* as_fork() override { return this; }
	const fork* as_fork() const override { return this; }

	// 0 is the file's main data; clients reject any other index.
	int32_t index() const noexcept { return fIndex; }
	// kNoValue: no size given; 0 marks an empty fork.
	int64_t uncompressed_size() const noexcept { return fUncompressedSize; }
	int64_t compressed_size() const noexcept { return fCompressedSize; }
	uint64_t checksum() const noexcept { return fChecksum; }
	// Where the item starts in the archive (zip: its local header).
	int64_t position() const noexcept { return fPosition; }
	int64_t second_position() const noexcept { return fSecondPosition; }
	nio::block<1>& data() noexcept { return fData; }
	const nio::block<1>& data() const noexcept { return fData; }
	// The stream the fork's bytes are read from; borrowed.
	nio::input* stream() const noexcept { return fStream; }

	void set_index(int32_t index) noexcept { fIndex = index; }
	void set_uncompressed_size(int64_t size) noexcept { fUncompressedSize = size; }
	void set_compressed_size(int64_t size) noexcept { fCompressedSize = size; }
	void set_checksum(uint64_t checksum) noexcept { fChecksum = checksum; }
	void set_position(int64_t position) noexcept { fPosition = position; }
	void set_second_position(int64_t position) noexcept { fSecondPosition = position; }
	void set_stream(nio::input* stream) noexcept { fStream = stream; }

private:
	int32_t fIndex = 0;
	int64_t fUncompressedSize = kNoValue;
	int64_t fCompressedSize = kNoValue;
	uint64_t fChecksum = 0;
	int64_t fPosition = kNoValue;
	int64_t fSecondPosition = kNoValue;
	nio::block<1> fData;
	nio::input* fStream = nullptr;
};

} // namespace generic
