#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_pathlist.h"
#include "vd_media/movies/vd_mediabaseio.h"

class VD_BaseImage;
class VD_CachedImage;
class VD_MemoryCache;
class VD_StringList;
struct VD_PixelBuffer;

// A list of image files (the numbered files of an image sequence, frame 0 first) read as the
// frames of a movie. Frames load on demand through the process's image cache (one decode of a
// file for all its readers) into a memory-bounded cache of the reader's own, so playing the
// sequence again reads what is still in memory; frames that callers keep stay in the cache until
// Close.
//
// The cache has its own lock and a low-memory watcher that may drop frames nobody holds.
class VD_ImageSequenceReader : public VD_MediaBaseIO {
public:
	// Failure codes of Open.
	static constexpr int32_t kUnspecifiedPath = 7401;
	static constexpr int32_t kMissingSource = 7402;
	// Bytes of frames the cache keeps before it drops the least recently used.
	static constexpr uint64_t kCacheBudget = 104857600;
	// Bytes a cached frame counts beyond its rows.
	static constexpr uint64_t kFrameOverhead = 64;
	// The rate until the caller gives the document's.
	static constexpr float kDefaultFrameRate = 24.0f;

	VD_ImageSequenceReader();
	~VD_ImageSequenceReader() override;

	// Takes a copy of the list; false (with an error record for a missing or unnamed first
	// file) when the first file cannot be read.
	[[nodiscard]] bool Open(const VD_StringList& paths);
	// Drops every frame of the sequence from the cache; the list stays.
	void Close();

	// Delivers file n modulo the frame count into a target of 4, 2 or 1 bytes per pixel. With
	// keep set the frame stays cached and held until Close; otherwise it leaves the cache at
	// once. False when the file cannot be loaded.
	[[nodiscard]] bool ReadFrame(int32_t frameNumber, VD_PixelBuffer& target, bool keep);

	// The first file's size; 0 before a successful Open, -1 when it had no pixels.
	int32_t Width() const { return fWidth; }
	int32_t Height() const { return fHeight; }
	int32_t Depth() const { return fDepth; }
	int32_t FrameCount() const { return fFrameCount; }
	int32_t CurrentFrame() const { return fCurrentFrame; }
	// A sequence has no rate of its own: callers give the document's.
	float FrameRate() const { return fFrameRate; }
	void SetFrameRate(float rate) { fFrameRate = rate; }
	const VD_PathList& Paths() const { return fPaths; }
	VD_MemoryCache* FrameCache() const { return fFrameCache.get(); }

	// The cache's loader: a new image showing the image cache's entry of the file (a
	// VD_CachedImage) and its size in bytes.
	static bool LoadFrame(const char* path, VD_BaseImage** image, uint64_t* size);
	// The cache's release function: deletes the image.
	static void ReleaseFrame(const char* name, VD_BaseImage* image, uint64_t size);

private:
	VD_PathList fPaths;
	std::unique_ptr<VD_MemoryCache> fFrameCache;
	// The first file as Open read it, sharing the image cache's entry.
	std::unique_ptr<VD_CachedImage> fFirstFile;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	int32_t fDepth = 32;
	float fFrameRate = kDefaultFrameRate;
	int32_t fCurrentFrame = -1;
	int32_t fFrameCount = 0;
};
