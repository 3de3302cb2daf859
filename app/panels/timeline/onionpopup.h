#pragma once

#include <cstdint>

#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class TimelineWnd;
class VD_Button;
class VD_CheckBox;

// The pop-up behind the timeline's Onion Skins button: the document's onion-skin display options,
// each stored the moment it changes, and a button that empties the onion-skin frames.
class OnionPopup : public VD_Dialog {
public:
	static constexpr int32_t kFills = 7003;
	static constexpr int32_t kRelative = 7004;
	static constexpr int32_t kSelectedLayerOnly = 7005;
	static constexpr int32_t kBehind = 7006;
	static constexpr int32_t kClearFrames = 7007;

	explicit OnionPopup(TimelineWnd* timeline);
	~OnionPopup() override;

	void HandleMessage(VD_Message* message) override;
	// Loads the boxes from the document; storing does nothing (every change is already stored).
	void UpdateValues(bool store) override;

	VD_CheckBox* OutlinesOnlyBox() const { return fOutlinesOnly; }
	VD_CheckBox* ColoredFillsBox() const { return fColoredFills; }
	VD_CheckBox* RelativeFramesBox() const { return fRelativeFrames; }
	VD_CheckBox* SelectedLayerOnlyBox() const { return fSelectedLayerOnly; }
	VD_CheckBox* DrawBehindBox() const { return fDrawBehind; }
	VD_Button* ClearButton() const { return fClear; }

private:
	KovoDoc* _Document() const;
	void _Refresh();

	TimelineWnd* fTimeline;
	VD_CheckBox* fOutlinesOnly = nullptr;
	VD_CheckBox* fColoredFills = nullptr;
	VD_CheckBox* fRelativeFrames = nullptr;
	VD_CheckBox* fSelectedLayerOnly = nullptr;
	VD_CheckBox* fDrawBehind = nullptr;
	VD_Button* fClear = nullptr;
};
