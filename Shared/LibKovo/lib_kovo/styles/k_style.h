#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animcolor.h"
#include "vd_base/foundation/vd_string.h"

class Brush;
class K_ShapeStyle;
class VD_BaseImage;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;
class VD_TextureCacheEntry;
struct K_EffectContext;

// How a shape is filled and stroked. Each colour and width property has a define flag: a
// shape's own style overrides what it defines and the shape's document styles supply the rest.
// The style owns up to three effects (two fill effects and a line effect) and caches the brush
// its stroke uses.
class K_Style {
public:
	// The reason a document read gives when a style holds an effect it cannot make or read.
	static const char* UnreadableEffectText();

	// Empty name, a new uuid and the application defaults at frame.
	explicit K_Style(int32_t frame = 0);
	K_Style(const K_Style& other);
	K_Style& operator=(const K_Style& other);
	~K_Style();

	// Makes this style a copy of the other: effects cloned, the brush cache left empty.
	void Assign(const K_Style& other);
	// The defaults at a frame: define flags set, the application colours (keyed at frame) and
	// width, round caps, no brush and default brush settings, no effects.
	void ResetToDefaults(int32_t frame);

	void SetCurFrame(int32_t frame, bool useCache = true, bool force = false);

	// Define flags, current colours, key counts, width, caps and (when a brush is named) the
	// brush settings; names, uuids, keys and effects are not compared.
	bool ArePropertiesEqual(const K_Style& other) const;

	// The three effect slots; null when empty. Setting a slot destroys the effect it held.
	K_ShapeStyle* FillEffect() const { return fFillEffect.get(); }
	K_ShapeStyle* FillEffect2() const { return fFillEffect2.get(); }
	K_ShapeStyle* LineEffect() const { return fLineEffect.get(); }
	void SetFillEffect(std::unique_ptr<K_ShapeStyle> effect);
	void SetFillEffect2(std::unique_ptr<K_ShapeStyle> effect);
	void SetLineEffect(std::unique_ptr<K_ShapeStyle> effect);
	void DeleteEffects();

	// New effects with their values keyed at frame 0 (lengths in document heights, angles in
	// radians). The fill setters fill the first empty fill slot and make nothing when both are
	// taken; the stroke setters replace the line effect.
	void SetSoftEdge(float radius);
	void SetShading(float angle, float offset, float blur, rgb_color color);
	void SetShadow(float angle, float offset, float blur, rgb_color color);
	void SetHalo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly = false);
	void SetStrokeSoftEdge(float radius);
	void SetStrokeHalo(float haloRadius, float blurRadius, rgb_color color, bool haloOnly = false);

	// Looks the brush up by name and caches it with its images; with force also holds the
	// texture of its tip (the OpenGL context must be current).
	void LoadBrush(bool force);
	// Forgets the cached brush and images and releases a held texture.
	void ForgetBrush();
	Brush* CachedBrush() const { return fBrush.get(); }
	VD_BaseImage* BrushTipImage() const { return fTipImage; }
	VD_BaseImage* BrushSecondImage() const { return fSecondImage; }
	VD_TextureCacheEntry* BrushTexture() const { return fTexture; }

	// Copies the other style through its JSON form; a left-out group keeps its values here.
	void CopyFrom(
	    const K_Style& other, bool leaveFill, bool leaveLine, const K_EffectContext& context);

	void WriteJSON(VD_JSONDocWriter& writer, bool leaveFill, bool leaveLine,
	    const K_EffectContext& context) const;
	// False when an effect kind is unknown or an effect's own read fails; what was read before
	// stays.
	[[nodiscard]] bool ReadJSON(
	    VD_JSONDocReader& reader, bool leaveFill, bool leaveLine, const K_EffectContext& context);
	void WriteLegacy(VD_IoStream& stream, const K_EffectContext& context) const;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, const K_EffectContext& context);

	VD_String fName;
	VD_String fUUID;
	bool fDefineFillCol = true;
	AnimColor fFillCol;
	bool fDefineLineWidth = true;
	float fLineWidth = 0.0f;
	bool fDefineLineCol = true;
	AnimColor fLineCol;
	int32_t fLineCaps = 1;
	VD_String fBrushName;
	bool fBrushIsColor = false;
	bool fBrushAlign = false;
	float fBrushJitter = 6.2831855f;
	float fBrushSpacing = 0.25f;
	float fBrushAngleDrift = 0.0f;
	bool fBrushRandomize = true;
	bool fBrushTint = true;
	bool fBrushRandomOrder = true;
	bool fBrushMergedAlpha = false;

private:
	// Read channels show their value at the frame they were last brought to.
	void _RefreshColors();
	void _ReleaseTexture();
	bool _HasFreeFillSlot() const;
	// The fill slot when empty, else the second fill slot when empty, else nothing.
	void _PutInFreeFillSlot(std::unique_ptr<K_ShapeStyle> effect);

	// A share of the loaded brush: a reload of the list never frees it under the style.
	std::shared_ptr<Brush> fBrush;
	VD_BaseImage* fTipImage = nullptr;
	VD_BaseImage* fSecondImage = nullptr;
	VD_TextureCacheEntry* fTexture = nullptr;
	std::unique_ptr<K_ShapeStyle> fFillEffect;
	std::unique_ptr<K_ShapeStyle> fFillEffect2;
	std::unique_ptr<K_ShapeStyle> fLineEffect;
};
