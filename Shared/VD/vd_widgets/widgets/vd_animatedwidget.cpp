#include "vd_widgets/widgets/vd_animatedwidget.h"

#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"

VD_AnimatedWidget::VD_AnimatedWidget(
    float framesPerSecond, bool autoStart, bool keepsBackground, int32_t followFlags)
    : VD_BaseWidget(keepsBackground, followFlags)
    , fFramesPerSecond(framesPerSecond)
    , fAutoStart(autoStart)
{
}

VD_AnimatedWidget::VD_AnimatedWidget(const VD_AnimatedWidget& source)
    : VD_BaseWidget(false, FOLLOW_LEFT | FOLLOW_TOP)
    , fFramesPerSecond(source.fFramesPerSecond)
    , fAutoStart(source.fAutoStart)
{
	CopyFrom(source);
}

// The timer stops when the control leaves its window, not here.
VD_AnimatedWidget::~VD_AnimatedWidget() = default;

const char* VD_AnimatedWidget::ClassName() const
{
	return "VD_AnimatedWidget";
}

bool VD_AnimatedWidget::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_AnimatedWidget") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_AnimatedWidget::Clone() const
{
	return std::make_unique<VD_AnimatedWidget>(*this);
}

void VD_AnimatedWidget::CopyFrom(const VD_AnimatedWidget& source)
{
	if (&source == this)
		return;
	VD_BaseWidget::CopyFrom(source);
	fFramesPerSecond = source.fFramesPerSecond;
	fAutoStart = source.fAutoStart;
	fRunning = source.fRunning;
	fFrameCounter = source.fFrameCounter;
	fMeasuredRate = source.fMeasuredRate;
}

void VD_AnimatedWidget::AnimationStarted(VD_Graphics*)
{
}

void VD_AnimatedWidget::DrawFrame(VD_Graphics*, int32_t, float, float)
{
}

void VD_AnimatedWidget::AnimationStopped(VD_Graphics*)
{
}

void VD_AnimatedWidget::DrawContent(VD_Graphics*)
{
}

void VD_AnimatedWidget::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_BaseWidget::Resized(oldSize, newSize);
}

template <typename Call> void VD_AnimatedWidget::_WithGraphics(Call call)
{
	VD_Graphics* graphics = GetGraphics();
	call(graphics);
	if (graphics != nullptr)
		graphics->EndDraw();
}

void VD_AnimatedWidget::StartAnimation()
{
	if (fRunning)
		return;
	VD_Wnd* window = GetWnd();
	if (window == nullptr || fFramesPerSecond <= 0.0f)
		return;
	const int32_t id = window->StartTimer(1.0f / fFramesPerSecond, this, kTickMessage, nullptr);
	if (id == 0)
		return;
	fTimerId = id;
	fRunning = true;
	fFrameCounter = 0;
	fMeasuredRate = fFramesPerSecond;
	fStopwatch.Start();
	_WithGraphics([this](VD_Graphics* graphics) { AnimationStarted(graphics); });
	// The time spent starting is not counted.
	fStopwatch.Start();
}

void VD_AnimatedWidget::StopAnimation()
{
	if (!fRunning)
		return;
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	window->StopTimer(fTimerId);
	fTimerId = 0;
	fRunning = false;
	_WithGraphics([this](VD_Graphics* graphics) { AnimationStopped(graphics); });
}

void VD_AnimatedWidget::HandleMessage(VD_Message* message)
{
	if (message == nullptr || message->fWhat != kTickMessage) {
		VD_BaseWidget::HandleMessage(message);
		return;
	}
	if (!fRunning)
		return;
	const float seconds = fStopwatch.ElapsedSeconds();
	_WithGraphics([this, seconds](VD_Graphics* graphics) {
		DrawFrame(graphics, fFrameCounter, seconds, fMeasuredRate);
	});
	Redraw(true);
	fFrameCounter++;
	const float elapsed = fStopwatch.ElapsedSeconds();
	if (elapsed > 0.0f)
		fMeasuredRate = float(fFrameCounter) / elapsed;
}

void VD_AnimatedWidget::AttachedToWindow()
{
	VD_BaseWidget::AttachedToWindow();
	if (fAutoStart)
		StartAnimation();
}

void VD_AnimatedWidget::DetachedFromWindow()
{
	StopAnimation();
	VD_BaseWidget::DetachedFromWindow();
}
