#pragma once

#include <cstdint>
#include <memory>

#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class KovoLayer;
struct VD_PixelBuffer;
class VD_Table;

// The cells of the Layers panel's rows that act on their own: the colour label, the visibility
// switch and the quick-settings button. Each reads its row's layer from the cell message
// ("layer", the address as decimal text, taken only when it names a layer of the panel's
// document), draws its state and turns a click into a message to the panel; none of them
// changes the document itself.

// The colour swatch; a press and release inside sends its message with "mouse" and "layer".
class LabelControl : public VD_BaseWidget {
public:
	LabelControl(VD_Table* table, int32_t message, int32_t followFlags);
	LabelControl(const LabelControl& source);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;

	KovoLayer* Layer() const { return fLayer; }
	int32_t MessageNumber() const { return fMessage; }
	bool PressedInside() const { return fPressedInside; }

private:
	VD_Table* fTable;
	int32_t fMessage;
	KovoLayer* fLayer = nullptr;
	bool fPressedInside = false;
};

// The eye: the visible icon while the layer is visible, else the blank image. A press sends
// 5073, with Alt 5074, for the row under the table's last press.
class VisibilityControl : public VD_StaticPicture {
public:
	static constexpr int32_t kClick = 5073;
	static constexpr int32_t kAltClick = 5074;

	// The images belong to the panel.
	VisibilityControl(
	    VD_Table* table, VD_PixelBuffer* visibleIcon, VD_PixelBuffer* blank, int32_t followFlags);
	VisibilityControl(const VisibilityControl& source);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	bool WantsCellPresses() const override { return true; }
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;

	KovoLayer* Layer() const { return fLayer; }

private:
	VD_Table* fTable;
	VD_PixelBuffer* fVisibleIcon;
	VD_PixelBuffer* fBlank;
	KovoLayer* fLayer = nullptr;
};

// The quick-settings icon, shown only on the row of the document's current layer; a press on
// it and a release inside the cell sends 5076 with "mouse" and "layer".
class QuickSettingsControl : public VD_StaticPicture {
public:
	static constexpr int32_t kOpen = 5076;

	QuickSettingsControl(
	    VD_Table* table, VD_PixelBuffer* icon, VD_PixelBuffer* blank, int32_t followFlags);
	QuickSettingsControl(const QuickSettingsControl& source);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	bool WantsCellPresses() const override { return true; }
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;

	KovoLayer* Layer() const { return fLayer; }
	bool PressedInside() const { return fPressedInside; }

private:
	VD_Table* fTable;
	VD_PixelBuffer* fIcon;
	VD_PixelBuffer* fBlank;
	KovoLayer* fLayer = nullptr;
	bool fPressedInside = false;
};

namespace layercells {

// The row's layer named by "layer" in a cell message, when it is a layer of the document of
// the table's Layers panel; null otherwise (no key, no panel, a stale address).
KovoLayer* RowLayer(const VD_Table* table, const VD_Message* message);
// The table's background colour of the item's row (odd or even); the even colour when the
// item has no row.
rgb_color RowColorOf(const VD_Table* table, const void* item);

} // namespace layercells
