#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/styles/k_shapestyle.h"
#include "vd_base/foundation/vd_path.h"

class KovoLayer;
class VD_CachedImage;
class VD_MovieReader;
class VD_Vector2;

// Paints a shape with a picture from an image file or with the frame of a movie that belongs to
// the document's time. The picture is centred on the shape's first effect handle, its rows run
// from the second handle towards the first, and one picture height spans 2.25 times the
// handles' distance. It repeats without end (Tile) or is drawn once (Don't Repeat).
class SS_Texture2 : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 10;
	enum : int32_t { kTile = 0, kDontRepeat = 1 };

	SS_Texture2();
	// Copies the settings; the copy loads its own picture on its first Draw.
	SS_Texture2(const SS_Texture2& other);
	SS_Texture2& operator=(const SS_Texture2& other);
	~SS_Texture2() override;

	[[nodiscard]] K_ShapeStyle* Clone() const override;
	int32_t StyleType() const override { return kTypeID; }
	[[nodiscard]] bool ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, const K_EffectContext& context) override;
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const override;
	void WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const override;
	void Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area, const VD_BBox& bounds,
	    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape* shape,
	    bool rendering, VD_BaseImage* spareImage) override;
	// Runs SS_Texture2Dlog modally.
	void EditSettings(rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window,
	    KovoDoc* document) override;
	bool IsPositionDependent() const override { return true; }
	bool ShowsInEditView() const override { return true; }
	bool DrawsThroughAlpha() const override { return fThroughAlpha; }

	void ListFiles(VD_StringList& list) override;
	// A copy into "Images" (or "Movies") of destination; the path follows it only when the copy
	// is there, so a missing source or a failed copy keeps the path that names the real file.
	void CollectFiles(KovoDoc* document, const char* destination,
	    const VD_StringList* keepPrefixes, bool makeUnique) override;
	void AddFileNodes(KovoDoc* document, std::vector<std::unique_ptr<VD_Message>>& tree) override;
	bool HasMissingFile() const override;
	// Exactly the effect's path.
	bool RefersToFile(const char* path) const override;

	const VD_Path& FilePath() const { return fPath; }
	// The loaded picture stays until FreePicture.
	void SetFilePath(const char* path);
	// Drops the picture and closes the movie; the next Draw loads them again.
	void FreePicture();

	// The picture as loaded (no pixels before the first Draw or when the file is missing).
	const VD_CachedImage& Picture() const { return *fImage; }
	bool IsMovie() const { return fIsMovie; }
	// The movie frame the picture holds; -1 for none.
	int32_t MovieFrame() const { return fMovieFrame; }
	// How many movie frames were decoded since the movie opened.
	int32_t MovieFramesDecoded() const { return fFramesDecoded; }

	VD_Path fPath;
	int32_t fFillMode = kTile;
	bool fThroughAlpha = false;

	// The texture coordinates (fractions of the picture's width and height) of a layer point,
	// for the handles and a picture of the given aspect (width over height).
	static void TextureCoordinates(const VD_Vector2& handle1, const VD_Vector2& handle2,
	    float aspect, const VD_Vector2& point, float& u, float& v);
	// The movie frame shown at the document's time: the document frame plus the layer's timing
	// offset, scaled from the document's rate to the movie's, rounded, held inside the movie.
	static int32_t MovieFrameFor(int32_t documentFrame, int32_t timingOffset, float documentFps,
	    float movieFps, int32_t frameCount, bool withDocument);

private:
	void _LoadPicture();
	void _ShowMovieFrame(KovoDoc* document, KovoLayer* layer);

	std::unique_ptr<VD_CachedImage> fImage;
	std::unique_ptr<VD_MovieReader> fMovieReader;
	bool fIsMovie = false;
	int32_t fMovieFrame = -1;
	int32_t fFramesDecoded = 0;
};

// Whether the path names a movie: its MIME major type is exactly "video".
bool TextureIsMoviePath(const char* path);
// Makes image show the picture at path through the image cache ("\" read as "/"); whether it
// has pixels afterwards.
bool LoadTexturePicture(const char* path, VD_CachedImage& image);
