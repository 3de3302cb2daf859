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

// A program-wide setting whose home is a lower layer's atomic (the layer that acts on it cannot
// see the model): reads and writes go there. A copy takes a snapshot of its own, as copies of
// KovoGlobalValue do, so a saved copy of the model state puts the setting back when assigned.
template <class T> class KovoLinkedValue {
public:
	explicit KovoLinkedValue(std::atomic<T>& home)
	    : fHome(&home)
	{
	}
	KovoLinkedValue(const KovoLinkedValue& other)
	    : fSnapshot(other.Get())
	    , fHome(&fSnapshot)
	{
	}
	KovoLinkedValue& operator=(const KovoLinkedValue& other)
	{
		Set(other.Get());
		return *this;
	}
	KovoLinkedValue& operator=(T value)
	{
		Set(value);
		return *this;
	}
	operator T() const { return Get(); }

	T Get() const { return fHome->load(std::memory_order_relaxed); }
	void Set(T value) { fHome->store(value, std::memory_order_relaxed); }

private:
	std::atomic<T> fSnapshot {};
	std::atomic<T>* fHome;
};
