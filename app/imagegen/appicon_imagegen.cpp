// Draws the program's window icons with the program's own drawing code and writes them as PNG
// files under the images folder given:
//
//   kovo_appicon_imagegen <images folder>
//
// The mark: a blue tile with a white ball bouncing along a dashed arc. The exporter windows'
// icon adds a green arrow out of the tile's corner, the render progress window's a progress bar.

#include <cstdint>
#include <string>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr int32_t kAppIconSize = 64;

constexpr rgb_color kAppIconEdge = {20, 48, 96, 255};
constexpr rgb_color kAppIconTile = {42, 102, 196, 255};
constexpr rgb_color kAppIconWhite = {255, 255, 255, 255};
constexpr rgb_color kAppIconTrail = {170, 200, 240, 255};
constexpr rgb_color kAppIconGreen = {40, 160, 70, 255};
constexpr rgb_color kAppIconBadgeEdge = {255, 255, 255, 255};

// A tile with cut corners, and on it the ball's path and the ball.
void AppIconMark(Picture& p)
{
	p.graphics->SetSmoothing(true);
	p.OutlinedPolygon({{10.0f, 3.0f}, {54.0f, 3.0f}, {61.0f, 10.0f}, {61.0f, 54.0f},
	                      {54.0f, 61.0f}, {10.0f, 61.0f}, {3.0f, 54.0f}, {3.0f, 10.0f}},
	    3.0f, kAppIconEdge, kAppIconTile);
	// Two hops of the ball, drawn as short strokes.
	const float hops[][4] = {{10.0f, 50.0f, 16.0f, 30.0f}, {16.0f, 30.0f, 24.0f, 22.0f},
	    {24.0f, 22.0f, 31.0f, 30.0f}, {31.0f, 30.0f, 36.0f, 50.0f}, {36.0f, 50.0f, 40.0f, 38.0f},
	    {40.0f, 38.0f, 45.0f, 33.0f}};
	for (const auto& hop : hops)
		p.Line(hop[0], hop[1], hop[2], hop[3], 3.0f, kAppIconTrail);
	p.OutlinedPolygon({{47.0f, 24.0f}, {53.0f, 26.0f}, {56.0f, 32.0f}, {53.0f, 38.0f},
	                      {47.0f, 40.0f}, {41.0f, 38.0f}, {38.0f, 32.0f}, {41.0f, 26.0f}},
	    2.0f, kAppIconEdge, kAppIconWhite);
	// The ground line.
	p.Line(8.0f, 53.0f, 56.0f, 53.0f, 2.5f, kAppIconWhite);
}

void DrawAppIcon(Picture& p)
{
	AppIconMark(p);
}

// The exporter windows: an arrow leaving the tile.
void DrawExportIcon(Picture& p)
{
	AppIconMark(p);
	p.OutlinedPolygon({{34.0f, 46.0f}, {50.0f, 46.0f}, {50.0f, 38.0f}, {62.0f, 51.0f},
	                      {50.0f, 63.0f}, {50.0f, 55.0f}, {34.0f, 55.0f}},
	    2.0f, kAppIconBadgeEdge, kAppIconGreen);
}

// The render progress window: a bar two thirds full.
void DrawRenderIcon(Picture& p)
{
	AppIconMark(p);
	p.OutlinedPolygon({{6.0f, 48.0f}, {58.0f, 48.0f}, {58.0f, 60.0f}, {6.0f, 60.0f}}, 2.0f,
	    kAppIconBadgeEdge, kAppIconEdge);
	p.OutlinedPolygon(
	    {{9.0f, 51.0f}, {40.0f, 51.0f}, {40.0f, 57.0f}, {9.0f, 57.0f}}, 0.5f, kAppIconGreen,
	    kAppIconGreen);
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_appicon_imagegen", folder))
		return 2;
	// Named by the icon resources the windows ask for.
	const imagegen::Recipe recipes[] = {
	    {"AppIcons/IDI_ICON1", kAppIconSize, kAppIconSize, DrawAppIcon},
	    {"AppIcons/133", kAppIconSize, kAppIconSize, DrawExportIcon},
	    {"AppIcons/134", kAppIconSize, kAppIconSize, DrawRenderIcon},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
