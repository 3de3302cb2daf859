#pragma once

#include <algorithm>
#include <cstdint>

// An array of copy-assignable elements that grows by a fixed step.
template <typename T>
class BArray {
public:
	BArray() : fItems(new T[8]) {}
	BArray(const BArray& other) : BArray() { *this = other; }
	virtual ~BArray() { delete[] fItems; }

	BArray& operator=(const BArray& other)
	{
		if (&other == this)
			return *this;
		SetCapacity(other.fCount);
		for (int32_t i = 0; i < other.fCount; ++i)
			fItems[i] = other.fItems[i];
		fCount = other.fCount;
		return *this;
	}

	bool Add(const T& element)
	{
		if (fCapacity < fCount + 1) {
			int32_t capacity = fCapacity + fBlockStep + 1;
			T* items = new T[capacity];
			for (int32_t i = 0; i < fCount; ++i)
				items[i] = fItems[i];
			// The element may be one of ours: assign it before the old array goes.
			items[fCount] = element;
			delete[] fItems;
			fItems = items;
			fCapacity = capacity;
		} else {
			fItems[fCount] = element;
		}
		++fCount;
		return true;
	}

	bool MakeEmpty()
	{
		delete[] fItems;
		fItems = nullptr;
		fCapacity = 0;
		fCount = 0;
		return true;
	}

	void SetCapacity(int32_t n)
	{
		if (n <= 0) {
			MakeEmpty();
			return;
		}
		if (n == fCapacity)
			return;
		T* items = new T[n];
		int32_t keep = std::min(n, fCount);
		for (int32_t i = 0; i < keep; ++i)
			items[i] = fItems[i];
		delete[] fItems;
		fItems = items;
		fCapacity = n;
		fCount = keep;
	}

	T& operator[](int32_t index) { return fItems[index]; }
	const T& operator[](int32_t index) const { return fItems[index]; }
	int32_t Count() const { return fCount; }
	int32_t Capacity() const { return fCapacity; }

private:
	int32_t fBlockStep = 4;
	int32_t fCapacity = 8;
	int32_t fCount = 0;
	T* fItems;
};
