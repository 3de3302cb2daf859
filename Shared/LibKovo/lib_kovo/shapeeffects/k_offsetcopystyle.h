#pragma once

#include <cstdint>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/styles/k_shapestyle.h"

class VD_Rect;

// The base of the effects that draw a blurred, coloured copy of the shape moved along a light
// direction (Shaded and Drop Shadow): their four channels, angle, offset, blur and colour, in that
// order, the hardening flag, and the parts of their stored forms and drawing that they share.
class K_OffsetCopyStyle : public K_ShapeStyle {
public:
	~K_OffsetCopyStyle() override;

	void SetCurFrame(int32_t frame, bool includeMuted) override;
	int32_t CountChannels() const override { return 4; }
	AnimChannel* Channel(int32_t index) override;
	int32_t LastFrame() const { return fLastFrame; }

	// Where the light comes from: radians counter-clockwise from the positive x axis, y up.
	AnimVal fAngle;
	// How far the copy moves, in document heights.
	AnimVal fOffset;
	// Standard deviation of the copy's blur, in document heights.
	AnimVal fBlur;
	// The copy's colour; its alpha scales the copy's opacity.
	AnimColor fColor;
	bool fThreshold = false;

protected:
	// One key of each value at frame 0.
	K_OffsetCopyStyle(float angle, float offset, float blur, rgb_color color);
	K_OffsetCopyStyle(const K_OffsetCopyStyle& other);
	K_OffsetCopyStyle& operator=(const K_OffsetCopyStyle&) = delete;

	// The "angle", "offset", "blur" and "color" members, in that order.
	void _WriteChannelsJSON(VD_JSONDocWriter& writer) const;
	void _ReadChannelsJSON(VD_JSONDocReader& reader);
	// The four channels, each followed by two tabs; the blur in the older unit for the version
	// that used it. False once the stream failed.
	[[nodiscard]] bool _WriteChannelsLegacy(VD_IoStream& stream) const;
	[[nodiscard]] bool _ReadChannelsLegacy(VD_IoStream& stream);
	// The hardening word of the versions that store it (none after a failed write).
	void _WriteThresholdLegacy(VD_IoStream& stream) const;
	// The hardening word where the version stores it, else the blur brought from the older unit.
	[[nodiscard]] bool _ReadThresholdLegacy(VD_IoStream& stream);
	// Switches every channel to the context's action, when it names one.
	void _ActivateAction(const K_EffectContext& context);
	void _ForgetFrame() { fLastFrame = -1; }

	// Brings the channels to the layer's frame, clips area to the target and scratch, and copies
	// the target's pixels into scratch moved by the offset (in pixels, clamped to minOffsetPixels
	// .. 256) along the light angle plus turn. copy and part are then scratch and the target over
	// area, and height the document height in pixels. False when there is nothing to draw.
	[[nodiscard]] bool _CopyShifted(VD_Graphics& graphics, VD_Rect& area,
	    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale,
	    float minOffsetPixels, float turn, VD_PixelBuffer& copy, VD_PixelBuffer& part,
	    float& height);
	// The copy blurred by the blur channel (Gaussian, or a box blur of four times its radius in
	// pixels), then hardened when asked; nothing below a trace of blur.
	void _BlurCopy(VD_PixelBuffer& copy, float height, float scale, bool gaussian) const;
	// The copy's coverage inverted and painted in the colour, its alpha scaled by the colour's.
	static void _Colour(VD_PixelBuffer& copy, rgb_color colour);

private:
	int32_t fLastFrame = -1;
};
