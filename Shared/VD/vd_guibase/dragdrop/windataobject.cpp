#include "vd_guibase/dragdrop/windataobject.h"

#include <cstring>
#include <new>

#include "vd_base/foundation/vd_number.h"
#include "vd_guibase/dragdrop/winenumformatetc.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/clipboard/vdp_clipboard.h"

WinDataObject::WinDataObject(
    const vdp::FORMATETC& format, const vdp::STGMEDIUM& medium, VD_Handler* source)
    : fSource(source)
{
	fEntries.push_back({format, medium});
}

WinDataObject::~WinDataObject()
{
	for (Entry& entry : fEntries) {
		vdp::CoTaskMemFree(entry.format.ptd);
		vdp::ReleaseStgMedium(&entry.medium);
	}
}

vdp::HRESULT WinDataObject::CreateDataObject(
    const vdp::FORMATETC& format, const vdp::STGMEDIUM& medium, vdp::IDataObject** object)
{
	if (object == nullptr)
		return vdp::E_INVALIDARG;
	auto* created = new (std::nothrow) WinDataObject(format, medium, VD_Wnd::PendingDragSource());
	*object = created;
	return created != nullptr ? vdp::S_OK : vdp::E_OUTOFMEMORY;
}

int32_t WinDataObject::_Lookup(const vdp::FORMATETC& format) const
{
	for (size_t i = 0; i < fEntries.size(); i++) {
		const vdp::FORMATETC& stored = fEntries[i].format;
		if ((stored.tymed & format.tymed) != 0 && stored.cfFormat == format.cfFormat
		    && stored.dwAspect == format.dwAspect)
			return int32_t(i);
	}
	return -1;
}

vdp::HRESULT WinDataObject::GetData(const vdp::FORMATETC* format, vdp::STGMEDIUM* medium)
{
	if (format == nullptr || medium == nullptr)
		return vdp::E_INVALIDARG;
	const int32_t index = _Lookup(*format);
	if (index < 0)
		return vdp::DV_E_FORMATETC;
	const vdp::STGMEDIUM& stored = fEntries[size_t(index)].medium;
	*medium = stored;
	const bool isInterface
	    = stored.tymed == vdp::TYMED_ISTREAM || stored.tymed == vdp::TYMED_ISTORAGE;
	if (stored.pUnkForRelease == nullptr && !isInterface)
		medium->pUnkForRelease = static_cast<vdp::IDataObject*>(this);
	if (isInterface && stored.pstm != nullptr)
		stored.pstm->AddRef();
	if (medium->pUnkForRelease != nullptr)
		medium->pUnkForRelease->AddRef();
	return vdp::S_OK;
}

vdp::HRESULT WinDataObject::GetDataHere(const vdp::FORMATETC*, vdp::STGMEDIUM*)
{
	return vdp::DV_E_FORMATETC;
}

vdp::HRESULT WinDataObject::QueryGetData(const vdp::FORMATETC* format)
{
	if (format == nullptr)
		return vdp::E_INVALIDARG;
	return _Lookup(*format) >= 0 ? vdp::S_OK : vdp::DV_E_FORMATETC;
}

vdp::HRESULT WinDataObject::GetCanonicalFormatEtc(const vdp::FORMATETC*, vdp::FORMATETC* canonical)
{
	if (canonical != nullptr)
		canonical->ptd = nullptr;
	return vdp::E_NOTIMPL;
}

int32_t WinDataObject::_FindOrAdd(const vdp::FORMATETC& format)
{
	for (size_t i = 0; i < fEntries.size(); i++) {
		const vdp::FORMATETC& stored = fEntries[i].format;
		if (stored.cfFormat == format.cfFormat && stored.dwAspect == format.dwAspect
		    && stored.lindex == format.lindex)
			return int32_t(i);
	}
	try {
		fEntries.push_back({format, vdp::STGMEDIUM()});
	} catch (const std::bad_alloc&) {
		return -1;
	}
	fEntries.back().format.ptd = nullptr;
	return int32_t(fEntries.size() - 1);
}

vdp::HRESULT WinDataObject::SetData(
    const vdp::FORMATETC* format, vdp::STGMEDIUM* medium, bool release)
{
	if (format == nullptr || medium == nullptr)
		return vdp::E_INVALIDARG;
	if (!release)
		return vdp::E_NOTIMPL;
	if (format->ptd != nullptr)
		return vdp::DV_E_DVTARGETDEVICE;
	const int32_t index = _FindOrAdd(*format);
	if (index < 0)
		return vdp::E_OUTOFMEMORY;
	Entry& entry = fEntries[size_t(index)];
	if (entry.medium.tymed != vdp::TYMED_NULL)
		vdp::ReleaseStgMedium(&entry.medium);
	entry.medium = *medium;
	entry.format.tymed = medium->tymed;
	// A medium released through this object itself would keep it alive for ever.
	if (entry.medium.pUnkForRelease != nullptr
	    && Identity(entry.medium.pUnkForRelease) == Identity(this)) {
		entry.medium.pUnkForRelease->Release();
		entry.medium.pUnkForRelease = nullptr;
	}
	return vdp::S_OK;
}

vdp::HRESULT WinDataObject::EnumFormatEtc(uint32_t direction, vdp::IEnumFORMATETC** enumerator)
{
	if (direction != vdp::DATADIR_GET)
		return vdp::E_NOTIMPL;
	std::vector<vdp::FORMATETC> formats;
	formats.reserve(fEntries.size());
	for (const Entry& entry : fEntries)
		formats.push_back(entry.format);
	return WinEnumFormatEtc::CreateFormatEnumerator(
	    uint32_t(formats.size()), formats.data(), enumerator);
}

vdp::HRESULT WinDataObject::DAdvise(const vdp::FORMATETC*, uint32_t, vdp::IAdviseSink*, uint32_t*)
{
	return vdp::OLE_E_ADVISENOTSUPPORTED;
}

vdp::HRESULT WinDataObject::DUnadvise(uint32_t)
{
	return vdp::OLE_E_ADVISENOTSUPPORTED;
}

vdp::HRESULT WinDataObject::EnumDAdvise(vdp::IEnumSTATDATA**)
{
	return vdp::OLE_E_ADVISENOTSUPPORTED;
}

vdp::HGLOBAL WinDataObject::DuplicateGlobal(vdp::HGLOBAL block)
{
	if (block == nullptr)
		return nullptr;
	const size_t size = vdp::GlobalSize(block);
	vdp::HGLOBAL copy = vdp::GlobalAlloc(vdp::GMEM_FIXED, size);
	if (copy == nullptr)
		return nullptr;
	std::memcpy(vdp::GlobalLock(copy), vdp::GlobalLock(block), size);
	(void)vdp::GlobalUnlock(block);
	(void)vdp::GlobalUnlock(copy);
	return copy;
}

vdp::IUnknown* WinDataObject::Identity(vdp::IUnknown* object)
{
	if (object == nullptr)
		return nullptr;
	void* identity = nullptr;
	if (!vdp::Succeeded(object->QueryInterface(vdp::InterfaceId::kUnknown, &identity)))
		return nullptr;
	auto* unknown = static_cast<vdp::IUnknown*>(identity);
	unknown->Release();
	return unknown;
}

bool RegisterClipboardType(const char* name, VD_Object* number)
{
	if (name == nullptr || number == nullptr || !number->IsKindOf("VD_Number"))
		return false;
	const uint32_t format = vdp::Clipboard::RegisterFormat(name);
	if (format == 0)
		return false;
	static_cast<VD_Number*>(number)->SetUInt32(format);
	return true;
}
