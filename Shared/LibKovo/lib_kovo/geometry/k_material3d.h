#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class KovoDoc;
class KovoDocReader;
class KovoDocWriter;
class VD_CachedImage;
class VD_FileRef;
class VD_IoStream;
class VD_MovieReader;
class VD_TextureCacheEntry;

// The look of the faces of a 3D mesh that use it: a flat colour, edges drawn in their own
// colour and width, and optionally a texture and an opacity image, each a still image or a movie.
class K_Material3D {
public:
	// Opaque white, drawing opaque black edges as wide as new shapes' lines.
	K_Material3D();
	// Attributes, paths and file references; the images, texture and movie state start empty.
	K_Material3D(const K_Material3D& other);
	K_Material3D& operator=(const K_Material3D&) = delete;
	~K_Material3D();

	const char* Name() const { return fName.Buffer(); }
	// Null empties the name.
	void SetName(const char* name);

	// Nothing at all when the text equals the current path; otherwise the path and a copy of
	// the reference (none when null) replace the old ones and the GPU texture is given up.
	void SetTexturePath(const char* path, const std::shared_ptr<VD_FileRef>& fileRef = nullptr);
	void SetOpacityPath(const char* path, const std::shared_ptr<VD_FileRef>& fileRef = nullptr);
	const VD_Path& GetTexturePath(std::shared_ptr<VD_FileRef>* fileRef = nullptr) const;
	const VD_Path& GetOpacityPath(std::shared_ptr<VD_FileRef>* fileRef = nullptr) const;
	const char* TexturePath() const { return fTexturePath.Buffer(); }
	const char* OpacityPath() const { return fOpacityPath.Buffer(); }
	// The script fields: the text only, none of the setters' handling.
	void SetTexturePathText(const char* path) { fTexturePath.Set(path != nullptr ? path : ""); }
	void SetOpacityPathText(const char* path) { fOpacityPath.Set(path != nullptr ? path : ""); }
	// The fields themselves, for scripts that hold them.
	VD_String& NameField() { return fName; }
	VD_Path& TexturePathField() { return fTexturePath; }
	VD_Path& OpacityPathField() { return fOpacityPath; }
	// Releases both file references.
	void DropFileRefs();

	// Brings both images up to the frame (movies) and the target's bit depth (stills): stills
	// through the image cache at most 1024 pixels wide or high. A material with only an
	// opacity image gets a texture of its colour (opaque black when its alpha is 0).
	void UpdateImages(int32_t frame, int32_t depth);
	// Null until UpdateImages made them.
	VD_CachedImage* TextureImage() const { return fTextureImage.get(); }
	VD_CachedImage* OpacityImage() const { return fOpacityImage.get(); }

	// The GPU texture the drawing made from the texture image; not owned, the material holds
	// one use of it.
	VD_TextureCacheEntry* Texture() const { return fTexture; }
	void SetTexture(VD_TextureCacheEntry* texture);
	// Gives the GPU texture's use back.
	void ReleaseTexture();

	// Whether a set texture or opacity path contains the text.
	bool RefersToFile(const char* text) const;
	// A path equal to the texture or opacity path gives the GPU texture up, so that it is
	// rebuilt; the images stay.
	void FileChanged(const char* path);

	void WriteJSON(KovoDocWriter& writer) const;
	// Missing members keep their values; the images load afresh.
	void ReadJSON(KovoDocReader& reader, const char* basePath, KovoDoc* document);
	// One line of items at the stream's position (no indentation, no line feed).
	void WriteLegacy(VD_IoStream& stream) const;
	// False when an item of the line is missing.
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, const char* basePath, KovoDoc* document);

	bool fSelected = false;
	rgb_color fColor = {255, 255, 255, 255};
	bool fDrawEdges = true;
	rgb_color fEdgeColor = {0, 0, 0, 255};
	float fEdgeWidth = 0.0f;

private:
	// Forgets images, movies and file references before a read.
	void _ResetForRead();
	// Brings one side's image up to date; answers whether a new movie frame was read.
	bool _UpdateImage(const VD_Path& path, std::unique_ptr<VD_CachedImage>& image,
	    std::unique_ptr<VD_MovieReader>& movie, bool& isMovie, int32_t& lastFrame,
	    int32_t& loadedDepth, int32_t frame, int32_t depth);
	void _LocateFiles(const char* basePath, KovoDoc* document);

	VD_String fName;
	VD_Path fTexturePath;
	VD_Path fOpacityPath;
	std::shared_ptr<VD_FileRef> fTextureRef;
	std::shared_ptr<VD_FileRef> fOpacityRef;
	std::unique_ptr<VD_CachedImage> fTextureImage;
	std::unique_ptr<VD_CachedImage> fOpacityImage;
	VD_TextureCacheEntry* fTexture = nullptr;
	bool fTextureIsMovie = false;
	int32_t fLastTextureFrame = -1;
	// The target depth the still images were last loaded for.
	int32_t fTextureDepth = 0;
	int32_t fOpacityDepth = 0;
	std::unique_ptr<VD_MovieReader> fTextureMovie;
	bool fOpacityIsMovie = false;
	int32_t fLastOpacityFrame = -1;
	std::unique_ptr<VD_MovieReader> fOpacityMovie;
};
