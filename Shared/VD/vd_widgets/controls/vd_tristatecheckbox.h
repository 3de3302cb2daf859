#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

// The three-state check box: 0 off, 1 mixed, 2 on. A click turns off and mixed on, and on off.
// It sends nothing until its owner gives it a message.
class VD_TriStateCheckbox : public VD_BaseWidget {
public:
	static constexpr int32_t kOff = 0;
	static constexpr int32_t kMixed = 1;
	static constexpr int32_t kOn = 2;

	explicit VD_TriStateCheckbox(const char* label);
	VD_TriStateCheckbox();
	VD_TriStateCheckbox(const VD_TriStateCheckbox& source);
	~VD_TriStateCheckbox() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;

	int32_t Value() const { return fValue; }
	int32_t PreviousValue() const { return fPreviousValue; }
	// Keeps the present value as the previous one; clamps the new one to 0..2.
	void SetValue(int32_t value, bool redraw, bool notify);
	void SetLabel(const char* label) { fLabel.Set(label); }
	const VD_String& Label() const { return fLabel; }
	int32_t Message() const { return fMessage; }
	void SetMessage(int32_t message) { fMessage = message; }
	int32_t BoxSize() const { return fBoxSize; }

private:
	int32_t fValue = kOff;
	int32_t fPreviousValue = kOff;
	VD_String fLabel;
	int32_t fMessage = 0;
	int32_t fBoxSize = 0;
	bool fPressed = false;
};
