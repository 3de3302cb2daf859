#include "audiorecording/audiolevelview.h"

#include <cmath>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kLevelViewFollow = VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP;

} // namespace

AudioLevelView::AudioLevelView()
    : VD_BaseWidget(true, kLevelViewFollow)
{
	SetSize(kWidth, StandardWidgetHeight());
}

AudioLevelView::~AudioLevelView() = default;

const char* AudioLevelView::ClassName() const
{
	return VD_BaseWidget::ClassName();
}

int32_t AudioLevelView::BarEnd(float amplitude, int32_t left, int32_t right)
{
	if (!(amplitude > 0.0f))
		return left - 1;
	const double end = right + (right - left) * 0.75 * std::log10(double(amplitude));
	const auto rounded = static_cast<int64_t>(std::lround(end));
	if (rounded < left)
		return left;
	if (rounded > right)
		return right;
	return int32_t(rounded);
}

void AudioLevelView::DrawContent(VD_Graphics* graphics)
{
	const VD_Rect area(0, 0, Width() - 1, Height() - 1);
	graphics->SetColor(VD_ThemeColors::WidgetFill);
	graphics->FillRect(area);
	// At or below about -26.7 dB the end rounds to the left edge: no bar shows there.
	const int32_t peakEnd = BarEnd(peak, area.left, area.right);
	if (peakEnd > area.left) {
		if (recordingColours)
			graphics->SetColor(192, 64, 64, 255);
		else
			graphics->SetColor(64, 192, 64, 255);
		graphics->FillRect(VD_Rect(area.left, area.top, peakEnd, area.bottom));
	}
	const int32_t levelEnd = BarEnd(level, area.left, area.right);
	if (levelEnd > area.left) {
		if (recordingColours)
			graphics->SetColor(255, 64, 64, 255);
		else
			graphics->SetColor(64, 255, 64, 255);
		graphics->FillRect(VD_Rect(area.left, area.top, levelEnd, area.bottom));
	}
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(area);
}
