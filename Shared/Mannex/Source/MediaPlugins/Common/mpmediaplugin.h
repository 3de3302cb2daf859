#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MediaPlugins/Common/bmediaplugin.h"

class MPMediaPreset;

// The framework's plug-in: keeps the presets loaded for it and makes MPMediaFile objects.
class MPMediaPlugin : public BMediaPlugin {
public:
	MPMediaPlugin();
	~MPMediaPlugin() override;

	// A new MPMediaFile for the path.
	BMediaFile* CreateMediaFile(const char* path, int32_t mode, const BMediaVideoStreamInfo* video,
	    const BMediaAudioStreamInfo* audio) override;

	// Keeps a copy of the preset.
	void AddPreset(const MPMediaPreset& preset);
	int32_t PresetCount() const;
	MPMediaPreset* PresetAt(int32_t index) const;

private:
	std::vector<std::unique_ptr<MPMediaPreset>> fPresets;
};
