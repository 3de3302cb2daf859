#pragma once

#include <atomic>

#include "thumbnail_com.h"

// The shell's thumbnail provider for Kovo documents. It renders nothing: it finds the preview
// image the program stores in its documents as base64 text and hands it back as a bitmap.
class KovoThumbnailProvider final : public IInitializeWithStream, public IThumbnailProvider {
public:
	// Starts with one reference and no stream, and counts in the module count while it lives.
	KovoThumbnailProvider();

	HRESULT QueryInterface(REFIID riid, void** object) override;
	ULONG AddRef() override;
	ULONG Release() override;
	HRESULT Initialize(IStream* stream, DWORD mode) override;
	// The requested size is not looked at: the bitmap has the stored image's own size.
	HRESULT GetThumbnail(UINT size, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) override;

private:
	~KovoThumbnailProvider();

	std::atomic<ULONG> fRefCount {1};
	// Held with a reference of our own until it has been read once.
	IStream* fStream = nullptr;
	// Set by the first successful Initialize, and kept after the stream was read.
	bool fInitialized = false;
};
