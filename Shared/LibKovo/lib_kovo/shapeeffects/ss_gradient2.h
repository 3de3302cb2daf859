#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/styles/k_shapestyle.h"

class KovoLayer;

// One colour stop of a gradient: where it lies along the axis (0 at the start, 1 at the end,
// values beyond allowed) and its colour, both animated.
struct GradientStop {
	bool fSelected = false;
	AnimVal fLocation;
	AnimColor fColor;
};

// A gradient of any number of animated colour stops between the shape's two effect handles,
// linear, radial, reflected or angular. Rendering tints the shape's colour (the shape keeps its
// opacity) or, with through-alpha, replaces it, the stops' transparency included.
class SS_Gradient2 : public K_ShapeStyle {
public:
	static constexpr int32_t kTypeID = 9;
	enum : int32_t { kLinear = 0, kRadial = 1, kReflected = 2, kAngular = 3 };

	// White at 0 to black at 1, linear.
	SS_Gradient2();
	SS_Gradient2(const SS_Gradient2& other);
	SS_Gradient2& operator=(const SS_Gradient2& other);
	~SS_Gradient2() override;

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
	int32_t Duration() const override;
	bool IsPositionDependent() const override { return true; }
	bool ShowsInEditView() const override { return true; }
	bool DrawsThroughAlpha() const override { return fThroughAlpha; }
	int32_t CountChannels() const override { return 2 * CountStops(); }
	AnimChannel* Channel(int32_t index) override;

	// The colour (red, green, blue, alpha, 0 to 1) at a position along the axis; with no stops
	// color is left as it is.
	void ColorAt(float position, float color[4]) const;
	// Orders the stops by their current locations; equal locations keep their order.
	void SortStops();
	// Appends a stop keyed at the frame, then sorts; the new stop.
	GradientStop* AddStop(int32_t frame, float location, const rgb_color& color);
	// The stop's index, -1 when it is not one of this gradient's.
	int32_t IndexOf(const GradientStop* stop) const;
	// Removes and destroys the stop at the index; nothing outside 0 .. CountStops() - 1.
	void RemoveStop(int32_t index);
	// What the style panel does to an effect it has just made from a menu: a gradient gets a
	// stop at 0.5 in the given colour, keyed at frame 0; any other effect is left alone.
	static void AddColourStop(K_ShapeStyle* effect, const rgb_color& color);
	void RemoveAllStops() { fStops.clear(); }

	int32_t CountStops() const { return static_cast<int32_t>(fStops.size()); }
	// Null outside 0 .. CountStops() - 1.
	GradientStop* Stop(int32_t index);
	const GradientStop* Stop(int32_t index) const;
	int32_t LastFrame() const { return fLastFrame; }

	int32_t fGradientType = kLinear;
	bool fThroughAlpha = false;

private:
	static uint32_t _CallbackColor(float u, float v, void* userData);
	// The stops at the current frame, for the per-pixel look-up while rendering.
	void _CacheStops();

	struct _CachedStop {
		float location;
		float color[4];
	};
	std::vector<_CachedStop> fCachedStops;

	std::vector<std::unique_ptr<GradientStop>> fStops;
	int32_t fLastFrame = -1;
	// The editing view's document and layer while a Draw runs; none when rendering.
	KovoDoc* fDrawDocument = nullptr;
	KovoLayer* fDrawLayer = nullptr;
};
