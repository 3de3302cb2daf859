#pragma once

// The stack of the JSON reader and writer. RapidJSON's own stack starts
// without memory and, before its first allocation, compares a null pointer
// plus an offset with another null pointer: undefined behaviour that the
// sanitizers report on every parse and every write. Documents, readers,
// writers and string buffers that name JsonStackAllocator as their stack
// allocator get this stack instead: it takes its first block when it is made
// and keeps a block for its whole life, so its pointers are never null, and it
// compares sizes rather than pointers. Include before any use of the allocator.

#include <cstddef>
#include <cstring>

#include <rapidjson/allocators.h>
#include <rapidjson/document.h>
#include <rapidjson/internal/stack.h>

struct JsonStackAllocator : rapidjson::CrtAllocator { };

namespace rapidjson::internal {

template <> class Stack<JsonStackAllocator> {
public:
	using Allocator = JsonStackAllocator;

	Stack(Allocator* allocator, size_t capacity)
	    : fAllocator(allocator != nullptr ? allocator : &fOwnAllocator)
	    , fInitialCapacity(capacity > 0 ? capacity : kSmallest)
	{
		_Resize(fInitialCapacity);
	}
	~Stack() { Allocator::Free(fBottom); }
	Stack(const Stack&) = delete;
	Stack& operator=(const Stack&) = delete;

	void Swap(Stack& other) noexcept
	{
		// Each side keeps its own allocator when it owns it.
		char* bottom = fBottom;
		char* top = fTop;
		char* end = fEnd;
		fBottom = other.fBottom;
		fTop = other.fTop;
		fEnd = other.fEnd;
		other.fBottom = bottom;
		other.fTop = top;
		other.fEnd = end;
	}

	void Clear() { fTop = fBottom; }
	// An empty stack keeps its first block, so it is never without memory.
	void ShrinkToFit()
	{
		if (Empty() && GetCapacity() > fInitialCapacity)
			_Resize(fInitialCapacity);
	}

	template <typename T> void Reserve(size_t count = 1)
	{
		if (sizeof(T) * count > static_cast<size_t>(fEnd - fTop))
			_Expand(sizeof(T) * count);
	}
	template <typename T> T* Push(size_t count = 1)
	{
		Reserve<T>(count);
		return PushUnsafe<T>(count);
	}
	template <typename T> T* PushUnsafe(size_t count = 1)
	{
		RAPIDJSON_ASSERT(sizeof(T) * count <= static_cast<size_t>(fEnd - fTop));
		T* pushed = reinterpret_cast<T*>(fTop);
		fTop += sizeof(T) * count;
		return pushed;
	}
	template <typename T> T* Pop(size_t count)
	{
		RAPIDJSON_ASSERT(GetSize() >= count * sizeof(T));
		fTop -= count * sizeof(T);
		return reinterpret_cast<T*>(fTop);
	}
	template <typename T> T* Top()
	{
		RAPIDJSON_ASSERT(GetSize() >= sizeof(T));
		return reinterpret_cast<T*>(fTop - sizeof(T));
	}
	template <typename T> const T* Top() const
	{
		RAPIDJSON_ASSERT(GetSize() >= sizeof(T));
		return reinterpret_cast<const T*>(fTop - sizeof(T));
	}
	template <typename T> T* End() { return reinterpret_cast<T*>(fTop); }
	template <typename T> const T* End() const { return reinterpret_cast<const T*>(fTop); }
	template <typename T> T* Bottom() { return reinterpret_cast<T*>(fBottom); }
	template <typename T> const T* Bottom() const { return reinterpret_cast<const T*>(fBottom); }

	bool HasAllocator() const { return true; }
	Allocator& GetAllocator() { return *fAllocator; }
	bool Empty() const { return fTop == fBottom; }
	size_t GetSize() const { return static_cast<size_t>(fTop - fBottom); }
	size_t GetCapacity() const { return static_cast<size_t>(fEnd - fBottom); }

private:
	static constexpr size_t kSmallest = 256;

	void _Expand(size_t more)
	{
		size_t capacity = GetCapacity() + (GetCapacity() + 1) / 2;
		if (capacity < GetSize() + more)
			capacity = GetSize() + more;
		_Resize(capacity);
	}

	void _Resize(size_t capacity)
	{
		const size_t size = GetSize();
		auto* bottom = static_cast<char*>(fAllocator->Realloc(fBottom, GetCapacity(), capacity));
		// RapidJSON's allocators have no failure result; running out of memory ends the parse
		// as it does in RapidJSON's own stack.
		RAPIDJSON_ASSERT(bottom != nullptr);
		fBottom = bottom;
		fTop = bottom + size;
		fEnd = bottom + capacity;
	}

	Allocator fOwnAllocator;
	Allocator* fAllocator;
	size_t fInitialCapacity;
	char* fBottom = nullptr;
	char* fTop = nullptr;
	char* fEnd = nullptr;
};

} // namespace rapidjson::internal

// A document that parses on the stack above.
using JsonStackDocument = rapidjson::GenericDocument<rapidjson::UTF8<>,
    rapidjson::MemoryPoolAllocator<>, JsonStackAllocator>;
