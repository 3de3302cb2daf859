#pragma once

#include <cstdint>

#include "lib_kovo/shapeeffects/k_offsetcopystyle.h"

// A blurred, coloured copy of the shape behind it, moved away from the light.
class SS_Shadow : public K_OffsetCopyStyle {
public:
	static constexpr int32_t kTypeID = 11;
	// Light from the upper left: 135 degrees.
	static constexpr float kDefaultAngle = 2.3561945f;
	// 4 and 1 pixels of a 486-pixel-high document.
	static constexpr float kDefaultOffset = 0.0082304525f;
	static constexpr float kDefaultBlur = 0.0020576131f;

	// Black at alpha 96.
	SS_Shadow();
	// One key of each value at frame 0.
	SS_Shadow(float angle, float offset, float blur, rgb_color color);
	SS_Shadow(const SS_Shadow& other);
	SS_Shadow& operator=(const SS_Shadow&) = delete;
	~SS_Shadow() override;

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
	float Margin() const override { return 2.0f * fBlur.CurValue() + fOffset.CurValue(); }
};
