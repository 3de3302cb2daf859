#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The small part of COM that the framework's drag-and-drop and clipboard objects are shaped on,
// as our own types: reference-counted interfaces with QueryInterface, the data-transfer records
// (FORMATETC, STGMEDIUM), the result codes, task memory and global memory blocks. Everything
// stays inside the process; there is no marshalling and no registration.
namespace vdp {

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003u);
constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064u);
constexpr HRESULT DV_E_DVTARGETDEVICE = HRESULT(0x80040065u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = HRESULT(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = HRESULT(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = HRESULT(0x80040102u);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

inline bool Succeeded(HRESULT result)
{
	return result >= 0;
}

// Drop effects as the drag loop speaks them (not the framework's effect bits).
constexpr uint32_t DROPEFFECT_NONE = 0;
constexpr uint32_t DROPEFFECT_COPY = 1;
constexpr uint32_t DROPEFFECT_MOVE = 2;
constexpr uint32_t DROPEFFECT_LINK = 4;

// Key-state bits handed to the drop source and target.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
constexpr uint32_t MK_ALT = 0x0020;

// Clipboard formats; registered ones are numbered from 0xC000.
constexpr uint32_t CF_TEXT = 1;
constexpr uint32_t CF_TIFF = 6;
constexpr uint32_t CF_DIB = 8;
constexpr uint32_t CF_UNICODETEXT = 13;
constexpr uint32_t CF_HDROP = 15;

constexpr uint32_t TYMED_NULL = 0;
constexpr uint32_t TYMED_HGLOBAL = 1;
constexpr uint32_t TYMED_FILE = 2;
constexpr uint32_t TYMED_ISTREAM = 4;
constexpr uint32_t TYMED_ISTORAGE = 8;

constexpr uint32_t DVASPECT_CONTENT = 1;
constexpr uint32_t DATADIR_GET = 1;
constexpr uint32_t DATADIR_SET = 2;

// Global memory flags; every block here stays at one address, so "movable" only zero-fills
// like the system's.
constexpr uint32_t GMEM_FIXED = 0x0000;
constexpr uint32_t GMEM_MOVEABLE = 0x0002;
constexpr uint32_t GMEM_ZEROINIT = 0x0040;
constexpr uint32_t GMEM_SHARE = 0x2000;

enum class InterfaceId {
	kUnknown,
	kDataObject,
	kDropSource,
	kDropTarget,
	kEnumFormatEtc,
};

class IUnknown {
public:
	// Answers the interface with a reference added and S_OK, else null and E_NOINTERFACE.
	virtual HRESULT QueryInterface(InterfaceId id, void** object) = 0;
	virtual uint32_t AddRef() = 0;
	// Deletes the object when the count reaches 0; answers the new count.
	virtual uint32_t Release() = 0;

protected:
	IUnknown() = default;
	IUnknown(const IUnknown&) = default;
	IUnknown& operator=(const IUnknown&) = default;
	// Objects go through Release only.
	virtual ~IUnknown() = default;
};

// The reference count and QueryInterface of an object that offers one interface besides
// IUnknown. It starts with one reference and deletes itself on its last Release.
template <class Interface, InterfaceId kInterfaceId> class ComObject : public Interface {
public:
	HRESULT QueryInterface(InterfaceId id, void** object) override
	{
		if (object == nullptr)
			return E_INVALIDARG;
		if (id != kInterfaceId && id != InterfaceId::kUnknown) {
			*object = nullptr;
			return E_NOINTERFACE;
		}
		AddRef();
		*object = static_cast<Interface*>(this);
		return S_OK;
	}
	uint32_t AddRef() override { return ++fReferences; }
	uint32_t Release() override
	{
		const uint32_t count = --fReferences;
		if (count == 0)
			delete this;
		return count;
	}

protected:
	ComObject() = default;
	~ComObject() override = default;

private:
	std::atomic<uint32_t> fReferences {1};
};

// A global memory block; opaque.
struct GlobalBlock;
using HGLOBAL = GlobalBlock*;

// A target device: a variable-size record whose first word is its size in bytes.
struct DVTARGETDEVICE {
	uint32_t tdSize = 0;
	uint16_t tdDriverNameOffset = 0;
	uint16_t tdDeviceNameOffset = 0;
	uint16_t tdPortNameOffset = 0;
	uint16_t tdExtDevmodeOffset = 0;
	uint8_t tdData[1] = {};
};

struct FORMATETC {
	uint32_t cfFormat = 0;
	// In task memory, owned by whoever holds the record; may be null.
	DVTARGETDEVICE* ptd = nullptr;
	uint32_t dwAspect = DVASPECT_CONTENT;
	int32_t lindex = -1;
	uint32_t tymed = TYMED_NULL;
};

struct STGMEDIUM {
	uint32_t tymed = TYMED_NULL;
	union {
		HGLOBAL hGlobal;
		// A file name in task memory.
		char16_t* lpszFileName;
		IUnknown* pstm;
		IUnknown* pstg;
	};
	// When set, releasing the medium releases this instead of freeing the data.
	IUnknown* pUnkForRelease = nullptr;

	STGMEDIUM()
	    : hGlobal(nullptr)
	{
	}
};

class IEnumFORMATETC : public IUnknown {
public:
	virtual HRESULT Next(uint32_t count, FORMATETC* formats, uint32_t* fetched) = 0;
	virtual HRESULT Skip(uint32_t count) = 0;
	virtual HRESULT Reset() = 0;
	virtual HRESULT Clone(IEnumFORMATETC** clone) = 0;
};

class IAdviseSink;
class IEnumSTATDATA;

class IDataObject : public IUnknown {
public:
	virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
	virtual HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) = 0;
	virtual HRESULT QueryGetData(const FORMATETC* format) = 0;
	virtual HRESULT GetCanonicalFormatEtc(const FORMATETC* format, FORMATETC* canonical) = 0;
	virtual HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, bool release) = 0;
	virtual HRESULT EnumFormatEtc(uint32_t direction, IEnumFORMATETC** enumerator) = 0;
	virtual HRESULT DAdvise(
	    const FORMATETC* format, uint32_t flags, IAdviseSink* sink, uint32_t* connection)
	    = 0;
	virtual HRESULT DUnadvise(uint32_t connection) = 0;
	virtual HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) = 0;
};

class IDropSource : public IUnknown {
public:
	virtual HRESULT QueryContinueDrag(bool escapePressed, uint32_t keyState) = 0;
	virtual HRESULT GiveFeedback(uint32_t effect) = 0;
};

// Screen points are device pixels of the virtual screen.
class IDropTarget : public IUnknown {
public:
	virtual HRESULT DragEnter(
	    IDataObject* data, uint32_t keyState, int32_t x, int32_t y, uint32_t* effect)
	    = 0;
	virtual HRESULT DragOver(uint32_t keyState, int32_t x, int32_t y, uint32_t* effect) = 0;
	virtual HRESULT DragLeave() = 0;
	virtual HRESULT Drop(
	    IDataObject* data, uint32_t keyState, int32_t x, int32_t y, uint32_t* effect)
	    = 0;
};

// Task memory: the blocks COM hands between objects (target devices, file names).
void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* block, size_t size);
void CoTaskMemFree(void* block);

// Global memory; null on failure. GlobalLock answers the block's bytes (null for null).
HGLOBAL GlobalAlloc(uint32_t flags, size_t size);
void* GlobalLock(HGLOBAL block);
bool GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
// Answers null, as the system's does on success.
HGLOBAL GlobalFree(HGLOBAL block);

// Frees the medium's data, or releases its release object instead (a stream or storage is
// released in both cases), and empties the record.
void ReleaseStgMedium(STGMEDIUM* medium);

} // namespace vdp
