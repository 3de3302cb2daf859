#pragma once

#include <array>
#include <cstdint>

#include "vd_widgets/dialogs/vd_dialog.h"

class AnimChannel;
class KovoDoc;
class KovoLayer;
class VD_CheckBox;
class VD_TextControl;
class VD_Wnd;

// Animation > Copy Current Frame: keys the values that channels have at the current frame at
// another frame, either the chosen channels of the current layer or every channel of the
// document, in one undo step.
class CopyFrameDlog : public VD_Dialog {
public:
	static constexpr int32_t kMaxChannels = 250;
	static constexpr int32_t kEntireDocumentMessage = 6701;
	static constexpr int32_t kMaxFrame = 1000000;

	CopyFrameDlog(KovoDoc* document, VD_Wnd* parent);
	~CopyFrameDlog() override;

	void UpdateValues(bool store) override;
	bool OnValidate() override;
	void HandleMessage(VD_Message* message) override;

	// The channel's value at the current frame plus offset, set at the target frame plus offset.
	void CopyChannelValue(AnimChannel* channel, int32_t targetFrame, int32_t offset);

	VD_TextControl* FrameField() const { return fFrameField; }
	VD_CheckBox* EntireDocumentCheck() const { return fEntireDocumentCheck; }
	// Null past the layer's channels.
	VD_CheckBox* ChannelCheck(int32_t index) const;

private:
	void _CopyLayerTree(KovoLayer* layer, int32_t targetFrame);

	KovoDoc* fDoc;
	KovoLayer* fLayer;
	VD_TextControl* fFrameField = nullptr;
	VD_CheckBox* fEntireDocumentCheck = nullptr;
	std::array<VD_CheckBox*, kMaxChannels> fChannelChecks {};
};
