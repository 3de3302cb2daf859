#include "vd_guibase/views/vd_tooltipbase.h"

namespace {

VD_ToolTipBase::Factory sFactory = nullptr;

} // namespace

VD_ToolTipBase::VD_ToolTipBase()
    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
{
}

VD_ToolTipBase::~VD_ToolTipBase() = default;

void VD_ToolTipBase::SetFactory(Factory factory)
{
	sFactory = factory;
}

std::unique_ptr<VD_ToolTipBase> VD_ToolTipBase::Make()
{
	return sFactory != nullptr ? sFactory() : nullptr;
}
