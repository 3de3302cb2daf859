#include "MediaPlugins/Common/mpmediaplugin.h"

#include <cassert>

#include "MediaPlugins/Common/mpmediafile.h"
#include "MediaPlugins/Common/mpmediapreset.h"

MPMediaPlugin::MPMediaPlugin() = default;

MPMediaPlugin::~MPMediaPlugin() = default;

BMediaFile* MPMediaPlugin::CreateMediaFile(
    const char* path, int32_t, const BMediaVideoStreamInfo*, const BMediaAudioStreamInfo*)
{
	return new MPMediaFile(path);
}

void MPMediaPlugin::AddPreset(const MPMediaPreset& preset)
{
	fPresets.push_back(std::make_unique<MPMediaPreset>(preset));
}

int32_t MPMediaPlugin::PresetCount() const
{
	return static_cast<int32_t>(fPresets.size());
}

MPMediaPreset* MPMediaPlugin::PresetAt(int32_t index) const
{
	assert(index >= 0 && index < PresetCount());
	return fPresets[static_cast<size_t>(index)].get();
}
