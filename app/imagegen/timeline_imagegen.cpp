// Draws the Timeline panel's images at build time as PNG files under the images folder given:
// the key icon strips "keyframes8" to "keyframes64" (seventeen square cells: the twelve
// interpolation modes, the marker key, then the selected key, selected cycle key, selected pose
// key and selected marker key), the mute, expander and sequencer images, the On, Off and Auto
// segments of the Timeline Channels dialog's switches, the X, Y and Z badges
// of dimension rows, and the channel icons the layers' channel lists name.
//
//   kovo_timeline_imagegen <images folder>
//
// The strips are grey masks: the panel tints them per label colour by multiplying with the
// mask's red channel, so every shape is white inside a dark edge that stays dark when tinted.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr rgb_color kTimelineGenLight = {255, 255, 255, 255};
constexpr rgb_color kTimelineGenMid = {150, 150, 150, 255};
constexpr rgb_color kTimelineGenDark = {40, 40, 40, 255};
constexpr rgb_color kTimelineGenIconLight = {228, 228, 228, 255};
constexpr int32_t kTimelineGenCells = 17;
constexpr int32_t kTimelineGenIcon = 16;

struct TimelineGenPoint {
	float x;
	float y;
};

void TimelineGenPolygon(Picture& p, const std::vector<TimelineGenPoint>& points, rgb_color color)
{
	std::vector<float> flat;
	for (const TimelineGenPoint& point : points) {
		flat.push_back(point.x);
		flat.push_back(point.y);
	}
	p.Polygon(reinterpret_cast<const float(*)[2]>(flat.data()), int32_t(points.size()), color);
}

std::vector<TimelineGenPoint> TimelineGenCircle(float x, float y, float radius, int32_t sides)
{
	std::vector<TimelineGenPoint> points;
	for (int32_t i = 0; i < sides; i++) {
		const double a = 2.0 * M_PI * i / sides;
		points.push_back({x + radius * float(std::cos(a)), y + radius * float(std::sin(a))});
	}
	return points;
}

// A shape drawn twice: the dark edge, then the light inside shrunk by the edge width.
void TimelineGenShape(Picture& p, const std::vector<TimelineGenPoint>& outer, float cx, float cy,
    float edge, rgb_color inside)
{
	TimelineGenPolygon(p, outer, kTimelineGenDark);
	std::vector<TimelineGenPoint> inner;
	for (const TimelineGenPoint& point : outer) {
		const float dx = point.x - cx;
		const float dy = point.y - cy;
		const float length = std::sqrt(dx * dx + dy * dy);
		const float k = length > edge ? (length - edge) / length : 0.0f;
		inner.push_back({cx + dx * k, cy + dy * k});
	}
	TimelineGenPolygon(p, inner, inside);
}

// One key cell of side s with its top-left at (x0, 0).
void TimelineGenKeyCell(Picture& p, int32_t cell, float x0, float s)
{
	const float c = x0 + s / 2.0f;
	const float m = s / 2.0f;
	const float r = s * 0.42f;
	const float edge = std::max(1.0f, s / 8.0f);
	const auto diamond = [&](float radius) {
		return std::vector<TimelineGenPoint> {
		    {c, m - radius}, {c + radius, m}, {c, m + radius}, {c - radius, m}};
	};
	const auto square = [&](float radius) {
		return std::vector<TimelineGenPoint> {{c - radius, m - radius}, {c + radius, m - radius},
		    {c + radius, m + radius}, {c - radius, m + radius}};
	};
	switch (cell) {
	case 0: // linear
		TimelineGenShape(p, diamond(r * 1.1f), c, m, edge, kTimelineGenLight);
		break;
	case 1: // smooth
	case 13: // selected
		TimelineGenShape(p, TimelineGenCircle(c, m, r, 20), c, m, edge, kTimelineGenLight);
		break;
	case 2: // ease in and out
		TimelineGenShape(p, TimelineGenCircle(c, m, r, 8), c, m, edge, kTimelineGenLight);
		break;
	case 3: // step
		TimelineGenShape(p, square(r * 0.85f), c, m, edge, kTimelineGenLight);
		break;
	case 4: { // noisy
		std::vector<TimelineGenPoint> star;
		for (int32_t i = 0; i < 10; i++) {
			const double a = M_PI * i / 5.0 - M_PI / 2.0;
			const float radius = i % 2 == 0 ? r * 1.1f : r * 0.55f;
			star.push_back({c + radius * float(std::cos(a)), m + radius * float(std::sin(a))});
		}
		TimelineGenShape(p, star, c, m, edge * 0.8f, kTimelineGenLight);
		break;
	}
	case 5: // cycle
	case 14: // selected cycle
		TimelineGenShape(p, TimelineGenCircle(c, m, r, 20), c, m, edge, kTimelineGenLight);
		TimelineGenPolygon(p, TimelineGenCircle(c, m, r * 0.35f, 12), kTimelineGenDark);
		break;
	case 6: // pose
	case 15: // selected pose
		TimelineGenShape(p, square(r * 0.9f), c, m, edge, kTimelineGenLight);
		TimelineGenPolygon(p, square(r * 0.3f), kTimelineGenDark);
		break;
	case 7: // ease in: flat on the left
		TimelineGenShape(p,
		    {{c - r * 0.8f, m - r}, {c + r * 0.5f, m - r}, {c + r, m}, {c + r * 0.5f, m + r},
		        {c - r * 0.8f, m + r}},
		    c, m, edge, kTimelineGenLight);
		break;
	case 8: // ease out: flat on the right
		TimelineGenShape(p,
		    {{c + r * 0.8f, m - r}, {c - r * 0.5f, m - r}, {c - r, m}, {c - r * 0.5f, m + r},
		        {c + r * 0.8f, m + r}},
		    c, m, edge, kTimelineGenLight);
		break;
	case 9: // bezier
		TimelineGenShape(p, TimelineGenCircle(c, m, r * 0.8f, 16), c, m, edge, kTimelineGenLight);
		p.Line(x0 + 0.5f, m, x0 + s - 0.5f, m, std::max(1.0f, s / 10.0f), kTimelineGenDark);
		break;
	case 10: // bounce
		TimelineGenShape(p, {{c, m - r}, {c + r, m + r * 0.8f}, {c - r, m + r * 0.8f}}, c,
		    m + r * 0.2f, edge, kTimelineGenLight);
		break;
	case 11: // elastic
		TimelineGenShape(p, {{c, m + r}, {c + r, m - r * 0.8f}, {c - r, m - r * 0.8f}}, c,
		    m - r * 0.2f, edge, kTimelineGenLight);
		break;
	case 12: // marker
	case 16: // selected marker
		TimelineGenShape(p, {{c - r, m - r}, {c + r, m - r}, {c, m + r}}, c, m - r * 0.3f, edge,
		    cell == 16 ? kTimelineGenLight : kTimelineGenMid);
		break;
	default:
		break;
	}
}

bool TimelineGenKeyStrip(const std::string& folder, int32_t size)
{
	Picture picture(size * kTimelineGenCells, size);
	if (picture.graphics == nullptr)
		return false;
	for (int32_t cell = 0; cell < kTimelineGenCells; cell++)
		TimelineGenKeyCell(picture, cell, float(cell * size), float(size));
	return imagegen::Save(folder, "keyframes" + std::to_string(size), picture);
}

void TimelineGenSpeaker(Picture& p)
{
	TimelineGenPolygon(p,
	    {{2.0f, 6.0f}, {5.0f, 6.0f}, {9.0f, 2.5f}, {9.0f, 13.5f}, {5.0f, 10.0f}, {2.0f, 10.0f}},
	    kTimelineGenDark);
	TimelineGenPolygon(p,
	    {{3.0f, 7.0f}, {5.5f, 7.0f}, {8.0f, 4.8f}, {8.0f, 11.2f}, {5.5f, 9.0f}, {3.0f, 9.0f}},
	    kTimelineGenIconLight);
}

void TimelineGenMute(Picture& p, int32_t state)
{
	TimelineGenSpeaker(p);
	if (state == 0) {
		p.Line(11.0f, 5.5f, 12.5f, 8.0f, 1.3f, kTimelineGenIconLight);
		p.Line(12.5f, 8.0f, 11.0f, 10.5f, 1.3f, kTimelineGenIconLight);
		p.Line(13.0f, 3.5f, 15.0f, 8.0f, 1.3f, kTimelineGenIconLight);
		p.Line(15.0f, 8.0f, 13.0f, 12.5f, 1.3f, kTimelineGenIconLight);
	} else if (state == 1) {
		p.Line(10.5f, 5.0f, 15.0f, 11.0f, 2.0f, rgb_color {220, 60, 50, 255});
		p.Line(15.0f, 5.0f, 10.5f, 11.0f, 2.0f, rgb_color {220, 60, 50, 255});
	} else {
		p.Line(11.0f, 5.5f, 12.5f, 8.0f, 1.3f, kTimelineGenIconLight);
		p.Line(12.5f, 8.0f, 11.0f, 10.5f, 1.3f, kTimelineGenIconLight);
		p.Line(13.0f, 11.0f, 15.5f, 13.5f, 1.6f, rgb_color {220, 60, 50, 255});
	}
}

void TimelineGenBadge(Picture& p, char letter, rgb_color color)
{
	TimelineGenPolygon(p, TimelineGenCircle(4.0f, 4.0f, 4.0f, 12), color);
	const rgb_color ink = kTimelineGenLight;
	if (letter == 'x') {
		p.Line(2.2f, 2.2f, 5.8f, 5.8f, 1.1f, ink);
		p.Line(5.8f, 2.2f, 2.2f, 5.8f, 1.1f, ink);
	} else if (letter == 'y') {
		p.Line(2.2f, 2.0f, 4.0f, 4.2f, 1.1f, ink);
		p.Line(5.8f, 2.0f, 4.0f, 4.2f, 1.1f, ink);
		p.Line(4.0f, 4.2f, 4.0f, 6.2f, 1.1f, ink);
	} else {
		p.Line(2.2f, 2.2f, 5.8f, 2.2f, 1.1f, ink);
		p.Line(5.8f, 2.2f, 2.2f, 5.8f, 1.1f, ink);
		p.Line(2.2f, 5.8f, 5.8f, 5.8f, 1.1f, ink);
	}
}

// The three segments of a channel's On / Off / Auto switch in the Timeline Channels dialog: a
// check, a cross and an "A".
void TimelineGenSwitchSegment(Picture& p, int32_t state)
{
	if (state == 0) {
		p.Line(3.0f, 8.5f, 6.5f, 12.0f, 2.0f, rgb_color {90, 200, 100, 255});
		p.Line(6.5f, 12.0f, 13.0f, 4.0f, 2.0f, rgb_color {90, 200, 100, 255});
	} else if (state == 1) {
		p.Line(4.0f, 4.0f, 12.0f, 12.0f, 2.0f, rgb_color {220, 60, 50, 255});
		p.Line(12.0f, 4.0f, 4.0f, 12.0f, 2.0f, rgb_color {220, 60, 50, 255});
	} else {
		p.Line(3.5f, 13.0f, 8.0f, 3.0f, 1.6f, kTimelineGenIconLight);
		p.Line(8.0f, 3.0f, 12.5f, 13.0f, 1.6f, kTimelineGenIconLight);
		p.Line(5.5f, 9.5f, 10.5f, 9.5f, 1.4f, kTimelineGenIconLight);
	}
}

void TimelineGenExpander(Picture& p)
{
	TimelineGenPolygon(p,
	    {{1.0f, 8.5f}, {6.0f, 3.0f}, {11.0f, 8.5f}, {9.0f, 9.5f}, {6.0f, 6.5f}, {3.0f, 9.5f}},
	    kTimelineGenIconLight);
}

void TimelineGenMover(Picture& p)
{
	p.Line(8.0f, 2.0f, 8.0f, 14.0f, 1.6f, kTimelineGenIconLight);
	p.Line(2.0f, 8.0f, 14.0f, 8.0f, 1.6f, kTimelineGenIconLight);
	TimelineGenPolygon(p, {{8.0f, 0.5f}, {10.5f, 3.5f}, {5.5f, 3.5f}}, kTimelineGenIconLight);
	TimelineGenPolygon(p, {{8.0f, 15.5f}, {5.5f, 12.5f}, {10.5f, 12.5f}}, kTimelineGenIconLight);
	TimelineGenPolygon(p, {{0.5f, 8.0f}, {3.5f, 5.5f}, {3.5f, 10.5f}}, kTimelineGenIconLight);
	TimelineGenPolygon(p, {{15.5f, 8.0f}, {12.5f, 10.5f}, {12.5f, 5.5f}}, kTimelineGenIconLight);
}

// Three stacked, fading outlines of one figure: the frames around the current one.
void TimelineGenOnion(Picture& p)
{
	const rgb_color shades[] = {{120, 120, 120, 255}, {170, 170, 170, 255}, kTimelineGenIconLight};
	for (int32_t i = 0; i < 3; i++) {
		const float x = 4.0f + 3.0f * float(i);
		TimelineGenPolygon(p, TimelineGenCircle(x, 8.0f, 4.0f, 12), shades[i]);
	}
}

// A flag on a pole, with a plus sign.
void TimelineGenAddMarker(Picture& p)
{
	p.Line(3.0f, 2.0f, 3.0f, 14.5f, 1.4f, kTimelineGenIconLight);
	TimelineGenPolygon(p, {{3.5f, 2.0f}, {11.0f, 4.5f}, {3.5f, 7.0f}}, kTimelineGenIconLight);
	p.Line(9.0f, 11.5f, 15.0f, 11.5f, 1.4f, kTimelineGenIconLight);
	p.Line(12.0f, 8.5f, 12.0f, 14.5f, 1.4f, kTimelineGenIconLight);
}

// A magnifying glass, with a plus sign for zooming in and a minus sign for zooming out.
void TimelineGenZoom(Picture& p, bool in)
{
	TimelineGenPolygon(p, TimelineGenCircle(6.5f, 6.5f, 5.5f, 16), kTimelineGenIconLight);
	TimelineGenPolygon(p, TimelineGenCircle(6.5f, 6.5f, 4.0f, 16), kTimelineGenDark);
	p.Line(10.0f, 10.0f, 14.5f, 14.5f, 2.2f, kTimelineGenIconLight);
	p.Line(4.5f, 6.5f, 8.5f, 6.5f, 1.3f, kTimelineGenIconLight);
	if (in)
		p.Line(6.5f, 4.5f, 6.5f, 8.5f, 1.3f, kTimelineGenIconLight);
}

// A channel icon: a curve through keys, with a small sign of the family the name belongs to.
void TimelineGenChannel(Picture& p, const std::string& name)
{
	const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
	const rgb_color light = kTimelineGenIconLight;
	const rgb_color dark = kTimelineGenDark;
	p.Line(1.5f, 12.5f, 6.0f, 8.0f, 2.6f, dark);
	p.Line(6.0f, 8.0f, 10.0f, 10.0f, 2.6f, dark);
	p.Line(10.0f, 10.0f, 14.5f, 3.5f, 2.6f, dark);
	p.Line(1.5f, 12.5f, 6.0f, 8.0f, 1.2f, light);
	p.Line(6.0f, 8.0f, 10.0f, 10.0f, 1.2f, light);
	p.Line(10.0f, 10.0f, 14.5f, 3.5f, 1.2f, light);
	rgb_color sign = {240, 170, 60, 255};
	if (has("_sel"))
		sign = {220, 60, 50, 255};
	else if (has("camera"))
		sign = {70, 140, 230, 255};
	else if (has("bone"))
		sign = {160, 90, 210, 255};
	else if (has("marker"))
		sign = {70, 180, 90, 255};
	std::vector<TimelineGenPoint> mark;
	if (has("marker"))
		mark = {{2.0f, 1.5f}, {7.0f, 3.0f}, {2.0f, 4.5f}};
	else if (has("_t") || has("track") || has("pantilt"))
		mark = {{1.5f, 3.0f}, {4.0f, 0.5f}, {6.5f, 3.0f}, {4.0f, 5.5f}};
	else if (has("_s") || has("zoom"))
		mark = {{1.5f, 1.0f}, {6.5f, 1.0f}, {6.5f, 6.0f}, {1.5f, 6.0f}};
	else
		mark = TimelineGenCircle(4.0f, 3.5f, 2.6f, 10);
	TimelineGenPolygon(p, mark, sign);
}

// Every channel icon the layers' channel lists name, the coloured bone rows included.
std::vector<std::string> TimelineGenChannelNames()
{
	std::vector<std::string> names = {"channel_audio_level", "channel_bone",
	    "channel_bone_dynamics", "channel_bone_fliph", "channel_bone_flipv", "channel_bone_group",
	    "channel_bone_group_parts", "channel_bone_lock", "channel_bone_parent", "channel_bone_s",
	    "channel_bone_sel", "channel_bone_sel_dynamics", "channel_bone_sel_fliph",
	    "channel_bone_sel_flipv", "channel_bone_sel_group", "channel_bone_sel_group_parts",
	    "channel_bone_sel_lock", "channel_bone_sel_parent", "channel_bone_sel_s",
	    "channel_bone_sel_t", "channel_bone_sel_target", "channel_bone_t", "channel_bone_target",
	    "channel_camera_pantilt", "channel_camera_roll", "channel_camera_track",
	    "channel_camera_zoom", "channel_curve", "channel_curve_sel", "channel_doc_markers",
	    "channel_exposure", "channel_exposure_sel", "channel_fill", "channel_fill_sel",
	    "channel_layer_all", "channel_layer_alpha", "channel_layer_ao", "channel_layer_blur",
	    "channel_layer_color", "channel_layer_flip_h", "channel_layer_flip_v",
	    "channel_layer_follow", "channel_layer_markers", "channel_layer_mb", "channel_layer_noise",
	    "channel_layer_ordering", "channel_layer_outline", "channel_layer_perspshadow",
	    "channel_layer_pixelation", "channel_layer_rot_x", "channel_layer_rot_y",
	    "channel_layer_rot_z", "channel_layer_s", "channel_layer_sh", "channel_layer_shading",
	    "channel_layer_shadow", "channel_layer_t", "channel_layer_threshold", "channel_layer_vis",
	    "channel_line", "channel_line_sel", "channel_media_jump", "channel_particle",
	    "channel_physics", "channel_point", "channel_point_sel", "channel_pointcol",
	    "channel_pointcol_sel", "channel_pointstrength", "channel_pointstrength_sel",
	    "channel_sel_physics", "channel_shape_order", "channel_shapefx", "channel_shapefx_sel",
	    "channel_shapefxxform", "channel_shapefxxform_sel", "channel_switch", "channel_thickness",
	    "channel_thickness_sel", "channel_tracking_point", "channel_tracking_point_sel",
	    "channel_width", "channel_width_sel", "channel_wind_dir", "channel_wind_strength",
	    "channel_wind_turb"};
	// The bone layer's rows per bone colour tag: angle, translation and scale.
	constexpr int32_t kTimelineGenBoneTags = 11;
	for (int32_t tag = 1; tag <= kTimelineGenBoneTags; tag++) {
		for (const char* suffix : {"", "_t", "_s"})
			names.push_back("channel_bone_" + std::to_string(tag) + suffix);
	}
	return names;
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_timeline_imagegen", folder))
		return 2;
	bool ok = true;
	for (int32_t size : {8, 16, 32, 64})
		ok = TimelineGenKeyStrip(folder, size) && ok;
	const imagegen::Recipe recipes[] = {
	    {"mute_channel_on", kTimelineGenIcon, kTimelineGenIcon,
	        [](Picture& p) { TimelineGenMute(p, 0); }},
	    {"mute_channel_off", kTimelineGenIcon, kTimelineGenIcon,
	        [](Picture& p) { TimelineGenMute(p, 1); }},
	    {"mute_channel_partial", kTimelineGenIcon, kTimelineGenIcon,
	        [](Picture& p) { TimelineGenMute(p, 2); }},
	    {"channel_on", kTimelineGenIcon, kTimelineGenIcon,
	        [](Picture& p) { TimelineGenSwitchSegment(p, 0); }},
	    {"channel_off", kTimelineGenIcon, kTimelineGenIcon,
	        [](Picture& p) { TimelineGenSwitchSegment(p, 1); }},
	    {"channel_auto", kTimelineGenIcon, kTimelineGenIcon,
	        [](Picture& p) { TimelineGenSwitchSegment(p, 2); }},
	    {"TimelineExpanderUp", 12, 12, TimelineGenExpander},
	    {"sequence_mover", kTimelineGenIcon, kTimelineGenIcon, TimelineGenMover},
	    {"onion", kTimelineGenIcon, kTimelineGenIcon, TimelineGenOnion},
	    {"add_marker", kTimelineGenIcon, kTimelineGenIcon, TimelineGenAddMarker},
	    {"zoom_in", kTimelineGenIcon, kTimelineGenIcon,
	        [](Picture& p) { TimelineGenZoom(p, true); }},
	    {"zoom_out", kTimelineGenIcon, kTimelineGenIcon,
	        [](Picture& p) { TimelineGenZoom(p, false); }},
	    {"lib_kovo/dimension_x", 8, 8,
	        [](Picture& p) {
		        TimelineGenBadge(p, 'x', rgb_color {220, 50, 50, 255});
	        }},
	    {"lib_kovo/dimension_y", 8, 8,
	        [](Picture& p) {
		        TimelineGenBadge(p, 'y', rgb_color {40, 160, 60, 255});
	        }},
	    {"lib_kovo/dimension_z", 8, 8,
	        [](Picture& p) {
		        TimelineGenBadge(p, 'z', rgb_color {50, 90, 220, 255});
	        }},
	};
	ok = imagegen::DrawAll(folder, recipes) && ok;
	for (const std::string& name : TimelineGenChannelNames()) {
		Picture picture(kTimelineGenIcon, kTimelineGenIcon);
		if (picture.graphics == nullptr) {
			ok = false;
			continue;
		}
		TimelineGenChannel(picture, name);
		ok = imagegen::Save(folder, "lib_kovo/" + name, picture) && ok;
	}
	return ok ? 0 : 1;
}
