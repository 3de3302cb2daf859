#pragma once

#include <cstddef>
#include <cstdint>

// The SHA-1 compression kernels behind sha::digest: each folds whole 64-byte
// blocks into the five state words.

namespace sha {

void compress_blocks_reference(uint32_t state[5], const uint8_t* blocks, size_t count);

// Whether the processor has the SHA instructions (and SSE4.1); asked once.
bool have_sha_instructions();
void compress_blocks_shani(uint32_t state[5], const uint8_t* blocks, size_t count);

// The kernel chosen once for this processor.
using compress_function = void (*)(uint32_t state[5], const uint8_t* blocks, size_t count);
compress_function best_compress();

} // namespace sha
