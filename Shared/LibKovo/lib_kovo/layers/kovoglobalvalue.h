#pragma once

#include <atomic>

// A program-wide setting that render workers read without a lock while the interface thread
// (preferences, scripts) writes it: an atomic that reads and writes like a plain value. Copies
// take a snapshot, so records that hold such values stay copyable.
template <class T> class KovoGlobalValue {
public:
	constexpr KovoGlobalValue(T value = T())
	    : fValue(value)
	{
	}
	KovoGlobalValue(const KovoGlobalValue& other)
	    : fValue(other.Get())
	{
	}
	KovoGlobalValue& operator=(const KovoGlobalValue& other)
	{
		Set(other.Get());
		return *this;
	}
	KovoGlobalValue& operator=(T value)
	{
		Set(value);
		return *this;
	}
	operator T() const { return Get(); }

	T Get() const { return fValue.load(std::memory_order_relaxed); }
	void Set(T value) { fValue.store(value, std::memory_order_relaxed); }

private:
	std::atomic<T> fValue;
};
