#include "vd_widgets/controls/vd_progressindicator.h"

#include "vd_widgets/controls/vd_progressbar.h"

namespace {

constexpr int32_t kBarWidth = 200;

} // namespace

VD_ProgressIndicator::VD_ProgressIndicator(VD_Wnd* window)
    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fBar(new VD_ProgressBar(kBarWidth, FOLLOW_LEFT | FOLLOW_RIGHT))
    , fWindow(window)
{
	SetSize(fBar->Width(), fBar->Height());
	AddChild(fBar);
}

VD_ProgressIndicator::~VD_ProgressIndicator() = default;
