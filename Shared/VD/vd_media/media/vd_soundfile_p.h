#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct VD_SoundFormat;
struct sf_private_tag;

// libsndfile's open modes.
constexpr int32_t kSoundFileRead = 0x10;
constexpr int32_t kSoundFileWrite = 0x20;

// The samples a caller reads from a sound file: the open's trial read reads the same kind.
enum class SoundSamples {
	kFloat,
	kShort,
};

// Opens a sound file by UTF-8 path through libsndfile, filling format when reading and taking
// it when writing; null when it cannot be opened. The caller closes the handle with sf_close.
//
// For reading, libsndfile first opens the file and reads every frame that ReadSoundFrames would
// read, as samples of the given kind, in a child process bounded in processor time, wall time
// and memory; only when that child finished does this process open the file. A file on which
// the library spun, ran out of its memory bound or crashed is refused: null, with refusal (when
// given) set to why. A file the library simply could not open gives null and an empty refusal.
[[nodiscard]] sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format,
    std::string* refusal = nullptr, SoundSamples samples = SoundSamples::kFloat);

// Frames read from a file of this format: its claimed length, at most
// VD_SoundClip::kMaxFileFrames, and at most what a 32-bit count of samples holds; 0 for a
// format without channels.
[[nodiscard]] int64_t SoundFramesToRead(const VD_SoundFormat& format);

// Reads the frames of an opened file (at most SoundFramesToRead) block by block into samples,
// which grows as frames arrive and ends holding exactly the frames read: memory follows what the
// file holds, not what its header claims. frames is the count read; samples is null when none
// was. False when memory ran short (samples null then).
[[nodiscard]] bool ReadSoundFrames(sf_private_tag* file, const VD_SoundFormat& format,
    std::unique_ptr<float[]>& samples, int64_t& frames);
[[nodiscard]] bool ReadSoundFrames(sf_private_tag* file, const VD_SoundFormat& format,
    std::unique_ptr<int16_t[]>& samples, int64_t& frames);

// Replaces the trial read's bounds (processor seconds and wall milliseconds without progress),
// for tests that must not wait the real ones; 0 for either puts its default back.
void SetSoundFileTrialBounds(int32_t cpuSeconds, int64_t wallMilliseconds);
