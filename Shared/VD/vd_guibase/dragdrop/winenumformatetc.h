#pragma once

#include <cstdint>
#include <vector>

#include "vd_platform/ole/vdp_com.h"

// Enumerates a data object's formats over copies of its own: every format handed out carries a
// fresh copy of its target device, which the receiver frees.
class WinEnumFormatEtc
    : public vdp::ComObject<vdp::IEnumFORMATETC, vdp::InterfaceId::kEnumFormatEtc> {
public:
	// E_INVALIDARG when the count is 0 or a pointer is missing; else a new enumerator at index
	// 0 with a count of 1.
	static vdp::HRESULT CreateFormatEnumerator(
	    uint32_t count, const vdp::FORMATETC* formats, vdp::IEnumFORMATETC** enumerator);

	// E_INVALIDARG when count is 0 or formats is missing; S_OK when count formats were copied,
	// else S_FALSE.
	vdp::HRESULT Next(uint32_t count, vdp::FORMATETC* formats, uint32_t* fetched) override;
	// S_FALSE once the index has passed the last format.
	vdp::HRESULT Skip(uint32_t count) override;
	vdp::HRESULT Reset() override;
	vdp::HRESULT Clone(vdp::IEnumFORMATETC** clone) override;

	// The record with its own copy of the target device (none when the source has none, or
	// when there is no memory for one).
	static vdp::FORMATETC CopyFormat(const vdp::FORMATETC& source);

private:
	WinEnumFormatEtc(uint32_t count, const vdp::FORMATETC* formats, uint32_t index);
	~WinEnumFormatEtc() override;

	uint32_t fIndex;
	std::vector<vdp::FORMATETC> fFormats;
};
