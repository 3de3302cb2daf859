#pragma once

#include <array>
#include <cstdint>

#include "mainlayer/mainlayerdialogs.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class AnimChannel;
class KovoDoc;
class KovoLayer;
class VD_CheckBox;
class VD_TextControl;
class VD_Wnd;

// Rescale Keyframes: the keys between a start and an end frame are stretched or compressed to a
// new start and end, and the keys after the span move with its end; for chosen channels of the
// current layer or for every channel of the document, as one undo step.
class ScaleKeysDlog : public VD_Dialog {
public:
	static constexpr int32_t kEntireDocumentMessage = 6801;
	static constexpr int32_t kMaxChannels = 250;
	static constexpr int32_t kMaxFrame = 1000000;

	// Document frames of the span and where it goes.
	struct Span {
		int32_t oldStart = 1;
		int32_t oldEnd = 2;
		int32_t newStart = 1;
		int32_t newEnd = 2;
	};

	ScaleKeysDlog(KovoDoc* document, VD_Wnd* parent);
	~ScaleKeysDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_CheckBox* EntireDocumentCheck() const { return fEntireDocument; }
	VD_TextControl* StartField() const { return fStart; }
	VD_TextControl* NewStartField() const { return fNewStart; }
	VD_TextControl* EndField() const { return fEnd; }
	VD_TextControl* NewEndField() const { return fNewEnd; }
	// Null past the list or the 250th entry.
	VD_CheckBox* ChannelCheck(int32_t index) const;

	// Rescales the keys being edited of one channel whose key for document frame f lies at
	// f + offset. No key lands before the new start, so none is lost at frame 0 or put on a
	// negative frame; keys that meet replace each other, the latest old one winning.
	static void RescaleChannel(AnimChannel* channel, const Span& span, int32_t offset);

	static VD_Dialog* Make(const mainlayerdialog::Request& request);
	static void RegisterMaker();

private:
	// The length the span is checked against: the document's or the layer's, at least 1.
	int32_t _Length() const;
	void _RescaleLayerTree(KovoLayer* layer, const Span& span);

	KovoDoc* fDoc;
	KovoLayer* fLayer;
	VD_CheckBox* fEntireDocument = nullptr;
	VD_TextControl* fStart = nullptr;
	VD_TextControl* fNewStart = nullptr;
	VD_TextControl* fEnd = nullptr;
	VD_TextControl* fNewEnd = nullptr;
	std::array<VD_CheckBox*, kMaxChannels> fChannelChecks {};
};
