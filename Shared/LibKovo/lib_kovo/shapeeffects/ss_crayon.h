#pragma once

#include <cstdint>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/styles/k_shapestyle.h"

// Redraws a filled shape as short, slightly curved crayon strokes scattered at random inside it,
// optionally over strokes of the background colour. Random numbers come from the drawing
// thread's own 15-bit sequence, seeded with fRandSeed when frame-to-frame randomness is reduced,
// so that such a frame draws the same strokes on any thread.
class SS_Crayon : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 12;
	// The brush the strokes are textured with.
	static constexpr const char* kBrushName = "Brush502.png";

	SS_Crayon();
	SS_Crayon(const SS_Crayon& other);
	SS_Crayon& operator=(const SS_Crayon& other);
	~SS_Crayon() override;

	[[nodiscard]] K_ShapeStyle* Clone() const override;
	int32_t StyleType() const override { return kTypeID; }
	[[nodiscard]] bool ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, const K_EffectContext& context) override;
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const override;
	void WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const override;
	void SetCurFrame(int32_t frame, bool includeMuted) override;
	void Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area, const VD_BBox& bounds,
	    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape* shape,
	    bool rendering, VD_BaseImage* spareImage) override;
	void EditSettings(rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window,
	    KovoDoc* document) override;
	// Strokes reach two line widths past the outline.
	float Margin() const override;
	int32_t CountChannels() const override { return 2; }
	AnimChannel* Channel(int32_t index) override;
	int32_t LastFrame() const { return fLastFrame; }

	// Stroke width in layer units.
	AnimVal fLineWidth;
	AnimVal fDensity;
	// Background-coloured strokes under the colour strokes ("Erase to background").
	bool fClearBackground = false;
	bool fReduceRandomization = false;
	int32_t fRandSeed = 0;
	// Working switches of the vector layer's drawing styles; copied, never stored.
	bool fSkipBackgroundPass = false;
	bool fTexturedStrokes = true;
	int32_t fStrokeOpacity = 255;
	bool fFlatStrokes = false;

private:
	int32_t fLastFrame = -1;
};
