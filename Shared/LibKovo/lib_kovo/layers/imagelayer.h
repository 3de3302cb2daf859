#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/audiolayer.h"

class VD_MovieReader;

// A layer showing a picture, a movie or an image sequence; a movie's sound plays through the
// audio part.
class ImageLayer : public AudioLayer {
public:
	ImageLayer();
	// The movie is opened again by the copy, not shared.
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

	const VD_Path& SourceImage() const { return fSourceImage; }

private:
	VD_Path fSourceImage;
	std::unique_ptr<VD_MovieReader> fMovie;
};
