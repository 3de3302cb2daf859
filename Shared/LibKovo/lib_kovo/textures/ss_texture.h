#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/styles/k_shapestyle.h"
#include "vd_base/foundation/vd_path.h"

class VD_CachedImage;

// The older image texture of documents, style files and scripts: a still picture tiled at its
// own size or stretched once over the shape's bounds. In no effect menu; its file is neither
// listed, collected nor reported as missing, but is still searched for when read.
class SS_Texture : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 6;
	enum : int32_t { kTile = 0, kStretch = 1 };
	// Cells of the grid the picture is laid over, per direction.
	static constexpr int32_t kGridCells = 40;

	SS_Texture();
	// Copies the settings; the copy loads its own picture when it first draws.
	SS_Texture(const SS_Texture& other);
	SS_Texture& operator=(const SS_Texture& other);
	~SS_Texture() override;

	[[nodiscard]] K_ShapeStyle* Clone() const override;
	int32_t StyleType() const override { return kTypeID; }
	[[nodiscard]] bool ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, const K_EffectContext& context) override;
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const override;
	void WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const override;
	// The picture without a layer: stretched into area, or tiled over the whole region.
	void FilterPixels(VD_PixelBuffer& region, VD_Rect area, VD_PixelBuffer scratch,
	    KovoDoc* document, float scale) override;
	void Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area, const VD_BBox& bounds,
	    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape* shape,
	    bool rendering, VD_BaseImage* spareImage) override;
	// Runs SS_TextureDlog modally.
	void EditSettings(rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window,
	    KovoDoc* document) override;
	// Exactly the effect's path.
	bool RefersToFile(const char* path) const override;

	const VD_Path& FilePath() const { return fPath; }
	void SetFilePath(const char* path) { fPath.Set(path != nullptr ? path : ""); }
	void FreePicture();
	const VD_CachedImage& Picture() const { return *fImage; }

	// The texture coordinate of grid point (s, t) in Tile mode, for a covered rectangle of
	// width coveredWidth and height coveredHeight whose top-left corner is (left, top), a
	// picture of imageWidth x imageHeight pixels and a target targetHeight pixels high: tiles
	// keep the picture's pixel size and are anchored on the layer's origin.
	static void TileCoordinates(float s, float t, float left, float top, float coveredWidth,
	    float coveredHeight, int32_t imageWidth, int32_t imageHeight, int32_t targetHeight,
	    float& u, float& v);

	VD_Path fPath;
	int32_t fFillMode = kTile;

private:
	bool _LoadPicture();

	std::unique_ptr<VD_CachedImage> fImage;
};
