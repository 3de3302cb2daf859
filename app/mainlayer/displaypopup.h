#pragma once

#include <array>
#include <cstdint>

#include "vd_widgets/dialogs/vd_dialog.h"

class MainLayer;
class VD_CheckBox;

// The Display Quality pop-up of the bottom bar: which parts of the document the current
// viewport draws, five presets, and GPU drawing on or off. Every click takes effect at once.
class DisplayPopup : public VD_Dialog {
public:
	// The presets' messages (Wireframe to Preview) and the boxes' message.
	static constexpr int32_t kWireframe = 4001;
	static constexpr int32_t kPreview = 4005;
	static constexpr int32_t kBoxChanged = 4006;
	static constexpr int32_t kBoxCount = 12;

	explicit DisplayPopup(MainLayer* mainLayer);
	~DisplayPopup() override;

	void HandleMessage(VD_Message* message) override;
	// Loads only: every change is applied as it happens.
	void UpdateValues(bool store) override;

	// The flags of a preset message; 0 for any other code.
	static uint32_t PresetFlags(int32_t message);
	// The bit of box index (in the order the boxes are shown).
	static uint32_t BoxBit(int32_t index);
	VD_CheckBox* Box(int32_t index) const;
	VD_CheckBox* GPUBox() const { return fGPUBox; }
	uint32_t LastFlags() const { return fLastFlags; }

private:
	void _Apply(uint32_t flags);
	uint32_t _BoxFlags() const;

	MainLayer* fMainLayer;
	uint32_t fLastFlags = 0;
	std::array<VD_CheckBox*, kBoxCount> fBoxes {};
	VD_CheckBox* fGPUBox = nullptr;
};
