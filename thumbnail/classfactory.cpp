#include "classfactory.h"

#include <new>

#include "kovothumbnailprovider.h"
#include "thumbnailmodule.h"

ClassFactory::ClassFactory()
{
	thumbnailmodule::Lock();
}

ClassFactory::~ClassFactory()
{
	thumbnailmodule::Unlock();
}

HRESULT ClassFactory::QueryInterface(REFIID riid, void** object)
{
	if (object == nullptr)
		return E_POINTER;
	if (riid == IID_IClassFactory || riid == IID_IUnknown) {
		*object = static_cast<IClassFactory*>(this);
		AddRef();
		return S_OK;
	}
	*object = nullptr;
	return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef()
{
	return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG ClassFactory::Release()
{
	const ULONG count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
	if (count == 0)
		delete this;
	return count;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
	if (object != nullptr)
		*object = nullptr;
	if (outer != nullptr)
		return CLASS_E_NOAGGREGATION;
	KovoThumbnailProvider* provider = new (std::nothrow) KovoThumbnailProvider;
	if (provider == nullptr)
		return E_OUTOFMEMORY;
	const HRESULT result = provider->QueryInterface(riid, object);
	provider->Release();
	return result;
}

HRESULT ClassFactory::LockServer(BOOL lock)
{
	if (lock != 0)
		thumbnailmodule::Lock();
	else
		thumbnailmodule::Unlock();
	return S_OK;
}
