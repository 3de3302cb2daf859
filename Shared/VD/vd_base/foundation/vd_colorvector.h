#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"

// A float RGBA colour, nominally 0 to 1. Arithmetic acts on r, g and b; alpha stays that of the
// left operand. Operations that change the colour in place also return a copy of the result.
class VD_ColorVector {
public:
	VD_ColorVector() = default;
	VD_ColorVector(float inR, float inG, float inB, float inA = 1.0f)
	    : r(inR)
	    , g(inG)
	    , b(inB)
	    , a(inA)
	{
	}

	VD_ColorVector Set(float inR, float inG, float inB, float inA);
	// Alpha becomes 1.
	VD_ColorVector Set(float inR, float inG, float inB);
	VD_ColorVector Set(const VD_ColorVector& other);
	VD_ColorVector Set(rgb_color color);

	// Of r, g and b only.
	float Mag() const;
	float SquaredMag() const { return r * r + g * g + b * b; }
	// Clamps all four components into 0 to 1.
	VD_ColorVector Normalize();
	VD_ColorVector Invert();
	bool IsBlack() const;
	bool IsWhite() const;
	bool IsOpaque() const { return a > 0.999999f; }
	bool IsTransparent() const { return a < 1e-6f; }
	// Each component times 255, rounded half away from zero, clamped to 0 to 255.
	rgb_color AsColorStruct() const;
	// The renderers' packed 0xAARRGGBB pixel of AsColorStruct.
	uint32_t AsPixel() const;

	VD_ColorVector operator+(const VD_ColorVector& other) const;
	VD_ColorVector operator-(const VD_ColorVector& other) const;
	VD_ColorVector operator*(const VD_ColorVector& other) const;
	VD_ColorVector operator*(float value) const;
	VD_ColorVector operator/(float value) const;
	VD_ColorVector operator+=(const VD_ColorVector& other);
	VD_ColorVector operator-=(const VD_ColorVector& other);
	VD_ColorVector operator*=(const VD_ColorVector& other);
	VD_ColorVector operator*=(float value);
	VD_ColorVector operator/=(float value);

	float r = 1.0f;
	float g = 1.0f;
	float b = 1.0f;
	float a = 1.0f;
};
