#include "vd_media/media/vd_imagedecodewall.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_platform/memory/vdp_sharedblock.h"
#include "vd_platform/process/vdp_boundedchild.h"

namespace {

// What the child leaves at the start of the shared block; the pixels follow at kPixelsAt.
struct SharedHeader {
	uint32_t mark;
	int32_t status;
	uint32_t flags;
	int32_t width;
	int32_t height;
	int32_t depth;
	int32_t rowBytes;
	uint32_t whyLength;
	char why[1024];
};
constexpr uint32_t kHeaderMark = 0x4B574C4C;
// A page, so the pixels start on one and can be let go page by page as they are copied.
constexpr uint64_t kPixelsAt = 4096;
static_assert(sizeof(SharedHeader) <= kPixelsAt);
// How much of the shared pixels is copied before its pages are let go.
constexpr uint64_t kReleaseStep = uint64_t(8) << 20;

// The image libraries' messages of this thread: in the child, those of the decode.
struct LibraryMessages {
	std::string first;
	bool lackedMemory = false;
};
thread_local LibraryMessages sMessages;
// The child's reports of progress, during a decode.
thread_local vdp::ChildProgress* sProgress = nullptr;

bool Contains(const char* text, const char* part)
{
	return text != nullptr && strcasestr(text, part) != nullptr;
}

void KeepMessage(const char* text)
{
	if (text == nullptr || text[0] == '\0')
		return;
	if (Contains(text, "memory") || Contains(text, "bad_alloc") || Contains(text, "cannot allocate"))
		sMessages.lackedMemory = true;
	// The image library asks libtiff about every tag it knows of, and libtiff calls each one
	// it has no record of an internal error: said of every TIFF, valid or not.
	if (Contains(text, "unknown tag") || Contains(text, "unknown field"))
		return;
	if (sMessages.first.empty())
		sMessages.first.assign(text, std::min<size_t>(std::strlen(text), 300));
}

void KeepFreeImageMessage(FREE_IMAGE_FORMAT, const char* text)
{
	KeepMessage(text);
}

void KeepTiffMessage(const char* module, const char* format, va_list arguments)
{
	char text[512];
	int at = 0;
	if (module != nullptr && module[0] != '\0')
		at = std::snprintf(text, sizeof text, "%s: ", module);
	if (at < 0 || size_t(at) >= sizeof text)
		at = 0;
	std::vsnprintf(text + at, sizeof text - size_t(at), format, arguments);
	KeepMessage(text);
}

// The picture a decode makes in the child, its pixels in the shared block.
class SharedImage final : public VD_BaseImage {
public:
	explicit SharedImage(vdp::SharedBlock& block)
	    : fBlock(block)
	{
	}

	int32_t Allocate(int32_t width, int32_t height, int32_t depth) override
	{
		if (HasPixels() && width == buffer.width && height == buffer.height
		    && uint32_t(depth) == buffer.depth)
			return 0;
		Free();
		const int32_t bytesPerPixel = BytesPerPixelOfDepth(depth);
		if (width < 1 || height < 1 || bytesPerPixel == 0)
			return -3;
		const int64_t rowBytes = (int64_t(width) * bytesPerPixel + 3) & ~int64_t(3);
		if (rowBytes > INT32_MAX)
			return -1;
		// Cut to the header first: the pixels come back as zeros, as they do from any Allocate.
		if (!fBlock.Resize(kPixelsAt) || !fBlock.Resize(kPixelsAt + uint64_t(rowBytes) * uint64_t(height)))
			return -1;
		buffer.data = static_cast<uint8_t*>(fBlock.Data()) + kPixelsAt;
		buffer.width = width;
		buffer.height = height;
		buffer.depth = uint32_t(depth);
		buffer.bytesPerPixel = bytesPerPixel;
		buffer.rowBytes = int32_t(rowBytes);
		return 0;
	}

	void Free() override
	{
		buffer.data = nullptr;
		buffer.width = 0;
		buffer.height = 0;
		buffer.rowBytes = 0;
		(void)fBlock.Resize(kPixelsAt);
	}

private:
	vdp::SharedBlock& fBlock;
};

void PutWhy(SharedHeader& header, const std::string& why)
{
	header.whyLength = uint32_t(std::min(why.size(), sizeof header.why));
	std::memcpy(header.why, why.data(), header.whyLength);
}

// Decodes into image with the library messages of this decode kept, and answers.
VD_ImageDecodeWall::Answer DecodeAndAnswer(
    const VD_ImageDecodeWall::Decode& decode, VD_BaseImage& image)
{
	sMessages = LibraryMessages();
	VD_ImageDecodeWall::Answer answer;
	decode(image, answer);
	// A library that could not have its memory fails as if the file were damaged.
	if ((answer.status != 0 && sMessages.lackedMemory)
	    || (answer.status == -1 && answer.why.empty())) {
		answer.status = -1;
		answer.why = "memory was short for it";
	}
	return answer;
}

// In the child: decodes, then leaves the answer in the block's header.
vdp::ChildVerdict DecodeInChild(
    const VD_ImageDecodeWall::Decode& decode, vdp::SharedBlock& block, vdp::ChildProgress& progress)
{
	sProgress = &progress;
	// What a library prints on its own (an assertion's text as it aborts) is no line of this
	// program's: the decode's answer says what went wrong.
	const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
	if (nothing >= 0) {
		(void)dup2(nothing, STDOUT_FILENO);
		(void)dup2(nothing, STDERR_FILENO);
		close(nothing);
	}
	SharedImage image(block);
	const VD_ImageDecodeWall::Answer answer = DecodeAndAnswer(decode, image);
	if (!image.HasPixels() && !block.Resize(kPixelsAt))
		return vdp::ChildVerdict::kOutOfMemory;
	SharedHeader header {};
	header.mark = kHeaderMark;
	header.status = answer.status;
	header.flags = answer.flags;
	if (image.HasPixels()) {
		header.width = image.Width();
		header.height = image.Height();
		header.depth = image.Depth();
		header.rowBytes = image.RowBytes();
	}
	PutWhy(header, answer.why);
	std::memcpy(block.Data(), &header, sizeof header);
	return vdp::ChildVerdict::kDone;
}

// The pixels the child left, copied into image; the block's pages are let go behind the copy so
// that one copy of the picture is held at a time.
int32_t TakePixels(const SharedHeader& header, vdp::SharedBlock& block, VD_BaseImage& image)
{
	const uint64_t total = uint64_t(uint32_t(header.rowBytes)) * uint64_t(uint32_t(header.height));
	if (header.width < 1 || header.height < 1 || header.rowBytes < 1 || total > block.Size() - kPixelsAt)
		return -5;
	if (image.Allocate(header.width, header.height, header.depth) != 0)
		return -1;
	VD_PixelBuffer* buffer = image.Buffer();
	if (buffer->rowBytes != header.rowBytes)
		return -5;
	auto* const from = static_cast<uint8_t*>(block.Data()) + kPixelsAt;
	uint64_t released = 0;
	for (uint64_t done = 0; done < total;) {
		const uint64_t step = std::min(kReleaseStep, total - done);
		std::memcpy(buffer->data + done, from + done, step);
		done += step;
		const uint64_t upTo = done / kPixelsAt * kPixelsAt;
		if (upTo > released) {
			(void)madvise(from + released, upTo - released, MADV_REMOVE);
			released = upTo;
		}
	}
	return 0;
}

} // namespace

void VD_ImageDecodeWall::Init()
{
	FreeImage_SetOutputMessage(&KeepFreeImageMessage);
	TIFFSetErrorHandler(&KeepTiffMessage);
	TIFFSetWarningHandler(&KeepTiffMessage);
}

VD_ImageDecodeWall::Answer VD_ImageDecodeWall::Run(
    const Decode& decode, VD_BaseImage& image, int readFrom, const VD_ImageDecodeBounds& limits)
{
	Answer answer;
	vdp::SharedBlock block;
	if (!block.IsValid()) {
		answer.why = "no shared memory could be made to decode it in";
		return answer;
	}
	vdp::ChildBounds bounds;
	bounds.cpuSecondsWithoutProgress = limits.cpuSeconds;
	bounds.wallMillisecondsWithoutProgress = limits.wallMilliseconds;
	bounds.extraAddressSpace = limits.memoryBytes;
	// A child stuck in a library must not keep the program's instance lock or sockets.
	bounds.closeOtherDescriptors = true;
	bounds.keptDescriptors.push_back(block.Descriptor());
	if (readFrom >= 0)
		bounds.keptDescriptors.push_back(readFrom);
	const vdp::ChildOutcome outcome = vdp::RunInBoundedChild(
	    [&decode, &block](vdp::ChildProgress& progress) { return DecodeInChild(decode, block, progress); },
	    bounds);
	switch (outcome.end) {
	case vdp::ChildEnd::kDone:
		break;
	case vdp::ChildEnd::kFailed:
		answer.why = "its decoding failed";
		return answer;
	case vdp::ChildEnd::kOvertime:
		if (outcome.signal == SIGXCPU)
			answer.why = "the image library spent " + std::to_string(bounds.cpuSecondsWithoutProgress)
			    + " s of processor time on it without reading on";
		else
			answer.why = "the image library made no progress on it for "
			    + std::to_string(bounds.wallMillisecondsWithoutProgress / 1000) + " s";
		return answer;
	case vdp::ChildEnd::kOutOfMemory:
		answer.status = -1;
		answer.why = "memory was short: decoding it needed more than "
		    + std::to_string(bounds.extraAddressSpace >> 20) + " MiB";
		return answer;
	case vdp::ChildEnd::kCrashed:
		answer.why = "the image library crashed on it"
		    + (outcome.signal != 0 ? " (signal " + std::to_string(outcome.signal) + ")" : std::string());
		return answer;
	case vdp::ChildEnd::kNotStarted:
		// Decoding here without a bound would let the file end the program: it is refused.
		answer.why = "no process could be started to decode it";
		return answer;
	}
	if (!block.MapWhole()) {
		answer.status = -1;
		answer.why = "memory was short for its pixels";
		return answer;
	}
	SharedHeader header {};
	if (block.Size() < kPixelsAt
	    || (std::memcpy(&header, block.Data(), sizeof header), header.mark != kHeaderMark)) {
		answer.why = "its decoding gave no answer";
		return answer;
	}
	answer.status = header.status;
	answer.flags = header.flags;
	answer.why.assign(header.why, std::min<size_t>(header.whyLength, sizeof header.why));
	if (answer.status != 0)
		return answer;
	const int32_t taken = TakePixels(header, block, image);
	if (taken != 0) {
		answer.status = taken;
		answer.why = taken == -1 ? "memory was short for its pixels" : "its decoding gave no pixels";
	}
	return answer;
}

VD_ImageDecodeWall::Answer VD_ImageDecodeWall::RunHere(const Decode& decode, VD_BaseImage& image)
{
	// No child reads progress here.
	vdp::ChildProgress* const outer = sProgress;
	sProgress = nullptr;
	Answer answer = DecodeAndAnswer(decode, image);
	sProgress = outer;
	return answer;
}

void VD_ImageDecodeWall::TellProgress()
{
	if (sProgress != nullptr)
		sProgress->Tell();
}

std::string VD_ImageDecodeWall::FirstLibraryMessage()
{
	return sMessages.first;
}

bool VD_ImageDecodeWall::LibraryLackedMemory()
{
	return sMessages.lackedMemory;
}
