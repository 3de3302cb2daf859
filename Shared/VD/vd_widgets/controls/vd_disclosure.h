#pragma once

#include <cstdint>
#include <memory>

#include "vd_widgets/widgets/vd_basewidget.h"

// The disclosure triangle of outlines and tables: pointing right when collapsed, down when
// expanded. A release inside flips it, whatever happened before; it has no pressed look.
class VD_Disclosure : public VD_BaseWidget {
public:
	explicit VD_Disclosure(int32_t message);
	VD_Disclosure(const VD_Disclosure& source);
	~VD_Disclosure() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;

	bool Value() const { return fExpanded; }
	void SetValue(bool expanded, bool redraw, bool notify);
	int32_t Message() const { return fMessage; }

private:
	bool fExpanded = false;
	int32_t fMessage;
};
