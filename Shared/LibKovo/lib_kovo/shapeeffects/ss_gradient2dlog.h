#pragma once

#include <cstdint>

#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "lib_kovo/styles/styledlog.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_string.h"

class VD_CheckBox;
class VD_ColorSwatch;
class VD_PopupMenu;
class VD_View;

// The Gradient settings: the kind, whether the stops' transparency replaces the shape's, and the
// stops, edited on a bar: a press below the bar adds a stop or picks the nearest one to drag,
// Alt-press duplicates, Delete removes, a double-click recolours.
class SS_Gradient2Dlog : public StyleDlog {
public:
	// The kind items send kKindMessage + kind; the swatch kColorMessage.
	static constexpr int32_t kKindMessage = 8000;
	static constexpr int32_t kColorMessage = 8004;
	static constexpr int32_t kBarWidth = 256;
	static constexpr int32_t kBarHeight = 24;

	SS_Gradient2Dlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
	    rgb_color backColor, float lineWidth, SS_Gradient2* edited);
	~SS_Gradient2Dlog() override;

	void BuildWidgets(VD_LayoutView* layout) override;
	void UpdateValues(bool toModel) override;
	bool OnValidate() override { return true; }
	void ApplyToEdited() override;
	void HandleMessage(VD_Message* message) override;
	void DrawViews() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;

	SS_Gradient2& WorkingCopy() { return fCopy; }
	// The bar in the dialog's coordinates; before the layout has placed it, a bar of its own
	// size at the origin.
	VD_Rect StopBarRect() const;
	// The stop's pixel on the bar, and the location of a pixel.
	int32_t StopPixel(float location) const;
	float PixelLocation(int32_t x) const;
	int32_t DragIndex() const { return fDragIndex; }
	VD_ColorSwatch* ColorSwatch() const { return fColorSwatch; }
	VD_PopupMenu* TypeMenu() const { return fTypeMenu; }
	VD_CheckBox* ThroughAlphaBox() const { return fThroughAlphaBox; }

private:
	// The frame the mouse keys the stops at: the first stop's channels' current frame.
	int32_t _StopFrame() const;
	void _ShowStopColor(const GradientStop& stop);
	void _SendValueChanged();
	void _DrawStopBar();
	void _RefreshBar();

	SS_Gradient2 fCopy;
	SS_Gradient2* fEdited;
	VD_PopupMenu* fTypeMenu = nullptr;
	VD_CheckBox* fThroughAlphaBox = nullptr;
	VD_ColorSwatch* fColorSwatch = nullptr;
	VD_View* fStopBar = nullptr;
	int32_t fDragIndex = -1;
	int32_t fLastClickedIndex = -1;
	int32_t fClickCount = 0;
	VD_Stopwatch fClickTimer;
};
