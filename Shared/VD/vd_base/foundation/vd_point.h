#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_object.h"

// Integer point of window, view and pixel geometry.
class VD_Point : public VD_Object {
public:
	VD_Point() = default;
	VD_Point(int32_t x, int32_t y);
	VD_Point(const VD_Point& other) = default;
	VD_Point& operator=(const VD_Point& other) = default;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	void Set(int32_t x, int32_t y);
	void Set(const VD_Point& point);
	void Offset(int32_t dx, int32_t dy);

	VD_Point operator+(const VD_Point& other) const;
	VD_Point operator-(const VD_Point& other) const;
	VD_Point& operator+=(const VD_Point& other);
	VD_Point& operator-=(const VD_Point& other);

	int32_t x = 0;
	int32_t y = 0;
};
