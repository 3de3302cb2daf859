#pragma once

#include <cstdint>

#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class VD_PopupMenu;
class VD_TextControl;
class VD_Wnd;

// View > Grid Settings: the style and spacing of the drawing grid the views show and snap to.
// It edits the program-wide grid on and spacing and the document's grid style directly; OK
// also switches the grid on.
class GridSettingsDlog : public VD_Dialog {
public:
	static constexpr int32_t kSquare = 5701;
	static constexpr int32_t kPolar = 5702;
	static constexpr int32_t kIsometric = 5703;
	static constexpr float kMinimumSpacing = 1.0f;
	static constexpr float kMaximumSpacing = 1024.0f;

	GridSettingsDlog(KovoDoc* document, VD_Wnd* parent);
	~GridSettingsDlog() override;

	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_PopupMenu* StyleMenu() const { return fStyle; }
	VD_TextControl* SpacingField() const { return fSpacing; }

private:
	KovoDoc* fDoc;
	VD_PopupMenu* fStyle = nullptr;
	VD_TextControl* fSpacing = nullptr;
};
