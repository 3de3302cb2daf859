#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "thumbnail_com.h"

// A read-only stream over bytes in memory, as the shell hands the handler one. It can hand its
// bytes out in small pieces, and it counts its references so a test sees them all released.
class MemoryStream final : public IStream {
public:
	explicit MemoryStream(std::vector<uint8_t> bytes, size_t piece = SIZE_MAX)
	    : fBytes(std::move(bytes))
	    , fPiece(piece)
	{
	}

	HRESULT QueryInterface(REFIID riid, void** object) override
	{
		if (object == nullptr)
			return E_POINTER;
		if (riid == IID_IStream || riid == IID_IUnknown) {
			*object = static_cast<IStream*>(this);
			AddRef();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef() override { return ++fRefCount; }
	ULONG Release() override
	{
		const ULONG count = --fRefCount;
		if (count == 0)
			delete this;
		return count;
	}

	HRESULT Read(void* buffer, ULONG count, ULONG* read) override
	{
		if (fFailReads)
			return static_cast<HRESULT>(0x8003001E); // STG_E_READFAULT
		const size_t left = fPosition < fBytes.size() ? fBytes.size() - fPosition : 0;
		const size_t n = std::min({size_t(count), left, fPiece});
		if (n > 0)
			std::memcpy(buffer, fBytes.data() + fPosition, n);
		fPosition += n;
		if (read != nullptr)
			*read = static_cast<ULONG>(n);
		return n == count ? S_OK : S_FALSE;
	}
	HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
	HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) override
	{
		int64_t base = 0;
		if (origin == STREAM_SEEK_CUR)
			base = static_cast<int64_t>(fPosition);
		else if (origin == STREAM_SEEK_END)
			base = static_cast<int64_t>(fBytes.size());
		if (base + move < 0)
			return E_INVALIDARG;
		fPosition = static_cast<size_t>(base + move);
		if (newPosition != nullptr)
			*newPosition = fPosition;
		return S_OK;
	}
	HRESULT Stat(STATSTG* stat, DWORD) override
	{
		*stat = STATSTG {};
		stat->cbSize = fStatSize ? *fStatSize : fBytes.size();
		return S_OK;
	}

	ULONG RefCount() const { return fRefCount; }
	// A size that Stat reports in place of the true one.
	void SetStatSize(uint64_t size) { fStatSize = size; }
	void FailReads() { fFailReads = true; }

private:
	~MemoryStream() = default;

	std::vector<uint8_t> fBytes;
	size_t fPiece;
	size_t fPosition = 0;
	std::atomic<ULONG> fRefCount {1};
	std::optional<uint64_t> fStatSize;
	bool fFailReads = false;
};
