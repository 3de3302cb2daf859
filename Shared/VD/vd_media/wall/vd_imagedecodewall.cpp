#include "vd_media/wall/vd_imagedecodewall.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/media/vd_unloadablemedia.h"
#include "vd_media/wall/vd_decoderpool.h"
#include "vd_platform/memory/vdp_sharedblock.h"
#include "vd_platform/process/vdp_servedchild.h"

namespace {

// The pixels start the shared block; it is let go page by page as it is copied.
constexpr uint64_t kPage = 4096;
// How much of the shared pixels is copied before its pages are let go.
constexpr uint64_t kReleaseStep = uint64_t(8) << 20;

// The image libraries' messages of this thread: in the child, those of the decode.
struct LibraryMessages {
	std::string first;
	bool lackedMemory = false;
};
thread_local LibraryMessages sMessages;
// Whether this thread serves a request of the decoding process, whose progress it reports.
thread_local bool sServing = false;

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

// The picture a decode makes in the decoding process, its pixels in the shared block.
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
			return kImageMemoryShort;
		const uint64_t bytes = uint64_t(rowBytes) * uint64_t(height);
		const uint64_t held = fBlock.Size();
		if (bytes > held) {
			if (!fBlock.Resize(bytes))
				return kImageMemoryShort;
			// Every pixel is written: the new pages are made in one call rather than one fault
			// each (where the kernel cannot, the faults do it).
			(void)madvise(static_cast<uint8_t*>(fBlock.Data()) + held, bytes - held, MADV_POPULATE_WRITE);
		}
		// The pixels come back as zeros, as they do from any Allocate: the block may hold an
		// earlier picture's.
		std::memset(fBlock.Data(), 0, std::min(bytes, held));
		buffer.data = static_cast<uint8_t*>(fBlock.Data());
		buffer.width = width;
		buffer.height = height;
		buffer.depth = uint32_t(depth);
		buffer.bytesPerPixel = bytesPerPixel;
		buffer.rowBytes = int32_t(rowBytes);
		return 0;
	}

	// The block keeps its size and pages for the next picture.
	void Free() override
	{
		buffer.data = nullptr;
		buffer.width = 0;
		buffer.height = 0;
		buffer.rowBytes = 0;
	}

private:
	vdp::SharedBlock& fBlock;
};

// Decodes into image with the library messages of this decode kept, and answers.
VD_ImageDecodeWall::Answer DecodeAndAnswer(
    const VD_ImageDecodeWall::Decode& decode, VD_BaseImage& image)
{
	sMessages = LibraryMessages();
	VD_ImageDecodeWall::Answer answer;
	decode(image, answer);
	// A library that could not have its memory fails as if the file were damaged.
	if ((answer.status != kImageRead && sMessages.lackedMemory)
	    || (answer.status == kImageMemoryShort && answer.why.empty())) {
		answer.status = kImageMemoryShort;
		answer.why = "memory was short for it";
	}
	return answer;
}

// The pixels the decoding process left, given to image. A picture too large for the block to be
// kept is taken over where it lies, the block's mapping becoming the image's (it is not copied);
// an image that places its pixels itself, and any smaller picture, gets a copy, made into pixels
// not cleared first (every byte is copied).
int32_t TakePixels(const VD_DecodeAnswer& told, vdp::SharedBlock& block, VD_BaseImage& image)
{
	const uint64_t total = uint64_t(uint32_t(told.rowBytes)) * uint64_t(uint32_t(told.height));
	// Rows at least as wide as the picture's pixels, all of them in the block.
	const int32_t bytesPerPixel = BytesPerPixelOfDepth(told.depth);
	if (told.width < 1 || told.height < 1 || bytesPerPixel == 0
	    || int64_t(told.rowBytes) < int64_t(told.width) * bytesPerPixel || total > block.Size())
		return kImageRefused;
	const uint64_t mapped = block.Size();
	const bool large = mapped > kDecoderKeptPixelsMost;
	int32_t allocated = 0;
	{
		auto* const data = static_cast<uint8_t*>(block.Data());
		const VD_MappedPixelsOffer offer(
		    large && total > kDecoderKeptPixelsMost ? data : nullptr, mapped, told.rowBytes);
		allocated = image.Allocate(told.width, told.height, told.depth);
		// Taken, the mapping is the image's whatever became of it since. What lies past the
		// picture (where a decode scaled down a larger one) is let go: the image holds its own.
		if (offer.Taken()) {
			(void)block.TakeMapping();
			if (allocated != 0)
				return kImageMemoryShort;
			const uint64_t used = (total + kPage - 1) / kPage * kPage;
			if (mapped > used)
				(void)madvise(data + used, mapped - used, MADV_REMOVE);
			return kImageRead;
		}
	}
	if (allocated != 0)
		return kImageMemoryShort;
	VD_PixelBuffer* buffer = image.Buffer();
	if (buffer->rowBytes != told.rowBytes)
		return kImageRefused;
	// Every byte is written: the pages are made in one call rather than one fault each (where the
	// kernel cannot, the faults do it).
	const uintptr_t first = (reinterpret_cast<uintptr_t>(buffer->data) + kPage - 1) & ~uintptr_t(kPage - 1);
	const uintptr_t last = (reinterpret_cast<uintptr_t>(buffer->data) + total) & ~uintptr_t(kPage - 1);
	if (last > first)
		(void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
	auto* const from = static_cast<uint8_t*>(block.Data());
	// A picture too large to keep its block is let go behind the copy, so that one copy of it is
	// held at a time; a smaller one's pages stay for the next picture.
	const bool release = large;
	uint64_t released = 0;
	for (uint64_t done = 0; done < total;) {
		const uint64_t step = std::min(kReleaseStep, total - done);
		std::memcpy(buffer->data + done, from + done, step);
		done += step;
		const uint64_t upTo = done / kPage * kPage;
		if (release && upTo > released) {
			(void)madvise(from + released, upTo - released, MADV_REMOVE);
			released = upTo;
		}
	}
	return kImageRead;
}

} // namespace

void VD_ImageDecodeWall::KeepLibraryMessages()
{
	FreeImage_SetOutputMessage(&KeepFreeImageMessage);
	TIFFSetErrorHandler(&KeepTiffMessage);
	TIFFSetWarningHandler(&KeepTiffMessage);
}

void VD_ImageDecodeWall::Init()
{
	KeepLibraryMessages();
	StartDecoders();
}

VD_ImageDecodeWall::Answer VD_ImageDecodeWall::Run(const VD_DecodeRequest& request,
    VD_BaseImage& image, int readFrom, const VD_ImageDecodeBounds& bounds)
{
	Answer answer;
	VD_DecodeRequest asked = request;
	asked.hasFile = readFrom >= 0 ? 1 : 0;
	asked.cpuSeconds = bounds.cpuSeconds;
	asked.memoryBytes = bounds.memoryBytes;
	int32_t taken = kImageRefused;
	const VD_DecodeOutcome outcome = RunInDecoder(asked, readFrom, -1, bounds.wallMilliseconds,
	    [&image, &taken](const VD_DecodeAnswer& told, vdp::SharedBlock& pixels) {
		    if (told.status == kImageRead)
			    taken = TakePixels(told, pixels, image);
		    // Pixels the block does not hold, or rows not of the picture's size.
		    return told.status != kImageRead || taken != kImageRefused;
	    });
	if (outcome.end != vdp::ServedEnd::kAnswered) {
		answer.why = DecodeRefusal("the image library", outcome, asked, bounds.wallMilliseconds);
		if (DecodeEndPasses(outcome))
			ReportPassingMediaFailure();
		if (outcome.end == vdp::ServedEnd::kOutOfMemory) {
			answer.status = kImageMemoryShort;
			answer.why = "memory was short: " + answer.why;
		}
		return answer;
	}
	answer.status = outcome.answer.status;
	answer.flags = outcome.answer.flags;
	answer.why = outcome.answer.Why();
	if (answer.status != kImageRead)
		return answer;
	if (taken != kImageRead) {
		answer.status = kImageMemoryShort;
		answer.why = "memory was short for its pixels";
	}
	return answer;
}

VD_ImageDecodeWall::Answer VD_ImageDecodeWall::RunOnBytes(
    const VD_DecodeRequest& request, const void* bytes, int64_t length, VD_BaseImage& image)
{
	vdp::SharedBlock input;
	if (length <= 0 || !input.Resize(uint64_t(length))) {
		Answer answer;
		answer.why = "no shared memory could be made to decode it in";
		return answer;
	}
	std::memcpy(input.Data(), bytes, size_t(length));
	VD_DecodeRequest asked = request;
	asked.reader = VD_DecodeReader::kPictureInMemory;
	return Run(asked, image, input.Descriptor());
}

VD_ImageDecodeWall::Answer VD_ImageDecodeWall::RunHere(
    const VD_DecodeRequest& request, VD_BaseImage& image, FILE* file)
{
	// No decoding process reads progress here.
	const bool outer = sServing;
	sServing = false;
	Answer answer = DecodeAndAnswer(
	    [&](VD_BaseImage& pixels, Answer& told) {
		    told = DecodePicture(request, file, nullptr, 0, pixels);
	    },
	    image);
	sServing = outer;
	return answer;
}

void VD_ImageDecodeWall::Serve(const Decode& decode, int block, VD_DecodeAnswer& told)
{
	// The memory file the program keeps for this process comes with every request: its mapping
	// is kept too, and made again only when the program emptied it or it is another file.
	static vdp::SharedBlock sPixels;
	static ino_t sPixelsFile = 0;
	struct stat status {};
	if (fstat(block, &status) != 0) {
		close(block);
		told.status = kImageRefused;
		told.SetWhy("the decoding process could not write its pixels");
		return;
	}
	if (status.st_ino != sPixelsFile || !sPixels.IsValid()) {
		sPixels = vdp::SharedBlock(block);
		sPixelsFile = status.st_ino;
	} else {
		close(block);
	}
	if (uint64_t(status.st_size) != sPixels.Size() && !sPixels.MapWhole()) {
		told.status = kImageMemoryShort;
		told.SetWhy("memory was short for its pixels");
		return;
	}
	SharedImage image(sPixels);
	sServing = true;
	const Answer answer = DecodeAndAnswer(decode, image);
	sServing = false;
	told.status = answer.status;
	told.flags = answer.flags;
	told.SetWhy(answer.why);
	if (image.HasPixels()) {
		told.width = image.Width();
		told.height = image.Height();
		told.depth = image.Depth();
		told.rowBytes = image.RowBytes();
	} else if (told.status == kImageRead) {
		told.status = kImageRefused;
		told.SetWhy("its decoding gave no pixels");
	}
	// A block too large to be kept goes to the program with its picture: none of it stays
	// mapped here, where nothing must write it once answered.
	if (sPixels.Size() > kDecoderKeptPixelsMost) {
		sPixels = vdp::SharedBlock(-1);
		sPixelsFile = 0;
	}
}

void VD_ImageDecodeWall::TellProgress()
{
	if (sServing)
		vdp::served::TellProgress();
}

std::string VD_ImageDecodeWall::FirstLibraryMessage()
{
	return sMessages.first;
}

bool VD_ImageDecodeWall::LibraryLackedMemory()
{
	return sMessages.lackedMemory;
}
