#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "lib_kovo/layers/audiolayer.h"
#include "vd_base/foundation/vd_stringlist.h"

class VD_CachedImage;
class VD_MovieReader;

// A layer showing a picture, a movie or an image sequence; a movie's sound plays through the
// audio part.
class ImageLayer : public AudioLayer {
public:
	ImageLayer();
	// The movie is opened again by the copy, not shared; the picture is loaded again too.
	ImageLayer(const ImageLayer& other);
	ImageLayer& operator=(const ImageLayer&) = delete;
	~ImageLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// True when the source is a movie (MIME major type "video") or a GIF.
	bool IsMovieLayer() const;
	// True when the movie source is open and its sound track is loaded.
	bool HasMovieSoundTrack() const;

	// Takes one path, a path with a Photoshop layer selector ("file.psd*selector*") or a
	// "|"-separated list of paths, reloads, and tells the document when the path moved. Null
	// counts as the empty text. A single path also empties the image list, so that a list
	// layer given one file stops showing the old list.
	void SetSourceImage(const char* text);
	const VD_Path& SourceImage() const { return fSourceImage; }
	const VD_StringList& ImageList() const { return fImageList; }
	int32_t PsdLayerID() const { return fPsdLayerID; }
	void SetPsdLayerID(int32_t id) { fPsdLayerID = id; }
	const VD_String& PsdLayerIdentifier() const { return fPsdLayerIdentifier; }
	void SetPsdLayerIdentifier(const char* identifier) { fPsdLayerIdentifier.Set(identifier); }
	const VD_Path& AlternateImage() const { return fAlternateImage; }
	void SetAlternateImage(const char* path) { fAlternateImage.Set(path); }
	// The two access references kept for the source file; none when empty.
	const std::shared_ptr<VD_FileRef>& SourceFileRef(int32_t index) const
	{
		return fSourceRefs[index & 1];
	}
	void SetSourceFileRef(int32_t index, std::shared_ptr<VD_FileRef> ref)
	{
		fSourceRefs[index & 1] = std::move(ref);
	}
	// The picture's size; -1 until a load determined it.
	float ImageWidth() const { return fWidth; }
	float ImageHeight() const { return fHeight; }
	void SetImageSize(float width, float height)
	{
		fWidth = width;
		fHeight = height;
	}

	// Loads the source picture through the image cache and takes its size; an unreadable or
	// missing file leaves no picture and the size at -1. Reloads pass the image kind 32.
	void LoadImage(int32_t imageKind, KovoDoc* document);
	// Waits for a load in progress and drops the picture.
	void UnloadImage();
	// The loaded picture, null when none.
	const VD_CachedImage* LoadedImage() const { return fImage.get(); }

private:
	void _Refresh(const VD_Path& oldPath);

	VD_Path fSourceImage;
	VD_StringList fImageList;
	int32_t fPsdLayerID = -1;
	VD_String fPsdLayerIdentifier;
	std::shared_ptr<VD_FileRef> fSourceRefs[2];
	VD_Path fAlternateImage;
	float fWidth = -1.0f;
	float fHeight = -1.0f;
	std::unique_ptr<VD_MovieReader> fMovie;
	std::unique_ptr<VD_CachedImage> fImage;
	std::mutex fLoadLock;
};
