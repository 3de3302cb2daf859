#include "vd_widgets/controls/vd_spinner.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr float kSpinnerFramesPerSecond = 30.0f;

} // namespace

VD_Spinner::VD_Spinner(uint32_t size, bool autoStart)
    : VD_AnimatedWidget(kSpinnerFramesPerSecond, autoStart, true, FOLLOW_LEFT | FOLLOW_TOP)
    , fColor(VD_ThemeColors::WidgetOutline)
    , fSize(size == 0 ? 1 : size)
{
	const uint32_t n = fSize;
	fStepInterval = 1000.0f / float(fRevolutions) / float(fSpokes);
	fPenWidth = int32_t(2 * n);
	const int32_t side = int32_t(n) * StandardWidgetHeight();
	fRadius = float(side) / 2.0f;
	fInnerRadius = std::ceil((fRadius - 2.0f) * 0.58f);
	fOuterRadius = (fRadius - 2.0f) * 0.96133f;

	fEnds = std::make_unique<float[]>(fSpokes * 4);
	fOpacities = std::make_unique<float[]>(fSpokes);
	const float pi = std::numbers::pi_v<float>;
	for (uint32_t i = 0; i < fSpokes; i++) {
		// Spoke 0 points up; the index runs clockwise with y growing downwards.
		const float angle = float(i) * 2.0f * pi / float(fSpokes) - pi / 2.0f;
		float* ends = &fEnds[i * 4];
		ends[0] = std::cos(angle) * fInnerRadius;
		ends[1] = std::sin(angle) * fInnerRadius;
		ends[2] = std::cos(angle) * fOuterRadius;
		ends[3] = std::sin(angle) * fOuterRadius;
		fOpacities[i] = 0.18f + 0.82f * std::pow(float(i) / float(fSpokes - 1), 1.8f);
	}
	SetSize(side, side);
}

VD_Spinner::VD_Spinner(const VD_Spinner& source)
    : VD_AnimatedWidget(source)
    , drawWhenStopped(source.drawWhenStopped)
    , fColor(source.fColor)
    , fSize(source.fSize)
    , fRevolutions(source.fRevolutions)
    , fStepInterval(source.fStepInterval)
    , fSpokes(source.fSpokes)
    , fPenWidth(source.fPenWidth)
    , fInnerRadius(source.fInnerRadius)
    , fOuterRadius(source.fOuterRadius)
    , fRadius(source.fRadius)
    , fEnds(std::make_unique<float[]>(source.fSpokes * 4))
    , fOpacities(std::make_unique<float[]>(source.fSpokes))
{
	std::memcpy(fEnds.get(), source.fEnds.get(), sizeof(float) * fSpokes * 4);
	std::memcpy(fOpacities.get(), source.fOpacities.get(), sizeof(float) * fSpokes);
}

VD_Spinner::~VD_Spinner() = default;

const char* VD_Spinner::ClassName() const
{
	return "VD_Spinner";
}

bool VD_Spinner::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_Spinner") == 0)
		return true;
	return VD_AnimatedWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_Spinner::Clone() const
{
	return std::make_unique<VD_Spinner>(*this);
}

void VD_Spinner::DrawFrame(VD_Graphics*, int32_t, float seconds, float)
{
	if (fLastStep != 0.0f && (seconds - fLastStep) * 1000.0f < fStepInterval)
		return;
	if (fLastStep != 0.0f) {
		const float last = fOpacities[fSpokes - 1];
		for (uint32_t i = fSpokes - 1; i > 0; i--)
			fOpacities[i] = fOpacities[i - 1];
		fOpacities[0] = last;
	}
	fLastStep = seconds;
}

void VD_Spinner::DrawContent(VD_Graphics* graphics)
{
	if (!drawWhenStopped && !IsAnimating())
		return;
	const int32_t offset = int32_t((float(Width()) - 2.0f * fRadius) / 2.0f);
	const float cx = float(offset) + fRadius;
	const float cy = float(offset) + fRadius;
	graphics->SetPenWidth(fPenWidth);
	graphics->SetSmoothing(true);
	for (uint32_t i = 0; i < fSpokes; i++) {
		rgb_color color = fColor;
		color.a = uint8_t(std::lround(fOpacities[i] * 255.0f));
		graphics->SetColor(color);
		const float* ends = &fEnds[i * 4];
		const VD_Vector2 from(cx + ends[0], cy + ends[1]);
		const VD_Vector2 to(cx + ends[2], cy + ends[3]);
		const VD_Vector2 middle((from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f);
		const VD_Vector2 curve[4] = {from, middle, middle, to};
		graphics->DrawBezier(curve);
	}
}

void VD_Spinner::AnimationStopped(VD_Graphics*)
{
	VD_Layer* layer = FindLayer();
	if (layer == nullptr)
		return;
	layer->DrawViews();
	layer->UpdateScreen();
}
