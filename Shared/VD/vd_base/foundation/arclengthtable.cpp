#include "vd_base/foundation/arclengthtable.h"

#include <cassert>
#include <cmath>

#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

float Distance(const VD_Vector2& a, const VD_Vector2& b)
{
	const float dx = b.x - a.x;
	const float dy = b.y - a.y;
	return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// Below this many steps a plain scan is as quick as the bisection.
constexpr int32_t kBisectAbove = 3;

} // namespace

ArcLengthTable::ArcLengthTable(int32_t count)
    : fCount(count)
    , fTotal(0.0f)
    , fParameters(new float[count + 1]())
    , fLengths(new float[count + 1]())
{
	assert(count >= 1);
}

ArcLengthTable::~ArcLengthTable() = default;

float ArcLengthTable::ParameterAt(float length) const
{
	int32_t low = 1;
	if (fCount > kBisectAbove) {
		// Keeps lengths[low - 1] < length, so the scan below finds the first step that reaches it.
		int32_t high = fCount;
		while (high - low >= 2) {
			const int32_t middle = (low + high) / 2;
			if (fLengths[middle] < length)
				low = middle;
			else
				high = middle;
		}
	}
	for (int32_t i = low; i <= fCount; i++) {
		if (fLengths[i] >= length) {
			const float span = fLengths[i] - fLengths[i - 1];
			// A step of zero length is only reached by a length at or before its start.
			if (!(span > 0.0f))
				return fParameters[i - 1];
			return fParameters[i - 1]
			    + (length - fLengths[i - 1]) / span * (fParameters[i] - fParameters[i - 1]);
		}
	}
	return length >= 1e-6f ? 1.0f : 0.0f;
}

ArcLengthTable* NewBezierArcLengthTable(int32_t n, const float bezier[8])
{
	if (n < 1)
		return nullptr;
	auto table = std::make_unique<ArcLengthTable>(n);
	const float steps = static_cast<float>(n);
	VD_Vector2 previous(bezier[0], bezier[1]);
	float total = 0.0f;
	for (int32_t i = 1; i <= n; i++) {
		const float t = static_cast<float>(i) / steps;
		table->fParameters[i] = t;
		const VD_Vector2 point = BezierPoint(t, bezier);
		total += Distance(previous, point);
		table->fLengths[i] = total;
		previous = point;
	}
	total += Distance(previous, VD_Vector2(bezier[6], bezier[7]));
	table->fTotal = total;
	return table.release();
}

void DeleteArcLengthTable(ArcLengthTable* table)
{
	delete table;
}
