#pragma once

#include <cstdint>
#include <memory>

#include "vd_widgets/widgets/vd_basewidget.h"

class VD_AngleKnob;
class VD_Message;
class VD_Object;
class VD_TextControl;

// A knob beside (or above) a field that shows the same angle in degrees with two decimals;
// editing either updates the other, and every change sends the widget's message number. The
// value is in radians and lives in the knob.
class VD_AngleWidget : public VD_BaseWidget {
public:
	static constexpr int32_t kFieldMessage = -1001;

	VD_AngleWidget(int32_t message, bool horizontal);
	VD_AngleWidget(const VD_AngleWidget& source);
	~VD_AngleWidget() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	void HandleMessage(VD_Message* message) override;
	std::unique_ptr<VD_View> Clone() const override;
	void SetChanged(bool changed) override;
	bool IsChanged() const override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	using VD_BaseWidget::CopyFrom;
	virtual void CopyFrom(const VD_AngleWidget& source);

	// Radians, as the knob answers them.
	float Value() const;
	// No message.
	void SetValue(float radians, bool redraw, bool notify);
	bool IsUnbounded() const { return fUnbounded; }
	void SetUnbounded(bool unbounded) { fUnbounded = unbounded; }
	int32_t MessageCode() const { return fMessage; }
	VD_AngleKnob* Knob() const { return fKnob; }
	VD_TextControl* Field() const { return fField; }

private:
	// The knob and the field inside the copied child views.
	void _FindParts();

	bool fUnbounded = false;
	// Set while the value comes from the field.
	bool fFromField = false;
	int32_t fMessage;
	VD_AngleKnob* fKnob = nullptr;
	VD_TextControl* fField = nullptr;
};
