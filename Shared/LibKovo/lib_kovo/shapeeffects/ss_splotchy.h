#pragma once

#include <cstdint>

#include "lib_kovo/styles/k_shapestyle.h"

// Mottles the shape's colour with swirling noise: each of red, green and blue moves up or down on
// its own, or only the brightness does (mono). Plain settings, nothing animated.
class SS_Splotchy : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 1;

	SS_Splotchy() = default;
	SS_Splotchy(const SS_Splotchy& other) = default;
	SS_Splotchy& operator=(const SS_Splotchy& other) = default;
	~SS_Splotchy() override = default;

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

	// The largest change of a colour byte.
	int32_t fAmp = 24;
	// The size of the blotches in document heights.
	float fScale = 0.13333334f;
	// Brightness only.
	bool fMono = true;
};

// The per-pixel work of the effect over rows [firstRow, endRow) of region: x and y count from
// region's top-left, v is the blotch size in pixels (above 0). Kept apart, plain and
// single-threaded, so that benchmarks and faster versions can be measured against it.
void SplotchyRowsReference(VD_PixelBuffer& region, int32_t firstRow, int32_t endRow, float v,
    int32_t amp, bool mono);
