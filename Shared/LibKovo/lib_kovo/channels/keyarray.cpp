#include "lib_kovo/channels/keyarray.h"

#include <deque>
#include <memory>
#include <mutex>

namespace {

// Shared records live as long as the program. A document may hold any number of different ones,
// so only the first few different ones are shared; the rest are stored by their lists.
constexpr size_t kKeyArrayMaxPooledInterps = 64;

struct KeyArraySharedInterps {
	std::mutex lock;
	std::deque<InterpSetting> records;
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
	for (const InterpSetting& record : shared.records) {
		if (record == interp) {
			sLast = &record;
			return sLast;
		}
	}
	if (shared.records.size() >= kKeyArrayMaxPooledInterps)
		return nullptr;
	shared.records.push_back(interp);
	sLast = &shared.records.back();
	return sLast;
}

} // namespace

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
