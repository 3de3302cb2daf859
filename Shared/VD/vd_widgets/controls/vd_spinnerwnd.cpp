#include "vd_widgets/controls/vd_spinnerwnd.h"

#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_spinner.h"
#include "vd_widgets/controls/vd_statictext.h"

namespace {

constexpr int32_t kFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr uint32_t kSpinnerSize = 3;

} // namespace

VD_SpinnerWnd::VD_SpinnerWnd(const char* title, const char* message, VD_Wnd* owner, int32_t kind)
    : VD_Wnd(title, VD_Rect(0, 0, 32, 32), false, kind, owner)
{
	auto* layer = new VD_Layer(kFollowLeftTop);
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kFollowLeftTop);
	layout->PushH(VD_View::ALIGN_CENTER, 8, VD_Point(0, 0));
	fSpinner = new VD_Spinner(kSpinnerSize, true);
	layout->AddChild(fSpinner, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	if (message != nullptr && *message != '\0') {
		layout->PushH(VD_View::ALIGN_CENTER, 8, VD_Point(0, 0));
		layout->AddChild(new VD_StaticText(message, 0, kFollowLeftTop), VD_View::ALIGN_CENTER, 0);
		layout->Pop();
	}
	layer->AddView(layout);
	layer->Layout();
	const VD_Rect bounds = layer->Bounds();
	SetContentSize(bounds.Width(), bounds.Height());
	AddLayer(layer, false, false, false);
}

VD_SpinnerWnd::~VD_SpinnerWnd() = default;

void VD_SpinnerWnd::Show()
{
	CenterOnScreen(true);
	VD_Wnd::Show();
}
