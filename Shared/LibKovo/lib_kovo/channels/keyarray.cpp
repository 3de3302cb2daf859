#include "lib_kovo/channels/keyarray.h"

#include <atomic>
#include <cassert>
#include <memory>
#include <mutex>

namespace {

// Shared records live as long as the program. A document may hold any number of different ones,
// so only the first few different ones are shared; the rest are stored by their lists. A record
// never changes once counted, so readers of a place need no lock.
constexpr size_t kKeyArrayMaxPooledInterps = 64;
static_assert(kKeyArrayMaxPooledInterps <= 256, "places are kept in a byte");

struct KeyArraySharedInterps {
	std::mutex lock;
	std::atomic<size_t> count {0};
	InterpSetting records[kKeyArrayMaxPooledInterps];
};

KeyArraySharedInterps& KeyArrayInterpPool()
{
	static KeyArraySharedInterps* const shared = new KeyArraySharedInterps;
	return *shared;
}

// Null when the pool is full and holds no equal record.
const InterpSetting* KeyArrayPooledInterp(const InterpSetting& interp)
{
	// Channels are made by the thousand with the same record: most asks match the last answer.
	thread_local const InterpSetting* sLast = nullptr;
	if (sLast != nullptr && *sLast == interp)
		return sLast;
	KeyArraySharedInterps& shared = KeyArrayInterpPool();
	std::lock_guard<std::mutex> guard(shared.lock);
	const size_t count = shared.count.load(std::memory_order_relaxed);
	for (size_t i = 0; i < count; i++) {
		if (shared.records[i] == interp) {
			sLast = &shared.records[i];
			return sLast;
		}
	}
	if (count >= kKeyArrayMaxPooledInterps)
		return nullptr;
	shared.records[count] = interp;
	shared.count.store(count + 1, std::memory_order_release);
	sLast = &shared.records[count];
	return sLast;
}

} // namespace

uint8_t InterpList::SharedIndex(const InterpSetting* shared)
{
	const InterpSetting* first = KeyArrayInterpPool().records;
	assert(shared >= first && shared < first + kKeyArrayMaxPooledInterps);
	return static_cast<uint8_t>(shared - first);
}

const InterpSetting* InterpList::SharedRecord(uint8_t index)
{
	assert(index < KeyArrayInterpPool().count.load(std::memory_order_acquire));
	return &KeyArrayInterpPool().records[index];
}

InterpList& InterpList::operator=(const InterpList& other)
{
	if (&other == this)
		return *this;
	if (other.IsShared()) {
		_FreeHeap();
		fData = other.fData;
		fSize = 1;
		return *this;
	}
	assign(other.begin(), other.end());
	return *this;
}

InterpSetting& InterpList::Edit(size_t index)
{
	if (fCapacity == 0)
		_Own(fSize);
	return fData[index];
}

void InterpList::Set(size_t index, const InterpSetting& interp)
{
	if (fData[index] == interp)
		return;
	Edit(index) = interp;
}

void InterpList::Swap(size_t first, size_t second)
{
	if (first == second)
		return;
	std::swap(Edit(first), Edit(second));
}

void InterpList::clear()
{
	if (fCapacity == 0)
		fData = nullptr;
	fSize = 0;
}

void InterpList::insert(size_t index, const InterpSetting& interp)
{
	if (fSize == 0) {
		if (const InterpSetting* shared = KeyArrayPooledInterp(interp)) {
			_FreeHeap();
			fData = const_cast<InterpSetting*>(shared);
			fSize = 1;
			return;
		}
	}
	// Copied first: the record may be one of this list's.
	const InterpSetting copy = interp;
	if (fCapacity == 0 || fSize == fCapacity)
		_Own(std::max<size_t>(size_t(fSize) * 2, 2));
	for (size_t i = fSize; i > index; i--)
		fData[i] = fData[i - 1];
	fData[index] = copy;
	fSize++;
}

void InterpList::erase(size_t index)
{
	if (fCapacity == 0) {
		// The shared record is the only one.
		fData = nullptr;
		fSize = 0;
		return;
	}
	for (size_t i = index; i + 1 < fSize; i++)
		fData[i] = fData[i + 1];
	fSize--;
	// Back to one key: the record may be shared again.
	if (fSize == 1) {
		if (const InterpSetting* shared = KeyArrayPooledInterp(fData[0])) {
			_FreeHeap();
			fData = const_cast<InterpSetting*>(shared);
			fSize = 1;
		}
	}
}

void InterpList::_Own(size_t capacity)
{
	capacity = std::max<size_t>(capacity, fSize);
	auto grown = std::make_unique<InterpSetting[]>(capacity);
	std::copy(fData, fData + fSize, grown.get());
	_FreeHeap();
	fData = grown.release();
	fCapacity = static_cast<uint32_t>(capacity);
}

void InterpList::_FreeHeap()
{
	if (fCapacity != 0)
		delete[] fData;
	fData = nullptr;
	fCapacity = 0;
}
