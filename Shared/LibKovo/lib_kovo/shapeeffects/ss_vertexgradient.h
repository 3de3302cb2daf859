#pragma once

#include <cstdint>

#include "lib_kovo/styles/k_shapestyle.h"

// Fills a shape with the blend of the colours its points carry, sampled on a grid of triangles
// and interpolated between the corners. The vector layer makes one for each draw of a shape with
// point colours; nothing to store and no dialog.
class SS_VertexGradient : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 13;

	SS_VertexGradient() = default;
	SS_VertexGradient(const SS_VertexGradient& other) = default;
	SS_VertexGradient& operator=(const SS_VertexGradient& other) = default;
	~SS_VertexGradient() override = default;

	[[nodiscard]] K_ShapeStyle* Clone() const override;
	int32_t StyleType() const override { return kTypeID; }
	// An object naming the class and nothing else, so that a style holding one stays valid JSON.
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext& context) const override;
	void Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area, const VD_BBox& bounds,
	    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape* shape,
	    bool rendering, VD_BaseImage* spareImage) override;
	bool IsPositionDependent() const override { return true; }
	bool ShowsInEditView() const override { return true; }

	// The editing view's coarser grid: one cell per 32 pixels, at most 50 a side.
	bool fCoarse = false;
};
