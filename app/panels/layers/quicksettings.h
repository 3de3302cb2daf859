#pragma once

#include <cstdint>

#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class KovoLayer;
class LayerComp;
class VD_CheckBox;
class VD_PopupMenu;
class VD_TextControl;
class VD_TriStateCheckbox;

// The display-quality details both quick-settings pop-ups show, left column then right, and the
// only bits either writes into a layer's flags word.
inline constexpr int32_t kQuickDetailCount = 11;
inline constexpr uint32_t kQuickDetailBits[kQuickDetailCount]
    = {2, 4, 8, 1024, 16, 32, 64, 128, 512, 2048, 256};

// The quick settings of the document's current layer, shown as a pop-up over the Layers panel:
// name, visibility, the editing and rendering exclusions, the layer picker's exclusion, label
// colour and display details. Dismissing it edits the current layer; Apply copies what changed
// to every selected layer.
class LayerPopup : public VD_Dialog {
public:
	static constexpr int32_t kFirstColor = 4101;
	static constexpr int32_t kApply = 4120;
	static constexpr int32_t kLayerNameChanged = -100994;
	// The four boxes.
	enum { kVisible, kHiddenInEditing, kDontRender, kIgnoredByPicker, kBoxCount };

	LayerPopup();
	~LayerPopup() override;
	LayerPopup(const LayerPopup&) = delete;
	LayerPopup& operator=(const LayerPopup&) = delete;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool apply) override;

	void SetDocument(KovoDoc* document) { fDoc = document; }
	KovoDoc* Document() const { return fDoc; }
	VD_TextControl* NameField() const { return fName; }
	VD_CheckBox* Box(int32_t index) const { return fBoxes[index]; }
	VD_CheckBox* DetailBox(int32_t index) const { return fDetails[index]; }
	VD_PopupMenu* ColorMenu() const { return fColor; }

private:
	KovoDoc* fDoc = nullptr;
	VD_TextControl* fName = nullptr;
	VD_CheckBox* fBoxes[kBoxCount] = {};
	VD_PopupMenu* fColor = nullptr;
	VD_CheckBox* fDetails[kQuickDetailCount] = {};
	bool fApplyToAll = false;
};

// The same settings for every layer of one layer comp. Where the comp's layers disagree a box
// shows the mixed state and the colour menu "Multiple colors selected"; a setting left mixed
// keeps each layer's own value.
class LayerPopupComps : public VD_Dialog {
public:
	static constexpr int32_t kMixedColors = 4700;
	static constexpr int32_t kFirstColor = 4701;
	// Tri-state values.
	static constexpr int32_t kOff = 0;
	static constexpr int32_t kMixed = 1;
	static constexpr int32_t kOn = 2;
	enum { kVisible, kHiddenInEditing, kDontRender, kBoxCount };

	LayerPopupComps();
	~LayerPopupComps() override;
	LayerPopupComps(const LayerPopupComps&) = delete;
	LayerPopupComps& operator=(const LayerPopupComps&) = delete;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool apply) override;

	void SetDocument(KovoDoc* document) { fDoc = document; }
	void SetComp(LayerComp* comp) { fComp = comp; }
	// The flags word for the layer: checked details set, mixed ones keep the layer's bit.
	uint32_t ComputeQualityFlags(const KovoLayer* layer) const;
	// Byte order of the uuids; a missing layer first.
	static bool CompareLayersByUuid(const KovoLayer* a, const KovoLayer* b);

	VD_TextControl* NameField() const { return fName; }
	VD_TriStateCheckbox* Box(int32_t index) const { return fBoxes[index]; }
	VD_TriStateCheckbox* DetailBox(int32_t index) const { return fDetails[index]; }
	VD_PopupMenu* ColorMenu() const { return fColor; }

private:
	KovoDoc* fDoc = nullptr;
	LayerComp* fComp = nullptr;
	VD_TextControl* fName = nullptr;
	VD_TriStateCheckbox* fBoxes[kBoxCount] = {};
	VD_PopupMenu* fColor = nullptr;
	VD_TriStateCheckbox* fDetails[kQuickDetailCount] = {};
};
