#pragma once

#include <cstdint>

struct VD_SoundFormat;
struct sf_private_tag;

// libsndfile's open modes.
constexpr int32_t kSoundFileRead = 0x10;
constexpr int32_t kSoundFileWrite = 0x20;

// Opens a sound file by UTF-8 path through libsndfile, filling format when reading and taking
// it when writing; null when it cannot be opened. The caller closes the handle with sf_close.
[[nodiscard]] sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format);
// Why this thread's last OpenSoundFile for reading refused a file whose chunks do not hold
// together (a chunk past its list or the file's end), "" when it did not refuse one so.
[[nodiscard]] const char* SoundFileRefusal();
