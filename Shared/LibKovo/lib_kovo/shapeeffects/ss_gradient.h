#pragma once

#include <cstdint>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/styles/k_shapestyle.h"

// The older two-colour gradient that stored documents still carry: a linear blend across the
// drawing area in a chosen direction, or a radial one from its centre. Its channels are read at
// the document's frame while it draws.
class SS_Gradient : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 5;

	// Top to bottom, white to black.
	SS_Gradient();
	SS_Gradient(const SS_Gradient& other);
	SS_Gradient& operator=(const SS_Gradient& other);
	~SS_Gradient() override;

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
	int32_t Duration() const override;

	// Radians: 0 runs left to right, pi/2 bottom to top.
	AnimVal fAngle;
	AnimColor fColor1;
	AnimColor fColor2;
	bool fRadial = false;
};
