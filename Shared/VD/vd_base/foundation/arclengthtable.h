#pragma once

#include <cstdint>
#include <memory>

// Lengths along a cubic Bezier segment at n equal parameter steps, so that positions by length
// cost a bisection rather than a new integration.
class ArcLengthTable {
public:
	ArcLengthTable(int32_t count);
	~ArcLengthTable();

	// The curve parameter at a length along the curve: 1 beyond the end, 0 at or before the start.
	float ParameterAt(float length) const;
	float TotalLength() const { return fTotal; }

	int32_t fCount;
	float fTotal;
	// count + 1 entries each; entry i is parameter i / n and the length from the start to it.
	std::unique_ptr<float[]> fParameters;
	std::unique_ptr<float[]> fLengths;
};

// A new table of n steps (at least 1; null otherwise) over the eight floats P0.x, P0.y ... P3.y.
// The caller owns it and frees it with DeleteArcLengthTable.
[[nodiscard]] ArcLengthTable* NewBezierArcLengthTable(int32_t n, const float bezier[8]);
// Nothing for null.
void DeleteArcLengthTable(ArcLengthTable* table);
