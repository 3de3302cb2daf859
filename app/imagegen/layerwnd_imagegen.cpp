// Draws the Layers panel's images at build time: the kind icons of its rows (16 x 16), the
// badges drawn over them (8 x 8), the eye and the column header pictures, and the images of its
// buttons (20 x 20), with those of the Layer Comps panel, as PNG files under the images folder
// given.
//
//   kovo_layerwnd_imagegen <images folder>
//
// Glyphs are light grey with a dark edge, as the main window's; the panel tints them with the
// theme, all but the eye, which keeps its colours. Badges carry a colour of their own so that
// they read over any kind icon.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr int32_t kIcon = 16;
constexpr int32_t kBadge = 8;
constexpr int32_t kButton = 20;
constexpr rgb_color kLight = {228, 228, 228, 255};
constexpr rgb_color kDark = {36, 36, 36, 255};
constexpr rgb_color kBlue = {70, 140, 230, 255};
constexpr rgb_color kGreen = {70, 180, 90, 255};
constexpr rgb_color kRed = {220, 60, 50, 255};
constexpr rgb_color kOrange = {240, 160, 40, 255};
constexpr rgb_color kPurple = {160, 90, 210, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};

using Pt = imagegen::Point;

void Path(Picture& p, std::initializer_list<Pt> points, bool closed = false,
    rgb_color core = kLight, float scale = 1.0f)
{
	const std::vector<Pt> list(points);
	const size_t segments = closed ? list.size() : list.size() - 1;
	for (const auto& [width, color] : {std::pair {2.6f * scale, kDark}, {1.2f * scale, core}}) {
		for (size_t i = 0; i < segments; i++) {
			const Pt& a = list[i];
			const Pt& b = list[(i + 1) % list.size()];
			p.Line(a.x, a.y, b.x, b.y, width, color);
		}
	}
}

void Fill(Picture& p, std::initializer_list<Pt> points, rgb_color fill = kLight)
{
	p.OutlinedPolygon(points, 1.8f, kDark, fill);
}

void Dot(Picture& p, float x, float y, float radius, rgb_color fill = kLight, bool edge = true)
{
	constexpr int32_t kSides = 14;
	for (const auto& [r, color] : {std::pair {radius + 0.9f, kDark}, {radius, fill}}) {
		if (!edge && color.r == kDark.r && color.g == kDark.g)
			continue;
		float corners[kSides][2];
		for (int32_t i = 0; i < kSides; i++) {
			const float a = float(2.0 * M_PI) * float(i) / float(kSides);
			corners[i][0] = x + r * std::cos(a);
			corners[i][1] = y + r * std::sin(a);
		}
		p.Polygon(corners, kSides, color);
	}
}

void Rect(Picture& p, float l, float t, float r, float b, rgb_color fill = kLight)
{
	Fill(p, {{l, t}, {r, t}, {r, b}, {l, b}}, fill);
}

// #pragma mark - Kind icons

void Mesh(Picture& p)
{
	Path(p, {{2.5f, 12.5f}, {6.0f, 3.5f}, {13.5f, 5.0f}, {10.5f, 13.0f}}, true);
	Dot(p, 2.5f, 12.5f, 1.2f);
	Dot(p, 6.0f, 3.5f, 1.2f);
	Dot(p, 13.5f, 5.0f, 1.2f);
	Dot(p, 10.5f, 13.0f, 1.2f);
}

void Mesh3D(Picture& p)
{
	Fill(p, {{2.0f, 5.0f}, {8.0f, 2.0f}, {14.0f, 5.0f}, {8.0f, 8.0f}});
	Fill(p, {{2.0f, 5.0f}, {8.0f, 8.0f}, {8.0f, 14.0f}, {2.0f, 11.0f}});
	Fill(p, {{8.0f, 8.0f}, {14.0f, 5.0f}, {14.0f, 11.0f}, {8.0f, 14.0f}});
}

void MeshConverted3D(Picture& p)
{
	Mesh(p);
	Fill(p, {{9.0f, 9.0f}, {12.0f, 7.5f}, {15.0f, 9.0f}, {12.0f, 10.5f}}, kBlue);
	Fill(p, {{9.0f, 9.0f}, {12.0f, 10.5f}, {12.0f, 14.5f}, {9.0f, 13.0f}}, kBlue);
}

void MeshWarp(Picture& p)
{
	Path(p, {{2.5f, 3.0f}, {8.0f, 4.5f}, {13.5f, 3.0f}});
	Path(p, {{2.5f, 8.0f}, {8.0f, 9.5f}, {13.5f, 8.0f}});
	Path(p, {{2.5f, 13.0f}, {8.0f, 14.0f}, {13.5f, 13.0f}});
	Path(p, {{2.5f, 3.0f}, {2.5f, 13.0f}});
	Path(p, {{13.5f, 3.0f}, {13.5f, 13.0f}});
}

void ImageKind(Picture& p)
{
	Rect(p, 1.5f, 2.5f, 14.5f, 13.5f);
	Fill(p, {{3.0f, 12.0f}, {7.0f, 6.5f}, {10.0f, 10.0f}, {11.5f, 8.5f}, {13.0f, 12.0f}}, kDark);
	Dot(p, 11.0f, 5.5f, 1.3f, kOrange, false);
}

void Sequence(Picture& p)
{
	Rect(p, 5.0f, 1.5f, 14.5f, 10.0f);
	Rect(p, 3.0f, 3.5f, 12.5f, 12.0f);
	Rect(p, 1.0f, 5.5f, 10.5f, 14.5f);
}

void Video(Picture& p)
{
	Rect(p, 1.5f, 3.0f, 14.5f, 13.0f);
	for (float y : {4.5f, 7.5f, 10.5f}) {
		p.Line(2.5f, y, 3.5f, y, 1.2f, kDark);
		p.Line(12.5f, y, 13.5f, y, 1.2f, kDark);
	}
	Fill(p, {{6.5f, 5.5f}, {10.5f, 8.0f}, {6.5f, 10.5f}}, kDark);
}

void Folder(Picture& p, bool masked)
{
	Fill(p,
	    {{1.5f, 3.5f}, {6.0f, 3.5f}, {7.5f, 5.0f}, {14.5f, 5.0f}, {14.5f, 13.5f}, {1.5f, 13.5f}});
	if (masked)
		Dot(p, 9.5f, 9.5f, 2.6f, kDark, false);
}

void BoneKind(Picture& p, bool masked)
{
	Fill(p, {{2.5f, 13.5f}, {5.0f, 8.5f}, {13.5f, 2.5f}, {7.5f, 11.0f}});
	Dot(p, 2.5f, 13.5f, 1.5f);
	if (masked)
		Dot(p, 11.5f, 11.5f, 2.5f, kDark, false);
}

void SwitchKind(Picture& p)
{
	Rect(p, 1.5f, 5.5f, 14.5f, 10.5f);
	Dot(p, 11.0f, 8.0f, 1.8f, kDark, false);
	Path(p, {{4.0f, 2.5f}, {8.0f, 2.5f}});
	Path(p, {{4.0f, 13.5f}, {8.0f, 13.5f}});
}

void FrameByFrame(Picture& p)
{
	Rect(p, 1.5f, 3.5f, 14.5f, 12.5f);
	for (float x : {5.5f, 10.0f})
		p.Line(x, 4.0f, x, 12.0f, 1.2f, kDark);
	for (float x : {3.5f, 8.0f, 12.5f}) {
		p.Line(x - 0.5f, 2.0f, x + 0.5f, 2.0f, 1.2f, kDark);
		p.Line(x - 0.5f, 14.0f, x + 0.5f, 14.0f, 1.2f, kDark);
	}
}

void Particle(Picture& p)
{
	Dot(p, 4.0f, 4.0f, 1.8f);
	Dot(p, 11.5f, 3.5f, 1.4f);
	Dot(p, 8.0f, 8.5f, 2.2f);
	Dot(p, 3.5f, 12.0f, 1.4f);
	Dot(p, 12.5f, 12.0f, 1.8f);
}

void Note(Picture& p)
{
	Fill(p, {{2.5f, 1.5f}, {10.5f, 1.5f}, {13.5f, 4.5f}, {13.5f, 14.5f}, {2.5f, 14.5f}});
	for (float y : {6.0f, 8.5f, 11.0f})
		p.Line(4.5f, y, 11.5f, y, 1.0f, kDark);
}

void Audio(Picture& p)
{
	Fill(
	    p, {{2.0f, 6.0f}, {5.0f, 6.0f}, {9.0f, 2.5f}, {9.0f, 13.5f}, {5.0f, 10.0f}, {2.0f, 10.0f}});
	Path(p, {{11.0f, 5.5f}, {12.5f, 8.0f}, {11.0f, 10.5f}});
	Path(p, {{13.0f, 3.5f}, {15.0f, 8.0f}, {13.0f, 12.5f}});
}

void Patch(Picture& p)
{
	Fill(p, {{2.0f, 2.0f}, {14.0f, 2.0f}, {14.0f, 14.0f}, {2.0f, 14.0f}});
	Dot(p, 8.0f, 8.0f, 3.0f, kDark, false);
	Dot(p, 8.0f, 8.0f, 1.5f, kLight, false);
}

void TextKind(Picture& p)
{
	Fill(p,
	    {{2.0f, 2.0f}, {14.0f, 2.0f}, {14.0f, 5.0f}, {9.5f, 5.0f}, {9.5f, 14.0f}, {6.5f, 14.0f},
	        {6.5f, 5.0f}, {2.0f, 5.0f}});
}

// #pragma mark - Badges and small pictures

void BadgeDisc(Picture& p, rgb_color fill)
{
	Dot(p, 4.0f, 4.0f, 3.0f, fill);
}

void MaskPlus(Picture& p)
{
	BadgeDisc(p, kGreen);
	p.Line(2.0f, 4.0f, 6.0f, 4.0f, 1.2f, kWhite);
	p.Line(4.0f, 2.0f, 4.0f, 6.0f, 1.2f, kWhite);
}

void MaskMinus(Picture& p)
{
	BadgeDisc(p, kRed);
	p.Line(2.0f, 4.0f, 6.0f, 4.0f, 1.2f, kWhite);
}

void MaskMasked(Picture& p)
{
	BadgeDisc(p, kDark);
	Dot(p, 4.0f, 4.0f, 1.3f, kLight, false);
}

void FollowPath(Picture& p)
{
	BadgeDisc(p, kOrange);
	p.Line(1.8f, 5.5f, 6.2f, 2.5f, 1.1f, kWhite);
}

void RefBadge(Picture& p, rgb_color fill)
{
	BadgeDisc(p, fill);
	p.Line(2.5f, 5.5f, 5.5f, 2.5f, 1.1f, kWhite);
	p.Line(3.5f, 2.5f, 5.5f, 2.5f, 1.1f, kWhite);
	p.Line(5.5f, 2.5f, 5.5f, 4.5f, 1.1f, kWhite);
}

void MissingMedia(Picture& p)
{
	BadgeDisc(p, kRed);
	p.Line(4.0f, 1.8f, 4.0f, 4.6f, 1.2f, kWhite);
	p.Line(4.0f, 5.6f, 4.0f, 6.3f, 1.2f, kWhite);
}

void OriginalBadge(Picture& p)
{
	BadgeDisc(p, kPurple);
	Dot(p, 4.0f, 4.0f, 1.2f, kWhite, false);
}

void OrderingBadge(Picture& p)
{
	BadgeDisc(p, kBlue);
	p.Line(4.0f, 1.8f, 4.0f, 6.2f, 1.0f, kWhite);
	p.Line(2.6f, 3.2f, 4.0f, 1.8f, 1.0f, kWhite);
	p.Line(5.4f, 4.8f, 4.0f, 6.2f, 1.0f, kWhite);
}

void Eye(Picture& p, float size)
{
	const float s = size / 16.0f;
	float outline[12][2];
	for (int32_t i = 0; i < 12; i++) {
		const float a = float(2.0 * M_PI) * float(i) / 12.0f;
		outline[i][0] = (8.0f + 6.8f * std::cos(a)) * s;
		outline[i][1] = (8.0f + 3.8f * std::sin(a)) * s;
	}
	for (int32_t i = 0; i < 12; i++)
		p.Line(outline[i][0], outline[i][1], outline[(i + 1) % 12][0], outline[(i + 1) % 12][1],
		    1.6f * s, kDark);
	p.Polygon(outline, 12, kWhite);
	Dot(p, 8.0f * s, 8.0f * s, 2.4f * s, kBlue, false);
	Dot(p, 8.0f * s, 8.0f * s, 1.0f * s, kDark, false);
}

void QuickSettings(Picture& p)
{
	for (float y : {4.0f, 8.0f, 12.0f})
		Path(p, {{2.0f, y}, {14.0f, y}});
	Dot(p, 5.0f, 4.0f, 1.6f);
	Dot(p, 10.5f, 8.0f, 1.6f);
	Dot(p, 7.0f, 12.0f, 1.6f);
}

void Tag(Picture& p, bool filled, float scale)
{
	const float s = scale;
	Fill(p,
	    {{2.0f * s, 6.5f * s}, {6.5f * s, 2.0f * s}, {14.0f * s, 2.0f * s}, {14.0f * s, 9.5f * s},
	        {9.5f * s, 14.0f * s}},
	    filled ? kOrange : kLight);
	Dot(p, 11.0f * s, 5.0f * s, 1.1f * s, kDark, false);
}

void Comment(Picture& p, bool filled, float scale)
{
	const float s = scale;
	Fill(p,
	    {{2.0f * s, 2.5f * s}, {14.0f * s, 2.5f * s}, {14.0f * s, 10.5f * s}, {7.0f * s, 10.5f * s},
	        {4.0f * s, 13.5f * s}, {4.0f * s, 10.5f * s}, {2.0f * s, 10.5f * s}},
	    filled ? kBlue : kLight);
}

void LabelHeader(Picture& p)
{
	Dot(p, 6.0f, 6.0f, 4.0f, kLight);
}

void TimelineHeader(Picture& p)
{
	Rect(p, 1.0f, 2.0f, 11.0f, 10.0f);
	for (float x : {4.0f, 8.0f})
		p.Line(x, 2.5f, x, 9.5f, 1.0f, kDark);
}

// #pragma mark - Buttons

void NewButton(Picture& p)
{
	Rect(p, 4.0f, 3.0f, 14.0f, 17.0f);
	Path(p, {{13.0f, 12.0f}, {19.0f, 12.0f}}, false, kGreen);
	Path(p, {{16.0f, 9.0f}, {16.0f, 15.0f}}, false, kGreen);
}

void DuplicateButton(Picture& p)
{
	Rect(p, 3.0f, 3.0f, 12.0f, 14.0f);
	Rect(p, 8.0f, 7.0f, 17.0f, 17.0f);
}

void ReferenceButton(Picture& p)
{
	Rect(p, 3.0f, 3.0f, 13.0f, 17.0f);
	Path(p, {{8.0f, 14.0f}, {16.0f, 6.0f}}, false, kBlue);
	Path(p, {{11.0f, 6.0f}, {16.0f, 6.0f}, {16.0f, 11.0f}}, false, kBlue);
}

void DeleteButton(Picture& p)
{
	Fill(p, {{5.0f, 6.0f}, {15.0f, 6.0f}, {14.0f, 17.0f}, {6.0f, 17.0f}});
	Path(p, {{3.5f, 4.5f}, {16.5f, 4.5f}});
	Path(p, {{8.0f, 2.5f}, {12.0f, 2.5f}});
}

void InfoButton(Picture& p)
{
	Dot(p, 10.0f, 10.0f, 7.5f);
	Dot(p, 10.0f, 6.0f, 1.2f, kDark, false);
	p.Line(10.0f, 8.5f, 10.0f, 14.5f, 2.0f, kDark);
}

void CompButton(Picture& p)
{
	Rect(p, 3.0f, 4.0f, 13.0f, 10.0f);
	Rect(p, 7.0f, 8.0f, 17.0f, 14.0f, kBlue);
	Rect(p, 5.0f, 12.0f, 15.0f, 17.0f);
}

void SortButton(Picture& p)
{
	Path(p, {{6.0f, 3.0f}, {6.0f, 17.0f}});
	Path(p, {{3.0f, 14.0f}, {6.0f, 17.0f}, {9.0f, 14.0f}});
	for (float y : {5.0f, 10.0f, 15.0f})
		p.Line(11.0f, y, 11.0f + (y + 3.0f) / 3.0f, y, 2.0f, kLight);
}

void HideBonesButton(Picture& p)
{
	Dot(p, 10.0f, 4.5f, 2.2f);
	Path(p, {{10.0f, 7.0f}, {10.0f, 13.0f}});
	Path(p, {{4.0f, 9.0f}, {16.0f, 9.0f}});
	Path(p, {{10.0f, 13.0f}, {6.0f, 18.0f}});
	Path(p, {{10.0f, 13.0f}, {14.0f, 18.0f}});
}


// #pragma mark - Layer Comps panel

void SemiEye(Picture& p)
{
	float outline[12][2];
	for (int32_t i = 0; i < 12; i++) {
		const float a = float(2.0 * M_PI) * float(i) / 12.0f;
		outline[i][0] = 8.0f + 6.8f * std::cos(a);
		outline[i][1] = 8.0f + 3.8f * std::sin(a);
	}
	for (int32_t i = 0; i < 12; i++)
		p.Line(outline[i][0], outline[i][1], outline[(i + 1) % 12][0], outline[(i + 1) % 12][1],
		    1.6f, kDark);
	p.Polygon(outline, 12, rgb_color {200, 200, 200, 160});
	Dot(p, 8.0f, 8.0f, 2.4f, rgb_color {70, 140, 230, 120}, false);
}

void CompStack(Picture& p)
{
	Rect(p, 2.0f, 3.0f, 11.0f, 8.0f);
	Rect(p, 4.0f, 7.0f, 13.0f, 12.0f, kBlue);
	Rect(p, 3.0f, 11.0f, 12.0f, 16.0f);
}

void CompAddButton(Picture& p)
{
	CompStack(p);
	Path(p, {{12.0f, 14.0f}, {19.0f, 14.0f}}, false, kGreen);
	Path(p, {{15.5f, 10.5f}, {15.5f, 17.5f}}, false, kGreen);
}

void CompUpdateButton(Picture& p)
{
	CompStack(p);
	Path(p, {{18.0f, 9.0f}, {18.0f, 16.0f}, {13.0f, 16.0f}}, false, kGreen);
	Path(p, {{15.0f, 14.0f}, {13.0f, 16.0f}, {15.0f, 18.0f}}, false, kGreen);
}

void CompDeleteButton(Picture& p)
{
	CompStack(p);
	Path(p, {{13.0f, 11.0f}, {19.0f, 17.0f}}, false, kRed);
	Path(p, {{19.0f, 11.0f}, {13.0f, 17.0f}}, false, kRed);
}

void ExposeTimelineButton(Picture& p)
{
	Rect(p, 2.0f, 4.0f, 18.0f, 16.0f);
	for (float x : {7.0f, 12.0f})
		p.Line(x, 4.5f, x, 15.5f, 1.2f, kDark);
	Rect(p, 7.5f, 8.0f, 12.5f, 12.0f, kBlue);
}

void AllLayersButton(Picture& p, bool show)
{
	Eye(p, 20.0f);
	if (!show)
		Path(p, {{3.0f, 17.0f}, {17.0f, 3.0f}}, false, kRed);
}

void GearButton(Picture& p)
{
	for (int32_t i = 0; i < 8; i++) {
		const float a = float(2.0 * M_PI) * float(i) / 8.0f;
		p.Line(10.0f + 5.0f * std::cos(a), 10.0f + 5.0f * std::sin(a),
		    10.0f + 8.5f * std::cos(a), 10.0f + 8.5f * std::sin(a), 3.0f, kLight);
	}
	Dot(p, 10.0f, 10.0f, 6.0f);
	Dot(p, 10.0f, 10.0f, 2.5f, kDark, false);
}

void NoAutoInclude(Picture& p)
{
	Folder(p, false);
	Path(p, {{3.0f, 14.0f}, {13.0f, 2.0f}}, false, kRed);
}

void IncludeChildrenHeader(Picture& p)
{
	Rect(p, 1.0f, 1.0f, 7.0f, 5.0f);
	Path(p, {{3.0f, 5.0f}, {3.0f, 9.0f}, {6.0f, 9.0f}});
	Rect(p, 6.0f, 7.0f, 11.0f, 11.0f, kBlue);
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_layerwnd_imagegen", folder))
		return 2;
	const imagegen::Recipe recipes[] = {
	    {"visible_icon", kIcon, kIcon, [](Picture& p) { Eye(p, 16.0f); }},
	    {"visible_icon_small", 12, 12, [](Picture& p) { Eye(p, 12.0f); }},
	    {"mesh_type", kIcon, kIcon, Mesh},
	    {"mesh_type_converted3d", kIcon, kIcon, MeshConverted3D},
	    {"mesh_type_warp", kIcon, kIcon, MeshWarp},
	    {"image_type", kIcon, kIcon, ImageKind},
	    {"image_sequence_type", kIcon, kIcon, Sequence},
	    {"video_type", kIcon, kIcon, Video},
	    {"group_type", kIcon, kIcon, [](Picture& p) { Folder(p, false); }},
	    {"group_type_masked", kIcon, kIcon, [](Picture& p) { Folder(p, true); }},
	    {"bone_type", kIcon, kIcon, [](Picture& p) { BoneKind(p, false); }},
	    {"bone_type_masked", kIcon, kIcon, [](Picture& p) { BoneKind(p, true); }},
	    {"switch_type", kIcon, kIcon, SwitchKind},
	    {"fbf_type", kIcon, kIcon, FrameByFrame},
	    {"particle_type", kIcon, kIcon, Particle},
	    {"note_type", kIcon, kIcon, Note},
	    {"mesh3d_type", kIcon, kIcon, Mesh3D},
	    {"audio_type", kIcon, kIcon, Audio},
	    {"patch_type", kIcon, kIcon, Patch},
	    {"text_type", kIcon, kIcon, TextKind},
	    {"follow_path", kBadge, kBadge, FollowPath},
	    {"layer_ref_badge", kBadge, kBadge, [](Picture& p) { RefBadge(p, kBlue); }},
	    {"layer_ref_badge_external", kBadge, kBadge, [](Picture& p) { RefBadge(p, kPurple); }},
	    {"layer_ref_badge_outdated", kBadge, kBadge, [](Picture& p) { RefBadge(p, kRed); }},
	    {"layer_mask_plus", kBadge, kBadge, MaskPlus},
	    {"layer_mask_minus", kBadge, kBadge, MaskMinus},
	    {"layer_mask_masked", kBadge, kBadge, MaskMasked},
	    {"missing_media_badge", kBadge, kBadge, MissingMedia},
	    {"ordering_enabled_badge", kBadge, kBadge, OrderingBadge},
	    {"original_layer_badge", kBadge, kBadge, OriginalBadge},
	    {"quicksettings", kIcon, kIcon, QuickSettings},
	    {"layer_tags_icon", kIcon, kIcon, [](Picture& p) { Tag(p, false, 1.0f); }},
	    {"layer_with_tags_icon", kIcon, kIcon, [](Picture& p) { Tag(p, true, 1.0f); }},
	    {"layer_comments_icon", kIcon, kIcon, [](Picture& p) { Comment(p, false, 1.0f); }},
	    {"layer_withcomments_icon", kIcon, kIcon, [](Picture& p) { Comment(p, true, 1.0f); }},
	    {"layer_tags_icon_small", 12, 12, [](Picture& p) { Tag(p, false, 0.75f); }},
	    {"layer_comments_icon_small", 12, 12, [](Picture& p) { Comment(p, false, 0.75f); }},
	    {"layer_label", 12, 12, LabelHeader},
	    {"timeline_icon_small", 12, 12, TimelineHeader},
	    {"layer_new", kButton, kButton, NewButton},
	    {"layer_dup", kButton, kButton, DuplicateButton},
	    {"layer_ref", kButton, kButton, ReferenceButton},
	    {"layer_del", kButton, kButton, DeleteButton},
	    {"layer_info", kButton, kButton, InfoButton},
	    {"layer_comp", kButton, kButton, CompButton},
	    {"layer_sort", kButton, kButton, SortButton},
	    {"layer_hide_bone_groups", kButton, kButton, HideBonesButton},
	    {"semivisible_icon", kIcon, kIcon, SemiEye},
	    {"layer_comp_add", kButton, kButton, CompAddButton},
	    {"layer_comp_update", kButton, kButton, CompUpdateButton},
	    {"layer_comp_del", kButton, kButton, CompDeleteButton},
	    {"layer_comp_expose_visible", kButton, kButton, [](Picture& p) { Eye(p, 20.0f); }},
	    {"layer_comp_expose_timelinevis", kButton, kButton, ExposeTimelineButton},
	    {"layer_comps_show_all_layers", kButton, kButton,
	        [](Picture& p) { AllLayersButton(p, true); }},
	    {"layer_comps_hide_all_layers", kButton, kButton,
	        [](Picture& p) { AllLayersButton(p, false); }},
	    {"Gear", kButton, kButton, GearButton},
	    {"layer_comp_autoincludenone", kIcon, kIcon, NoAutoInclude},
	    {"layer_comp_includechildlayers", 12, 12, IncludeChildrenHeader},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
