// GetThumbnail over streams of arbitrary bytes, through the class factory as the shell uses it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "thumbnail/memory_stream.h"
#include "thumbnail_com.h"
#include "thumbnailmodule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	void* object = nullptr;
	if (DllGetClassObject(CLSID_KovoThumbnailProvider, IID_IClassFactory, &object) != S_OK)
		__builtin_trap();
	auto* factory = static_cast<IClassFactory*>(object);
	void* created = nullptr;
	if (factory->CreateInstance(nullptr, IID_IThumbnailProvider, &created) != S_OK)
		__builtin_trap();
	factory->Release();
	auto* provider = static_cast<IThumbnailProvider*>(created);
	void* initialize = nullptr;
	provider->QueryInterface(IID_IInitializeWithStream, &initialize);
	// Odd sizes hand the bytes out in pieces, as some streams do.
	auto* stream
	    = new MemoryStream(std::vector<uint8_t>(data, data + size), size % 2 == 1 ? 3 : SIZE_MAX);
	static_cast<IInitializeWithStream*>(initialize)->Initialize(stream, 0);
	HBITMAP bitmap = nullptr;
	WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
	if (provider->GetThumbnail(256, &bitmap, &alpha) == S_OK) {
		// Touch every pixel, so a short block shows.
		const size_t bytes = size_t(bitmap->Width()) * size_t(bitmap->Height()) * 4;
		volatile uint8_t sum = 0;
		for (size_t i = 0; i < bytes; ++i)
			sum = sum + bitmap->Bits()[i];
		DeleteObject(bitmap);
	}
	static_cast<IInitializeWithStream*>(initialize)->Release();
	provider->Release();
	stream->Release();
	if (DllCanUnloadNow() != S_OK)
		__builtin_trap();
	return 0;
}
