// The sound-file readers under libFuzzer: the first byte picks the extension, the rest is the
// file, loaded through the sound library and through the movie decoder.
#include <cstddef>
#include <cstdint>

#include "../../support/fuzz_scratch.h"
#include "vd_media/sounds/vd_soundclip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	static const char* const kKinds[] = {"wav", "aiff", "mp3", "ogg", "flac"};
	const std::string& path = FuzzScratchWrite(kKinds[data[0] % 5], data + 1, size - 1);
	{
		VD_SoundClip clip;
		(void)clip.LoadFromSoundFile(path.c_str());
	}
	{
		VD_SoundClip clip;
		(void)clip.LoadWithMovieDecoder(path.c_str());
	}
	return 0;
}
