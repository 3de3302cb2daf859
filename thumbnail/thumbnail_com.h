#pragma once

#include <cstdint>
#include <cstring>

// The small COM surface the thumbnail handler serves and its host calls: result codes, interface
// identifiers, the interfaces themselves and the bitmap handed to the caller. Laid out as the
// shell's own, so the host code reads as it would there.

using HRESULT = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);

constexpr uint32_t ERROR_ALREADY_INITIALIZED = 1247;

constexpr bool SUCCEEDED(HRESULT hr)
{
	return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
	return hr < 0;
}

// A positive system error code as a failure of FACILITY_WIN32; zero and negatives as they are.
constexpr HRESULT HRESULT_FROM_WIN32(int32_t code)
{
	return code <= 0 ? code
	                 : static_cast<HRESULT>((static_cast<uint32_t>(code) & 0xFFFFu) | 0x80070000u);
}

struct GUID {
	uint32_t Data1;
	uint16_t Data2;
	uint16_t Data3;
	uint8_t Data4[8];

	friend bool operator==(const GUID& a, const GUID& b)
	{
		return std::memcmp(&a, &b, sizeof(GUID)) == 0;
	}
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr IID IID_IUnknown
    = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory
    = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IStream
    = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IInitializeWithStream
    = {0xB824B49D, 0x22AC, 0x4161, {0xAC, 0x8A, 0x99, 0x16, 0xE8, 0xFA, 0x3F, 0x7F}};
inline constexpr IID IID_IThumbnailProvider
    = {0xE357FCCD, 0xA995, 0x4576, {0xB0, 0x1F, 0x23, 0x46, 0x30, 0x15, 0x4E, 0x96}};

// The class the handler serves.
inline constexpr CLSID CLSID_KovoThumbnailProvider
    = {0x5B1E7C3A, 0x9D42, 0x4F6B, {0x8A, 0x17, 0xC2, 0xE4, 0xD0, 0x9F, 0x3B, 0x61}};

class IUnknown {
public:
	virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
	virtual ULONG AddRef() = 0;
	virtual ULONG Release() = 0;

protected:
	~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
	virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
	virtual HRESULT LockServer(BOOL lock) = 0;

protected:
	~IClassFactory() = default;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG {
	char16_t* pwcsName;
	DWORD type;
	uint64_t cbSize;
};

class IStream : public IUnknown {
public:
	virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
	virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
	virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) = 0;
	virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;

protected:
	~IStream() = default;
};

class IInitializeWithStream : public IUnknown {
public:
	virtual HRESULT Initialize(IStream* stream, DWORD mode) = 0;

protected:
	~IInitializeWithStream() = default;
};

// A top-down 32-bit BGRA bitmap; whoever receives one deletes it with DeleteObject.
class IBitmapObject {
public:
	virtual int32_t Width() const = 0;
	virtual int32_t Height() const = 0;
	// Height rows of Width * 4 bytes, the top row first.
	virtual const uint8_t* Bits() const = 0;
	virtual void Delete() = 0;

protected:
	~IBitmapObject() = default;
};
using HBITMAP = IBitmapObject*;

inline BOOL DeleteObject(HBITMAP bitmap)
{
	if (bitmap == nullptr)
		return 0;
	bitmap->Delete();
	return 1;
}

enum WTS_ALPHATYPE : DWORD {
	WTSAT_UNKNOWN = 0,
	WTSAT_RGB = 1,
	WTSAT_ARGB = 2,
};

class IThumbnailProvider : public IUnknown {
public:
	virtual HRESULT GetThumbnail(UINT size, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) = 0;

protected:
	~IThumbnailProvider() = default;
};

// The library's exports, as a host finds them with dlsym.
using DllCanUnloadNowFunction = HRESULT (*)();
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
