// Paints the Timeline panel: the ruler with frame numbers, ranges and the playhead, the onion
// strip, the channel area's shading, sound levels, grid, seconds and marker bands, and the label
// column; the Channels view draws the rows over it.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_labelcolors.h"

namespace {

constexpr int32_t kTimelineDrawDocumentMarkers = 10130;
constexpr int32_t kTimelineDrawLayerMarkers = 10025;
constexpr int32_t kTimelineDrawBoneGroup = 10107;
constexpr int32_t kTimelineDrawBoneGroupParts = 10109;
constexpr int32_t kTimelineDrawMuteOn = 13;
constexpr int32_t kTimelineDrawMuteOff = 14;
constexpr int32_t kTimelineDrawMutePartial = 15;
// Marker keys lie from here on; earlier ones are the channel's sentinel.
constexpr int32_t kTimelineDrawFirstMarkerFrame = -100000;

int32_t TimelineDrawRound(double value)
{
	return int32_t(std::lround(value));
}

rgb_color TimelineDrawAlpha(rgb_color color, uint8_t alpha)
{
	color.a = alpha;
	return color;
}

rgb_color TimelineDrawInverted(rgb_color color)
{
	return rgb_color {uint8_t(255 - color.r), uint8_t(255 - color.g), uint8_t(255 - color.b), 255};
}

// Clips to a rectangle for the life of the guard; the whole target is drawable afterwards, or
// the outer rectangle again when the rectangle lies within one.
class TimelineDrawClip {
public:
	TimelineDrawClip(VD_Graphics& graphics, const VD_Rect& rect, const VD_Rect* within = nullptr)
	    : fGraphics(graphics)
	    , fWithin(within)
	{
		fGraphics.SetClipRect(rect);
	}
	~TimelineDrawClip()
	{
		if (fWithin != nullptr)
			fGraphics.SetClipRect(*fWithin);
		else
			fGraphics.ResetClip();
	}
	TimelineDrawClip(const TimelineDrawClip&) = delete;
	TimelineDrawClip& operator=(const TimelineDrawClip&) = delete;

private:
	VD_Graphics& fGraphics;
	const VD_Rect* fWithin;
};

// The marker frame a frame after a cycle key repeats; -1 when none.
int32_t TimelineDrawCycleSource(
    const AnimChannel& channel, int32_t frame, int32_t keyFrame, const InterpSetting& setting)
{
	const int32_t target = setting.val2 > -0.000001f ? TimelineDrawRound(setting.val2)
	                                                 : keyFrame - TimelineDrawRound(setting.val1);
	if (target >= keyFrame)
		return -1;
	return TimelineDrawRound(channel.CycleFrame(frame, keyFrame, target));
}

} // namespace

int32_t TimelineWnd::RulerLabelStep(float rate, int32_t frameWidth)
{
	bool byFive = false;
	for (float fiveRate : {25.0f, 50.0f, 12.5f, 10.0f})
		byFive = byFive || std::fabs(rate - fiveRate) <= 0.1f;
	const double n = 8.0 / std::max(1, frameWidth) * (byFive ? 5.0 : 6.0);
	return std::max(1, TimelineDrawRound(n));
}

std::string TimelineWnd::SecondsLabel(int32_t frame, float rate, bool smpte)
{
	const int32_t seconds = TimelineDrawRound(double(frame) / double(rate));
	if (!smpte)
		return VD_String("%d", seconds).Buffer();
	int32_t minutes = seconds / 60;
	int32_t hours = 0;
	int32_t rest = seconds;
	if (minutes >= 1) {
		hours = seconds / 3600;
		rest = seconds % 60;
		minutes -= 60 * hours;
	}
	return VD_String("%02d:%02d:%02d:00", hours, minutes, rest).Buffer();
}

bool TimelineWnd::RowColor(int32_t index, rgb_color& color) const
{
	const rgb_color background = VD_ThemeColors::WindowBackground;
	const rgb_color inverted = TimelineDrawInverted(background);
	color = rgb_color {
	    uint8_t(inverted.r / 2), uint8_t(inverted.g / 2), uint8_t(inverted.b / 2), 255};
	const TimelineChannelData* row = Row(index);
	if (row == nullptr)
		return false;
	const auto found = std::find_if(fChannelColors.begin(), fChannelColors.end(),
	    [row](const auto& pair) { return pair.first == row->info.channelID; });
	if (found == fChannelColors.end())
		return false;
	const rgb_color table = found->second;
	color = rgb_color {uint8_t((table.r + inverted.r) / 2), uint8_t((table.g + inverted.g) / 2),
	    uint8_t((table.b + inverted.b) / 2), table.a};
	if (row->isDimensionRow) {
		static constexpr rgb_color kAxes[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
		color = kAxes[std::clamp(row->dimension, 0, 2)];
	}
	return row->showInGraph;
}

void TimelineWnd::Draw()
{
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	graphics->SetColor(VD_ThemeColors::WindowBackground);
	graphics->FillRect(LocalBounds());
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->DrawVerticalLine(0.0f, float(Height()), float(fLabelColumnWidth - 1));
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->DrawVerticalLine(0.0f, float(Height()), float(fLabelColumnWidth - 2));
	if (fDocument != nullptr) {
		// Children draw through the layer's one renderer: the panel's own is taken afresh.
		VD_DockingView::Draw();
		UpdateScrollBars();
		DrawTimeline(false);
		return;
	}
	_DrawEmptyRuler(*graphics);
	VD_DockingView::Draw();
}

void TimelineWnd::_DrawEmptyRuler(VD_Graphics& graphics)
{
	const VD_Rect ruler = RulerRect();
	graphics.FillGradientRect(
	    ruler, 0.0f, true, VD_ThemeColors::ButtonGradient1, VD_ThemeColors::ButtonGradient2);
	graphics.SetColor(VD_ThemeColors::WidgetShadow);
	graphics.DrawHorizontalLine(float(ruler.left), float(ruler.right), float(ruler.top));
	graphics.DrawHorizontalLine(float(ruler.left), float(ruler.right), float(ruler.bottom));
	const VD_Rect both = RulerAndOnionRect();
	const VD_Rect onion(both.left, ruler.bottom + 1, both.right, both.bottom);
	graphics.FillGradientRect(
	    onion, 0.0f, true, VD_ThemeColors::ButtonGradient2, VD_ThemeColors::ButtonGradient1);
	graphics.SetColor(VD_ThemeColors::WidgetShadow);
	graphics.DrawHorizontalLine(float(onion.left), float(onion.right), float(onion.bottom));
}

void TimelineWnd::DrawTimeline(bool playheadOnly, VD_Graphics* graphics)
{
	if (fDocument == nullptr)
		return;
	ForgetGoneLayers();
	// The range can grow the axis and redraw the scroll bars, which retargets the renderer.
	int32_t first = 0;
	int32_t last = 0;
	VisibleFrameRange(first, last);
	if (graphics == nullptr)
		graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	VD_Graphics& g = *graphics;
	// Lines and fills sit on whole pixels; only the layer's start and end triangles are smooth.
	g.SetSmoothing(false);
	SetKeyIconSize(fFrameWidth, g.ViewPixelScaling());
	BuildKeyIcons();
	const KovoLayer* current = fDocument->CurrentLayer();
	const bool showsAction = current != nullptr && current->CurrentAction()[0] != '\0';
	// Only a step forwards leaves the channel area as it was; any other draw while playing
	// paints the whole panel, as the playhead it moves from may stand anywhere.
	const bool stepForward = playheadOnly && _PlayheadStepsForward();
	if (!showsAction && fViewMode == kChannelsMode && !rubberBandDrag)
		DrawChannelBackground(g, stepForward);
	_DrawRuler(g, stepForward ? _PlayheadStrip() : RulerAndOnionRect());
	if (rubberBandDrag)
		return;
	if (stepForward) {
		_MovePlayhead(g);
		return;
	}
	_DrawChannelArea(g);
	// The lanes lie under the playhead line; the rows and the graph lie over it.
	if (fViewMode == kSequencerMode)
		DrawSequencer(g);
	const bool savedUnderRows = _BeginPlayhead(g);
	if (fViewMode == kChannelsMode)
		DrawChannelRows(g);
	if (fViewMode == kMotionGraphMode)
		DrawMotionGraph(g);
	_FinishPlayhead(g, savedUnderRows);
	if (fViewMode != kSequencerMode)
		_DrawLabelColumn(g);
}

bool TimelineWnd::_PlayheadStepsForward() const
{
	if (fPreviousShownFrame >= fShownFrame)
		return false;
	// The column saved last must lie under the line the step takes away, or no line be drawn.
	return fPlayheadColumnX < 0 || fPlayheadColumnX == FrameX(fPreviousShownFrame);
}

VD_Rect TimelineWnd::_PlayheadStrip() const
{
	const VD_Rect area = ChannelAreaRect();
	const VD_Rect ruler = RulerRect();
	VD_Rect strip(area.left + (fPreviousShownFrame - fFirstVisibleFrame) * fFrameWidth,
	    ruler.bottom - 4, area.left + (fShownFrame - fFirstVisibleFrame + 2) * fFrameWidth,
	    area.bottom);
	if (fFrameWidth < 3)
		strip.Inset(-3, 0);
	return strip;
}

void TimelineWnd::_DrawRuler(VD_Graphics& g, const VD_Rect& region)
{
	const VD_Rect ruler = RulerRect();
	const VD_Rect channels = ChannelAreaRect();
	const int32_t first = fFirstVisibleFrame;
	const int32_t last = fLastVisibleFrame;
	const float rate = fDocument->Fps();
	const int32_t start = fDocument->StartFrame();
	const int32_t current = fDocument->CurrentFrame();
	const KovoLayer* layer = fDocument->CurrentLayer();
	const bool showsAction = layer != nullptr && layer->CurrentAction()[0] != '\0';
	const bool layerMarks = !showsAction && layer != nullptr;
	const int32_t offset = layerMarks ? const_cast<KovoLayer*>(layer)->TotalTimingOffset() : 0;
	const int32_t duration = layerMarks ? layer->LayerDuration() : 0;
	const int32_t startEdge = channels.left - fFrameWidth * (offset + first - 2);
	const int32_t endEdge = FrameX(duration - offset);

	// Everything keeps to the region, and the frames' ticks and numbers outside it are not drawn
	// at all: a step of the playhead repaints only the strip it crossed. The smooth marks are
	// repainted whole, a clip through their rims would shade them otherwise than a whole drawing.
	VD_Rect repainted = region;
	if (offsetDrag)
		repainted.Union(ruler);
	const std::array<VD_Rect, 2> marks
	    = {VD_Rect(startEdge - 2, ruler.top, startEdge + fRulerHeight + 2, ruler.bottom),
	        VD_Rect(endEdge - fRulerHeight - 2, ruler.top, endEdge + 2, ruler.bottom)};
	for (int32_t pass = 0; pass < 2 && layerMarks; pass++) {
		for (size_t i = 0; i < (duration > 0 ? 2u : 1u); i++) {
			if (marks[i].Intersects(repainted))
				repainted.Union(marks[i]);
		}
	}
	g.SetClipRect(repainted);
	const auto reaches = [&repainted](int32_t x, int32_t reach) {
		return x + reach >= repainted.left && x - reach <= repainted.right;
	};
	g.FillGradientRect(
	    ruler, 0.0f, true, VD_ThemeColors::ButtonGradient1, VD_ThemeColors::ButtonGradient2);
	g.SetColor(VD_ThemeColors::WidgetShadow);
	g.DrawHorizontalLine(float(ruler.left), float(ruler.right), float(ruler.top));
	g.DrawHorizontalLine(float(ruler.left), float(ruler.right), float(ruler.bottom));

	if (start <= last && fEndFrame >= first) {
		const int32_t left = start < first ? ruler.left : FrameX(start);
		const int32_t right = fEndFrame > last ? ruler.right : FrameX(fEndFrame);
		g.SetColor(TimelineDrawAlpha(VD_ThemeColors::Selection, 128));
		g.FillRect(VD_Rect(left, ruler.top + 1, right, ruler.bottom - 1));
	}
	VD_Rect inRuler = ruler;
	if (layerMarks && repainted.Intersect(inRuler)) {
		TimelineDrawClip clip(g, inRuler, &repainted);
		const float middle = float(ruler.top + ruler.bottom) / 2.0f;
		const float edge = float(startEdge);
		g.SetColor(rgb_color {0, 128, 0, 255});
		g.SetSmoothing(true);
		g.BeginShape();
		g.AddLine(edge, float(ruler.top + 1), edge + float(fRulerHeight), middle);
		g.AddLine(edge + float(fRulerHeight), middle, edge, float(ruler.bottom - 1));
		g.AddLine(edge, float(ruler.bottom - 1), edge, float(ruler.top + 1));
		(void)g.EndShape();
		if (duration > 0) {
			const float x = float(endEdge);
			g.SetColor(rgb_color {128, 0, 0, 255});
			g.BeginShape();
			g.AddLine(x, float(ruler.top + 1), x - float(fRulerHeight), middle);
			g.AddLine(x - float(fRulerHeight), middle, x, float(ruler.bottom - 1));
			g.AddLine(x, float(ruler.bottom - 1), x, float(ruler.top + 1));
			(void)g.EndShape();
		}
		g.SetSmoothing(false);
		if (offsetDrag) {
			const int32_t n = std::max(1, TimelineDrawRound(8.0 / fFrameWidth * 12.0));
			g.SetColor(rgb_color {0, 128, 0, 255});
			const float radius = float(ruler.bottom - ruler.top - 10) / 2.0f;
			for (int32_t f = first; f <= last && radius > 0.0f; f++) {
				if ((int64_t(f) + offset) % n == 0)
					g.FillCircle(VD_Vector2(float(FrameX(f)), middle), radius);
			}
		}
	}

	const KovoModelState& model = KovoModelState::Instance();
	const int32_t half = fFrameWidth / 2;
	const auto playMarker = [&](int32_t frame, rgb_color color) {
		if (frame <= 0 || frame < first || frame > last)
			return;
		const int32_t x = FrameX(frame);
		g.SetColor(color);
		g.FillRect(VD_Rect(x - half, ruler.top + 1, x + half, ruler.bottom - 1));
	};
	playMarker(model.playStart, rgb_color {0, 255, 0, 192});
	playMarker(model.playEnd, rgb_color {255, 0, 0, 192});

	if (current >= first && current <= last) {
		const int32_t x = FrameX(current);
		g.SetColor(VD_ThemeColors::HighlightColor);
		for (int32_t i = 1; i <= 4; i++)
			g.DrawHorizontalLine(float(x - i), float(x + i), float(ruler.bottom - i));
	}
	for (int32_t frame : {hoverFrame, dragFrame}) {
		if (frame < first || frame > last)
			continue;
		const int32_t x = FrameX(frame);
		g.SetColor(VD_ColorOps::BlendColors(
		    0.75f, VD_ThemeColors::HighlightColor, VD_ThemeColors::Selection));
		g.FillRect(VD_Rect(x - 1, ruler.top, x + 1, ruler.bottom));
	}

	const int32_t step = RulerLabelStep(rate, fFrameWidth);
	g.SetFont(CurrentRegularFont);
	for (int32_t f = first; f <= last; f++) {
		const int32_t x = FrameX(f);
		if (!reaches(x, 16))
			continue;
		const bool numbered = f % step == 0;
		g.SetColor(VD_ThemeColors::WidgetOutline);
		g.DrawVerticalLine(float(ruler.bottom - (numbered ? 3 : 1)), float(ruler.bottom), float(x));
		if (numbered) {
			g.SetColor(f == 0 ? VD_ThemeColors::HighlightColor : VD_ThemeColors::Text);
			g.DrawTextInRect(VD_String("%d", f).Buffer(),
			    VD_Rect(x - 16, ruler.top, x + 16, ruler.bottom), 4, 0);
		}
	}

	const VD_Rect both = RulerAndOnionRect();
	const VD_Rect onion(both.left, ruler.bottom + 1, both.right, both.bottom);
	g.FillGradientRect(
	    onion, 0.0f, true, VD_ThemeColors::ButtonGradient2, VD_ThemeColors::ButtonGradient1);
	g.SetColor(VD_ThemeColors::WidgetShadow);
	g.DrawHorizontalLine(float(onion.left), float(onion.right), float(onion.bottom));
	for (int32_t f = first; f <= last; f++) {
		if (reaches(FrameX(f), 0))
			g.DrawVerticalLine(float(onion.top + 6), float(onion.bottom - 6), float(FrameX(f)));
	}
	if (fDocument->fOnionsEnabled) {
		g.SetColor(TimelineDrawAlpha(VD_ThemeColors::HighlightColor, 128));
		for (int32_t frame : fDocument->fOnionFrames) {
			if (frame < first || frame > last)
				continue;
			const int32_t x = FrameX(frame);
			g.FillRect(VD_Rect(x - (half - 1), onion.top + 2, x + (half - 1), onion.bottom - 2));
		}
	}
	g.ResetClip();
}

void TimelineWnd::_DrawChannelArea(VD_Graphics& g)
{
	const VD_Rect area = ChannelAreaRect();
	const KovoModelState& model = KovoModelState::Instance();
	const AppPreferences& prefs = AppPrefs();
	const rgb_color window = VD_ThemeColors::WindowBackground;
	KovoLayer* layer = fDocument->CurrentLayer();
	const bool showsAction = layer != nullptr && layer->CurrentAction()[0] != '\0';
	const rgb_color selection
	    = {model.selectionColor[0], model.selectionColor[1], model.selectionColor[2], 255};
	rgb_color base = window;
	if (model.editMultipleKeys)
		base = VD_ColorOps::BlendColors(0.75f, selection, window);
	else if (showsAction) {
		const char* action = layer->CurrentAction();
		if (layer->IsSmartBoneAction(action))
			base = prefs.smartBoneActionCol;
		else if (layer->ActionDuration(action) == 1)
			base = prefs.morphActionCol;
		else
			base = prefs.actionCol;
	}
	base.a = 255;
	TimelineDrawClip clip(g, area);
	if (fViewMode != kChannelsMode || showsAction || model.editMultipleKeys) {
		g.SetColor(base);
		g.FillRect(area);
	}
	const int32_t first = fFirstVisibleFrame;
	const int32_t last = fLastVisibleFrame;
	const int32_t half = fFrameWidth / 2;
	const auto column = [&](int32_t frame) {
		const int32_t x = FrameX(frame);
		return VD_Rect(x - half + 1, area.top, std::min(x + half, area.right), area.bottom);
	};
	if (fViewMode != kSequencerMode) {
		const int32_t rowIndex = RowOfLayer(layer);
		const TimelineChannelData* row = Row(rowIndex);
		if (!fMultiLayer && row != nullptr) {
			const bool hasMore = row->shownTrack.CountKeys() > 1;
			const bool offAtZero = !row->shownTrack.GetValue(0);
			if (hasMore || offAtZero) {
				g.SetColor(rgb_color {uint8_t((4 * window.r + 255) / 5),
				    uint8_t((4 * window.g) / 5), uint8_t((4 * window.b) / 5), 255});
				for (int32_t f = first; f <= last; f++) {
					if (!row->shownTrack.GetValue(f))
						g.FillRect(column(f));
				}
			}
		}
		if (fHasAudioLevels) {
			const rgb_color disabled = VD_ThemeColors::DisabledText;
			g.SetColor(rgb_color {uint8_t((window.r + disabled.r) / 2),
			    uint8_t((window.g + disabled.g) / 2), uint8_t((window.b + disabled.b) / 2),
			    disabled.a});
			const int32_t middle = (area.top + area.bottom) / 2;
			const double halfHeight = (area.bottom - area.top + 1) / 2.0;
			for (int32_t f = first; f <= last; f++) {
				const float level = AudioLevel(f);
				if (!(level > 0.000001f))
					continue;
				const int32_t reach = TimelineDrawRound(level * halfHeight);
				VD_Rect bar = column(f);
				bar.top = middle - reach;
				bar.bottom = middle + reach;
				g.FillRect(bar);
			}
		}
	}
	const rgb_color inverted = TimelineDrawInverted(base);
	const int32_t rowsTop = area.top + fSecondsBandHeight;
	const int32_t interval = prefs.timelineFrameInterval;
	if (interval > 0) {
		g.SetColor(VD_ColorOps::BlendColors(0.8f, inverted, base));
		int32_t phase = prefs.timelineIntervalStartFrame;
		const int32_t startFrame = fDocument->StartFrame();
		for (int32_t f = first; f <= last; f++) {
			bool line = false;
			if (phase < 0)
				line = f >= startFrame && (f - startFrame) % interval == 0;
			else if (phase == 1)
				line = (f - 1) % interval == 0 && f >= 1;
			else
				line = f % interval == 0;
			if (line)
				g.DrawVerticalLine(float(rowsTop), float(area.bottom), float(FrameX(f)));
		}
	}
	const float rate = fDocument->Fps();
	const int32_t wholeRate = TimelineDrawRound(rate);
	// A rate that rounds below one frame per second has no seconds to mark.
	if (wholeRate >= 1) {
		const rgb_color shade = {
		    uint8_t(window.r * 3 / 4), uint8_t(window.g * 3 / 4), uint8_t(window.b * 3 / 4), 255};
		const rgb_color c1 = VD_ColorOps::BlendColors(0.25f, inverted, base);
		const rgb_color c2 = VD_ColorOps::BlendColors(0.25f, shade, base);
		const bool smpte = model.useSMPTE;
		g.SetFont(CurrentRegularFont);
		const double firstSecond = std::ceil(double(first) / rate) * rate;
		for (double k = firstSecond; k <= double(last); k += rate) {
			const int32_t frame = TimelineDrawRound(k);
			const int32_t x = FrameX(frame);
			g.SetColor(c1);
			g.DrawVerticalLine(float(rowsTop), float(area.bottom), float(x));
			g.SetColor(c2);
			g.DrawVerticalLine(float(rowsTop), float(area.bottom), float(x + 1));
			g.SetColor(c1);
			g.DrawTextInRect(SecondsLabel(frame, rate, smpte).c_str(),
			    VD_Rect(x - 8, area.top, x + 8, rowsTop - 1), 4, 4);
		}
	}
	_DrawDocumentMarkers(g);
	_DrawLayerMarkers(g);
}

void TimelineWnd::_DrawDocumentMarkers(VD_Graphics& g)
{
	if (CountRows() < 1 || fRows.front()->info.channelID != kTimelineDrawDocumentMarkers
	    || !IsRowShown(0))
		return;
	const VD_Rect area = ChannelAreaRect();
	const AnimString& markers = fDocument->fTimelineMarkers;
	const int32_t wholeRate = TimelineDrawRound(fDocument->Fps());
	const auto drawMarker = [&](int32_t frame, const InterpSetting& setting) {
		const int32_t label = setting.tags & 0x0F;
		if (label == 0)
			return;
		const rgb_color color = LabelColors::Get().ColorOf(label);
		const int32_t x = FrameX(frame);
		const int32_t end = x + setting.hold * fFrameWidth;
		if (setting.hold > 0) {
			g.SetColor(TimelineDrawAlpha(color, 50));
			g.FillRect(VD_Rect(x, area.top, end, area.bottom));
		}
		g.SetColor(TimelineDrawAlpha(color, 255));
		const auto line = [&](int32_t lineFrame, int32_t lineX) {
			const bool onSecond = wholeRate >= 1 && lineFrame % wholeRate == 0;
			g.DrawVerticalLine(float(area.top + (onSecond ? fSecondsBandHeight : 0)),
			    float(area.bottom), float(lineX));
		};
		line(frame, x);
		line(frame, x + 1);
		if (setting.hold > 0) {
			line(frame + setting.hold, end);
			line(frame + setting.hold, end - 1);
		}
	};
	TimelineDrawClip clip(g, area);
	for (int32_t id = 0; id < markers.CountKeys(); id++) {
		const int32_t frame = markers.GetKeyWhen(id);
		if (frame < kTimelineDrawFirstMarkerFrame)
			continue;
		if (frame > fLastVisibleFrame)
			break;
		InterpSetting setting;
		markers.GetKeyInterpByID(id, setting);
		drawMarker(frame, setting);
		if (setting.interpMode != INTERP_CYCLE)
			continue;
		const int32_t stop = id + 1 < markers.CountKeys()
		    ? std::min(markers.GetKeyWhen(id + 1) - 1, fLastVisibleFrame)
		    : fLastVisibleFrame;
		for (int32_t f = std::max(frame + 1, fFirstVisibleFrame); f <= stop; f++) {
			const int32_t source = TimelineDrawCycleSource(markers, f, frame, setting);
			if (source < 0 || !markers.HasKey(source))
				continue;
			InterpSetting repeated;
			markers.GetKeyInterp(source, repeated);
			drawMarker(f, repeated);
		}
	}
}

void TimelineWnd::_DrawLayerMarkers(VD_Graphics& g)
{
	if (CountRows() < 2 || fRows[1]->info.channelID != kTimelineDrawLayerMarkers)
		return;
	const TimelineChannelData& row = *fRows[1];
	AnimChannel* channel = row.Channel(0, fDocument, true);
	if (channel == nullptr || channel->CountKeys() == 0)
		return;
	const int32_t centre = RowCentreY(1);
	if (centre < 0)
		return;
	const VD_Rect area = ChannelAreaRect();
	TimelineDrawClip clip(g, VD_Rect(area.left, NameColumnRect().top, area.right, area.bottom));
	const auto drawBand = [&](int32_t frame, const InterpSetting& setting) {
		const int32_t label = setting.tags & 0x0F;
		if (label == 0 || setting.hold <= 0)
			return;
		const rgb_color color = LabelColors::Get().ColorOf(label);
		const VD_Rect band(
		    FrameX(frame), centre - 8, FrameX(frame) + setting.hold * fFrameWidth, centre + 9);
		g.SetColor(TimelineDrawAlpha(color, 50));
		g.FillRect(band);
		g.SetColor(TimelineDrawAlpha(color, 255));
		g.FrameRect(band);
	};
	for (int32_t id = 0; id < channel->CountKeys(); id++) {
		const int32_t frame = channel->GetKeyWhen(id) - row.frameOffset;
		if (frame > fLastVisibleFrame)
			break;
		InterpSetting setting;
		channel->GetKeyInterpByID(id, setting);
		drawBand(frame, setting);
		if (setting.interpMode != INTERP_CYCLE)
			continue;
		const int32_t keyFrame = channel->GetKeyWhen(id);
		const int32_t stop = id + 1 < channel->CountKeys()
		    ? std::min(channel->GetKeyWhen(id + 1) - row.frameOffset - 1, fLastVisibleFrame)
		    : fLastVisibleFrame;
		for (int32_t f = std::max(frame + 1, fFirstVisibleFrame); f <= stop; f++) {
			const int32_t source
			    = TimelineDrawCycleSource(*channel, f + row.frameOffset, keyFrame, setting);
			if (source < 0 || !channel->HasKey(source))
				continue;
			InterpSetting repeated;
			channel->GetKeyInterp(source, repeated);
			drawBand(f, repeated);
		}
	}
}

bool TimelineWnd::_SaveColumn(VD_Graphics& g, int32_t x, VD_BaseImage& into) const
{
	const VD_Rect area = ChannelAreaRect();
	const int32_t scale = g.ViewPixelScaling();
	VD_PixelBuffer source;
	if (g.TargetSubBufferScaled(source, VD_Rect(x, area.top, x, area.bottom)) != 0
	    || into.Allocate(scale, scale * (area.bottom - area.top + 1), 32) != 0)
		return false;
	source.Blit(*into.Buffer(), 0, 0);
	return true;
}

void TimelineWnd::_DrawPlayheadLine(VD_Graphics& g, int32_t x)
{
	const VD_Rect area = ChannelAreaRect();
	g.SetColor(VD_ThemeColors::HighlightColor);
	g.DrawVerticalLine(float(area.top - fOnionStripHeight), float(area.bottom), float(x));
}

bool TimelineWnd::_IsFrameVisible(int32_t frame) const
{
	return frame >= fFirstVisibleFrame && frame <= fLastVisibleFrame;
}

void TimelineWnd::_MovePlayhead(VD_Graphics& g)
{
	if (fPlayheadColumnX >= 0) {
		const VD_Rect area = ChannelAreaRect();
		VD_PixelBuffer target;
		if (g.TargetSubBufferScaled(
		        target, VD_Rect(fPlayheadColumnX, area.top, fPlayheadColumnX, area.bottom))
		    == 0)
			fPlayheadColumn.Buffer()->Blit(target, 0, 0);
		fPlayheadColumnX = -1;
	}
	const int32_t current = fDocument->CurrentFrame();
	if (!_IsFrameVisible(current))
		return;
	const int32_t x = FrameX(current);
	if (_SaveColumn(g, x, fPlayheadColumn))
		fPlayheadColumnX = x;
	_DrawPlayheadLine(g, x);
}

bool TimelineWnd::_BeginPlayhead(VD_Graphics& g)
{
	fPlayheadColumnX = -1;
	const int32_t current = fDocument->CurrentFrame();
	return _IsFrameVisible(current) && _SaveColumn(g, FrameX(current), fPlayheadUnderRows);
}

void TimelineWnd::_FinishPlayhead(VD_Graphics& g, bool savedUnderRows)
{
	const int32_t current = fDocument->CurrentFrame();
	if (!_IsFrameVisible(current))
		return;
	const int32_t x = FrameX(current);
	// The finished picture without the line: what a step forwards puts back.
	const bool saved = savedUnderRows && _SaveColumn(g, x, fPlayheadColumn);
	_DrawPlayheadLine(g, x);
	if (!saved)
		return;
	fPlayheadColumnX = x;
	// What the view mode drew lies over the line: where it changed the column, its pixels go
	// back over the line.
	const VD_Rect area = ChannelAreaRect();
	VD_PixelBuffer target;
	if (g.TargetSubBufferScaled(target, VD_Rect(x, area.top, x, area.bottom)) != 0
	    || target.bytesPerPixel != 4)
		return;
	const VD_PixelBuffer& drawn = *fPlayheadColumn.Buffer();
	const VD_PixelBuffer& before = *fPlayheadUnderRows.Buffer();
	const int32_t width = std::min(target.width, drawn.width);
	const int32_t height = std::min(target.height, drawn.height);
	for (int32_t y = 0; y < height; y++) {
		const auto* over
		    = reinterpret_cast<const uint32_t*>(drawn.data + ptrdiff_t(y) * drawn.rowBytes);
		const auto* under
		    = reinterpret_cast<const uint32_t*>(before.data + ptrdiff_t(y) * before.rowBytes);
		auto* to = reinterpret_cast<uint32_t*>(target.data + ptrdiff_t(y) * target.rowBytes);
		for (int32_t i = 0; i < width; i++) {
			if (over[i] != under[i])
				to[i] = over[i];
		}
	}
}

void TimelineWnd::_DrawLabelColumn(VD_Graphics& g)
{
	fRowsHeight = 0;
	const VD_Rect names = NameColumnRect();
	TimelineDrawClip clip(g, names);
	const KovoLayer* current = fDocument->CurrentLayer();
	const bool showsAction = current != nullptr && current->CurrentAction()[0] != '\0';
	if (fViewMode != kChannelsMode || showsAction) {
		g.SetColor(VD_ThemeColors::WindowBackground);
		g.FillRect(names);
	}
	const int32_t start = names.top + (fMultiLayer ? kRowHeight : 0) - fRowScroll;
	int32_t y = start;
	bool anyShown = false;
	bool gapAdded = false;
	for (int32_t i = 0; i < CountRows(); i++) {
		const TimelineChannelData& row = *fRows[size_t(i)];
		const bool shown = IsRowShown(i) && (fViewMode != kMotionGraphMode || row.info.graphable);
		if (shown && (y + kRowHeight < names.top || y > names.bottom)) {
			// Out of the column: counted, not drawn.
			fRowsHeight = (y - start) + 2 * kRowHeight;
			y += kRowHeight;
			anyShown = true;
			gapAdded = false;
		} else if (shown) {
			const VD_Rect box(0, y, 23, y + kRowHeight - 1);
			rgb_color color;
			if (fViewMode == kMotionGraphMode && row.info.graphable && RowColor(i, color)) {
				g.SetColor(color);
				g.FillRect(box);
			}
			if (row.layer != nullptr && row.layer->IsReferencedLayer() && !row.IsDocumentRow()) {
				AnimChannel* first = row.Channel(0, fDocument, true);
				if (first != nullptr && !first->LayerChannelFlag()) {
					g.SetColor(TimelineDrawAlpha(VD_ThemeColors::Selection, 128));
					g.FillRect(box);
				}
			}
			int32_t iconWidth = 16;
			if (row.info.icon != nullptr && row.info.icon->data != nullptr) {
				auto* icon = const_cast<VD_PixelBuffer*>(row.info.icon);
				g.CompositeImage(icon, float(box.left), float(box.top), false);
				iconWidth = icon->width;
				if (row.isDimensionRow) {
					VD_PixelBuffer* badge
					    = fDimensionImages[size_t(std::clamp(row.dimension, 0, 2))];
					if (badge != nullptr && badge->data != nullptr)
						g.CompositeImage(badge, float(box.left + icon->width - badge->width),
						    float(box.top + icon->height - badge->height), false);
				}
			}
			if (row.info.channelID != kTimelineDrawBoneGroup
			    && row.info.channelID != kTimelineDrawBoneGroupParts) {
				VD_PixelBuffer* mute = fPanelImages[size_t(row.muteState == 0 ? kTimelineDrawMuteOn
				        : row.muteState == 1                                  ? kTimelineDrawMuteOff
				                             : kTimelineDrawMutePartial)];
				if (mute != nullptr && mute->data != nullptr)
					g.CompositeImage(
					    mute, float(iconWidth + 4), float(y + 8 - mute->height / 2), false);
			}
			fRowsHeight = (y - start) + 2 * kRowHeight;
			y += kRowHeight;
			anyShown = true;
			gapAdded = false;
		}
		if (row.info.lastInGroup && anyShown && !gapAdded) {
			y += kRowHeight;
			gapAdded = true;
		}
	}
}
