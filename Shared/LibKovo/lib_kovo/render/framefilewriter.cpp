// A frame's PNG compression costs about as much as drawing it, so it runs on a thread of its own
// while the render manager draws the next frame. The frame is copied first: the caller clears
// and redraws its target at once. Each write gets a new thread; a thread's start is tiny next to
// a frame's encoding, and the thread takes the render thread's priority with it.

#include "lib_kovo/render/framefilewriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// A name beside the target, unique to this write, that keeps the target's extension so that
// the image writer still knows the format.
VD_Path TempSibling(const VD_Path& target)
{
	const VD_String text(target.Buffer());
	const int32_t dot = text.FindLastChar('.');
	const int32_t separator = std::max(
	    text.FindLastChar(VD_Path::kSeparator), text.FindLastChar(VD_Path::kForeignSeparator));
	const bool hasDot = dot > separator;
	VD_String base = hasDot ? text.Left(dot) : text;
	base.Append(".");
	base.Append(NewUuidString());
	base.Append(".temp");
	if (hasDot) {
		base.AppendChar('.');
		base.Append(text.Substring(dot + 1, -1));
	}
	return VD_Path(base);
}

// Writes through a temporary sibling put in place once whole; write(temp) is the file's writer,
// 0 when it wrote the file.
template <typename Write> bool WriteThroughSibling(const VD_Path& path, Write&& write)
{
	const VD_Path temp = TempSibling(path);
	errno = 0;
	if (write(temp.Buffer()) != 0) {
		const int cause = errno;
		std::remove(temp.Buffer());
		errno = cause;
		return false;
	}
	// Replaces an earlier file of the frame on purpose.
	if (std::rename(temp.Buffer(), path.Buffer()) != 0) {
		const int cause = errno;
		std::remove(temp.Buffer());
		errno = cause;
		return false;
	}
	return true;
}

} // namespace

FrameFileWriter::~FrameFileWriter()
{
	if (fThread.joinable())
		fThread.join();
}

bool FrameFileWriter::WriteWhole(VD_BaseImage& image, const VD_Path& path)
{
	return WriteThroughSibling(path, [&](const char* temp) { return SaveImageFile(temp, &image); });
}

bool FrameFileWriter::WriteWholeInPlace(VD_BaseImage& image, size_t capacity, const VD_Path& path)
{
	VD_PixelBuffer& pixels = *image.Buffer();
	if (!image.HasPixels() || pixels.depth != 32 || !ImageFormatIsPng(path.Buffer()))
		return WriteWhole(image, path);
	pixels.EnsureRowBytes();
	PngScanlines scanlines;
	if (!scanlines.LoadInPlace(pixels, capacity))
		return WriteWhole(image, path);
	return WriteThroughSibling(
	    path, [&](const char* temp) { return WritePngFile(temp, scanlines); });
}

bool FrameFileWriter::Start(VD_BaseImage& image, const VD_Path& path, int32_t tag)
{
	if (fThread.joinable())
		return false;
	VD_PixelBuffer& source = *image.Buffer();
	if (!image.HasPixels())
		return false;
	source.EnsureRowBytes();
	fPng = source.depth == 32 && ImageFormatIsPng(path.Buffer());
	if (fPng) {
		fImage.Free();
		if (!fScanlines.Load(source))
			return false;
	} else {
		fScanlines.Free();
		if (fImage.Allocate(source.width, source.height, static_cast<int32_t>(source.depth)) != 0)
			return false;
		fImage.CopyFrom(source);
	}
	fPending = Result();
	fPending.path = path;
	fPending.tag = tag;
	fDone.store(false, std::memory_order_relaxed);
	try {
		fThread = std::thread([this]() {
			fPending.written = fPng ? WriteThroughSibling(fPending.path,
			                              [this](const char* temp) {
				                              return WritePngFile(temp, fScanlines);
			                              })
			                        : WriteWhole(fImage, fPending.path);
			fPending.cause = fPending.written ? 0 : errno;
			fDone.store(true, std::memory_order_release);
		});
	} catch (const std::system_error&) {
		return false;
	}
	return true;
}

FrameFileWriter::Result FrameFileWriter::Wait()
{
	if (!fThread.joinable())
		return Result();
	fThread.join();
	Result result = fPending;
	result.finished = true;
	fPending = Result();
	return result;
}
