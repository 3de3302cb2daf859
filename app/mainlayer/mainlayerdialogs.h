#pragma once

#include <cstdint>

class KovoDoc;
class KovoLayer;
class VD_Dialog;
class VD_Wnd;

// The dialogs the main layer's commands open. Each kind is made by a maker that its dialog's
// own part registers; a command whose dialog has no maker does nothing.
namespace mainlayerdialog {

enum Kind : int32_t {
	kInsertText = 0,    // TextDlog (document, window, flags)
	kRandomLineWidth,   // RandomThickness (document, window)
	kTraceImage,        // TraceDlog (document, image layer, window)
	kTrackBoneToVideo,  // the motion-tracking dialog for bones (document, window)
	kTrackLayerToVideo, // the motion-tracking dialog for layers (document, window)
	kSmartBoneDial,     // SmartDialDlog (document, layer, bone index, window)
	kRescaleKeyframes,  // ScaleKeysDlog (document, window)
	kNudgePhysics,      // NudgeDlog (document, window)
	kAudioLevel,        // AudioLevelDlog (document, window)
	kKindCount
};

// kInsertText's flags: no mesh to draw into, so only a new text layer can be made.
constexpr int32_t kTextLayerOnly = 1;
// The text always becomes a text layer (the Layers panel's): no creation choices are shown.
constexpr int32_t kTextLayerMode = 2;

struct Request {
	KovoDoc* document = nullptr;
	KovoLayer* layer = nullptr;
	int32_t boneIndex = -1;
	int32_t flags = 0;
	VD_Wnd* window = nullptr;
};

using Maker = VD_Dialog* (*)(const Request& request);
// Null removes the maker.
void SetMaker(int32_t kind, Maker maker);
Maker MakerOf(int32_t kind);
// The dialog of a kind for the request; null without a maker.
VD_Dialog* Make(int32_t kind, const Request& request);

} // namespace mainlayerdialog
