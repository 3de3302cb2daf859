#pragma once

#include <cstdint>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/styles/k_shapestyle.h"

// A band of colour along the inside of the outline, as wide as the inset radius and softened by
// a blur; with halo-only the inside of the shape becomes transparent and only the band stays.
class SS_Halo : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 4;
	// 1/60 of the document's height.
	static constexpr float kDefaultHaloRadius = 0.016666668f;
	// 4 pixels of a 486-pixel-high document.
	static constexpr float kDefaultBlurRadius = 0.0082304525f;

	// Opaque yellow.
	SS_Halo();
	// One key of each value at frame 0.
	SS_Halo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly);
	SS_Halo(const SS_Halo& other);
	SS_Halo& operator=(const SS_Halo&) = delete;
	~SS_Halo() override;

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
	int32_t CountChannels() const override { return 3; }
	AnimChannel* Channel(int32_t index) override;
	int32_t LastFrame() const { return fLastFrame; }

	// Width of the band inside the outline, in document heights.
	AnimVal fHaloRadius;
	// Standard deviation of the band's blur, in document heights.
	AnimVal fBlurRadius;
	// The band's colour; its alpha scales the band's opacity.
	AnimColor fHaloColor;
	bool fHaloOnly = false;

private:
	int32_t fLastFrame = -1;
};
