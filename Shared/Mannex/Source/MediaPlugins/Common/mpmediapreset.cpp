#include "MediaPlugins/Common/mpmediapreset.h"

#include <cstdio>
#include <limits>
#include <string>

#include "MediaPlugins/Common/bmediafile.h"
#include "MediaPlugins/Common/mpmediaplugin.h"
#include "MediaPlugins/Common/mpmediapresetelement.h"
#include "MediaPlugins/Common/mpsystemversion.h"

namespace {

constexpr uint32_t kBitsPerKilobit = 1000;

} // namespace

MPMediaPreset::MPMediaPreset() = default;

MPMediaPreset::MPMediaPreset(const MPMediaPreset& other)
    : BMediaPreset()
    , fPath(other.fPath)
    , fElements(other.fElements)
    , fCurrent(other.fCurrent)
    , fPlugin(other.fPlugin)
{
}

MPMediaPreset::~MPMediaPreset() = default;

MPString MPMediaPreset::Name() const
{
	return PresetAttribute("name");
}

const MPString& MPMediaPreset::Path() const
{
	return fPath;
}

MPString MPMediaPreset::PresetAttribute(const char* name) const
{
	const MPMediaPresetElement* root = FindElement("MediaPreset");
	return root != nullptr ? root->Attribute(name) : MPString();
}

int32_t MPMediaPreset::OptionCount() const
{
	return static_cast<int32_t>(fOptions.size());
}

BMediaPresetOption* MPMediaPreset::Option(int32_t index) const
{
	if (index < 0 || index >= OptionCount())
		return nullptr;
	return fOptions[static_cast<size_t>(index)].get();
}

BMediaPlugin* MPMediaPreset::Plugin() const
{
	return fPlugin;
}

BMediaFile* MPMediaPreset::CreateMediaFile(const char* path, int32_t mode,
    const BMediaVideoStreamInfo* video, const BMediaAudioStreamInfo* audio)
{
	if (fPlugin == nullptr)
		return nullptr;
	BMediaFile* file = fPlugin->CreateMediaFile(path, mode, video, audio);
	if (file == nullptr)
		return nullptr;
	if (!file->SetPreset(this)) {
		file->Release();
		return nullptr;
	}
	return file;
}

bool MPMediaPreset::VideoBitRate(uint32_t* bitsPerSecond) const
{
	return ParseBitRate(VideoAttribute("bitrate"), bitsPerSecond);
}

bool MPMediaPreset::AudioBitRate(uint32_t* bitsPerSecond) const
{
	return ParseBitRate(AudioAttribute("bitrate"), bitsPerSecond);
}

bool MPMediaPreset::FrameRate(double* framesPerSecond) const
{
	*framesPerSecond = 0;
	double rate = 0;
	if (!VideoAttribute("framerate").ToDouble(&rate) || rate == 0)
		return false;
	*framesPerSecond = rate;
	return true;
}

bool MPMediaPreset::FrameSize(uint32_t* width, uint32_t* height) const
{
	unsigned long readWidth = 0;
	unsigned long readHeight = 0;
	if (std::sscanf(VideoAttribute("size").CStr(), "%lux%lu", &readWidth, &readHeight) != 2) {
		*width = 0;
		*height = 0;
		return false;
	}
	*width = static_cast<uint32_t>(readWidth);
	*height = static_cast<uint32_t>(readHeight);
	return *width != 0 && *height != 0;
}

void MPMediaPreset::SetPlugin(BMediaPlugin* plugin)
{
	fPlugin = dynamic_cast<MPMediaPlugin*>(plugin);
}

void MPMediaPreset::Reset()
{
	fCurrent = nullptr;
	fElements.clear();
}

void MPMediaPreset::SetPath(const MPString& path)
{
	fPath = path;
}

MPString MPMediaPreset::AudioAttribute(const char* name) const
{
	const MPMediaPresetElement* audio = FindElement("MediaPreset/audio");
	return audio != nullptr ? audio->Attribute(name) : MPString();
}

MPString MPMediaPreset::VideoAttribute(const char* name) const
{
	const MPMediaPresetElement* video = FindElement("MediaPreset/video");
	return video != nullptr ? video->Attribute(name) : MPString();
}

MPMediaPresetElement* MPMediaPreset::FindElement(const char* path) const
{
	if (fElements.empty() || path == nullptr)
		return nullptr;
	const std::string names(path);
	MPMediaPresetElement* element = fElements.front().get();
	size_t at = names.find('/');
	while (at != std::string::npos) {
		const size_t next = names.find('/', at + 1);
		const std::string name
		    = names.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
		MPMediaPresetElement* found = nullptr;
		for (size_t i = 0; i < element->ChildCount(); i++) {
			if (element->Child(i)->Name().Equals(name.c_str())) {
				found = element->Child(i);
				break;
			}
		}
		if (found == nullptr)
			return nullptr;
		element = found;
		at = next;
	}
	return element;
}

MPMediaPresetElement* MPMediaPreset::PushElement(const MPString& name)
{
	auto element = std::make_shared<MPMediaPresetElement>(name, fCurrent);
	if (fCurrent != nullptr)
		fCurrent->AddChild(element.get());
	fElements.push_back(element);
	fCurrent = element.get();
	return fCurrent;
}

MPMediaPresetElement* MPMediaPreset::PopElement(const char* name)
{
	if (fCurrent == nullptr || !fCurrent->Name().Equals(name))
		return nullptr;
	fCurrent = fCurrent->Parent();
	return fCurrent;
}

void MPMediaPreset::AddOption(const std::shared_ptr<MPMediaPresetElement>& element)
{
	fOptions.push_back(element);
}

bool MPMediaPreset::Validate(MPMediaPresetElement* element)
{
	if (!CheckRequiredOSVersion(element))
		return false;
	bool removed = false;
	for (size_t i = element->ChildCount(); i-- > 0;) {
		if (!Validate(element->Child(i))) {
			element->RemoveChild(i);
			removed = true;
		}
	}
	return !removed || element->ChildCount() > 0;
}

bool MPMediaPreset::IsValid()
{
	return !fElements.empty() && Validate(fElements.front().get());
}

bool MPMediaPreset::CheckRequiredOSVersion(const MPMediaPresetElement* element) const
{
	const MPString required = element->Attribute("requiredosversion");
	if (required.IsEmpty())
		return true;
	uint32_t major = 0;
	uint32_t minor = 0;
	if (!required.BeforeLast('.').ToUnsigned(&major) || !required.AfterLast('.').ToUnsigned(&minor))
		return true;
	uint32_t systemMajor = 0;
	uint32_t systemMinor = 0;
	if (!SystemVersion(&systemMajor, &systemMinor))
		return true;
	return !(systemMajor < major || (systemMajor == major && systemMinor < minor));
}

bool MPMediaPreset::ParseBitRate(const MPString& text, uint32_t* out) const
{
	*out = 0;
	if (text.IsEmpty())
		return false;
	uint32_t value = 0;
	if (text.ToUnsigned(&value)) {
		*out = value;
	} else if (text.Length() > 4 && text.Right(4).Equals("kbps")
	    && text.Left(text.Length() - 4).ToUnsigned(&value)
	    && value <= std::numeric_limits<uint32_t>::max() / kBitsPerKilobit) {
		*out = value * kBitsPerKilobit;
	}
	return *out != 0;
}
