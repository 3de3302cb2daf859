#include "vd_media/movies/vd_imagesequencereader.h"

#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_memorycache.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagecache.h"

VD_ImageSequenceReader::VD_ImageSequenceReader()
    : fFrameCache(std::make_unique<VD_MemoryCache>())
{
	fFrameCache->SetBudget(kCacheBudget);
	fFrameCache->SetLoader([](const char* name, void** block, uint64_t* size) {
		VD_BaseImage* image = nullptr;
		if (!LoadFrame(name, &image, size))
			return false;
		*block = image;
		return true;
	});
	fFrameCache->SetReleaseFunction([](const char* name, void* block, uint64_t size) {
		ReleaseFrame(name, static_cast<VD_BaseImage*>(block), size);
	});
}

VD_ImageSequenceReader::~VD_ImageSequenceReader() = default;

bool VD_ImageSequenceReader::Open(const VD_StringList& paths)
{
	fPaths.Set(paths);
	const char* first = fPaths.Count() > 0 ? fPaths.StringAt(0) : nullptr;
	if (first == nullptr || first[0] == '\0') {
		SetError(kUnspecifiedPath, "unspecified path");
		return false;
	}
	if (!VD_Path(first).IsFile()) {
		SetError(kMissingSource, "source path does not exist");
		return false;
	}
	fFrameCount = fPaths.Count();
	// Through the process's image cache, as the frames are: in a render its copy of the document
	// finds the file already decoded.
	// Kept until Close: the first frame is read next, and the decode made here serves it.
	auto image = std::make_unique<VD_CachedImage>();
	if (GetImageCache()->GetImage(first, image.get(), 0, nullptr, true) != 0)
		return false;
	fWidth = image->Width();
	fHeight = image->Height();
	fFirstFile = std::move(image);
	return true;
}

void VD_ImageSequenceReader::Close()
{
	for (int32_t i = 0; i < fPaths.Count(); i++)
		fFrameCache->Remove(fPaths.StringAt(i));
	fFirstFile.reset();
}

bool VD_ImageSequenceReader::ReadFrame(int32_t frameNumber, VD_PixelBuffer& target, bool keep)
{
	if (fFrameCount <= 0)
		return false;
	const int32_t index = int32_t(uint32_t(frameNumber) % uint32_t(fFrameCount));
	const char* path = fPaths.StringAt(index);
	if (path == nullptr || path[0] == '\0')
		return false;
	fFrameCache->Add(path, nullptr, 0);
	void* block = nullptr;
	// The raised use count keeps the frame from being purged while it is drawn below.
	if (!fFrameCache->Acquire(path, &block) || block == nullptr)
		return false;
	VD_BaseImage* image = static_cast<VD_BaseImage*>(block);
	target.EnsureRowBytes();
	switch (target.bytesPerPixel) {
	case 4: {
		VD_Graphics graphics;
		if (graphics.AttachBuffer(&target) == 0)
			graphics.DrawImage(image->Buffer(), 0, 0);
		break;
	}
	case 2:
		image->Buffer()->DitherTo16Bit(target);
		break;
	case 1:
		image->Buffer()->ConvertToIndexed(target, true, nullptr, -1);
		break;
	default:
		break;
	}
	if (!keep)
		fFrameCache->Remove(path);
	fCurrentFrame = index;
	return true;
}

bool VD_ImageSequenceReader::LoadFrame(const char* path, VD_BaseImage** image, uint64_t* size)
{
	bool isFolder = false;
	if (path == nullptr || !VD_Path(path).Exists(&isFolder) || isFolder)
		return false;
	// The frame shows the process's image cache entry of the file: every reader of the file,
	// each render worker's among them, shares one decode, and a refused file is not tried again.
	auto loaded = std::make_unique<VD_CachedImage>();
	if (GetImageCache()->GetImage(path, loaded.get(), 0, nullptr, true) != 0)
		return false;
	*size = uint64_t(loaded->RowBytes() > 0 ? loaded->RowBytes() : 0)
	        * uint64_t(loaded->Height() > 0 ? loaded->Height() : 0)
	    + kFrameOverhead;
	*image = loaded.release();
	return true;
}

void VD_ImageSequenceReader::ReleaseFrame(const char*, VD_BaseImage* image, uint64_t)
{
	delete image;
}
