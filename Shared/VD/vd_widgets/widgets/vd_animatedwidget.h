#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_widgets/widgets/vd_basewidget.h"

// A control that draws frames on a window timer at a set frame rate: each tick calls DrawFrame
// with the frame counter, the seconds since the start and the rate actually reached, then
// redraws. The timer lives while the control is in a window; the animation starts on attach when
// autoStart is set and always stops on detach.
class VD_AnimatedWidget : public VD_BaseWidget {
public:
	static constexpr int32_t kTickMessage = -1004;

	VD_AnimatedWidget(
	    float framesPerSecond, bool autoStart, bool keepsBackground, int32_t followFlags);
	// Not keeping a background, following left and top, then CopyFrom(source).
	VD_AnimatedWidget(const VD_AnimatedWidget& source);
	~VD_AnimatedWidget() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void DrawContent(VD_Graphics* graphics) override;
	std::unique_ptr<VD_View> Clone() const override;
	using VD_BaseWidget::CopyFrom;

	// Virtual operations added, in slot order.
	virtual void CopyFrom(const VD_AnimatedWidget& source);
	virtual void AnimationStarted(VD_Graphics* graphics);
	virtual void DrawFrame(VD_Graphics* graphics, int32_t frame, float seconds, float fps);
	virtual void AnimationStopped(VD_Graphics* graphics);

	void StartAnimation();
	void StopAnimation();
	bool IsAnimating() const { return fRunning; }
	float FramesPerSecond() const { return fFramesPerSecond; }
	int32_t FrameCounter() const { return fFrameCounter; }
	float MeasuredRate() const { return fMeasuredRate; }

private:
	// The context for a hook call, ended afterwards; null when not visible.
	template <typename Call> void _WithGraphics(Call call);

	float fFramesPerSecond;
	bool fAutoStart;
	bool fRunning = false;
	int32_t fTimerId = 0;
	int32_t fFrameCounter = 0;
	float fMeasuredRate = 0.0f;
	VD_Stopwatch fStopwatch;
};
