#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "lib_kovo/channels/interpsetting.h"

// A list of a channel's keys' frames or values. Most channels of a document hold one key all
// their life, so one item lives inside the list itself; only a second one goes to the heap.
template <typename T> class KeyArray {
public:
	using value_type = T;
	using iterator = T*;
	using const_iterator = const T*;

	KeyArray() = default;
	KeyArray(const KeyArray& other) { assign(other.begin(), other.end()); }
	KeyArray(KeyArray&& other) noexcept { _Take(other); }
	~KeyArray() { _Release(); }
	KeyArray& operator=(const KeyArray& other)
	{
		if (&other != this)
			assign(other.begin(), other.end());
		return *this;
	}
	KeyArray& operator=(KeyArray&& other) noexcept
	{
		if (&other != this) {
			_Release();
			_Take(other);
		}
		return *this;
	}

	size_t size() const { return fSize; }
	bool empty() const { return fSize == 0; }
	T* data() { return fCapacity == 0 ? _Inline() : fHeap; }
	const T* data() const { return fCapacity == 0 ? _Inline() : fHeap; }
	T* begin() { return data(); }
	T* end() { return data() + fSize; }
	const T* begin() const { return data(); }
	const T* end() const { return data() + fSize; }
	T& operator[](size_t index) { return data()[index]; }
	const T& operator[](size_t index) const { return data()[index]; }
	T& front() { return data()[0]; }
	const T& front() const { return data()[0]; }
	T& back() { return data()[fSize - 1]; }
	const T& back() const { return data()[fSize - 1]; }

	void clear()
	{
		std::destroy_n(data(), fSize);
		fSize = 0;
	}

	template <typename It> void assign(It first, It last)
	{
		clear();
		const size_t count = static_cast<size_t>(std::distance(first, last));
		if (count <= 1)
			_FreeHeap();
		_Reserve(count);
		std::uninitialized_copy(first, last, data());
		fSize = static_cast<uint32_t>(count);
	}

	void push_back(const T& value) { insert(end(), value); }

	T* insert(const T* position, const T& value)
	{
		const size_t index = static_cast<size_t>(position - data());
		if (fSize == _Capacity()) {
			// Copied first: the value may be one of the items about to move.
			T copy(value);
			_Reserve(std::max<size_t>(fSize * 2, 2));
			return _InsertWithRoom(index, std::move(copy));
		}
		return _InsertWithRoom(index, T(value));
	}

	T* erase(const T* position)
	{
		const size_t index = static_cast<size_t>(position - data());
		T* items = data();
		std::move(items + index + 1, items + fSize, items + index);
		std::destroy_at(items + fSize - 1);
		fSize--;
		return items + index;
	}

private:
	T* _Inline() { return std::launder(reinterpret_cast<T*>(fInline)); }
	const T* _Inline() const { return std::launder(reinterpret_cast<const T*>(fInline)); }
	size_t _Capacity() const { return fCapacity == 0 ? 1 : fCapacity; }

	T* _InsertWithRoom(size_t index, T&& value)
	{
		T* items = data();
		if (index == fSize) {
			::new (static_cast<void*>(items + fSize)) T(std::move(value));
		} else {
			::new (static_cast<void*>(items + fSize)) T(std::move(items[fSize - 1]));
			std::move_backward(items + index, items + fSize - 1, items + fSize);
			items[index] = std::move(value);
		}
		fSize++;
		return items + index;
	}

	void _Reserve(size_t count)
	{
		if (count <= _Capacity())
			return;
		T* grown = std::allocator<T>().allocate(count);
		T* items = data();
		std::uninitialized_move(items, items + fSize, grown);
		std::destroy_n(items, fSize);
		_FreeHeap();
		fHeap = grown;
		fCapacity = static_cast<uint32_t>(count);
	}

	void _FreeHeap()
	{
		if (fCapacity != 0)
			std::allocator<T>().deallocate(fHeap, fCapacity);
		fCapacity = 0;
	}

	void _Release()
	{
		clear();
		_FreeHeap();
	}

	void _Take(KeyArray& other)
	{
		if (other.fCapacity != 0) {
			fHeap = other.fHeap;
			fCapacity = other.fCapacity;
			fSize = other.fSize;
			other.fCapacity = 0;
			other.fSize = 0;
			return;
		}
		if (other.fSize == 1) {
			::new (static_cast<void*>(_Inline())) T(std::move(*other._Inline()));
			fSize = 1;
			other.clear();
		}
	}

	union {
		T* fHeap;
		alignas(T) unsigned char fInline[sizeof(T)];
	};
	uint32_t fSize = 0;
	// 0 while the one item lives inside.
	uint32_t fCapacity = 0;
};

// The interpolation records of a channel's keys. A list of one record shares it with every
// other list holding an equal one (new channels' keys are alike); the record is copied out the
// moment it is edited. Reading never copies, so edits go through Edit and Set.
class InterpList {
public:
	InterpList() = default;
	InterpList(const InterpList& other) { *this = other; }
	InterpList(InterpList&& other) noexcept { _Take(other); }
	~InterpList() { _FreeHeap(); }
	InterpList& operator=(const InterpList& other);
	InterpList& operator=(InterpList&& other) noexcept
	{
		if (&other != this) {
			_FreeHeap();
			_Take(other);
		}
		return *this;
	}

	size_t size() const { return fSize; }
	bool empty() const { return fSize == 0; }
	const InterpSetting* begin() const { return fData; }
	const InterpSetting* end() const { return fData + fSize; }
	const InterpSetting& operator[](size_t index) const { return fData[index]; }
	const InterpSetting& front() const { return fData[0]; }
	const InterpSetting& back() const { return fData[fSize - 1]; }

	// The record to change in place (copied out of the shared one first).
	InterpSetting& Edit(size_t index);
	void Set(size_t index, const InterpSetting& interp);
	void Swap(size_t first, size_t second);

	void clear();
	void push_back(const InterpSetting& interp) { insert(fSize, interp); }
	void insert(size_t index, const InterpSetting& interp);
	void erase(size_t index);
	template <typename It> void assign(It first, It last)
	{
		clear();
		for (; first != last; ++first)
			push_back(*first);
	}

	// True while the one record is the shared one (no storage of its own).
	bool IsShared() const { return fSize == 1 && fCapacity == 0; }
	// The place of a shared record among them all, and the record at a place: a channel keeps
	// the small place rather than a pointer.
	static uint8_t SharedIndex(const InterpSetting* shared);
	static const InterpSetting* SharedRecord(uint8_t index);

private:
	void _Own(size_t capacity);
	void _FreeHeap();
	void _Take(InterpList& other)
	{
		fData = other.fData;
		fSize = other.fSize;
		fCapacity = other.fCapacity;
		other.fData = nullptr;
		other.fSize = 0;
		other.fCapacity = 0;
	}

	// Owned while fCapacity is above 0; otherwise null or a shared record.
	InterpSetting* fData = nullptr;
	uint32_t fSize = 0;
	uint32_t fCapacity = 0;
};

// A channel's actions and the one active among them, and the identity (Extra, which answers
// IsEmpty) of a channel that is itself an action: most channels have none of them, so the block
// is made by the first action, activation or identity and goes when all are gone.
template <typename C, typename Extra> class ChannelActionList {
public:
	using Item = std::unique_ptr<C>;

	size_t size() const { return fBlock != nullptr ? fBlock->items.size() : 0; }
	bool empty() const { return size() == 0; }
	Item* begin() { return fBlock != nullptr ? fBlock->items.data() : nullptr; }
	Item* end() { return begin() + size(); }
	const Item* begin() const { return fBlock != nullptr ? fBlock->items.data() : nullptr; }
	const Item* end() const { return begin() + size(); }
	Item& operator[](size_t index) { return fBlock->items[index]; }
	const Item& operator[](size_t index) const { return fBlock->items[index]; }
	// No action, no active one and no identity: nothing kept.
	bool IsUnused() const { return fBlock == nullptr; }
	Item& back() { return fBlock->items.back(); }
	const Item& back() const { return fBlock->items.back(); }
	void push_back(Item item)
	{
		_Make();
		fBlock->items.push_back(std::move(item));
	}
	void erase(const Item* position)
	{
		fBlock->items.erase(fBlock->items.begin() + (position - fBlock->items.data()));
		_DropIfUnused();
	}
	// Also forgets the active action; the identity stays.
	void clear()
	{
		if (fBlock == nullptr)
			return;
		fBlock->items.clear();
		fBlock->active = nullptr;
		_DropIfUnused();
	}

	C* Active() const { return fBlock != nullptr ? fBlock->active : nullptr; }
	void SetActive(C* active)
	{
		if (active != nullptr)
			_Make();
		if (fBlock == nullptr)
			return;
		fBlock->active = active;
		_DropIfUnused();
	}

	// Null while there is no identity.
	const Extra* Identity() const { return fBlock != nullptr ? &fBlock->extra : nullptr; }
	// Call DropUnusedIdentity after a change that may have emptied it.
	Extra& EditIdentity()
	{
		_Make();
		return fBlock->extra;
	}
	void DropUnusedIdentity()
	{
		if (fBlock != nullptr)
			_DropIfUnused();
	}

private:
	struct Block {
		std::vector<Item> items;
		C* active = nullptr;
		Extra extra;
	};

	void _Make()
	{
		if (fBlock == nullptr)
			fBlock = std::make_unique<Block>();
	}

	void _DropIfUnused()
	{
		if (fBlock->items.empty() && fBlock->active == nullptr && fBlock->extra.IsEmpty())
			fBlock.reset();
	}

	std::unique_ptr<Block> fBlock;
};
