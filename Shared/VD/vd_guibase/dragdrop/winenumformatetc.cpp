#include "vd_guibase/dragdrop/winenumformatetc.h"

#include <algorithm>
#include <cstring>
#include <new>

vdp::HRESULT WinEnumFormatEtc::CreateFormatEnumerator(
    uint32_t count, const vdp::FORMATETC* formats, vdp::IEnumFORMATETC** enumerator)
{
	if (count == 0 || formats == nullptr || enumerator == nullptr)
		return vdp::E_INVALIDARG;
	auto* created = new (std::nothrow) WinEnumFormatEtc(count, formats, 0);
	*enumerator = created;
	return created != nullptr ? vdp::S_OK : vdp::E_OUTOFMEMORY;
}

WinEnumFormatEtc::WinEnumFormatEtc(uint32_t count, const vdp::FORMATETC* formats, uint32_t index)
    : fIndex(index)
{
	fFormats.reserve(count);
	for (uint32_t i = 0; i < count; i++)
		fFormats.push_back(CopyFormat(formats[i]));
}

WinEnumFormatEtc::~WinEnumFormatEtc()
{
	for (vdp::FORMATETC& format : fFormats)
		vdp::CoTaskMemFree(format.ptd);
}

vdp::FORMATETC WinEnumFormatEtc::CopyFormat(const vdp::FORMATETC& source)
{
	vdp::FORMATETC copy = source;
	copy.ptd = nullptr;
	if (source.ptd != nullptr && source.ptd->tdSize >= sizeof(uint32_t)) {
		auto* device = static_cast<vdp::DVTARGETDEVICE*>(vdp::CoTaskMemAlloc(source.ptd->tdSize));
		if (device != nullptr) {
			std::memcpy(device, source.ptd, source.ptd->tdSize);
			copy.ptd = device;
		}
	}
	return copy;
}

vdp::HRESULT WinEnumFormatEtc::Next(uint32_t count, vdp::FORMATETC* formats, uint32_t* fetched)
{
	if (count == 0 || formats == nullptr)
		return vdp::E_INVALIDARG;
	uint32_t copied = 0;
	while (copied < count && fIndex < fFormats.size()) {
		formats[copied] = CopyFormat(fFormats[fIndex]);
		copied++;
		fIndex++;
	}
	if (fetched != nullptr)
		*fetched = copied;
	return copied == count ? vdp::S_OK : vdp::S_FALSE;
}

vdp::HRESULT WinEnumFormatEtc::Skip(uint32_t count)
{
	// Kept from wrapping around: one past the end is as far as it goes.
	const uint64_t next = uint64_t(fIndex) + count;
	fIndex = uint32_t(std::min<uint64_t>(next, uint64_t(fFormats.size()) + 1));
	return fIndex > fFormats.size() ? vdp::S_FALSE : vdp::S_OK;
}

vdp::HRESULT WinEnumFormatEtc::Reset()
{
	fIndex = 0;
	return vdp::S_OK;
}

vdp::HRESULT WinEnumFormatEtc::Clone(vdp::IEnumFORMATETC** clone)
{
	if (clone == nullptr)
		return vdp::E_INVALIDARG;
	auto* copy
	    = new (std::nothrow) WinEnumFormatEtc(uint32_t(fFormats.size()), fFormats.data(), fIndex);
	*clone = copy;
	return copy != nullptr ? vdp::S_OK : vdp::E_OUTOFMEMORY;
}
