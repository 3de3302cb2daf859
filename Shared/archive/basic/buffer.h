#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/basic/exception.h"

namespace basic {

// An array with its element count. A dynamic buffer owns its memory; a static
// one borrows memory from its creator and can be neither resized nor assigned.
template <class T> class buffer {
public:
	struct borrow_t { };
	static constexpr borrow_t kBorrow {};

	explicit buffer(uint64_t count = 0)
	    : fData(count ? new T[count] : nullptr)
	    , fCount(count)
	{
	}

	// A static buffer over memory the caller keeps alive.
	buffer(borrow_t, T* memory, uint64_t count)
	    : fData(count ? memory : nullptr)
	    , fCount(count)
	    , fDynamic(false)
	{
	}

	buffer(const buffer& other)
	    : fData(other.fCount ? new T[other.fCount] : nullptr)
	    , fCount(other.fCount)
	{
		std::copy(other.fData, other.fData + fCount, fData);
	}

	buffer& operator=(const buffer& other)
	{
		if (!fDynamic)
			throw exception("cannot assign to a static buffer");
		if (this == &other)
			return *this;
		T* data = other.fCount ? new T[other.fCount] : nullptr;
		std::copy(other.fData, other.fData + other.fCount, data);
		delete[] fData;
		fData = data;
		fCount = other.fCount;
		return *this;
	}

	~buffer()
	{
		if (fDynamic)
			delete[] fData;
	}

	T* data() noexcept { return fData; }
	const T* data() const noexcept { return fData; }
	uint64_t count() const noexcept { return fCount; }
	bool dynamic() const noexcept { return fDynamic; }
	T& operator[](uint64_t i) noexcept { return fData[i]; }
	const T& operator[](uint64_t i) const noexcept { return fData[i]; }

	// Keeps min(old, new) elements; new elements are not initialised.
	void resize(uint64_t count)
	{
		if (!fDynamic)
			throw exception("cannot resize a static buffer");
		if (count == fCount)
			return;
		if (count == 0) {
			delete[] fData;
			fData = nullptr;
			fCount = 0;
			return;
		}
		T* data = new T[count];
		if (fData)
			std::copy(fData, fData + std::min(fCount, count), data);
		delete[] fData;
		fData = data;
		fCount = count;
	}

	// Like resize, but the contents are lost.
	void reallocate(uint64_t count)
	{
		if (!fDynamic)
			throw exception("cannot resize a static buffer");
		if (count == fCount)
			return;
		T* data = count ? new T[count] : nullptr;
		delete[] fData;
		fData = data;
		fCount = count;
	}

private:
	T* fData;
	uint64_t fCount;
	bool fDynamic = true;
};

} // namespace basic
