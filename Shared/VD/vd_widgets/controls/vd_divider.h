#pragma once

#include <memory>

#include "vd_widgets/widgets/vd_basewidget.h"

// A one-pixel separator line in "WidgetOutline", across the middle of the control.
class VD_Divider : public VD_BaseWidget {
public:
	// Vertical: 2 wide and StandardWidgetHeight high; horizontal the other way round.
	explicit VD_Divider(bool vertical);
	VD_Divider(const VD_Divider& source);
	~VD_Divider() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void DrawContent(VD_Graphics* graphics) override;

	bool IsVertical() const { return fVertical; }

private:
	bool fVertical;
};
