// Draws the Library panel's images at build time, as PNG files under the images folder given:
// the command row's buttons (20 x 20), the history arrows and the small folder icons (16 x 16),
// the large folder icons and the kind icons of library items (32 x 32).
//
//   kovo_library_imagegen <images folder>
//
// Folders are tinted by the panel like the other folder icons; the kind icons are pages with a
// coloured band and a glyph so that kinds tell apart at 16 pixels too.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr rgb_color kLibImgLight = {228, 228, 228, 255};
constexpr rgb_color kLibImgDark = {36, 36, 36, 255};
constexpr rgb_color kLibImgPage = {244, 244, 240, 255};
constexpr rgb_color kLibImgFolder = {222, 184, 92, 255};
constexpr rgb_color kLibImgContent = {108, 168, 226, 255};
constexpr rgb_color kLibImgFactory = {150, 150, 160, 255};
constexpr rgb_color kLibImgGreen = {70, 180, 90, 255};

using LibImgPt = imagegen::Point;

void LibImgFill(Picture& p, std::initializer_list<LibImgPt> points, rgb_color fill,
    float edge = 1.4f)
{
	p.OutlinedPolygon(points, edge, kLibImgDark, fill);
}

void LibImgStroke(Picture& p, std::initializer_list<LibImgPt> points, rgb_color core = kLibImgLight)
{
	const std::vector<LibImgPt> list(points);
	for (const float width : {2.6f, 1.2f}) {
		for (size_t i = 0; i + 1 < list.size(); i++)
			p.Line(list[i].x, list[i].y, list[i + 1].x, list[i + 1].y, width,
			    width > 2.0f ? kLibImgDark : core);
	}
}

// A folder filling a square of the side, in the colour.
void LibImgFolderShape(Picture& p, float side, rgb_color color)
{
	const float u = side / 16.0f;
	LibImgFill(p, {{1 * u, 3 * u}, {6 * u, 3 * u}, {7.5f * u, 5 * u}, {15 * u, 5 * u},
	                  {15 * u, 14 * u}, {1 * u, 14 * u}},
	    color);
	p.Line(1 * u, 6.5f * u, 15 * u, 6.5f * u, 0.9f * u, kLibImgDark);
}

// The drawing puts pixel centres on whole x and on half y: thin strokes sit there so that their
// core is not smeared over two pixels.
void LibImgPlus(Picture& p, float cx, float cy, float r, rgb_color core)
{
	LibImgStroke(p, {{cx - r, cy + 0.5f}, {cx + r, cy + 0.5f}}, core);
	LibImgStroke(p, {{cx, cy - r}, {cx, cy + r}}, core);
}

// A page of a 32 x 32 icon with a coloured band at its foot.
void LibImgPage(Picture& p, rgb_color band)
{
	LibImgFill(p, {{6, 2}, {20, 2}, {26, 8}, {26, 30}, {6, 30}}, kLibImgPage);
	LibImgFill(p, {{20, 2}, {20, 8}, {26, 8}}, {200, 200, 196, 255});
	LibImgFill(p, {{7, 24}, {25, 24}, {25, 29}, {7, 29}}, band, 0.8f);
}

void SmallFolder(Picture& p) { LibImgFolderShape(p, 16, kLibImgFolder); }
void SmallContent(Picture& p) { LibImgFolderShape(p, 16, kLibImgContent); }
void SmallFactory(Picture& p) { LibImgFolderShape(p, 16, kLibImgFactory); }
void LargeFolder(Picture& p) { LibImgFolderShape(p, 32, kLibImgFolder); }
void LargeContent(Picture& p) { LibImgFolderShape(p, 32, kLibImgContent); }
void LargeFactory(Picture& p) { LibImgFolderShape(p, 32, kLibImgFactory); }

void LibrarySmall(Picture& p)
{
	LibImgFill(p, {{2, 3}, {5, 3}, {5, 14}, {2, 14}}, kLibImgContent);
	LibImgFill(p, {{6, 2}, {9, 2}, {9, 14}, {6, 14}}, kLibImgFolder);
	LibImgFill(p, {{10, 4}, {13, 3.5f}, {15, 13.5f}, {12, 14}}, kLibImgGreen);
}

void ArrowLeft(Picture& p)
{
	LibImgStroke(p, {{12, 8}, {4, 8}});
	LibImgStroke(p, {{8, 4}, {4, 8}, {8, 12}});
}

void ArrowRight(Picture& p)
{
	LibImgStroke(p, {{4, 8}, {12, 8}});
	LibImgStroke(p, {{8, 4}, {12, 8}, {8, 12}});
}

void SaveButton(Picture& p)
{
	LibImgFill(p, {{3, 11}, {17, 11}, {17, 17}, {3, 17}}, kLibImgLight);
	LibImgStroke(p, {{10, 2}, {10, 12}});
	LibImgStroke(p, {{6, 8}, {10, 12}, {14, 8}});
}

void AddButton(Picture& p) { LibImgPlus(p, 10, 10, 6, kLibImgLight); }

void AddFolderButton(Picture& p)
{
	LibImgFolderShape(p, 17, kLibImgFolder);
	LibImgPlus(p, 14, 14, 3.5f, kLibImgGreen);
}

void StridanIcon(Picture& p)
{
	LibImgPage(p, {200, 90, 70, 255});
	LibImgFill(p, {{11, 10}, {21, 10}, {21, 20}, {11, 20}}, {230, 140, 110, 255});
}

void FleckoIcon(Picture& p)
{
	LibImgPage(p, {150, 100, 200, 255});
	LibImgFill(p, {{16, 9}, {22, 15}, {16, 21}, {10, 15}}, {190, 150, 230, 255});
}

void StyleIcon(Picture& p)
{
	LibImgPage(p, {230, 160, 40, 255});
	LibImgFill(p, {{10, 10}, {15, 10}, {15, 15}, {10, 15}}, {230, 80, 80, 255}, 0.8f);
	LibImgFill(p, {{17, 10}, {22, 10}, {22, 15}, {17, 15}}, kLibImgContent, 0.8f);
	LibImgFill(p, {{10, 17}, {15, 17}, {15, 22}, {10, 22}}, kLibImgGreen, 0.8f);
}

void ActionIcon(Picture& p)
{
	LibImgPage(p, kLibImgContent);
	LibImgFill(p, {{10, 10}, {22, 10}, {22, 20}, {10, 20}}, {90, 90, 96, 255});
	for (float y : {12.0f, 15.0f, 18.0f}) {
		p.Line(11, y, 12, y, 1.2f, kLibImgLight);
		p.Line(20, y, 21, y, 1.2f, kLibImgLight);
	}
}

void VideoIcon(Picture& p)
{
	LibImgPage(p, {70, 140, 230, 255});
	LibImgFill(p, {{12, 9}, {22, 15}, {12, 21}}, {70, 140, 230, 255});
}

void AudioIcon(Picture& p)
{
	LibImgPage(p, {220, 90, 160, 255});
	LibImgStroke(p, {{14, 20}, {14, 10}, {21, 8}, {21, 18}}, {220, 90, 160, 255});
	LibImgFill(p, {{11, 19}, {14, 19}, {14, 22}, {11, 22}}, {220, 90, 160, 255}, 0.8f);
	LibImgFill(p, {{18, 17}, {21, 17}, {21, 20}, {18, 20}}, {220, 90, 160, 255}, 0.8f);
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_library_imagegen", folder))
		return 2;
	const imagegen::Recipe recipes[] = {
	    {"libSaveButtonImage", 20, 20, SaveButton},
	    {"libAddButtonImage", 20, 20, AddButton},
	    {"libraryAddFolderButtonImage", 20, 20, AddFolderButton},
	    {"arrow_left", 16, 16, ArrowLeft},
	    {"arrow_right", 16, 16, ArrowRight},
	    {"librarySmall", 16, 16, LibrarySmall},
	    {"librarySmallFolderImage", 16, 16, SmallFolder},
	    {"librarySmallContentFolderImage", 16, 16, SmallContent},
	    {"librarySmallFactoryFolderImage", 16, 16, SmallFactory},
	    {"libraryLargeFolderImage", 32, 32, LargeFolder},
	    {"libraryLargeContentFolderImage", 32, 32, LargeContent},
	    {"libraryLargeFactoryFolderImage", 32, 32, LargeFactory},
	    {"StridanDocumentIcon", 32, 32, StridanIcon},
	    {"FleckoDocumentIcon", 32, 32, FleckoIcon},
	    {"StyleDocumentIconVantor", 32, 32, StyleIcon},
	    {"ActionDocument", 32, 32, ActionIcon},
	    {"VideoDocument", 32, 32, VideoIcon},
	    {"AudioIcon", 32, 32, AudioIcon},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
