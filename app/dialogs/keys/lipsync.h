#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"

class AudioLayer;
class KovoDoc;
class SwitchLayer;
class VD_View;

// Switch keys from a sound: a switch layer with a child for each of the ten mouth shapes takes
// its keys from the outside analyser ("rhubarb" in the resources folder's "Rhubarb" folder);
// otherwise, or when the analyser gives no keys, the loudness of the sound picks a child per
// frame, from quiet to loud.
class LipSync {
public:
	// The analyser may run this long beyond the sound's own length before it is killed.
	static constexpr int64_t kAnalyserBaseWaitMilliseconds = 60000;
	// The mouth shapes of the loudness method, from quiet to loud.
	static constexpr const char* kLoudnessShapes[5] = {"rest", "etc", "E", "L", "AI"};

	// Keys the switch layer from the sound layer's clip, at the document's frame rate. Alerts
	// over the parent view and changes no key when the clip is missing or empty, or when the
	// layer has fewer than two children and not every mouth shape.
	static void Run(KovoDoc* document, SwitchLayer* layer, AudioLayer* sound, VD_View* parent);

	// Where the analyser is looked for; tests put a stand-in there (empty: the default).
	static void SetAnalyserPath(const VD_Path& path);
	static VD_Path AnalyserPath();
	// The wait beyond the sound's length; tests shorten it (negative: the default).
	static void SetAnalyserBaseWait(int64_t milliseconds);

private:
	// Keys from the analyser; false when it is missing, fails, runs out of time or writes
	// nothing readable.
	static bool _RunAnalyser(
	    KovoDoc* document, SwitchLayer* layer, AudioLayer* sound, int32_t offset, double duration);
	static void _Loudness(
	    SwitchLayer* layer, AudioLayer* sound, bool visemes, double fps, int32_t frames);
};
