#pragma once

#include <cstdint>
#include <memory>

// Start addresses of the rows of a pixel area, so that painting reaches a row with one load.
// Row i starts at base + i * stride; the table owns only its array of row pointers.
class VD_RowTable {
public:
	VD_RowTable();
	VD_RowTable(uint8_t* base, uint32_t width, uint32_t height, int32_t stride);
	~VD_RowTable();
	VD_RowTable(const VD_RowTable&) = delete;
	VD_RowTable& operator=(const VD_RowTable&) = delete;

	// The row array is replaced only when height exceeds its capacity.
	void Attach(uint8_t* base, uint32_t width, uint32_t height, int32_t stride);

	uint8_t* Base() const { return fBase; }
	// row must lie below Height().
	uint8_t* Row(uint32_t row) const { return fRows[row]; }
	uint32_t Width() const { return fWidth; }
	uint32_t Height() const { return fHeight; }
	int32_t Stride() const { return fStride; }

private:
	uint8_t* fBase;
	std::unique_ptr<uint8_t*[]> fRows;
	uint32_t fWidth;
	uint32_t fHeight;
	int32_t fStride;
	uint32_t fCapacity;
};
