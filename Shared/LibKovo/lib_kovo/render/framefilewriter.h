#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_pngwriter.h"

// Writes rendered frames as image files on a thread of its own, so that a frame is encoded while
// the next one draws. One write is in flight at a time: starting the next waits for the one
// before. Each file is written beside its target under a temporary name and put in place only
// when complete, so a frame file is whole or absent.
class FrameFileWriter {
public:
	// The outcome of a finished write.
	struct Result {
		// False when no write had been started since the last result was taken.
		bool finished = false;
		bool written = false;
		VD_Path path;
		// The system's reason for a failed write (an errno value), 0 when it gave none.
		int32_t cause = 0;
		// The number the caller gave with the write.
		int32_t tag = 0;
	};

	FrameFileWriter() = default;
	FrameFileWriter(const FrameFileWriter&) = delete;
	FrameFileWriter& operator=(const FrameFileWriter&) = delete;
	// Waits for a write in flight: its file is completed, its result dropped.
	~FrameFileWriter();

	// Starts writing a copy of the image to path, in the format its extension names. The
	// result of a write still in flight must have been taken (Wait) before. False when the copy
	// or the thread cannot be made: the caller then writes the frame itself.
	[[nodiscard]] bool Start(VD_BaseImage& image, const VD_Path& path, int32_t tag);
	// Whether a write has been started whose result is not yet taken.
	bool Busy() const { return fThread.joinable(); }
	// Whether that write has finished, so Wait would not block.
	bool Done() const { return fDone.load(std::memory_order_acquire); }
	// Waits for the write in flight and takes its result.
	Result Wait();

	// Writes the image to path through a temporary sibling on the calling thread; false, with
	// errno set, when the file could not be written whole (no partial file is left).
	[[nodiscard]] static bool WriteWhole(VD_BaseImage& image, const VD_Path& path);
	// The same for an image whose pixels lie in memory of capacity bytes: a PNG file is encoded
	// in that memory, and the image's pixels are then undefined; other kinds are written as
	// WriteWhole writes them.
	[[nodiscard]] static bool WriteWholeInPlace(
	    VD_BaseImage& image, size_t capacity, const VD_Path& path);

private:
	// The copy of the frame: PNG files are copied as the scanlines their encoder filters in
	// place, other kinds as an image.
	VD_BaseImage fImage;
	PngScanlines fScanlines;
	bool fPng = false;
	Result fPending;
	std::atomic<bool> fDone {false};
	std::thread fThread;
};
