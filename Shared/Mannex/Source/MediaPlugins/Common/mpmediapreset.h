#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MediaPlugins/Common/bmediapreset.h"
#include "MediaPlugins/Common/mpstring.h"

class MPMediaPlugin;
class MPMediaPresetElement;

// A preset read from a "MediaPreset" XML element: the tree of that element and everything inside
// it. Copies share the element tree and start without options.
class MPMediaPreset : public BMediaPreset {
public:
	MPMediaPreset();
	MPMediaPreset(const MPMediaPreset& other);
	MPMediaPreset& operator=(const MPMediaPreset&) = delete;
	~MPMediaPreset() override;

	// The root's "name" attribute.
	MPString Name() const override;
	const MPString& Path() const override;
	MPString PresetAttribute(const char* name) const override;
	int32_t OptionCount() const override;
	// Null when out of range.
	BMediaPresetOption* Option(int32_t index) const override;
	BMediaPlugin* Plugin() const override;
	// Null without a plug-in, or when the new file refuses the preset.
	BMediaFile* CreateMediaFile(const char* path, int32_t mode, const BMediaVideoStreamInfo* video,
	    const BMediaAudioStreamInfo* audio) override;
	// "MediaPreset/video" "bitrate": a decimal integer, or one followed by "kbps".
	[[nodiscard]] bool VideoBitRate(uint32_t* bitsPerSecond) const override;
	[[nodiscard]] bool AudioBitRate(uint32_t* bitsPerSecond) const override;
	// "MediaPreset/video" "framerate": 0 and false unless the whole text is a number other than 0.
	[[nodiscard]] bool FrameRate(double* framesPerSecond) const override;
	// "MediaPreset/video" "size", width "x" height: both 0 and false unless it gives two numbers;
	// false when either is 0.
	[[nodiscard]] bool FrameSize(uint32_t* width, uint32_t* height) const override;
	// Keeps the plug-in when it is an MPMediaPlugin, else null.
	void SetPlugin(BMediaPlugin* plugin) override;

	// Forgets the current element and releases every element.
	virtual void Reset();
	virtual void SetPath(const MPString& path);
	// An attribute of "MediaPreset/audio" or "MediaPreset/video"; empty when absent.
	virtual MPString AudioAttribute(const char* name) const;
	virtual MPString VideoAttribute(const char* name) const;
	// Names separated by "/": the first selects the root whatever its name, each next one the
	// first child of exactly that name. Null when a step fails or there are no elements.
	virtual MPMediaPresetElement* FindElement(const char* path) const;
	// A new element inside the current one, which it becomes.
	virtual MPMediaPresetElement* PushElement(const MPString& name);
	// When the current element has exactly that name its parent becomes current. Returns the
	// current element after that; null when none or when the name did not match.
	virtual MPMediaPresetElement* PopElement(const char* name);
	virtual void AddOption(const std::shared_ptr<MPMediaPresetElement>& element);
	// Drops the invalid children of element (recursively); false when element itself does not
	// stand: it needs the system version it requires, and when children were dropped, at least
	// one left.
	virtual bool Validate(MPMediaPresetElement* element);
	virtual bool IsValid();
	// False when the element's "requiredosversion" ("major.minor") is above the system's. Texts
	// that are not two numbers, and an unknown system version, pass.
	virtual bool CheckRequiredOSVersion(const MPMediaPresetElement* element) const;
	// out is 0 unless the text is a decimal integer, or one followed by "kbps" (times 1,000),
	// that fits 32 bits. The result is out != 0.
	virtual bool ParseBitRate(const MPString& text, uint32_t* out) const;

	MPMediaPresetElement* CurrentElement() const { return fCurrent; }
	size_t ElementCount() const { return fElements.size(); }

private:
	MPString fPath;
	std::vector<std::shared_ptr<MPMediaPresetElement>> fElements;
	std::vector<std::shared_ptr<BMediaPresetOption>> fOptions;
	MPMediaPresetElement* fCurrent = nullptr;
	MPMediaPlugin* fPlugin = nullptr;
};
