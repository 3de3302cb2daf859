#pragma once

#include <cstdint>

class AnimChannel;
class ExportSettings;
class K_Shape;
class KovoDoc;
class KovoLayer;
class VD_BBox;
class VD_BaseImage;
class VD_Graphics;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;
class VD_Rect;
struct VD_PixelBuffer;

// What an effect's readers and writers are handed besides the stream: the action its channels
// are switched to after a read (none or empty for the main timeline), the folder that media paths
// are relative to, and the document. Only the image-texture effects use the last two.
struct K_EffectContext {
	const char* actionName = nullptr;
	const char* fileBase = nullptr;
	KovoDoc* document = nullptr;
};

// The base of the fill and line effects that a style owns. Only the operations styles and shapes
// call are declared here; each has the neutral behaviour of an effect that adds nothing, except
// Clone, which every effect kind provides.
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
	// True when the result depends on where the shape lies (gradients, textures, point colours).
	virtual bool IsPositionDependent() const { return false; }
	// Whether an editing view draws the effect as it draws the shape.
	virtual bool IsLiveDrawing() const { return false; }
	// The effect's animated settings, as the layer's channel list shows them.
	virtual int32_t CountChannels() const { return 0; }
	// Null for an index outside 0..CountChannels()-1.
	virtual AnimChannel* Channel(int32_t /*index*/) { return nullptr; }
	// Works on the coloured coverage of one pass of a shape: region is the part of the working
	// buffer at pixelRect, worldBox the shape's box in layer units. quality is the render's
	// settings when it asks for extra image quality, else null.
	virtual void Draw(VD_Graphics& /*graphics*/, VD_PixelBuffer& /*region*/,
	    const VD_Rect& /*pixelRect*/, const VD_BBox& /*worldBox*/, VD_BaseImage* /*auxiliary*/,
	    KovoDoc* /*document*/, KovoLayer* /*layer*/, float /*pixelFactor*/, K_Shape* /*shape*/,
	    int32_t /*flags*/, const ExportSettings* /*quality*/)
	{
	}

protected:
	K_ShapeStyle() = default;
	K_ShapeStyle(const K_ShapeStyle&) = default;
	K_ShapeStyle& operator=(const K_ShapeStyle&) = default;
};
