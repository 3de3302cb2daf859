// The Timeline panel's layout: the toolbar strip, the ruler with the onion strip, the channel
// area with its label column, the mapping of frames to pixels, the axis length and the scroll
// bars.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"

namespace {

// The axis never grows past the last frame a point can name plus the growth step.
constexpr int32_t kTimelineGeometryMaxFrameCount
    = TimelineWnd::kMaxFrame + TimelineWnd::kFrameGrowth;

int32_t TimelineGeometryToolbarBottom(int32_t toolbarHeight)
{
	return toolbarHeight == 0 ? 0 : toolbarHeight - 1;
}

} // namespace

TimelineWnd::Metrics TimelineWnd::LayoutMetrics() const
{
	return Metrics {
	    fScrollBarThickness, fToolbarHeight, fRulerHeight, fSecondsBandHeight, fLabelColumnWidth};
}

void TimelineWnd::SetLayoutMetrics(const Metrics& metrics)
{
	fScrollBarThickness = metrics.scrollBarThickness;
	fToolbarHeight = metrics.toolbarHeight;
	fRulerHeight = metrics.rulerHeight;
	fSecondsBandHeight = metrics.secondsBandHeight;
	fLabelColumnWidth = metrics.labelColumnWidth;
}

void TimelineWnd::SetFrameWidth(int32_t width)
{
	fFrameWidth = std::clamp(width, 1, kMaxFrameWidth);
}

VD_Rect TimelineWnd::ToolbarRect() const
{
	return VD_Rect(fLabelColumnWidth, 0, Width(), TimelineGeometryToolbarBottom(fToolbarHeight));
}

VD_Rect TimelineWnd::RulerRect() const
{
	const int32_t t = TimelineGeometryToolbarBottom(fToolbarHeight);
	return VD_Rect(fLabelColumnWidth, t + 1, Width() - fScrollBarThickness, t + fRulerHeight);
}

VD_Rect TimelineWnd::RulerAndOnionRect() const
{
	const int32_t t = TimelineGeometryToolbarBottom(fToolbarHeight);
	return VD_Rect(fLabelColumnWidth, t + 1, Width() - fScrollBarThickness,
	    t + fRulerHeight + fOnionStripHeight);
}

VD_Rect TimelineWnd::ExpanderButtonRect() const
{
	const int32_t t = TimelineGeometryToolbarBottom(fToolbarHeight);
	const VD_PixelBuffer* image = fPanelImages[16];
	const int32_t width = image != nullptr ? image->width : 0;
	const int32_t height = image != nullptr ? image->height : 0;
	return VD_Rect(5, t + 4, 5 + width, t + 4 + height);
}

VD_Rect TimelineWnd::ChannelAreaRect() const
{
	const int32_t t = TimelineGeometryToolbarBottom(fToolbarHeight);
	return VD_Rect(fLabelColumnWidth, t + fRulerHeight + fOnionStripHeight + 1,
	    Width() - fScrollBarThickness, Height() - fScrollBarThickness);
}

VD_Rect TimelineWnd::NameColumnRect() const
{
	return VD_Rect(0, ChannelAreaRect().top + fSecondsBandHeight, fLabelColumnWidth - 3,
	    Height() - fScrollBarThickness);
}

int32_t TimelineWnd::FrameX(int32_t frame) const
{
	const int64_t x = int64_t(fLabelColumnWidth)
	    + (int64_t(frame) - fFirstVisibleFrame + 1) * int64_t(fFrameWidth);
	return int32_t(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2));
}

int32_t TimelineWnd::FrameAtPoint(VD_Point point) const
{
	// One pixel to the left favours the earlier of two frames a pixel lies between; a frame of
	// one pixel has no such pixel, and is its own pixel.
	const double offset
	    = double(point.x) - double(fLabelColumnWidth + (fFrameWidth > 1 ? 1 : 0)) - fFrameWidth;
	const double frame = std::round(offset / fFrameWidth) + fFirstVisibleFrame;
	return int32_t(std::clamp(frame, 0.0, double(kMaxFrame)));
}

void TimelineWnd::VisibleFrameRange(int32_t& first, int32_t& last)
{
	first = fFrameScrollBar != nullptr ? fFrameScrollBar->GetValue() : fFirstVisibleFrame;
	first = std::clamp(first, 0, kMaxFrame);
	const VD_Rect area = ChannelAreaRect();
	const int32_t columns = std::max(1, (area.right - area.left + 1) / fFrameWidth);
	last = first + columns - 1;
	if (last >= fFrameCount)
		SetFrameCount(last + kFrameGrowth);
	fFirstVisibleFrame = first;
	fLastVisibleFrame = last;
}

void TimelineWnd::SetFrameCount(int32_t count)
{
	count = std::min(count, kTimelineGeometryMaxFrameCount);
	if (count <= fFrameCount)
		return;
	fFrameCount = count;
	// New frames read 0, not the "no level" of a fresh axis: they lie past every sound.
	fAudioLevels.resize(size_t(count), 0.0f);
	if (fFrameScrollBar != nullptr && fRowScrollBar != nullptr)
		UpdateScrollBars();
}

void TimelineWnd::UpdateScrollBars()
{
	if (fFrameScrollBar == nullptr || fRowScrollBar == nullptr)
		return;
	int32_t first = 0;
	int32_t last = 0;
	VisibleFrameRange(first, last);
	const int32_t maximum = std::max(0, fFrameCount + first - last);
	fFrameScrollBar->SetRange(0, maximum, true);
	fFrameScrollBar->SetSteps(1, std::max(1, last - first + 1 - 13));

	int32_t verticalMaximum = 0;
	if (fViewMode == kSequencerMode) {
		const int32_t content = (fSequencerRowCount + 1) * fSequencerRowHeight;
		const VD_Rect area = ChannelAreaRect();
		const int32_t height = area.bottom - area.top + 1;
		if (height < content) {
			fRowScrollBar->Enable(true);
			verticalMaximum = content - height;
		} else {
			fRowScroll = 0;
			fRowScrollBar->Enable(false);
		}
	} else if (fRows.empty()) {
		fRowScroll = 0;
		fRowScrollBar->Enable(false);
	} else {
		const int32_t excess = fRowsHeight + fSecondsBandHeight + fOnionStripHeight + fRulerHeight
		    + fToolbarHeight + fScrollBarThickness - Height() - 1;
		fRowScrollBar->Enable(excess > 0);
		verticalMaximum = std::max(excess, 0);
	}
	fRowScrollBar->SetRange(0, verticalMaximum, true);
	if (verticalMaximum < fRowScroll) {
		fRowScrollBar->SetValue(verticalMaximum, true, true);
		fRowScroll = verticalMaximum;
	}
}

void TimelineWnd::ZoomFrames(bool in)
{
	if (fDocument == nullptr)
		return;
	int32_t first = 0;
	int32_t last = 0;
	VisibleFrameRange(first, last);
	const int32_t current = fDocument->CurrentFrame();
	const bool wasVisible = current >= first && current <= last;
	fFrameWidth = in ? std::min(fFrameWidth * 2, kMaxFrameWidth) : std::max(fFrameWidth / 2, 1);
	UpdateScrollBars();
	if (wasVisible)
		ScrollToFrame(current);
}

void TimelineWnd::ScrollToFrame(int32_t frame)
{
	ScrollToFrame(frame, false);
}

void TimelineWnd::ScrollToFrame(int32_t frame, bool atLeftEdge)
{
	if (frame < 0)
		frame = fDocument != nullptr ? fDocument->CurrentFrame() : 0;
	frame = std::clamp(frame, 0, kMaxFrame);
	int32_t first = 0;
	int32_t last = 0;
	VisibleFrameRange(first, last);
	int32_t newFirst = first;
	if (frame < first)
		newFirst = frame;
	else if (frame < last - 2)
		return;
	else
		newFirst = atLeftEdge ? frame - 2 : first + frame - last + 2;
	if (newFirst + (last - first) >= fFrameCount)
		SetFrameCount(newFirst + (last - first) + kFrameGrowth);
	if (fFrameScrollBar == nullptr) {
		fFirstVisibleFrame = std::clamp(newFirst, 0, kMaxFrame);
		fLastVisibleFrame = fFirstVisibleFrame + (last - first);
		return;
	}
	int32_t minimum = 0;
	int32_t maximum = 0;
	UpdateScrollBars();
	fFrameScrollBar->GetRange(minimum, maximum);
	fFrameScrollBar->SetValue(std::clamp(newFirst, minimum, maximum), true, true);
	VisibleFrameRange(first, last);
}
