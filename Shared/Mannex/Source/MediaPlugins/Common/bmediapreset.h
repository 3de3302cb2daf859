#pragma once

#include <cstdint>

class BMediaAudioStreamInfo;
class BMediaFile;
class BMediaPlugin;
class BMediaPresetOption;
class BMediaVideoStreamInfo;
class MPString;

// An export preset of a media plug-in: a named set of movie settings.
class BMediaPreset {
public:
	virtual MPString Name() const = 0;
	virtual const MPString& Path() const = 0;
	// An attribute of the preset's own element; empty when absent.
	virtual MPString PresetAttribute(const char* name) const = 0;
	virtual int32_t OptionCount() const = 0;
	virtual BMediaPresetOption* Option(int32_t index) const = 0;
	virtual BMediaPlugin* Plugin() const = 0;
	// A new media file of the preset's plug-in, made for this preset, which the caller releases;
	// null when there is none.
	virtual BMediaFile* CreateMediaFile(const char* path, int32_t mode,
	    const BMediaVideoStreamInfo* video, const BMediaAudioStreamInfo* audio)
	    = 0;
	[[nodiscard]] virtual bool VideoBitRate(uint32_t* bitsPerSecond) const = 0;
	[[nodiscard]] virtual bool AudioBitRate(uint32_t* bitsPerSecond) const = 0;
	[[nodiscard]] virtual bool FrameRate(double* framesPerSecond) const = 0;
	[[nodiscard]] virtual bool FrameSize(uint32_t* width, uint32_t* height) const = 0;
	virtual void SetPlugin(BMediaPlugin* plugin) = 0;
	virtual ~BMediaPreset() = default;
};
