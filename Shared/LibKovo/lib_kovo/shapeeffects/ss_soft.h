#pragma once

#include <cstdint>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/styles/k_shapestyle.h"

// Soft edges: the shape's coverage is blurred so its outline fades out over the radius, and may
// be hardened again afterwards, which rounds corners and smooths away fine detail while keeping a
// crisp edge.
class SS_Soft : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 2;
	// 8 pixels of a 486-pixel-high document.
	static constexpr float kDefaultRadius = 0.016460905f;

	SS_Soft();
	// One key of the radius at frame 0.
	explicit SS_Soft(float radius);
	SS_Soft(const SS_Soft& other);
	SS_Soft& operator=(const SS_Soft&) = delete;
	~SS_Soft() override;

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
	// The blur spreads about two standard deviations beyond the outline.
	float Margin() const override { return 2.0f * fBlurRadius.CurValue(); }
	int32_t CountChannels() const override { return 1; }
	AnimChannel* Channel(int32_t index) override;
	int32_t LastFrame() const { return fLastFrame; }

	// Standard deviation of the blur, in document heights.
	AnimVal fBlurRadius;
	bool fThreshold = false;

private:
	int32_t fLastFrame = -1;
};
