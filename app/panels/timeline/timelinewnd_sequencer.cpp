// The Timeline panel's Sequencer view: one lane per visible layer with bars where the layer is
// switched on (or its media plays), its switch-parent selections, its sound's waveform, type
// icon and name; the lane hit tests and the lane drag that changes a layer's timing.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "mainwindow/kovownd.h"

namespace {

// A lane without a fixed length reaches this frame.
constexpr int32_t kTimelineSequencerEndlessFrame = 1000000;
constexpr int32_t kTimelineSequencerMoverImage = 12;
constexpr int32_t kTimelineSequencerFBFImage = 5;
// AudioLayer::MaxAmplitude reports at least this; a clip that never rises above it is silent.
constexpr float kTimelineSequencerSilentPeak = 1e-4f;
// Media spans already open at the first visible frame start this far off screen.
constexpr int32_t kTimelineSequencerOffscreenFrames = 4;

int32_t TimelineSequencerRound(double value)
{
	return int32_t(std::lround(value));
}

// The image of a layer type: types 1 to 5 at 0 to 4, the frame-by-frame switch at 5, and types 6
// to 11 at 6 to 11.
int32_t TimelineSequencerIconIndex(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	if (type < LT_VECTOR || type > LT_TEXT)
		return -1;
	if (type == LT_SWITCH) {
		const auto* switchLayer = dynamic_cast<const SwitchLayer*>(layer);
		if (switchLayer != nullptr && switchLayer->IsFBFLayer())
			return kTimelineSequencerFBFImage;
	}
	return type <= LT_SWITCH ? type - 1 : type;
}

// The children of an expanded group in lane order (last index first), visible ones only.
void TimelineSequencerChildren(const KovoLayer* layer, std::vector<KovoLayer*>& children)
{
	children.clear();
	if (!layer->IsGroupType())
		return;
	const auto* group = dynamic_cast<const GroupLayer*>(layer);
	if (group == nullptr || !group->IsExpanded())
		return;
	const bool byDepth = group->IsLayerOrdered();
	const int32_t count = byDepth ? group->CountLayersByDepth() : group->CountLayers();
	for (int32_t i = count - 1; i >= 0; i--) {
		KovoLayer* child = byDepth ? group->LayerByDepth(i) : group->Layer(i);
		if (child != nullptr && child->IsVisible())
			children.push_back(child);
	}
}

// The media a lane plays: the clip's length in seconds, 0 when the lane has none to show (no
// clip, a clip without a rate, or a document rate of 0, which the media time divides by).
double TimelineSequencerMediaLength(KovoLayer* layer, float fps)
{
	const int32_t type = layer->LayerType();
	if ((type != LT_AUDIO && type != LT_IMAGE) || !(fps > 0.0f))
		return 0.0;
	auto* audio = dynamic_cast<AudioLayer*>(layer);
	if (audio == nullptr)
		return 0.0;
	const VD_SoundClip* clip = audio->SoundClip();
	if (clip != nullptr && clip->HasSamples() && clip->SampleRate() > 0)
		return double(clip->Frames()) / double(clip->SampleRate());
	auto* image = dynamic_cast<ImageLayer*>(layer);
	if (image != nullptr && image->IsMovieLayer()) {
		const float movieFps = image->MovieFps();
		if (movieFps > 0.0f && image->MovieDuration() > 0)
			return double(image->MovieDuration()) / double(movieFps);
	}
	return 0.0;
}

void TimelineSequencerSendToMainWindow(KovoWnd* owner, int32_t code)
{
	if (owner == nullptr)
		return;
	VD_Message message(code);
	owner->HandleMessage(&message);
}

} // namespace

void TimelineWnd::DrawSequencer(VD_Graphics& g)
{
	fSequencerRowCount = 0;
	if (fDocument == nullptr)
		return;
	const VD_Rect area = ChannelAreaRect();
	const int32_t rowsTop = area.top + fSecondsBandHeight;
	g.SetClipRect(VD_Rect(area.left, rowsTop, area.right, area.bottom));
	int32_t y = rowsTop - fRowScroll;
	for (int32_t i = fDocument->CountLayers() - 1; i >= 0; i--) {
		KovoLayer* layer = fDocument->Layer(i);
		if (layer != nullptr && layer->IsVisible())
			DrawSequencerLayer(g, layer, y);
	}
	g.ResetClip();
}

void TimelineWnd::DrawSequencerLayer(VD_Graphics& g, KovoLayer* layer, int32_t& y)
{
	const VD_Rect area = ChannelAreaRect();
	const int32_t rowsTop = area.top + fSecondsBandHeight;
	const int32_t top = y;
	const int32_t bottom = y + fSequencerRowHeight - 1;
	fSequencerRowCount++;
	y += fSequencerRowHeight;
	// A lane out of the area draws nothing, but its children still take their places.
	if (bottom >= rowsTop && top <= area.bottom) {
		const int32_t r = GetWidgetSpacing();
		const float radius = float(r);
		const int32_t o = layer->TotalTimingOffset();
		const int32_t duration = layer->LayerDuration();
		const int32_t end = duration < 1 ? kTimelineSequencerEndlessFrame : duration;
		const int32_t first = fFirstVisibleFrame;
		const int32_t last = fLastVisibleFrame;
		const int32_t left = FrameX(1 - o);
		const int32_t right = FrameX(end - o);
		const bool isCurrent = layer == fDocument->CurrentLayer();
		const bool moving
		    = isCurrent && sequencerDrag && sequencerDragLayer == layer && !sequencerUndoPending;
		const float fps = fDocument->Fps();

		const auto bar = [&](int32_t barLeft, int32_t barRight) {
			// Bars far beyond the area are cut to it, past the rounded corners.
			barLeft = std::max(barLeft, area.left - 4 * r - 8);
			barRight = std::min(barRight, area.right + 4 * r + 8);
			if (barRight <= barLeft)
				return;
			const VD_Rect rect(barLeft, top, barRight, bottom);
			if (isCurrent) {
				g.SetColor(VD_ThemeColors::Selection);
				g.FillRoundRect(rect, radius);
				VD_PixelBuffer* mover = fPanelImages[kTimelineSequencerMoverImage];
				if (moving && mover != nullptr && mover->data != nullptr && mover->width > 0
				    && mover->height > 0) {
					const VD_Rect inset(barLeft + r, top + r, barRight - r, bottom - r);
					const VD_Rect clip = g.ClipRect();
					VD_Rect tiles(std::max(inset.left, clip.left), std::max(inset.top, clip.top),
					    std::min(inset.right, clip.right), std::min(inset.bottom, clip.bottom));
					if (tiles.left <= tiles.right && tiles.top <= tiles.bottom) {
						g.SetClipRect(tiles);
						for (int32_t ty = inset.top; ty <= tiles.bottom; ty += mover->height) {
							if (ty + mover->height <= tiles.top)
								continue;
							// The pattern's phase follows the bar's left edge.
							int32_t tx = inset.left
							    + std::max(0, (tiles.left - inset.left) / mover->width)
							        * mover->width;
							for (; tx <= tiles.right; tx += mover->width)
								g.CompositeImage(mover, float(tx), float(ty), false);
						}
						g.SetClipRect(clip);
					}
				}
			} else {
				g.FillGradientRect(rect, radius, true, VD_ThemeColors::WidgetFill,
				    VD_ColorOps::BlendColors(
				        0.5f, VD_ThemeColors::WidgetFill, VD_ThemeColors::WidgetShadow));
			}
			g.SetColor(VD_ThemeColors::WidgetOutline);
			g.FrameRoundRect(rect, radius);
		};

		g.SetSmoothing(true);
		const double length = TimelineSequencerMediaLength(layer, fps);
		auto* audio = dynamic_cast<AudioLayer*>(layer);
		if (length > 0.0 && audio != nullptr) {
			const float step = 1.0f / fps;
			const auto inMedia = [&](double t) { return t >= -1e-6 && t < length; };
			bool open = inMedia(audio->FrameToAudioTime(first - 1, step));
			int32_t start = first - kTimelineSequencerOffscreenFrames;
			for (int32_t f = first; f <= last; f++) {
				const double t = audio->FrameToAudioTime(f, step);
				const bool visible = layer->fVisibility.GetValue(f + o);
				if (!open) {
					if (inMedia(t) && visible) {
						open = true;
						start = f;
					}
				} else if (t > length || !visible) {
					bar(FrameX(start), FrameX(f));
					open = false;
				}
			}
			if (open)
				bar(FrameX(start), FrameX(last + kTimelineSequencerOffscreenFrames));
		} else {
			const AnimBool& visibility = layer->fVisibility;
			const int32_t keys = visibility.CountKeys();
			if (keys > 0 && duration == -1 && visibility.GetKeyWhen(0) != o
			    && visibility.GetValue(o))
				bar(FrameX(0), FrameX(visibility.GetKeyWhen(0) - o));
			for (int32_t id = 0; id < keys; id++) {
				if (!visibility.GetValueByID(id))
					continue;
				const int32_t from = FrameX(visibility.GetKeyWhen(id) - o);
				const int32_t to
				    = id + 1 < keys ? FrameX(visibility.GetKeyWhen(id + 1) - o) : right;
				bar(from, to);
			}
		}

		if (auto* parent = dynamic_cast<SwitchLayer*>(layer->Parent())) {
			const AnimString* switches = parent->SwitchValues();
			const int32_t po = parent->TotalTimingOffset();
			const int32_t keys = switches->CountKeys();
			g.SetColor(VD_ThemeColors::Selection);
			for (int32_t id = 0; id < keys; id++) {
				const char* value = switches->GetValueByID(id);
				if (value == nullptr || std::strcmp(value, layer->Name()) != 0)
					continue;
				int32_t keyFrame = switches->GetKeyWhen(id);
				const bool nextAtOrBeforeOne = id + 1 < keys && switches->GetKeyWhen(id + 1) <= 1;
				if (keyFrame < 1 && !nextAtOrBeforeOne)
					keyFrame = 1;
				const int32_t from = std::max(FrameX(keyFrame - po), area.left - 4 * r - 8);
				const int32_t to
				    = std::min(id + 1 < keys ? FrameX(switches->GetKeyWhen(id + 1) - po) : right,
				        area.right + 4 * r + 8);
				if (to > from)
					g.FillRoundRect(VD_Rect(from, top + 2, to, bottom - 2), radius);
			}
		}
		g.SetSmoothing(false);

		if (layer->LayerType() == LT_AUDIO && audio != nullptr && length > 0.0) {
			const VD_SoundClip* clip = audio->SoundClip();
			const float peak = audio->MaxAmplitude();
			// A silent clip has no peak to scale by.
			if (clip != nullptr && peak > kTimelineSequencerSilentPeak) {
				const rgb_color disabled = VD_ThemeColors::DisabledText;
				rgb_color color
				    = VD_ColorOps::BlendColors(0.5f, VD_ThemeColors::WindowBackground, disabled);
				color.a = disabled.a;
				g.SetColor(color);
				const double scale = (double(bottom - top + 1) / 2.1) / double(peak);
				const int32_t centre = top + fSequencerRowHeight / 2;
				const float step = 1.0f / fps;
				for (int32_t f = first + 1; f <= last; f++) {
					const float t = audio->FrameToAudioTime(f, step);
					const int32_t a
					    = TimelineSequencerRound(double(clip->RMSAmplitude(t, step)) * scale);
					if (a > 0) {
						const int32_t x = FrameX(f);
						g.FillRect(VD_Rect(x - fFrameWidth, centre - a, x - 1, centre + a));
					}
				}
			}
		}

		if (duration == -1 && o != 0) {
			const float x = float(left - fFrameWidth);
			g.SetColor(rgb_color {0, 128, 0, 255});
			g.SetPenWidth(5);
			g.DrawLine(x, float(top + r), x, float(bottom - r));
			g.SetPenWidth(1);
		}

		const int32_t iconIndex = TimelineSequencerIconIndex(layer);
		VD_PixelBuffer* icon = iconIndex >= 0 ? fPanelImages[size_t(iconIndex)] : nullptr;
		const bool hasIcon = icon != nullptr && icon->data != nullptr;
		const int32_t iconX = std::max(left + 8, area.left + fFrameWidth);
		if (hasIcon)
			g.CompositeImage(
			    icon, float(iconX), float(top + fSequencerRowHeight / 2 - icon->height / 2), false);
		const int32_t textLeft = hasIcon ? iconX + icon->width + 8 : iconX + 8;
		VD_Font* font = CurrentRegularFont;
		if (isCurrent) {
			g.SetColor(VD_ThemeColors::SelectedText);
			if (WidgetFont() != nullptr)
				font = WidgetFont();
		} else if (layer->IsRenderOnly()) {
			g.SetColor(VD_ThemeColors::DisabledText);
			font = CurrentItalicFont;
		} else {
			g.SetColor(layer->IsEditOnly() ? VD_ThemeColors::DisabledText : VD_ThemeColors::Text);
		}
		if (font != nullptr && textLeft < std::min(right, area.right)) {
			g.SetFont(font);
			g.DrawTextInRect(
			    layer->Name(), VD_Rect(textLeft, top, std::min(right, area.right), bottom), 2, 4);
		}
	}
	std::vector<KovoLayer*> children;
	TimelineSequencerChildren(layer, children);
	for (KovoLayer* child : children)
		DrawSequencerLayer(g, child, y);
}

KovoLayer* TimelineWnd::SequencerLayerAtPoint(VD_Point point) const
{
	if (fDocument == nullptr)
		return nullptr;
	int32_t top = ChannelAreaRect().top + fSecondsBandHeight;
	if (point.y < top)
		return nullptr;
	for (int32_t i = fDocument->CountLayers() - 1; i >= 0; i--) {
		KovoLayer* layer = fDocument->Layer(i);
		if (layer == nullptr || !layer->IsVisible())
			continue;
		if (point.y >= top && point.y < top + fSequencerRowHeight)
			return layer;
		top += fSequencerRowHeight;
		if (KovoLayer* child = SequencerChildAtPoint(point, layer, top))
			return child;
	}
	return nullptr;
}

KovoLayer* TimelineWnd::SequencerChildAtPoint(VD_Point point, KovoLayer* group, int32_t& top) const
{
	std::vector<KovoLayer*> children;
	TimelineSequencerChildren(group, children);
	for (KovoLayer* child : children) {
		if (point.y >= top && point.y < top + fSequencerRowHeight)
			return child;
		top += fSequencerRowHeight;
		if (KovoLayer* found = SequencerChildAtPoint(point, child, top))
			return found;
	}
	return nullptr;
}

VD_Rect TimelineWnd::SequencerLaneRect(const KovoLayer* layer) const
{
	VD_Rect none(0, 0, -1, -1);
	if (fDocument == nullptr || layer == nullptr)
		return none;
	// Walk the lanes in drawing order until the layer's.
	int32_t top = ChannelAreaRect().top + fSecondsBandHeight - fRowScroll;
	bool found = false;
	const auto visit = [&](auto& self, KovoLayer* each) -> void {
		if (found)
			return;
		if (each == layer) {
			found = true;
			return;
		}
		top += fSequencerRowHeight;
		std::vector<KovoLayer*> children;
		TimelineSequencerChildren(each, children);
		for (KovoLayer* child : children)
			self(self, child);
	};
	for (int32_t i = fDocument->CountLayers() - 1; i >= 0 && !found; i--) {
		KovoLayer* each = fDocument->Layer(i);
		if (each != nullptr && each->IsVisible())
			visit(visit, each);
	}
	if (!found)
		return none;
	const int32_t o = const_cast<KovoLayer*>(layer)->TotalTimingOffset();
	const int32_t duration = layer->LayerDuration();
	const int32_t end = duration < 1 ? kTimelineSequencerEndlessFrame : duration;
	return VD_Rect(FrameX(1 - o), top, FrameX(end - o), top + fSequencerRowHeight - 1);
}

// #pragma mark - Lane drag

bool TimelineWnd::_SequencerMouseDown(
    VD_Point where, int32_t buttons, int32_t modifiers, int32_t clicks)
{
	(void)modifiers;
	(void)clicks;
	if (fDocument == nullptr || buttons == 2)
		return false;
	KovoLayer* layer = SequencerLayerAtPoint(VD_Point(where.x, where.y + fRowScroll));
	sequencerDragLayer = layer;
	if (layer == nullptr)
		return false;
	sequencerPressFrame = FrameAtPoint(where);
	sequencerDrag = true;
	sequencerUndoPending = true;
	fDocument->SetSelLayer(layer, false, false);
	TimelineSequencerSendToMainWindow(fOwner, kPanelsUpdate);
	return true;
}

void TimelineWnd::_SequencerMouseMoved(VD_Point where)
{
	if (!sequencerDrag || fDocument == nullptr || sequencerDragLayer == nullptr)
		return;
	const int32_t frame = FrameAtPoint(where);
	if (frame == sequencerPressFrame)
		return;
	if (sequencerUndoPending) {
		sequencerUndoPending = false;
		fDocument->MarkModified();
		fDocument->PrepUndo(sequencerDragLayer);
	}
	sequencerDragLayer->SetTimingOffset(
	    sequencerDragLayer->TimingOffset() + sequencerPressFrame - frame);
	sequencerPressFrame = frame;
	RebuildRows(true);
	if (FindLayer() != nullptr) {
		DrawTimeline(false);
		UpdateScreen();
	}
	if (VD_Wnd* window = GetWnd()) {
		VD_Message message(kRedrawAll);
		window->HandleMessage(&message);
	}
}

void TimelineWnd::_SequencerMouseUp(VD_Point where)
{
	(void)where;
	if (!sequencerDrag)
		return;
	sequencerDrag = false;
	RebuildRows(true);
	if (VD_Layer* layer = FindLayer()) {
		DrawTimeline(false);
		UpdateScreen();
		VD_Message message(kMainLayerUpdate);
		layer->HandleMessage(&message);
	}
}
