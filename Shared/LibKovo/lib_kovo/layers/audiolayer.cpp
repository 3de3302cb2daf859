#include "lib_kovo/layers/audiolayer.h"

#include <cstring>

#include "vd_media/media/vd_soundclip.h"

AudioLayer::AudioLayer() = default;

AudioLayer::AudioLayer(const AudioLayer& other)
    : KovoLayer(other)
{
}

AudioLayer::~AudioLayer() = default;

const char* AudioLayer::ClassName() const
{
	return "AudioLayer";
}

bool AudioLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "AudioLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> AudioLayer::Clone() const
{
	return std::make_unique<AudioLayer>(*this);
}

int32_t AudioLayer::LayerType() const
{
	return LT_AUDIO;
}
