#include "dialogs/document/genericprogress.h"

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_inputhold.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_widgets/controls/vd_progressbar.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kProgressMargin = 16;
constexpr int32_t kProgressBarTop = 32;
constexpr int32_t kProgressBarWidth = GenericProgress::kWidth - 2 * kProgressMargin;
constexpr int32_t kProgressFollow = VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP;

GenericProgress* sCurrentProgress = nullptr;
// Input is held while a panel is current; a quit met then waits for the panel's end.
bool sProgressHoldsInput = false;
bool sProgressQuitDeferred = false;
int32_t sProgressQuitCode = 0;

void ProgressMakeCurrent(GenericProgress* panel)
{
	sCurrentProgress = panel;
	if (!sProgressHoldsInput) {
		vdp::HoldInput();
		sProgressHoldsInput = true;
	}
}

void ProgressEndCurrent()
{
	sCurrentProgress = nullptr;
	if (sProgressHoldsInput) {
		sProgressHoldsInput = false;
		vdp::ReleaseInput();
	}
	if (sProgressQuitDeferred) {
		sProgressQuitDeferred = false;
		vdp::PostQuit(sProgressQuitCode);
	}
}

// A quit seen while the panel is current is taken and posted again at the panel's end, so the
// loops around the operation end only once it has finished.
void ProgressDeferQuit()
{
	if (!vdp::QuitPending())
		return;
	sProgressQuitCode = vdp::QuitCode();
	sProgressQuitDeferred = true;
	vdp::ClearQuit();
}

} // namespace

GenericProgress::GenericProgress(const char* message, VD_Wnd* window)
    : VD_Layer(kProgressFollow)
{
	ProgressMakeCurrent(this);
	VD_Rect client;
	if (window != nullptr)
		client = window->GetClientFrame();
	const int32_t w = client.right - client.left + 1;
	const int32_t h = client.bottom - client.top + 1;
	MoveTo(w / 2 - kWidth / 2, h / 2 - kHeight / 2);
	SetSize(kWidth, kHeight);
	fMessage = new VD_StaticText(message != nullptr ? message : "", 0, kProgressFollow);
	fMessage->MoveTo(kProgressMargin, kProgressMargin);
	AddView(fMessage);
	fBar = new VD_ProgressBar(kProgressBarWidth, kProgressFollow);
	fBar->MoveTo(kProgressMargin, kProgressBarTop);
	fBar->SetValue(0.0f);
	AddView(fBar);
}

GenericProgress::~GenericProgress()
{
	// Only the current panel's end clears the pointer: another one made since stays current.
	if (sCurrentProgress == this)
		ProgressEndCurrent();
}

GenericProgress* GenericProgress::Show(const char* message, VD_Wnd* window)
{
	if (window == nullptr)
		return nullptr;
	auto panel = std::make_unique<GenericProgress>(message, window);
	window->AddLayer(panel.get(), false, false, false);
	if (panel->Window() == nullptr)
		return nullptr;
	panel->UpdateScreenNow();
	return panel.release();
}

GenericProgress* GenericProgress::Current()
{
	return sCurrentProgress;
}

void GenericProgress::Update(bool done, float fraction)
{
	GenericProgress* panel = sCurrentProgress;
	if (panel == nullptr)
		return;
	ProgressDeferQuit();
	if (panel->Window() != nullptr)
		panel->SetProgress(done, fraction);
	(void)vdp::MessagePump::Shared().PumpOne(false);
	if (sCurrentProgress != nullptr)
		ProgressDeferQuit();
}

void GenericProgress::SetProgress(bool done, float fraction)
{
	fBar->SetValue(fraction);
	fBar->Redraw(false);
	if (!done) {
		// The operation runs inside a message, whose screen updates wait for its end.
		UpdateScreenNow();
		return;
	}
	if (VD_Wnd* window = Window())
		window->RemoveLayer(this);
	delete this;
}

void GenericProgress::DrawViews()
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	VD_Rect frame(0, 0, Bounds().Width() - 1, Bounds().Height() - 1);
	graphics->FillGradientRect(
	    frame, 0.0f, true, VD_ThemeColors::BoxGradient1, VD_ThemeColors::BoxGradient2);
	frame.Inset(1, 1);
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->DrawLine(
	    float(frame.left), float(frame.bottom), float(frame.right), float(frame.bottom));
	graphics->DrawLine(
	    float(frame.right), float(frame.top), float(frame.right), float(frame.bottom));
	graphics->SetColor(VD_ThemeColors::WidgetHighlight);
	graphics->DrawLine(float(frame.left), float(frame.top), float(frame.right), float(frame.top));
	graphics->DrawLine(float(frame.left), float(frame.top), float(frame.left), float(frame.bottom));
	frame.Inset(-1, -1);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->SetSmoothing(true);
	graphics->FrameRoundRect(frame, float(GetWidgetSpacing()));
	graphics->SetSmoothing(false);
	VD_Layer::DrawViews();
}
