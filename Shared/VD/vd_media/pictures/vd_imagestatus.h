#pragma once

#include <cstdint>

// The picture loader's answers, the readers' and writers' too. The numbers are kept as they are:
// stored refusals and callers compare them.
enum VD_ImageStatus : int32_t {
	kImageRead = 0,
	// Memory was short for the picture or its decoding.
	kImageMemoryShort = -1,
	// The file is refused: damaged, of a shape no reader takes, or its decoding failed; for a
	// writer, the file could not be written.
	kImageRefused = -5,
	// There is no such file.
	kImageMissing = -6,
	// Its extension names no kind of picture the program reads.
	kImageUnknownKind = -8,
	// A Photoshop file of a colour mode the reader does not take.
	kImageCmykMode = -20,
	kImageBitmapMode = -21,
	kImageGreyscaleMode = -22,
	kImageMultichannelMode = -23,
	kImageDuotoneMode = -24,
	kImageLabMode = -25,
	// The Photoshop file holds no such layer.
	kImageNoSuchLayer = -26,
};
