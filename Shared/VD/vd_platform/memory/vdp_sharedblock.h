#pragma once

#include <cstdint>

// A block of memory that a forked child fills and its parent reads without a copy through a
// pipe: an anonymous memory file made before the fork, which the child sizes and writes through
// a shared mapping, and the parent maps once the child has ended. Its pages count against the
// child's address-space bound while it maps them, so a bounded child cannot fill it past its
// bound.
namespace vdp {

class SharedBlock {
public:
	// An empty block with its memory file; IsValid is false when none could be made.
	SharedBlock();
	// Takes over a memory file made elsewhere (one another process handed over), mapping
	// nothing yet; MapWhole maps what it holds.
	explicit SharedBlock(int descriptor);
	~SharedBlock();
	SharedBlock(const SharedBlock&) = delete;
	SharedBlock& operator=(const SharedBlock&) = delete;
	SharedBlock(SharedBlock&& other) noexcept;
	SharedBlock& operator=(SharedBlock&& other) noexcept;

	[[nodiscard]] bool IsValid() const { return fDescriptor >= 0; }
	// The memory file's descriptor, for a child that closes the others; -1 without one.
	[[nodiscard]] int Descriptor() const { return fDescriptor; }

	// Sizes the file to bytes and maps all of it; what was written below the smaller of the old
	// and new sizes is kept, and the mapping may move. False when the file cannot take the size
	// or the mapping fails (no memory): the block is then as it was.
	[[nodiscard]] bool Resize(uint64_t bytes);

	// Maps the file at the size it now has, whoever sized it (the parent after its child wrote
	// it). False when it cannot be mapped. A file sealed against writing is mapped copy-on-write
	// (privateCopy): what this process writes stays its own.
	[[nodiscard]] bool MapWhole(bool privateCopy = false);

	[[nodiscard]] void* Data() const { return fData; }
	[[nodiscard]] uint64_t Size() const { return fSize; }

	// Hands the mapping over to the caller, who unmaps it with ReleaseMapping; the block keeps
	// its file but maps nothing.
	[[nodiscard]] void* TakeMapping();
	static void ReleaseMapping(void* data, uint64_t bytes);

private:
	void _Unmap();

	int fDescriptor = -1;
	void* fData = nullptr;
	uint64_t fSize = 0;
};

} // namespace vdp
