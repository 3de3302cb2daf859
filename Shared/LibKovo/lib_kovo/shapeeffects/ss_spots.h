#pragma once

#include <cstdint>

#include "lib_kovo/styles/k_shapestyle.h"
#include "vd_base/foundation/rgb_color.h"

// Covers the shape with elliptical spots on rows turned by an angle, every other row shifted by
// half a spacing, the sampling place and each spot's centre disturbed by smooth noise. Plain
// settings; lengths are fractions of the document height.
class SS_Spots : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 3;

	SS_Spots();
	SS_Spots(const SS_Spots& other) = default;
	SS_Spots& operator=(const SS_Spots& other) = default;
	~SS_Spots() override = default;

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

	// The process-wide alpha ramp the blurred spot edges go through.
	static const uint8_t* AlphaRamp();

	float fSpotLength = 0.06666667f;
	float fSpotWidth = 0.016666668f;
	float fLengthSpacing = 0.13333334f;
	float fWidthSpacing = 0.033333335f;
	// Direction of the rows, radians.
	float fAngle = 0.7853982f;
	// Its alpha scales the spots' opacity.
	rgb_color fSpotColor {255, 0, 0, 255};
};
