#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/kovolayer.h"

class VD_SoundClip;

// A layer that plays a sound.
class AudioLayer : public KovoLayer {
public:
	AudioLayer();
	// The sound is loaded again by the copy, not shared.
	AudioLayer(const AudioLayer& other);
	AudioLayer& operator=(const AudioLayer&) = delete;
	~AudioLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// The decoded sound, or null while none is loaded.
	VD_SoundClip* SoundClip() const { return fSoundClip.get(); }

protected:
	std::unique_ptr<VD_SoundClip> fSoundClip;
};
