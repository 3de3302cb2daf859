#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

// The lower push button: StandardWidgetHeight high, a centred label, never a toggle or default.
class VD_ShortButton : public VD_BaseWidget {
public:
	VD_ShortButton(const char* label, int32_t message, int32_t followFlags);
	VD_ShortButton(const VD_ShortButton& source);
	~VD_ShortButton() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;

	// Stores the label only: no resize, no redraw.
	void SetLabel(const char* label) { fLabel.Set(label); }
	const VD_String& Label() const { return fLabel; }
	int32_t Message() const { return fMessage; }
	bool IsPressed() const { return fPressed; }

private:
	VD_String fLabel;
	int32_t fMessage;
	bool fPressed = false;
};
