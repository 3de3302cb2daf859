#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_guibase/shell/vd_resourceimages.h"

// A mouse cursor made from an image file and a hot spot. The cursor is kept as the system
// builds cursors from two 1-bit masks of the system cursor size: where the AND bit is clear the
// pixel is drawn, black, or white where the XOR bit is set; where it is set the screen shows
// through. The window layer makes its own cursor from them when the cursor is shown.
class VD_Cursor {
public:
	// The system cursor size at pixel scale 1.
	static constexpr int32_t kSystemCursorSize = 32;
	// Smaller images make no cursor.
	static constexpr int32_t kMinImageSize = 16;

	struct Image {
		int32_t width = 0;
		int32_t height = 0;
		int32_t hotX = 0;
		int32_t hotY = 0;
		// width / 8 bytes a row, the first pixel of a byte in its high bit.
		std::vector<uint8_t> andMask;
		std::vector<uint8_t> xorMask;
	};

	// The file "<name>" (".png" added when the name has no extension) when it exists, else the
	// first such file in the resource-image folders (the scripts folder only for names beginning
	// with "ScriptResources"). Holds no cursor when none loads or the image is too small.
	VD_Cursor(const char* name, int32_t hotX, int32_t hotY);
	VD_Cursor(
	    const char* name, int32_t hotX, int32_t hotY, const VD_ResourceImages::Folders& folders);
	~VD_Cursor();
	VD_Cursor(const VD_Cursor&) = delete;
	VD_Cursor& operator=(const VD_Cursor&) = delete;

	// The cursor, or null when none could be made.
	const Image* Handle() const { return fImage.get(); }

private:
	std::unique_ptr<Image> fImage;
};

// Makes a cursor of cursorWidth by cursorHeight from the image file for the screen's pixel
// scale: at scale 2 and more the high-resolution companion is used when it fits, and the pixels
// are enlarged by the scale when they still fit, the hot spot following. Leaves cursor as it was
// when the file does not load as an image of at least kMinImageSize square.
void CreateCursorFromImage(std::unique_ptr<VD_Cursor::Image>& cursor, const char* path,
    int32_t hotX, int32_t hotY, int32_t pixelScale, int32_t cursorWidth, int32_t cursorHeight);
// The same for the screen's pixel scale and the system cursor size.
void CreateCursorFromImage(
    std::unique_ptr<VD_Cursor::Image>& cursor, const char* path, int32_t hotX, int32_t hotY);
