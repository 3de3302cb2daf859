#include "vd_base/foundation/vd_colorvector.h"

#include <algorithm>
#include <cmath>

#include "vd_base/foundation/vd_numeric.h"

namespace {

uint8_t ToByte(float component)
{
	const float scaled = component * 255.0f;
	// Clamping before rounding gives the same byte and keeps huge values and NaN out of the
	// integer conversion.
	if (!(scaled > 0.0f))
		return 0;
	return static_cast<uint8_t>(Round(std::min(scaled, 255.0f)));
}

} // namespace

VD_ColorVector VD_ColorVector::Set(float inR, float inG, float inB, float inA)
{
	r = inR;
	g = inG;
	b = inB;
	a = inA;
	return *this;
}

VD_ColorVector VD_ColorVector::Set(float inR, float inG, float inB)
{
	return Set(inR, inG, inB, 1.0f);
}

VD_ColorVector VD_ColorVector::Set(const VD_ColorVector& other)
{
	return Set(other.r, other.g, other.b, other.a);
}

VD_ColorVector VD_ColorVector::Set(rgb_color color)
{
	return Set(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

float VD_ColorVector::Mag() const
{
	return static_cast<float>(std::sqrt(static_cast<double>(SquaredMag())));
}

VD_ColorVector VD_ColorVector::Normalize()
{
	r = Clamp(r, 0.0f, 1.0f);
	g = Clamp(g, 0.0f, 1.0f);
	b = Clamp(b, 0.0f, 1.0f);
	a = Clamp(a, 0.0f, 1.0f);
	return *this;
}

VD_ColorVector VD_ColorVector::Invert()
{
	r = 1.0f - r;
	g = 1.0f - g;
	b = 1.0f - b;
	return *this;
}

bool VD_ColorVector::IsBlack() const
{
	return r < 1e-6f && g < 1e-6f && b < 1e-6f;
}

bool VD_ColorVector::IsWhite() const
{
	return r > 0.999999f && g > 0.999999f && b > 0.999999f;
}

rgb_color VD_ColorVector::AsColorStruct() const
{
	return rgb_color {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

uint32_t VD_ColorVector::AsPixel() const
{
	const rgb_color c = AsColorStruct();
	return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

VD_ColorVector VD_ColorVector::operator+(const VD_ColorVector& other) const
{
	return VD_ColorVector(r + other.r, g + other.g, b + other.b, a);
}

VD_ColorVector VD_ColorVector::operator-(const VD_ColorVector& other) const
{
	return VD_ColorVector(r - other.r, g - other.g, b - other.b, a);
}

VD_ColorVector VD_ColorVector::operator*(const VD_ColorVector& other) const
{
	return VD_ColorVector(r * other.r, g * other.g, b * other.b, a);
}

VD_ColorVector VD_ColorVector::operator*(float value) const
{
	return VD_ColorVector(r * value, g * value, b * value, a);
}

VD_ColorVector VD_ColorVector::operator/(float value) const
{
	return VD_ColorVector(r / value, g / value, b / value, a);
}

VD_ColorVector VD_ColorVector::operator+=(const VD_ColorVector& other)
{
	return Set(r + other.r, g + other.g, b + other.b, a);
}

VD_ColorVector VD_ColorVector::operator-=(const VD_ColorVector& other)
{
	return Set(r - other.r, g - other.g, b - other.b, a);
}

VD_ColorVector VD_ColorVector::operator*=(const VD_ColorVector& other)
{
	return Set(r * other.r, g * other.g, b * other.b, a);
}

VD_ColorVector VD_ColorVector::operator*=(float value)
{
	return Set(r * value, g * value, b * value, a);
}

VD_ColorVector VD_ColorVector::operator/=(float value)
{
	return Set(r / value, g / value, b / value, a);
}
