// The Timeline panel's Motion Graph view: channel values plotted against the frames with value
// labels and guide lines, the keys and Bezier handles of the solo row, the segment points the
// mouse handling hit-tests, and the key, handle and value drags on that row.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "panels/timeline/timelinetoolbarview.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"

namespace {

constexpr float kTimelineGraphDegreesPerRadian = 180.0f / 3.1415927f;
constexpr float kTimelineGraphMinRange = 0.001f;
constexpr float kTimelineGraphMaxRange = 10000.0f;
// A press this close to a key or handle end (pixels) grabs it.
constexpr int32_t kTimelineGraphHitDistance = 4;
constexpr float kTimelineGraphMaxHandleAngle = 1.553343f;
constexpr float kTimelineGraphFollowTolerance = 0.0017453294f;
constexpr rgb_color kTimelineGraphDimensionColors[]
    = {{255, 0, 0, 255}, {0, 208, 0, 255}, {0, 0, 255, 255}};

int32_t TimelineGraphRound(double value)
{
	return int32_t(std::lround(value));
}

bool TimelineGraphDegrees(const TimelineChannelData& row)
{
	return row.info.angular && bool(KovoModelState::Instance().useDegreesInTimeline);
}

// The number of plotted components of a channel: 1, 2 or 3; 0 for colour and text channels.
int32_t TimelineGraphDimensions(const AnimChannel* channel)
{
	if (channel == nullptr)
		return 0;
	switch (channel->ChannelType()) {
	case CHANNEL_VAL:
	case CHANNEL_BOOL:
		return 1;
	case CHANNEL_VEC2:
		return 2;
	case CHANNEL_VEC3:
		return 3;
	default:
		return 0;
	}
}

// A channel's raw value (radians for angles) of one component at a channel frame.
float TimelineGraphRawValue(const AnimChannel* channel, int32_t frame, int32_t dimension)
{
	switch (channel->ChannelType()) {
	case CHANNEL_VAL:
		return static_cast<const AnimVal*>(channel)->GetValue(frame);
	case CHANNEL_BOOL:
		return static_cast<const AnimBool*>(channel)->GetValue(frame) ? 1.0f : 0.0f;
	case CHANNEL_VEC2: {
		const VD_Vector2 v = static_cast<const AnimVec2*>(channel)->GetValue(frame);
		return dimension == 1 ? v.y : v.x;
	}
	case CHANNEL_VEC3: {
		const VD_Vector3 v = static_cast<const AnimVec3*>(channel)->GetValue(frame);
		return dimension == 2 ? v.z : dimension == 1 ? v.y : v.x;
	}
	default:
		return 0.0f;
	}
}

// The handle vectors of the segment from a key at a to the next key at n, in (frames, value)
// units, read from the key's record for one dimension.
VD_Vector2 TimelineGraphOutHandle(
    const InterpSetting& setting, int32_t a, int32_t n, int32_t dimension)
{
	const float length = float(n - a) * setting.BezierOutPercentage(dimension);
	const float angle = setting.BezierOutAngle(dimension);
	return VD_Vector2(length * std::cos(angle), length * std::sin(angle));
}

VD_Vector2 TimelineGraphInHandle(
    const InterpSetting& setting, int32_t a, int32_t n, int32_t dimension)
{
	const float length = float(a - n) * setting.BezierInPercentage(dimension);
	const float angle = setting.BezierInAngle(dimension);
	return VD_Vector2(length * std::cos(angle), length * std::sin(angle));
}

template <typename Target> void TimelineGraphSendTo(Target* view, int32_t code)
{
	if (view == nullptr)
		return;
	VD_Message message(code);
	view->HandleMessage(&message);
}

} // namespace

void TimelineWnd::SetGraphView(float range, float centre)
{
	fGraphRange = std::isfinite(range)
	    ? std::clamp(range, kTimelineGraphMinRange, kTimelineGraphMaxRange)
	    : 6.0f;
	fGraphCentre = std::isfinite(centre) ? centre : 0.0f;
}

void TimelineWnd::AutoZoomValues()
{
	if (fDocument == nullptr)
		return;
	float high = -1000000.0f;
	float low = 1000000.0f;
	const TimelineChannelData* row = Row(fSoloGraphRow);
	if (row == nullptr) {
		high = 3.0f;
		low = -3.0f;
	}
	for (int32_t sub = 0; row != nullptr && sub < row->info.subChannelCount; sub++) {
		AnimChannel* channel = row->Channel(sub, fDocument, true);
		if (channel == nullptr)
			continue;
		if (channel->CountKeys() < 2) {
			high = 3.0f;
			low = -3.0f;
		}
		const int32_t dimensions = TimelineGraphDimensions(channel);
		for (int32_t id = 0; id < channel->CountKeys(); id++) {
			for (int32_t d = 0; d < dimensions; d++) {
				const float value
				    = GraphValueOf(fSoloGraphRow, channel, channel->GetKeyWhen(id), d);
				high = std::max(high, value);
				low = std::min(low, value);
			}
		}
	}
	// A row with no values to take in keeps the default span.
	if (high < low) {
		high = 3.0f;
		low = -3.0f;
	}
	fGraphCentre = -(high + low) / 2.0f;
	fGraphRange = std::clamp(high - low, kTimelineGraphMinRange, kTimelineGraphMaxRange);
	if (fToolbar != nullptr)
		fToolbar->ShowGraphValues(fGraphRange, fGraphCentre);
}

float TimelineWnd::GraphScale() const
{
	const VD_Rect area = ChannelAreaRect();
	const double half = double(area.bottom - area.top + 1 - fSecondsBandHeight) / 2.0;
	return float(-half / (0.55 * double(fGraphRange)));
}

int32_t TimelineWnd::GraphValueY(float value) const
{
	const VD_Rect area = ChannelAreaRect();
	const double half = double(area.bottom - area.top + 1 - fSecondsBandHeight) / 2.0;
	return area.top + fSecondsBandHeight
	    + TimelineGraphRound(
	        half - (double(value) + fGraphCentre) * half / (0.55 * double(fGraphRange)));
}

float TimelineWnd::GraphValueAt(int32_t y) const
{
	const VD_Rect area = ChannelAreaRect();
	const double half = double(area.bottom - area.top + 1 - fSecondsBandHeight) / 2.0;
	if (!(half > 0.0))
		return -fGraphCentre;
	const double local = double(y - area.top - fSecondsBandHeight);
	return float((half - local) * 0.55 * double(fGraphRange) / half - fGraphCentre);
}

float TimelineWnd::GraphValueOf(
    int32_t row, AnimChannel* channel, int32_t channelFrame, int32_t dimension) const
{
	const TimelineChannelData* data = Row(row);
	if (channel == nullptr || data == nullptr)
		return 0.0f;
	float value = TimelineGraphRawValue(channel, channelFrame, dimension);
	if (channel->ChannelType() != CHANNEL_BOOL && TimelineGraphDegrees(*data))
		value *= kTimelineGraphDegreesPerRadian;
	return value;
}

void TimelineWnd::GraphGuides(std::array<float, 5>& values, std::array<int32_t, 5>& heights) const
{
	const VD_Rect area = ChannelAreaRect();
	const double c = double(area.bottom - area.top + 1 - fSecondsBandHeight) / 2.0;
	const double at[5] = {c, c - c / 1.1, c + c / 1.1, c - c / 2.2, c + c / 2.2};
	const float centre = fGraphCentre;
	const float range = fGraphRange;
	// Adding 0 turns a negative zero into 0, so the centre label never reads "-0.00".
	values = {-centre + 0.0f, range / 2.0f - centre + 0.0f, -centre - range / 2.0f + 0.0f,
	    range / 4.0f - centre + 0.0f, -centre - range / 4.0f + 0.0f};
	for (size_t i = 0; i < 5; i++)
		heights[i] = area.top + fSecondsBandHeight + TimelineGraphRound(at[i]);
}

std::string TimelineWnd::GraphLabel(float value)
{
	return VD_String("%0.2f", double(value + 0.0f)).Buffer();
}

void TimelineWnd::DrawMotionGraph(VD_Graphics& g)
{
	if (fDocument == nullptr)
		return;
	int32_t first = 0;
	int32_t last = 0;
	VisibleFrameRange(first, last);
	const VD_Rect area = ChannelAreaRect();
	const int32_t graphTop = area.top + fSecondsBandHeight;
	g.SetClipRect(VD_Rect(area.left, graphTop, area.right, area.bottom));

	rgb_color guide
	    = VD_ColorOps::BlendColors(0.5f, VD_ThemeColors::WindowBackground, VD_ThemeColors::Text);
	guide.a = VD_ThemeColors::WindowBackground.a;
	std::array<float, 5> values {};
	std::array<int32_t, 5> heights {};
	GraphGuides(values, heights);
	g.SetColor(guide);
	g.SetFont(CurrentRegularFont);
	for (size_t i = 0; i < 5; i++) {
		const int32_t y = heights[i];
		if (CurrentRegularFont != nullptr && (g.ViewPixelScaling() > 1 || y + 6 >= graphTop)) {
			g.MoveTo(float(area.left + 2), float(y + 6));
			g.DrawText(GraphLabel(values[i]).c_str(), 2, 2);
		}
		g.DrawHorizontalLine(float(area.left + 32), float(area.right), float(y));
	}

	const int32_t solo = fSoloGraphRow;
	for (int32_t i = 0; i < CountRows(); i++) {
		TimelineChannelData& row = *fRows[size_t(i)];
		rgb_color color;
		if (!IsRowShown(i) || !row.info.graphable || !RowColor(i, color)
		    || row.info.subChannelCount != 1)
			continue;
		AnimChannel* channel = row.Channel(0, fDocument, true);
		const int32_t dimensions = TimelineGraphDimensions(channel);
		if (dimensions == 0)
			continue;
		const int32_t offset = row.IsDocumentRow() ? 0 : row.frameOffset;
		int32_t start = first;
		if (!row.mergedKeys.HasKey(first)) {
			const int32_t before = row.mergedKeys.KeyBefore(first);
			if (before >= 0) {
				const int32_t keyFrame = row.mergedKeys.GetKeyWhen(before);
				if (keyFrame + row.KeyModeValue(keyFrame) >= first || row.IsPoseKey(keyFrame))
					start = keyFrame;
			}
		}
		for (int32_t d = 0; d < dimensions; d++) {
			g.SetColor(i == solo && dimensions > 1 ? kTimelineGraphDimensionColors[d] : color);
			int32_t previousX = 0;
			int32_t previousY = 0;
			for (int32_t f = start; f <= last; f++) {
				const int32_t x = FrameX(f);
				const int32_t y = GraphValueY(GraphValueOf(i, channel, f + offset, d));
				if (f > start)
					g.DrawLine(float(previousX), float(previousY), float(x), float(y));
				previousX = x;
				previousY = y;
			}
		}
		if (i != solo || channel->CountKeys() == 0)
			continue;
		const int32_t lastKey
		    = std::min(channel->GetKeyWhen(channel->CountKeys() - 1) - offset, last);
		std::vector<int32_t> keys;
		for (int32_t id = 0; id < row.mergedKeys.CountKeys(); id++) {
			const int32_t frame = row.mergedKeys.GetKeyWhen(id);
			if (frame >= start && frame <= lastKey)
				keys.push_back(frame);
		}
		for (int32_t frame : keys) {
			for (int32_t d = 0; d < dimensions; d++) {
				const int32_t y = GraphValueY(GraphValueOf(i, channel, frame + offset, d));
				DrawBezierHandles(g, FrameX(frame), y, i, frame, offset, channel, d,
				    channel->ChannelType() == CHANNEL_BOOL ? 1 : dimensions);
			}
		}
		for (int32_t frame : keys) {
			for (int32_t d = 0; d < dimensions; d++) {
				const int32_t y = GraphValueY(GraphValueOf(i, channel, frame + offset, d));
				DrawKey(g, FrameX(frame), y, row, frame, offset);
			}
		}
	}
	g.ResetClip();
}

void TimelineWnd::DrawBezierHandles(VD_Graphics& g, int32_t x, int32_t y, int32_t row,
    int32_t frame, int32_t frameOffset, AnimChannel* channel, int32_t dimension,
    int32_t dimensionCount)
{
	const TimelineChannelData* data = Row(row);
	if (channel == nullptr || data == nullptr)
		return;
	const int32_t a = frame + frameOffset;
	const int32_t at = channel->HasKey(a) ? channel->FindKeyIndex(a) : -1;
	const rgb_color handle = dimensionCount > 1
	    ? kTimelineGraphDimensionColors[std::clamp(dimension, 0, 2)]
	    : VD_ThemeColors::Text;
	const float scale = GraphScale();
	const float toDegrees = TimelineGraphDegrees(*data) ? kTimelineGraphDegreesPerRadian : 1.0f;
	const auto draw = [&](const VD_Vector2& vector) {
		const float endX = float(x) + vector.x * float(fFrameWidth);
		const float endY = float(y) + vector.y * toDegrees * scale;
		g.SetColor(VD_ThemeColors::Text);
		g.DrawLine(float(x), float(y), endX, endY);
		g.SetColor(handle);
		if (dimensionCount == 1)
			g.DrawMarker(endX, endY);
		else
			g.FillSquare(endX, endY, 2.0f);
	};
	g.SetSmoothing(true);
	const int32_t next = channel->KeyAfter(a);
	if (at >= 0 && next >= 0 && channel->GetKeyInterpModeByID(at) == INTERP_BEZIER) {
		InterpSetting setting;
		channel->GetKeyInterpByID(at, setting);
		draw(TimelineGraphOutHandle(setting, a, channel->GetKeyWhen(next), dimension));
	}
	const int32_t previous = channel->KeyBefore(a);
	if (previous >= 0 && channel->GetKeyInterpModeByID(previous) == INTERP_BEZIER) {
		InterpSetting setting;
		channel->GetKeyInterpByID(previous, setting);
		// The previous key's incoming handle arrives here and points back to it.
		draw(TimelineGraphInHandle(setting, channel->GetKeyWhen(previous), a, dimension));
	}
	g.SetSmoothing(false);
}

int32_t TimelineWnd::GraphSegmentPoints(AnimChannel* channel, int32_t frame, int32_t frameOffset,
    int32_t dimension, int32_t row, VD_Vector2 points[4]) const
{
	const TimelineChannelData* data = Row(row);
	if (channel == nullptr || data == nullptr)
		return 0;
	const VD_Rect area = ChannelAreaRect();
	const float top = float(area.top + fSecondsBandHeight);
	const float half = float(area.bottom - area.top + 1 - fSecondsBandHeight) / 2.0f;
	const float scale = GraphScale();
	const int32_t b = frame + frameOffset;
	const auto map = [&](int32_t channelFrame) {
		return VD_Vector2(float(FrameX(channelFrame - frameOffset)),
		    top + half
		        + (GraphValueOf(row, channel, channelFrame, dimension) + fGraphCentre) * scale);
	};
	points[0] = map(b);
	const int32_t next = channel->KeyAfter(b);
	if (next < 0)
		return 1;
	const int32_t n = channel->GetKeyWhen(next);
	points[3] = map(n);
	if (!channel->HasKey(b) || channel->GetKeyInterpMode(b) != INTERP_BEZIER)
		return 2;
	InterpSetting setting;
	channel->GetKeyInterp(b, setting);
	const float toDegrees = TimelineGraphDegrees(*data) ? kTimelineGraphDegreesPerRadian : 1.0f;
	const VD_Vector2 out = TimelineGraphOutHandle(setting, b, n, dimension);
	const VD_Vector2 in = TimelineGraphInHandle(setting, b, n, dimension);
	points[1] = VD_Vector2(
	    points[0].x + out.x * float(fFrameWidth), points[0].y + out.y * toDegrees * scale);
	points[2] = VD_Vector2(
	    points[3].x + in.x * float(fFrameWidth), points[3].y + in.y * toDegrees * scale);
	return 4;
}

// #pragma mark - Graph gestures

namespace {

// A Bezier segment whose other end stays keeps its handle lengths in frames when the key at id
// moves by g: the percentages of the record that owns the segment are divided by the ratio of
// the new length to the old.
void TimelineGraphKeepHandleLengths(AnimChannel& channel, int32_t id, int32_t g)
{
	const int32_t frame = channel.GetKeyWhen(id);
	const auto rescale = [&](int32_t owner, int32_t oldLength, int32_t newLength) {
		if (oldLength == 0 || channel.GetKeyInterpModeByID(owner) != INTERP_BEZIER)
			return;
		const float ratio = float(newLength) / float(oldLength);
		if (std::fabs(ratio) < 1e-6f || std::fabs(ratio - 1.0f) < 1e-6f)
			return;
		InterpSetting setting;
		channel.GetKeyInterpByID(owner, setting);
		for (int32_t d = 0; d < 3; d++) {
			setting.SetBezierOutPercentage(
			    d, std::clamp(std::fabs(setting.BezierOutPercentage(d) / ratio), 0.05f, 1.0f));
			setting.SetBezierInPercentage(
			    d, std::clamp(std::fabs(setting.BezierInPercentage(d) / ratio), 0.05f, 1.0f));
		}
		channel.SetKeyInterpByID(owner, setting);
	};
	if (id + 1 < channel.CountKeys() && !channel.IsKeySelectedByID(id + 1)) {
		const int32_t next = channel.GetKeyWhen(id + 1);
		rescale(id, next - frame, next - frame - g);
	}
	if (id > 0 && !channel.IsKeySelectedByID(id - 1)) {
		const int32_t previous = channel.GetKeyWhen(id - 1);
		rescale(id - 1, frame - previous, frame + g - previous);
	}
}

} // namespace

int32_t TimelineWnd::GraphKeyAtPoint(VD_Point where, int32_t& curve) const
{
	const int32_t r = fSoloGraphRow;
	TimelineChannelData* row = Row(r);
	if (fDocument == nullptr || row == nullptr || row->info.subChannelCount != 1)
		return -1;
	AnimChannel* channel = row->Channel(0, fDocument, true);
	const int32_t dimensions = TimelineGraphDimensions(channel);
	if (dimensions == 0)
		return -1;
	const int32_t offset = row->IsDocumentRow() ? 0 : row->frameOffset;
	const int32_t v = FrameAtPoint(where);
	int32_t key = row->mergedKeys.HasKey(v) ? v : -1;
	if (key < 0) {
		const int32_t before = row->mergedKeys.KeyBefore(v);
		if (before >= 0) {
			const int32_t keyFrame = row->mergedKeys.GetKeyWhen(before);
			if (keyFrame + row->KeyModeValue(keyFrame) >= v)
				key = keyFrame;
		}
	}
	if (key < 0 || !channel->HasKey(key + offset))
		return -1;
	bool hit = false;
	// Components are tried x, y, z; the last one near enough wins.
	for (int32_t d = 0; d < dimensions; d++) {
		const int32_t y = GraphValueY(GraphValueOf(r, channel, key + offset, d));
		if (std::abs(where.y - y) <= kTimelineGraphHitDistance) {
			hit = true;
			curve = d;
		}
	}
	return hit ? key : -1;
}

bool TimelineWnd::_GraphMouseDown(
    VD_Point where, int32_t buttons, int32_t modifiers, int32_t clicks)
{
	if (fDocument == nullptr)
		return false;
	if (buttons == 2 && !panning && !valueZoomDrag) {
		_StartPan(where, modifiers);
		return true;
	}
	const int32_t r = fSoloGraphRow;
	TimelineChannelData* row = Row(r);
	if (row == nullptr)
		return false;
	AnimChannel* channel
	    = row->info.subChannelCount == 1 ? row->Channel(0, fDocument, true) : nullptr;
	const int32_t dimensions = TimelineGraphDimensions(channel);
	const int32_t offset = row->IsDocumentRow() ? 0 : row->frameOffset;
	int32_t v = FrameAtPoint(where);
	graphPressModifiers = modifiers;
	int32_t curve = 0;
	const int32_t key = dimensions > 0 ? GraphKeyAtPoint(where, curve) : -1;
	const bool keyHit = key >= 0;
	bool handleHit = false;
	if (keyHit) {
		graphCurve = curve;
		v = key;
	} else {
		for (int32_t id = 0; dimensions > 0 && !handleHit && id + 1 < channel->CountKeys(); id++) {
			if (channel->GetKeyInterpModeByID(id) != INTERP_BEZIER)
				continue;
			const int32_t keyFrame = channel->GetKeyWhen(id);
			for (int32_t d = 0; d < dimensions && !handleHit; d++) {
				VD_Vector2 points[4];
				if (GraphSegmentPoints(channel, keyFrame - offset, offset, d, r, points) < 4)
					continue;
				for (int32_t end : {1, 2}) {
					if (std::fabs(points[end].x - float(where.x)) > float(kTimelineGraphHitDistance)
					    || std::fabs(points[end].y - float(where.y))
					        > float(kTimelineGraphHitDistance))
						continue;
					handleHit = true;
					handleIsOut = end == 1;
					handleDimension = d;
					handleKeyFrame = keyFrame;
					graphPressPoint = graphLastPoint = where;
					pressPoint = lastPoint = where;
					graphFirstMovePending = firstMovePending = true;
					break;
				}
			}
		}
	}
	if (clicks >= 2 && buttons == 1) {
		if (row->info.subChannelCount == 1)
			_DoubleClickKeys(r, v);
		return true;
	}
	if (keyHit) {
		const bool selected = row->mergedKeys.IsKeySelected(key);
		if ((modifiers & 3) == 0 && !selected)
			DeselectAllKeys();
		// Control toggles an ordinary key; a cycle key is always selected.
		SetRowKeySelected(r, key, (modifiers & 2) == 0 || !selected || row->IsCycleKey(key), false);
		KovoModelState::Instance().timelineKeysSelected = true;
		if (FindLayer() != nullptr) {
			DrawTimeline(false);
			UpdateScreen();
		}
		if (buttons == 2) {
			if (fRightClickRepeat) {
				menuRow = r;
				menuFrame = key;
				_OpenKeyMenu(where, true);
			}
			return true;
		}
		graphPressPoint = graphLastPoint = where;
		graphFirstMovePending = true;
		graphKeyDragFrame = v;
		pressPoint = lastPoint = where;
		_StartKeyGesture(r, key, buttons, modifiers);
		if (keyScale) {
			graphScaleFrames = fScaleFrames[size_t(r)];
		} else if (keyDrag) {
			// The graph moves the key in time and value itself.
			keyDrag = false;
			graphKeyDrag = true;
			graphKeyDragFrame = FrameAtPoint(where);
		}
		return true;
	}
	if (buttons == 2) {
		if (fRightClickRepeat) {
			menuRow = r;
			menuFrame = v;
			_OpenKeyMenu(where, false);
		}
		return true;
	}
	if (handleHit) {
		handleDrag = true;
		fDocument->MarkModified();
		fDocument->PrepUndo(row->layer);
		return true;
	}
	_StartRubberBand(where, modifiers);
	return true;
}

void TimelineWnd::_GraphMouseMoved(VD_Point where)
{
	TimelineChannelData* row = Row(fSoloGraphRow);
	if (fDocument == nullptr || row == nullptr || (!handleDrag && !graphKeyDrag))
		return;
	AnimChannel* channel = row->Channel(0, fDocument, true);
	if (channel == nullptr)
		return;
	const int32_t offset = row->IsDocumentRow() ? 0 : row->frameOffset;
	const bool degrees = TimelineGraphDegrees(*row);
	if (handleDrag) {
		if (!channel->HasKey(handleKeyFrame))
			return;
		const int32_t id = channel->FindKeyIndex(handleKeyFrame);
		if (id + 1 >= channel->CountKeys())
			return;
		const int32_t nextFrame = channel->GetKeyWhen(id + 1);
		const int32_t attached = handleIsOut ? handleKeyFrame : nextFrame;
		const int32_t d = handleDimension;
		const float kx = float(FrameX(attached - offset));
		const float ky = float(GraphValueY(GraphValueOf(fSoloGraphRow, channel, attached, d)));
		const float length = float(FrameX(nextFrame - offset) - FrameX(handleKeyFrame - offset));
		const float scale = GraphScale();
		if (!(length > 0.0f) || scale == 0.0f)
			return;
		float dyv = (float(where.y) - ky) * float(fFrameWidth) / scale;
		if (degrees)
			dyv /= kTimelineGraphDegreesPerRadian;
		const float dx = float(where.x) - kx;
		const float percentage = std::clamp(std::sqrt(dx * dx + dyv * dyv) / length, 0.0f, 1.0f);
		float angle = handleIsOut ? std::atan2(dyv, dx) : std::atan2(-dyv, -dx);
		angle = std::clamp(angle, -kTimelineGraphMaxHandleAngle, kTimelineGraphMaxHandleAngle);
		InterpSetting setting;
		channel->GetKeyInterpByID(id, setting);
		if (setting.interpMode == INTERP_BEZIER) {
			const float previousAngle
			    = handleIsOut ? setting.BezierOutAngle(d) : setting.BezierInAngle(d);
			if (handleIsOut)
				setting.SetBezierOutPercentage(d, percentage);
			else
				setting.SetBezierInPercentage(d, percentage);
			// The handle on the other side of the same key point follows unless Alt is held.
			const bool alt = graphPressModifiers == 4;
			const int32_t neighbour = handleIsOut ? id - 1 : id + 1;
			if (!alt && neighbour >= 0 && neighbour < channel->CountKeys()
			    && channel->GetKeyInterpModeByID(neighbour) == INTERP_BEZIER) {
				InterpSetting other;
				channel->GetKeyInterpByID(neighbour, other);
				const float otherAngle
				    = handleIsOut ? other.BezierInAngle(d) : other.BezierOutAngle(d);
				if (std::fabs(otherAngle - previousAngle) <= kTimelineGraphFollowTolerance) {
					if (handleIsOut)
						other.SetBezierInAngle(d, angle);
					else
						other.SetBezierOutAngle(d, angle);
					channel->SetKeyInterpByID(neighbour, other);
				}
			}
			if (handleIsOut)
				setting.SetBezierOutAngle(d, angle);
			else
				setting.SetBezierInAngle(d, angle);
			channel->SetKeyInterp(handleKeyFrame, setting);
		}
		graphFirstMovePending = false;
		graphLastPoint = where;
	} else {
		const int32_t dragged = graphKeyDragFrame + offset;
		if (!channel->HasKey(dragged))
			return;
		float delta
		    = GraphValueAt(where.y) - GraphValueOf(fSoloGraphRow, channel, dragged, graphCurve);
		int32_t target = FrameAtPoint(where);
		if ((graphPressModifiers & 1) != 0) {
			if (std::abs(where.x - graphPressPoint.x) > std::abs(where.y - graphPressPoint.y))
				delta = 0.0f;
			else
				target = graphKeyDragFrame;
		}
		if (degrees)
			delta /= kTimelineGraphDegreesPerRadian;
		target = std::max(target, 1);
		const int32_t g = target - graphKeyDragFrame;
		ScrollToFrame(target, false);
		if (graphFirstMovePending) {
			graphFirstMovePending = false;
			fDocument->MarkModified();
			fDocument->PrepUndo(row->layer);
		}
		// Keys are walked so that a moving key never lands on one still to move.
		std::vector<int32_t> frames;
		for (int32_t id = 0; id < channel->CountKeys(); id++) {
			if (channel->IsKeySelectedByID(id))
				frames.push_back(channel->GetKeyWhen(id));
		}
		if (g > 0)
			std::reverse(frames.begin(), frames.end());
		for (int32_t frame : frames) {
			const int32_t id = channel->FindKeyIndex(frame);
			switch (channel->ChannelType()) {
			case CHANNEL_VAL: {
				auto* val = static_cast<AnimVal*>(channel);
				val->SetValue(frame, val->GetValue(frame) + delta);
				break;
			}
			case CHANNEL_BOOL: {
				auto* flag = static_cast<AnimBool*>(channel);
				flag->SetValue(frame, (flag->GetValue(frame) ? 1.0f : 0.0f) + delta >= 0.5f);
				break;
			}
			case CHANNEL_VEC2: {
				auto* vec = static_cast<AnimVec2*>(channel);
				VD_Vector2 value = vec->GetValue(frame);
				(graphCurve == 1 ? value.y : value.x) += delta;
				vec->SetValue(frame, value);
				break;
			}
			case CHANNEL_VEC3: {
				auto* vec = static_cast<AnimVec3*>(channel);
				VD_Vector3 value = vec->GetValue(frame);
				(graphCurve == 2 ? value.z : graphCurve == 1 ? value.y : value.x) += delta;
				vec->SetValue(frame, value);
				break;
			}
			default:
				break;
			}
			// Keys at frame 0 keep their frame.
			if (g != 0 && frame != 0) {
				TimelineGraphKeepHandleLengths(*channel, id, g);
				channel->SetKeyWhenNoRestriction(id, frame + g);
			}
		}
		channel->MakeKeyframesConsistent(false);
		SyncDimensionRow(*row, 0);
		graphKeyDragFrame = target;
		graphLastPoint = where;
	}
	if (row->layer != nullptr) {
		const int32_t current = fDocument->CurrentFrame();
		row->layer->SetCurFrame(0, false, false);
		row->layer->SetCurFrame(current, false, false);
	}
	RebuildRows(true);
	if (FindLayer() != nullptr) {
		DrawTimeline(false);
		UpdateScreen();
	}
	TimelineGraphSendTo(GetWnd(), kRedrawAll);
}

void TimelineWnd::_GraphMouseUp(VD_Point where)
{
	if (!handleDrag && !graphKeyDrag)
		return;
	handleDrag = false;
	graphKeyDrag = false;
	RebuildRows(true);
	if (FindLayer() != nullptr) {
		DrawTimeline(false);
		UpdateScreen();
	}
	TimelineGraphSendTo(FindLayer(), kMainLayerUpdate);
}

void TimelineWnd::GraphScaleValues(float factor)
{
	TimelineChannelData* row = Row(fSoloGraphRow);
	AnimChannel* channel = row != nullptr ? row->Channel(0, fDocument, true) : nullptr;
	const int32_t dimensions = TimelineGraphDimensions(channel);
	if (dimensions == 0 || graphScaleFrames.empty())
		return;
	const int32_t offset = row->IsDocumentRow() ? 0 : row->frameOffset;
	std::vector<int32_t> frames;
	for (int32_t frame : graphScaleFrames) {
		if (channel->HasKey(frame + offset))
			frames.push_back(frame + offset);
	}
	if (frames.empty())
		return;
	for (int32_t d = 0; d < dimensions; d++) {
		double mean = 0.0;
		for (int32_t frame : frames)
			mean += TimelineGraphRawValue(channel, frame, d);
		mean /= double(frames.size());
		for (int32_t frame : frames) {
			const float value
			    = float(mean + (double(TimelineGraphRawValue(channel, frame, d)) - mean) * factor);
			switch (channel->ChannelType()) {
			case CHANNEL_VAL:
				static_cast<AnimVal*>(channel)->SetValue(frame, value);
				break;
			case CHANNEL_BOOL:
				static_cast<AnimBool*>(channel)->SetValue(frame, value >= 0.5f);
				break;
			case CHANNEL_VEC2: {
				auto* vec = static_cast<AnimVec2*>(channel);
				VD_Vector2 v = vec->GetValue(frame);
				(d == 1 ? v.y : v.x) = value;
				vec->SetValue(frame, v);
				break;
			}
			case CHANNEL_VEC3: {
				auto* vec = static_cast<AnimVec3*>(channel);
				VD_Vector3 v = vec->GetValue(frame);
				(d == 2 ? v.z : d == 1 ? v.y : v.x) = value;
				vec->SetValue(frame, v);
				break;
			}
			default:
				break;
			}
		}
	}
}
