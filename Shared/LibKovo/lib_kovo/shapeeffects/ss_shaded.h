#pragma once

#include <cstdint>

#include "lib_kovo/shapeeffects/k_offsetcopystyle.h"

// Shading from a light direction: a copy of the shape moved towards the light and blurred, and
// the shade colour where that copy does not cover the shape. The editing view draws it too, with
// a box blur instead of the Gaussian.
class SS_Shaded : public K_OffsetCopyStyle {
public:
	static constexpr int32_t kTypeID = 0;
	// Light from the upper left: 135 degrees.
	static constexpr float kDefaultAngle = 2.3561945f;
	// 1/30 of the document's height.
	static constexpr float kDefaultOffset = 0.033333335f;
	// 8 pixels of a 486-pixel-high document.
	static constexpr float kDefaultBlur = 0.016460905f;

	// Black at alpha 128.
	SS_Shaded();
	// One key of each value at frame 0, both flags off.
	SS_Shaded(float angle, float offset, float blur, rgb_color color);
	SS_Shaded(const SS_Shaded& other);
	SS_Shaded& operator=(const SS_Shaded&) = delete;
	~SS_Shaded() override;

	[[nodiscard]] K_ShapeStyle* Clone() const override;
	int32_t StyleType() const override { return kTypeID; }
	[[nodiscard]] bool ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, const K_EffectContext& context) override;
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const override;
	void WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const override;
	void Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area, const VD_BBox& bounds,
	    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape* shape,
	    bool rendering, VD_BaseImage* spareImage) override;
	void EditSettings(rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window,
	    KovoDoc* document) override;
	float Margin() const override { return fOffset.CurValue(); }
	bool ShowsInEditView() const override { return true; }

	// Renders keep only the shade.
	bool fShadowOnly = false;
};
