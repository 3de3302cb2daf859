#pragma once

#include <cstdint>

#include "vd_media/wall/vd_sounddecode.h"

struct sf_private_tag;

// libsndfile's open modes.
constexpr int32_t kSoundFileRead = 0x10;
constexpr int32_t kSoundFileWrite = 0x20;

// Opens a sound file by UTF-8 path through libsndfile, filling format when reading (a regular
// file only) and taking it when writing; null when it cannot be opened. The caller closes the
// handle with sf_close. No bound: the program reads sound files through DecodeSoundFile.
[[nodiscard]] sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format);

// Decodes the file whole through libsndfile in the decoding process, bounded by bounds
// (SoundDecodeBounds for the program), which hands the samples back in shared memory: the file is
// decoded once, and the library never runs in this process. At most SoundFramesToRead frames;
// the samples take memory for the frames the file delivers, not for what its header claims.
// When no decoding process can be started (a process limit), the file is refused with why, as a
// picture is: a sound is never decoded here unbounded.
template <typename Sample>
[[nodiscard]] DecodedSound<Sample> DecodeSoundFile(
    const char* path, const VD_SoundDecodeBounds& bounds = SoundDecodeBounds());
