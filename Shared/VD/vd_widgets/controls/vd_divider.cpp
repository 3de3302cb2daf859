#include "vd_widgets/controls/vd_divider.h"

#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

VD_Divider::VD_Divider(bool vertical)
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fVertical(vertical)
{
	const int32_t height = StandardWidgetHeight();
	if (vertical)
		SetSize(2, height);
	else
		SetSize(height, 2);
}

VD_Divider::VD_Divider(const VD_Divider& source)
    : VD_BaseWidget(source)
    , fVertical(source.fVertical)
{
}

VD_Divider::~VD_Divider() = default;

const char* VD_Divider::ClassName() const
{
	return "VD_Divider";
}

bool VD_Divider::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_Divider") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_Divider::Clone() const
{
	return std::make_unique<VD_Divider>(*this);
}

void VD_Divider::DrawContent(VD_Graphics* graphics)
{
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	if (fVertical) {
		const float x = float(Width() / 2 - 1);
		graphics->DrawLine(x, 0.0f, x, float(Height() - 1));
	} else {
		const float y = float(Height() / 2 - 1);
		graphics->DrawLine(0.0f, y, float(Width() - 1), y);
	}
}
