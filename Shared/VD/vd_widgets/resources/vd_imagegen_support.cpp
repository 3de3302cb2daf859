#include "vd_widgets/resources/vd_imagegen_support.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace imagegen {

namespace {

bool MakeFolders(const std::string& path)
{
	for (size_t at = 1; at <= path.size(); at++) {
		if (at != path.size() && path[at] != '/')
			continue;
		const std::string part = path.substr(0, at);
		if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
			return false;
	}
	return true;
}

} // namespace

Picture::Picture(int32_t width, int32_t height)
{
	image = std::make_unique<VD_BaseImage>();
	if (image->Allocate(width, height, 32) != 0)
		return;
	for (int32_t y = 0; y < height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(image->RowAddress(y));
		for (int32_t x = 0; x < width; x++)
			row[x] = 0;
	}
	graphics = std::make_unique<VD_Graphics>(image->Buffer());
}

Picture::~Picture() = default;

void Picture::Polygon(const float (*points)[2], int32_t count, rgb_color color)
{
	graphics->SetColor(color);
	graphics->BeginShape();
	for (int32_t i = 0; i < count; i++) {
		const float* a = points[i];
		const float* b = points[(i + 1) % count];
		graphics->AddLine(a[0], a[1], b[0], b[1]);
	}
	(void)graphics->EndShape();
}

void Picture::OutlinedPolygon(
    std::initializer_list<Point> points, float edgeWidth, rgb_color edge, rgb_color fill)
{
	float corners[16][2];
	int32_t count = 0;
	for (const Point& point : points) {
		if (count == 16)
			break;
		corners[count][0] = point.x;
		corners[count][1] = point.y;
		count++;
	}
	for (int32_t i = 0; i < count; i++) {
		const float* a = corners[i];
		const float* b = corners[(i + 1) % count];
		Line(a[0], a[1], b[0], b[1], edgeWidth, edge);
	}
	Polygon(corners, count, fill);
}

void Picture::Line(float x1, float y1, float x2, float y2, float width, rgb_color color)
{
	graphics->SetColor(color);
	graphics->DrawFatLine(width, x1, y1, x2, y2);
}

bool StartGenerator(int argc, char** argv, const char* program, std::string& folder)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s <images folder>\n", program);
		return false;
	}
	folder = argv[1];
	BuildBlendTables();
	InitImageFiles();
	return true;
}

bool Save(const std::string& folder, const std::string& name, Picture& picture)
{
	const std::string path = folder + "/" + name + ".png";
	const size_t slash = path.rfind('/');
	if (!MakeFolders(path.substr(0, slash)) || picture.graphics == nullptr
	    || SaveImageFile(path.c_str(), picture.image.get()) != 0) {
		std::fprintf(stderr, "cannot write the image %s\n", path.c_str());
		return false;
	}
	return true;
}

bool DrawAll(const std::string& folder, std::span<const Recipe> recipes)
{
	bool written = true;
	for (const Recipe& recipe : recipes) {
		Picture picture(recipe.width, recipe.height);
		if (picture.graphics != nullptr)
			recipe.draw(picture);
		written = Save(folder, recipe.name, picture) && written;
	}
	return written;
}

} // namespace imagegen
