#include "dialogs/keys/lipsync.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include <stdlib.h>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_platform/process/vdp_process.h"

namespace {

constexpr double kLipSyncDefaultFps = 24.0;
constexpr double kLipSyncFrameSlack = 1e-6;

std::mutex sLipSyncLock;
VD_Path sLipSyncAnalyser;
std::atomic<int64_t> sLipSyncBaseWait {LipSync::kAnalyserBaseWaitMilliseconds};

void LipSyncAlert(VD_View* parent, const char* message, const char* informative)
{
	const VD_String text(Localize(message));
	const VD_String more(informative != nullptr ? informative : "");
	const VD_String ok(Localize("/Strings/OK=OK"));
	(void)ShowAlert(parent, 1, text.Buffer(), more.Buffer(), nullptr, ok.Buffer());
}

// A private folder of the run for the analyser's two files, removed with them at the end.
class LipSyncScratch {
public:
	LipSyncScratch()
	{
		VD_Path base = GetTempFolder();
		if (base.IsEmpty() || !base.IsFolder())
			return;
		base.Append("lipsync-XXXXXX");
		std::string pattern(base.Buffer());
		if (mkdtemp(pattern.data()) != nullptr)
			fFolder = VD_Path(pattern.c_str());
	}
	~LipSyncScratch()
	{
		if (fFolder.IsEmpty())
			return;
		// Errors are left unreported: a file that stays behind lies in the run's own folder.
		(void)File("sound.wav").Delete();
		(void)File("keys.dat").Delete();
		(void)fFolder.DeleteFolder(true);
	}
	LipSyncScratch(const LipSyncScratch&) = delete;
	LipSyncScratch& operator=(const LipSyncScratch&) = delete;

	bool IsReady() const { return !fFolder.IsEmpty(); }
	VD_Path File(const char* name) const
	{
		VD_Path path(fFolder);
		path.Append(name);
		return path;
	}

private:
	VD_Path fFolder;
};

} // namespace

void LipSync::SetAnalyserPath(const VD_Path& path)
{
	std::lock_guard<std::mutex> guard(sLipSyncLock);
	sLipSyncAnalyser = path;
}

VD_Path LipSync::AnalyserPath()
{
	{
		std::lock_guard<std::mutex> guard(sLipSyncLock);
		if (!sLipSyncAnalyser.IsEmpty())
			return sLipSyncAnalyser;
	}
	VD_Path path = GetApplicationFolder();
	path.Append("Resources");
	path.Append("Rhubarb");
	path.Append("rhubarb");
	return path;
}

void LipSync::SetAnalyserBaseWait(int64_t milliseconds)
{
	sLipSyncBaseWait.store(milliseconds < 0 ? kAnalyserBaseWaitMilliseconds : milliseconds);
}

void LipSync::Run(KovoDoc* document, SwitchLayer* layer, AudioLayer* sound, VD_View* parent)
{
	if (layer == nullptr || sound == nullptr)
		return;
	const VD_SoundClip* clip = sound->SoundClip();
	if (clip == nullptr || !clip->HasSamples() || clip->Frames() <= 0 || clip->SampleRate() <= 0) {
		LipSyncAlert(parent,
		    "/Dialogs/LayerSettings/SwitchSettings/AudioFileMissingOrDamaged=The selected audio "
		    "file is missing or damaged",
		    sound->AudioFile().Buffer());
		return;
	}
	const bool visemes = layer->ContainsVisemes();
	// Checked before any key goes: a layer that cannot be keyed keeps the keys it has.
	if (!visemes && layer->CountLayers() < 2) {
		LipSyncAlert(parent,
		    "/Dialogs/LayerSettings/SwitchSettings/CantLipSync1=This switch layer can't be lip "
		    "synced.",
		    Localize("/Dialogs/LayerSettings/SwitchSettings/CantLipSync2=It doesn't appear to "
		             "contain mouth shapes."));
		return;
	}
	const double fps = document != nullptr && document->Fps() > 0.0f ? double(document->Fps())
	                                                                 : kLipSyncDefaultFps;
	const double duration = double(clip->Frames()) / double(clip->SampleRate());
	// The frames whose start lies inside the sound; counted, not summed, so that rounding adds
	// no frame after a sound of whole frames.
	const int32_t frames = int32_t(std::ceil(duration * fps - kLipSyncFrameSlack));
	const int32_t offset = layer->TotalTimingOffset() - sound->TotalTimingOffset();

	// The sound's range is cleared: keys follow from the analyser or from the loudness.
	AnimString* keys = layer->SwitchValues();
	for (int32_t i = 0; i < frames; i++)
		keys->DeleteKey(offset + 1 + i);
	if (visemes && _RunAnalyser(document, layer, sound, offset, duration))
		return;
	_Loudness(layer, sound, visemes, fps, frames);
}

bool LipSync::_RunAnalyser(
    KovoDoc* document, SwitchLayer* layer, AudioLayer* sound, int32_t offset, double duration)
{
	const VD_Path analyser = AnalyserPath();
	if (!analyser.IsFile())
		return false;
	LipSyncScratch scratch;
	if (!scratch.IsReady())
		return false;
	const VD_Path wav = scratch.File("sound.wav");
	const VD_Path dat = scratch.File("keys.dat");
	if (!sound->SoundClip()->SaveWav(wav.Buffer(), true))
		return false;
	const long rate = document != nullptr ? std::lround(double(document->Fps()))
	                                      : std::lround(kLipSyncDefaultFps);
	const std::vector<std::string> argv = {analyser.Buffer(), "-f", "dat", "--datFrameRate",
	    std::to_string(rate), "--datUsePrestonBlair", "--quiet", "-o", dat.Buffer(), wav.Buffer()};
	const int64_t limit = sLipSyncBaseWait.load() + int64_t(std::ceil(duration * 1000.0));
	const int code = vdp::RunProgramWithin(argv, limit);
	if (code == vdp::kProgramNotStarted || code == vdp::kProgramTimedOut || !dat.IsFile())
		return false;
	// The keys come in; the layer's own data-file path stays as it was.
	return layer->ImportSwitchDataFrom(dat.Buffer(), offset);
}

void LipSync::_Loudness(
    SwitchLayer* layer, AudioLayer* sound, bool visemes, double fps, int32_t frames)
{
	const VD_SoundClip* clip = sound->SoundClip();
	const int32_t children = layer->CountLayers();
	const auto nameOf = [layer, visemes](int32_t level) -> VD_String {
		if (visemes)
			return layer->ChooseChildName(kLoudnessShapes[level]);
		KovoLayer* child = layer->Layer(level);
		return VD_String(child != nullptr ? child->Name() : "");
	};
	float lo = 1.0f;
	float hi = 0.0f;
	int32_t last = -1;
	for (int32_t pass = 0; pass < 2; pass++) {
		int32_t frame = 1 - sound->TotalTimingOffset();
		for (int32_t i = 0; i < frames; i++, frame++) {
			const float r = clip->RMSAmplitude(float(double(i) / fps), float(1.0 / fps));
			if (pass == 0) {
				lo = std::min(lo, r);
				hi = std::max(hi, r);
				continue;
			}
			// A sound of one loudness throughout stays at the quietest level.
			const double v = hi > lo ? double(r - lo) / double(hi - lo) : 0.0;
			const int32_t top = visemes ? 4 : children - 1;
			const int32_t level
			    = std::clamp(int32_t(std::lround(v * double(top))), int32_t(0), top);
			if (level == last)
				continue;
			layer->SetSwitchValue(frame, nameOf(level).Buffer());
			last = level;
		}
		layer->SetSwitchValue(frame, visemes ? "rest" : nameOf(0).Buffer());
	}
}
