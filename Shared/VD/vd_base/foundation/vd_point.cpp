#include "vd_base/foundation/vd_point.h"

#include <cstring>

VD_Point::VD_Point(int32_t x, int32_t y)
    : x(x)
    , y(y)
{
}

const char* VD_Point::ClassName() const
{
	return "VD_Point";
}

bool VD_Point::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return std::strcmp(name, "VD_Point") == 0 || VD_Object::IsKindOf(name);
}

void VD_Point::Set(int32_t newX, int32_t newY)
{
	x = newX;
	y = newY;
}

void VD_Point::Set(const VD_Point& point)
{
	x = point.x;
	y = point.y;
}

void VD_Point::Offset(int32_t dx, int32_t dy)
{
	x += dx;
	y += dy;
}

VD_Point VD_Point::operator+(const VD_Point& other) const
{
	return VD_Point(x + other.x, y + other.y);
}

VD_Point VD_Point::operator-(const VD_Point& other) const
{
	return VD_Point(x - other.x, y - other.y);
}

VD_Point& VD_Point::operator+=(const VD_Point& other)
{
	x += other.x;
	y += other.y;
	return *this;
}

VD_Point& VD_Point::operator-=(const VD_Point& other)
{
	x -= other.x;
	y -= other.y;
	return *this;
}
