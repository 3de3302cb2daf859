#pragma once

#include "vd_widgets/dialogs/vd_dialog.h"

#include "mainlayer/mainlayerdialogs.h"

class AudioLayer;
class KovoDoc;
class VD_TextControl;
class VD_Wnd;

// Keys the playback level of the current sound layer (an audio layer, or an image layer with a
// movie sound track) at the current frame.
class AudioLevelDlog : public VD_Dialog {
public:
	static constexpr float kMaximumLevel = 1000.0f;

	AudioLevelDlog(KovoDoc* document, VD_Wnd* parent);
	~AudioLevelDlog() override;

	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_TextControl* LevelField() const { return fLevel; }

	static VD_Dialog* Make(const mainlayerdialog::Request& request);
	static void RegisterMaker();

private:
	// The current layer when it carries sound.
	AudioLayer* _Layer() const;

	KovoDoc* fDoc;
	VD_TextControl* fLevel = nullptr;
};
