#pragma once

#include <cstddef>

// Memory for one large buffer filled from start to end soon after it is made (a document's
// text, the copy of a big element a reader parses). From 2 MiB on it is asked for in the system's large pages
// where the system offers them: filling 28 MB then takes about a dozen page faults where small
// pages take seven thousand. Null when there is no memory.
[[nodiscard]] void* AllocateBigBlock(size_t bytes);
void FreeBigBlock(void* block);

struct BigBlockDeleter {
	void operator()(void* block) const { FreeBigBlock(block); }
};
