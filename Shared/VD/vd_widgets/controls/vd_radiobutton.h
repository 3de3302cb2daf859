#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

// The radio button. The radio buttons with the same parent view form a group: turning one on
// turns every other one off.
class VD_RadioButton : public VD_BaseWidget {
public:
	VD_RadioButton(const char* label, int32_t message);
	VD_RadioButton(const VD_RadioButton& source);
	~VD_RadioButton() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void HandleMessage(VD_Message* message) override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;

	bool Value() const { return fValue; }
	// With true, the other radio buttons of the group are turned off.
	void SetValue(bool value, bool redraw, bool notify);
	void SetLabel(const char* label) { fLabel.Set(label); }
	const VD_String& Label() const { return fLabel; }
	int32_t Message() const { return fMessage; }
	int32_t CircleSize() const { return fCircleSize; }

private:
	bool fValue = false;
	VD_String fLabel;
	int32_t fMessage;
	int32_t fCircleSize;
	bool fPressed = false;
};
