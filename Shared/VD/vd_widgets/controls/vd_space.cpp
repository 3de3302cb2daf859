#include "vd_widgets/controls/vd_space.h"

#include <cstring>

VD_Space::VD_Space(int32_t width, int32_t height)
    : VD_BaseWidget(false, FOLLOW_LEFT | FOLLOW_TOP)
{
	SetStretchable(true);
	SetPreferredSize(width, height);
	SetSize(width, height);
}

VD_Space::VD_Space(const VD_Space& source)
    : VD_BaseWidget(source)
{
}

VD_Space::~VD_Space() = default;

const char* VD_Space::ClassName() const
{
	return "VD_Space";
}

bool VD_Space::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_Space") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_Space::Clone() const
{
	return std::make_unique<VD_Space>(*this);
}
