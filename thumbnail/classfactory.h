#pragma once

#include <atomic>

#include "thumbnail_com.h"

// Makes the handler's providers; one is made for every class-object request.
class ClassFactory final : public IClassFactory {
public:
	// Starts with one reference and counts in the module count while it lives.
	ClassFactory();

	HRESULT QueryInterface(REFIID riid, void** object) override;
	ULONG AddRef() override;
	ULONG Release() override;
	HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
	HRESULT LockServer(BOOL lock) override;

private:
	~ClassFactory();

	std::atomic<ULONG> fRefCount {1};
};
