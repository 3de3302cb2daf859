#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/widgets/vd_animatedwidget.h"

// The busy indicator: a ring of spokes whose opacities rotate round the ring, the brightest
// spoke advancing clockwise one place per step. The spinner's side is n standard heights.
class VD_Spinner : public VD_AnimatedWidget {
public:
	static constexpr uint32_t kSpokes = 12;

	// size 0 counts as 1; with autoStart the ring starts spinning when attached to a window.
	VD_Spinner(uint32_t size, bool autoStart);
	VD_Spinner(const VD_Spinner& source);
	~VD_Spinner() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void DrawContent(VD_Graphics* graphics) override;
	void DrawFrame(VD_Graphics* graphics, int32_t frame, float seconds, float fps) override;
	void AnimationStopped(VD_Graphics* graphics) override;

	uint32_t SizeMultiplier() const { return fSize; }
	int32_t PenWidth() const { return fPenWidth; }
	float Radius() const { return fRadius; }
	float InnerRadius() const { return fInnerRadius; }
	float OuterRadius() const { return fOuterRadius; }
	float StepInterval() const { return fStepInterval; }
	uint32_t SpokeCount() const { return fSpokes; }
	float Opacity(uint32_t spoke) const { return fOpacities[spoke]; }
	// Inner x, inner y, outer x, outer y of a spoke, offsets from the centre.
	const float* SpokeEnds(uint32_t spoke) const { return &fEnds[spoke * 4]; }
	rgb_color Color() const { return fColor; }
	void SetColor(rgb_color color) { fColor = color; }

	// When cleared, the spinner is invisible unless it animates.
	bool drawWhenStopped = true;

private:
	rgb_color fColor;
	uint32_t fSize;
	uint32_t fRevolutions = 2;
	float fStepInterval;
	uint32_t fSpokes = kSpokes;
	int32_t fPenWidth;
	float fInnerRadius;
	float fOuterRadius;
	float fRadius;
	std::unique_ptr<float[]> fEnds;
	std::unique_ptr<float[]> fOpacities;
	float fLastStep = 0.0f;
};
