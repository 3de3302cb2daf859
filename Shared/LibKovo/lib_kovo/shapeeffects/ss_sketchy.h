#pragma once

#include <cstdint>

#include "lib_kovo/styles/k_shapestyle.h"

// A sketchy stroke: the stroke's coverage is blurred and passed through a steep ramp between
// alpha 56 and 120, so the outline is smoothed and slightly widened and narrow gaps close.
class SS_Sketchy : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 7;
	// 1 pixel of a 486-pixel-high document.
	static constexpr float kDefaultRadius = 0.002057613f;

	SS_Sketchy() = default;
	SS_Sketchy(const SS_Sketchy& other) = default;
	SS_Sketchy& operator=(const SS_Sketchy&) = delete;
	~SS_Sketchy() override;

	[[nodiscard]] K_ShapeStyle* Clone() const override;
	int32_t StyleType() const override { return kTypeID; }
	[[nodiscard]] bool ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, const K_EffectContext& context) override;
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const override;
	void WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const override;
	void FilterPixels(VD_PixelBuffer& region, VD_Rect area, VD_PixelBuffer scratch,
	    KovoDoc* document, float scale) override;
	void EditSettings(rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window,
	    KovoDoc* document) override;

	// The ramp the blurred alpha goes through: 0 up to 56, 255 from 120 on.
	static uint8_t Ramp(uint8_t alpha);

	// Standard deviation of the blur, in document heights.
	float fRadius = kDefaultRadius;
};
