#include "vd_guibase/shell/vd_cursor.h"

#include <algorithm>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// Channels above this make an opaque cursor pixel white.
constexpr uint8_t kWhiteThreshold = 128;

std::unique_ptr<VD_Cursor::Image> _MakeCursor(
    const char* name, int32_t hotX, int32_t hotY, const VD_ResourceImages::Folders& folders)
{
	std::unique_ptr<VD_Cursor::Image> cursor;
	if (name == nullptr || name[0] == '\0')
		return cursor;
	VD_Path path(name);
	if (path.Extension().IsEmpty())
		path.AppendExtension("png");
	if (path.IsFile()) {
		CreateCursorFromImage(cursor, path.Buffer(), hotX, hotY);
		return cursor;
	}
	for (const VD_Path* folder : folders.For(name)) {
		VD_Path candidate(*folder);
		candidate.Append(path);
		if (candidate.IsFile()) {
			CreateCursorFromImage(cursor, candidate.Buffer(), hotX, hotY);
			break;
		}
	}
	return cursor;
}

} // namespace

VD_Cursor::VD_Cursor(const char* name, int32_t hotX, int32_t hotY)
    : fImage(_MakeCursor(name, hotX, hotY, VD_ResourceImages::ApplicationFolders()))
{
}

VD_Cursor::VD_Cursor(
    const char* name, int32_t hotX, int32_t hotY, const VD_ResourceImages::Folders& folders)
    : fImage(_MakeCursor(name, hotX, hotY, folders))
{
}

VD_Cursor::~VD_Cursor() = default;

void CreateCursorFromImage(std::unique_ptr<VD_Cursor::Image>& cursor, const char* path,
    int32_t hotX, int32_t hotY, int32_t pixelScale, int32_t cursorWidth, int32_t cursorHeight)
{
	VD_BaseImage image;
	if (path == nullptr || LoadImageFile(path, &image, 0, false, nullptr, true) != 0)
		return;
	if (image.Depth() != 32 || image.Width() < VD_Cursor::kMinImageSize
	    || image.Height() < VD_Cursor::kMinImageSize || cursorWidth < 8 || cursorHeight < 1)
		return;

	VD_PixelBuffer* pixels = image.Buffer();
	VD_BaseImage scaled;
	if (pixelScale >= 2) {
		VD_BaseImage* companion = image.HiResImage();
		if (companion != nullptr && companion->Depth() == 32 && companion->Width() <= cursorWidth
		    && companion->Height() <= cursorHeight) {
			const int32_t factor = companion->Width() / image.Width();
			pixels = companion->Buffer();
			hotX = hotX * factor + 1;
			hotY = hotY * factor + 1;
		}
		const int32_t width = pixels->width * pixelScale;
		const int32_t height = pixels->height * pixelScale;
		if (width <= cursorWidth && height <= cursorHeight
		    && scaled.Allocate(width, height, 32) == 0) {
			pixels->BlitScaled(*scaled.Buffer(), 0, 0, width, height, false);
			pixels = scaled.Buffer();
			hotX = hotX * pixelScale + 1;
			hotY = hotY * pixelScale + 1;
		}
	}

	auto made = std::make_unique<VD_Cursor::Image>();
	const int32_t rowBytes = cursorWidth / 8;
	made->width = cursorWidth;
	made->height = cursorHeight;
	made->hotX = hotX;
	made->hotY = hotY;
	made->andMask.assign(size_t(rowBytes) * size_t(cursorHeight), 0xFF);
	made->xorMask.assign(size_t(rowBytes) * size_t(cursorHeight), 0x00);
	const int32_t rows = std::min(cursorHeight, pixels->height);
	const int32_t columns = std::min(rowBytes * 8, pixels->width);
	for (int32_t y = 0; y < rows; y++) {
		const uint8_t* row = pixels->data + int64_t(y) * pixels->rowBytes;
		for (int32_t x = 0; x < columns; x++) {
			// Bytes blue, green, red, alpha.
			const uint8_t* pixel = row + x * 4;
			if (pixel[3] == 0)
				continue;
			const uint8_t bit = uint8_t(0x80 >> (x % 8));
			const size_t at = size_t(x / 8 + y * rowBytes);
			made->andMask[at] &= uint8_t(~bit);
			if (pixel[0] > kWhiteThreshold || pixel[1] > kWhiteThreshold
			    || pixel[2] > kWhiteThreshold)
				made->xorMask[at] |= bit;
		}
	}
	cursor = std::move(made);
}

void CreateCursorFromImage(
    std::unique_ptr<VD_Cursor::Image>& cursor, const char* path, int32_t hotX, int32_t hotY)
{
	const int32_t scale = std::max(1, GetScreenPixelScale());
	const int32_t size = VD_Cursor::kSystemCursorSize * scale;
	CreateCursorFromImage(cursor, path, hotX, hotY, scale, size, size);
}
