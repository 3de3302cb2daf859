#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/rgb_color.h"

class AnimChannel;
class K_Shape;
class KovoDoc;
class MeshLayer;
class VD_BBox;
class VD_BaseImage;
class VD_Graphics;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;
class VD_Message;
class VD_Rect;
class VD_StringList;
class VD_Wnd;
struct VD_PixelBuffer;

// What an effect's readers and writers are handed besides the stream: the action its channels
// are switched to after a read (none or empty for the main timeline), the folder that media paths
// are relative to, and the document. Only the image-texture effects use the last two.
struct K_EffectContext {
	const char* actionName = nullptr;
	const char* fileBase = nullptr;
	KovoDoc* document = nullptr;
};

// The base of the fill and line effects that a style owns. Every operation has the neutral
// behaviour of an effect that adds nothing, except Clone, which every effect kind provides.
class K_ShapeStyle {
public:
	virtual ~K_ShapeStyle() = default;

	// A new effect of the same kind with deep copies of its settings; the caller owns it.
	[[nodiscard]] virtual K_ShapeStyle* Clone() const = 0;
	// The type id, 0 to 13.
	virtual int32_t StyleType() const { return 0; }
	[[nodiscard]] virtual bool ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context);
	[[nodiscard]] virtual bool ReadLegacy(VD_IoStream& stream, const K_EffectContext& context);
	virtual void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const;
	virtual void WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const;
	virtual void SetCurFrame(int32_t frame, bool includeMuted);
	// Rewrites region in place; area is relative to region and scratch, as large as region, is
	// free work space. What the base Draw hands to.
	virtual void FilterPixels(VD_PixelBuffer& region, VD_Rect area, VD_PixelBuffer scratch,
	    KovoDoc* document, float scale);
	// Applies the effect to one pass of a shape already rasterised into the renderer's target,
	// in straight alpha. region is the part of the target at area (inclusive, target pixels),
	// bounds the shape's widened box in layer units, scratch a work buffer as large as the
	// target. rendering is false in the editing view; spareImage, when given, may be allocated
	// for supersampling. The base hands region to FilterPixels.
	virtual void Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area,
	    const VD_BBox& bounds, VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer,
	    float scale, K_Shape* shape, bool rendering, VD_BaseImage* spareImage);
	// Runs the effect's settings dialog modally over the window.
	virtual void EditSettings(rgb_color shapeColor, rgb_color backColor, float lineWidth,
	    VD_Wnd* window, KovoDoc* document);
	// The last key frame over the effect's channels, never below 0.
	virtual int32_t Duration() const { return 0; }
	// How far, in layer units, the effect may paint outside the shape's outline.
	virtual float Margin() const { return 0.0f; }
	// True when the result depends on where the shape lies (gradients, textures, point colours).
	virtual bool IsPositionDependent() const { return false; }
	// True when the editing view draws the effect over the plain shape.
	virtual bool ShowsInEditView() const { return false; }
	// True when the effect's "Allow transparency" is on: the shape's own colour is then drawn
	// nearly transparent under it, and the effect alone makes the visible result.
	virtual bool DrawsThroughAlpha() const { return false; }
	virtual int32_t CountChannels() const { return 0; }
	// Null outside 0 .. CountChannels() - 1.
	virtual AnimChannel* Channel(int32_t /*index*/) { return nullptr; }

	// Media files. Only the image-texture effects use one, so the base has none to list, collect,
	// report, match or reload.
	// Adds the effect's file to the list once.
	virtual void ListFiles(VD_StringList& /*list*/) { }
	// Copies the file into destination and points the effect at the copy; a path beginning with
	// one of keepPrefixes (may be null) stays.
	virtual void CollectFiles(KovoDoc* /*document*/, const char* /*destination*/,
	    const VD_StringList* /*keepPrefixes*/, bool /*makeUnique*/)
	{
	}
	// Appends a "Leaf" node for the file; the list owns it.
	virtual void AddFileNodes(
	    KovoDoc* /*document*/, std::vector<std::unique_ptr<VD_Message>>& /*tree*/)
	{
	}
	// A file path is set and nothing exists there.
	virtual bool HasMissingFile() const { return false; }
	// Whether the effect uses the file at path.
	virtual bool RefersToFile(const char* /*path*/) const { return false; }
	// The file at path changed on disk.
	virtual void FileChanged(const char* /*path*/) { }

protected:
	K_ShapeStyle() = default;
	K_ShapeStyle(const K_ShapeStyle&) = default;
	K_ShapeStyle& operator=(const K_ShapeStyle&) = default;
};
