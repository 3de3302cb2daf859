#pragma once

#include <cstdint>

// How a sound is laid out, field for field as libsndfile's SF_INFO so the record can be handed
// to the library unchanged. The movie decoder fills the same record for the sound it decodes.
struct VD_SoundFormat {
	// libsndfile's format codes used by the sound classes.
	static constexpr int32_t kFloat = 0x0006;
	static constexpr int32_t kWav16 = 0x010002;

	int64_t frames = 0;
	int32_t samplerate = 0;
	int32_t channels = 0;
	int32_t format = 0;
	int32_t sections = 0;
	int32_t seekable = 0;
};
