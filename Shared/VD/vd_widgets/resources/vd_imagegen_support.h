#pragma once

// What the build-time image generators share: a transparent picture to draw on, and the writing
// of a list of drawn pictures as PNG files under an images folder.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "vd_base/foundation/rgb_color.h"

class VD_BaseImage;
class VD_Graphics;

namespace imagegen {

// A point of a drawn outline.
struct Point {
	float x;
	float y;
};

// One image being drawn: transparent to start with. graphics is null when the pixels could not
// be allocated.
struct Picture {
	Picture(int32_t width, int32_t height);
	~Picture();

	void Polygon(const float (*points)[2], int32_t count, rgb_color color);
	void Line(float x1, float y1, float x2, float y2, float width, rgb_color color);
	// The closed polygon through the points (at most 16 are used): its edges in the edge colour
	// and width first, then the fill over them.
	void OutlinedPolygon(
	    std::initializer_list<Point> points, float edgeWidth, rgb_color edge, rgb_color fill);

	std::unique_ptr<VD_BaseImage> image;
	std::unique_ptr<VD_Graphics> graphics;
};

// An image of the list: its name under the folder (without ".png"), its size and its drawing.
struct Recipe {
	const char* name;
	int32_t width;
	int32_t height;
	void (*draw)(Picture&);
};

// Reads the images folder from the command line (the one argument) and readies the drawing and
// the image writers; false, with the usage on standard error, when the arguments are wrong.
[[nodiscard]] bool StartGenerator(int argc, char** argv, const char* program, std::string& folder);

// Writes the picture as <folder>/<name>.png, making the folders on the way; false, said on
// standard error, when it cannot.
[[nodiscard]] bool Save(const std::string& folder, const std::string& name, Picture& picture);

// Draws and writes every recipe; false when any could not be written (the rest still are).
[[nodiscard]] bool DrawAll(const std::string& folder, std::span<const Recipe> recipes);

} // namespace imagegen
