// Draws the Actions panel's images at build time: its six buttons (20 x 20) and the mark of the
// active row (16 x 16), as PNG files under the images folder given.
//
//   kovo_actionwnd_imagegen <images folder>
//
// Glyphs are light grey with a dark edge, as the Layers panel's; the panel tints the buttons with
// the theme. The mark keeps its colour so that it reads on any row.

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

constexpr int32_t kActionImgButton = 20;
constexpr int32_t kActionImgIcon = 16;
constexpr rgb_color kActionImgLight = {228, 228, 228, 255};
constexpr rgb_color kActionImgDark = {36, 36, 36, 255};
constexpr rgb_color kActionImgBlue = {70, 140, 230, 255};
constexpr rgb_color kActionImgGreen = {70, 180, 90, 255};
constexpr rgb_color kActionImgOrange = {240, 160, 40, 255};

using ActionImgPt = imagegen::Point;

void ActionImgPath(Picture& p, std::initializer_list<ActionImgPt> points, bool closed = false,
    rgb_color core = kActionImgLight)
{
	const std::vector<ActionImgPt> list(points);
	const size_t segments = closed ? list.size() : list.size() - 1;
	for (const auto& [width, color] : {std::pair {2.6f, kActionImgDark}, {1.2f, core}}) {
		for (size_t i = 0; i < segments; i++) {
			const ActionImgPt& a = list[i];
			const ActionImgPt& b = list[(i + 1) % list.size()];
			p.Line(a.x, a.y, b.x, b.y, width, color);
		}
	}
}

void ActionImgFill(
    Picture& p, std::initializer_list<ActionImgPt> points, rgb_color fill = kActionImgLight)
{
	p.OutlinedPolygon(points, 1.8f, kActionImgDark, fill);
}

// A film strip: the sign of an action.
void ActionImgStrip(Picture& p, float l, float t, float r, float b)
{
	ActionImgFill(p, {{l, t}, {r, t}, {r, b}, {l, b}});
	for (float y = t + 2.0f; y < b - 1.0f; y += 3.0f) {
		p.Line(l + 1.5f, y, l + 2.5f, y, 1.2f, kActionImgDark);
		p.Line(r - 2.5f, y, r - 1.5f, y, 1.2f, kActionImgDark);
	}
}

void ActionNew(Picture& p)
{
	ActionImgStrip(p, 3.0f, 3.0f, 12.0f, 17.0f);
	ActionImgPath(p, {{12.0f, 12.0f}, {19.0f, 12.0f}}, false, kActionImgGreen);
	ActionImgPath(p, {{15.5f, 8.5f}, {15.5f, 15.5f}}, false, kActionImgGreen);
}

void ActionInsertRef(Picture& p)
{
	ActionImgStrip(p, 3.0f, 3.0f, 12.0f, 17.0f);
	ActionImgPath(p, {{9.0f, 14.0f}, {17.0f, 6.0f}}, false, kActionImgBlue);
	ActionImgPath(p, {{12.0f, 6.0f}, {17.0f, 6.0f}, {17.0f, 11.0f}}, false, kActionImgBlue);
}

void ActionInsertCopy(Picture& p)
{
	ActionImgStrip(p, 2.0f, 2.0f, 10.0f, 13.0f);
	ActionImgStrip(p, 9.0f, 7.0f, 17.0f, 18.0f);
}

void ActionDelete(Picture& p)
{
	ActionImgFill(p, {{5.0f, 6.0f}, {15.0f, 6.0f}, {14.0f, 17.0f}, {6.0f, 17.0f}});
	ActionImgPath(p, {{3.5f, 4.5f}, {16.5f, 4.5f}});
	ActionImgPath(p, {{8.0f, 2.5f}, {12.0f, 2.5f}});
}

void ActionImport(Picture& p)
{
	ActionImgStrip(p, 7.0f, 6.0f, 17.0f, 18.0f);
	ActionImgPath(p, {{2.0f, 4.0f}, {10.0f, 12.0f}}, false, kActionImgGreen);
	ActionImgPath(p, {{10.0f, 7.0f}, {10.0f, 12.0f}, {5.0f, 12.0f}}, false, kActionImgGreen);
}

void ActionExport(Picture& p)
{
	ActionImgStrip(p, 3.0f, 6.0f, 13.0f, 18.0f);
	ActionImgPath(p, {{9.0f, 12.0f}, {18.0f, 3.0f}}, false, kActionImgOrange);
	ActionImgPath(p, {{13.0f, 3.0f}, {18.0f, 3.0f}, {18.0f, 8.0f}}, false, kActionImgOrange);
}

// A play triangle.
void ActiveAction(Picture& p)
{
	ActionImgFill(p, {{4.0f, 2.5f}, {13.5f, 8.0f}, {4.0f, 13.5f}}, kActionImgGreen);
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_actionwnd_imagegen", folder))
		return 2;
	const imagegen::Recipe recipes[] = {
	    {"action_new", kActionImgButton, kActionImgButton, ActionNew},
	    {"action_insert_ref", kActionImgButton, kActionImgButton, ActionInsertRef},
	    {"action_insert_copy", kActionImgButton, kActionImgButton, ActionInsertCopy},
	    {"action_del", kActionImgButton, kActionImgButton, ActionDelete},
	    {"action_import", kActionImgButton, kActionImgButton, ActionImport},
	    {"action_export", kActionImgButton, kActionImgButton, ActionExport},
	    {"active_action", kActionImgIcon, kActionImgIcon, ActiveAction},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
