#pragma once

#include <cstdint>
#include <vector>

#include "vd_platform/ole/vdp_com.h"

class VD_Handler;
class VD_Object;

// The data of a drag that starts in one of the program's windows (and of clipboard transfers):
// formats with their storage media, which it owns, and the handler the drag started from, so
// that a drop target of this process can tell its own drags.
class WinDataObject : public vdp::ComObject<vdp::IDataObject, vdp::InterfaceId::kDataObject> {
public:
	// One entry; the medium's ownership passes to the object. Count 1.
	WinDataObject(const vdp::FORMATETC& format, const vdp::STGMEDIUM& medium, VD_Handler* source);

	// The same with the source handler of the window's pending drag; E_INVALIDARG without an
	// out pointer.
	static vdp::HRESULT CreateDataObject(
	    const vdp::FORMATETC& format, const vdp::STGMEDIUM& medium, vdp::IDataObject** object);

	// Hands out the stored medium itself: the receiver's release drops a reference on this
	// object (or on the medium's own release object) instead of freeing the data.
	vdp::HRESULT GetData(const vdp::FORMATETC* format, vdp::STGMEDIUM* medium) override;
	vdp::HRESULT GetDataHere(const vdp::FORMATETC* format, vdp::STGMEDIUM* medium) override;
	vdp::HRESULT QueryGetData(const vdp::FORMATETC* format) override;
	vdp::HRESULT GetCanonicalFormatEtc(
	    const vdp::FORMATETC* format, vdp::FORMATETC* canonical) override;
	// Takes ownership only (release false: E_NOTIMPL); replaces the medium of the same format.
	vdp::HRESULT SetData(
	    const vdp::FORMATETC* format, vdp::STGMEDIUM* medium, bool release) override;
	vdp::HRESULT EnumFormatEtc(uint32_t direction, vdp::IEnumFORMATETC** enumerator) override;
	vdp::HRESULT DAdvise(const vdp::FORMATETC* format, uint32_t flags, vdp::IAdviseSink* sink,
	    uint32_t* connection) override;
	vdp::HRESULT DUnadvise(uint32_t connection) override;
	vdp::HRESULT EnumDAdvise(vdp::IEnumSTATDATA** enumerator) override;

	VD_Handler* SourceHandler() const { return fSource; }
	int32_t CountEntries() const { return int32_t(fEntries.size()); }

	// A copy of a global memory block (same size, fixed); null for null or without memory.
	static vdp::HGLOBAL DuplicateGlobal(vdp::HGLOBAL block);
	// The object's IUnknown identity; null for null.
	static vdp::IUnknown* Identity(vdp::IUnknown* object);

private:
	struct Entry {
		vdp::FORMATETC format;
		vdp::STGMEDIUM medium;
	};

	~WinDataObject() override;
	// The first entry whose storage shares a bit with the request and whose format and aspect
	// equal it; -1 when none.
	int32_t _Lookup(const vdp::FORMATETC& format) const;
	// The entry of the same format, aspect and index, added empty when there is none; -1
	// without memory.
	int32_t _FindOrAdd(const vdp::FORMATETC& format);

	std::vector<Entry> fEntries;
	VD_Handler* fSource;
};

// Registers the clipboard format of that UTF-8 name and stores its number in the VD_Number as
// an unsigned 32-bit value; false for a missing name or object, an object that is no VD_Number,
// or a failed registration.
bool RegisterClipboardType(const char* name, VD_Object* number);
