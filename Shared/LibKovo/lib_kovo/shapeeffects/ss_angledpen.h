#pragma once

#include <cstdint>

#include "lib_kovo/styles/k_shapestyle.h"

// A broad slanted nib: the stroke's coverage is smeared along the pen angle and sharpened back,
// so lines along the angle stay thin and lines across it grow thick. Plain settings.
class SS_AngledPen : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 8;

	SS_AngledPen();
	SS_AngledPen(const SS_AngledPen& other) = default;
	SS_AngledPen& operator=(const SS_AngledPen& other) = default;
	~SS_AngledPen() override = default;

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

	// The process-wide table that sharpens the smeared alpha.
	static const uint8_t* AlphaTable();

	// Smear length in document heights.
	float fBlurRadius = 0.016666668f;
	// Pen angle, radians.
	float fAngle = 0.7853982f;
};
