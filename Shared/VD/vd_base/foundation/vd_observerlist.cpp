#include "vd_base/foundation/vd_observerlist.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"

// #pragma mark - VD_ObserverList

VD_ObserverList::VD_ObserverList()
    : fPassDepth(0)
{
}

VD_ObserverList::~VD_ObserverList() = default;

bool VD_ObserverList::HasKey(const char* key) const
{
	return std::any_of(fObservers.begin(), fObservers.end(),
	    [key](const std::unique_ptr<VD_KeyValueObserver>& o) { return o->key.Equals(key); });
}

VD_KeyValueObserver& VD_ObserverList::Add(std::unique_ptr<VD_KeyValueObserver> observer)
{
	assert(observer != nullptr);
	fObservers.push_back(std::move(observer));
	return *fObservers.back();
}

void VD_ObserverList::Remove(VD_ValueObserverFunc callback, const char* key, const void* context)
{
	auto matches = [&](const std::unique_ptr<VD_KeyValueObserver>& o) {
		return o->callback == callback && (key == nullptr || o->key.Equals(key))
		    && (context == nullptr || o->context == context);
	};
	auto removed = std::stable_partition(
	    fObservers.begin(), fObservers.end(), [&](const auto& o) { return !matches(o); });
	if (fPassDepth > 0)
		std::move(removed, fObservers.end(), std::back_inserter(fRemoved));
	fObservers.erase(removed, fObservers.end());
}

void VD_ObserverList::ForEach(const std::function<void(const VD_KeyValueObserver&)>& visit)
{
	std::vector<const VD_KeyValueObserver*> snapshot;
	snapshot.reserve(fObservers.size());
	for (const std::unique_ptr<VD_KeyValueObserver>& observer : fObservers)
		snapshot.push_back(observer.get());

	fPassDepth++;
	for (const VD_KeyValueObserver* observer : snapshot) {
		if (_Contains(observer))
			visit(*observer);
	}
	if (--fPassDepth == 0)
		fRemoved.clear();
}

bool VD_ObserverList::_Contains(const VD_KeyValueObserver* observer) const
{
	return std::any_of(fObservers.begin(), fObservers.end(),
	    [observer](const std::unique_ptr<VD_KeyValueObserver>& o) { return o.get() == observer; });
}

// #pragma mark - VD_Object's value observation

namespace {

void _MarkSetting(VD_Message& change, bool prior)
{
	if (prior)
		change.Set(kValueChangeIsPriorKey, "TRUE");
	change.Set(kValueChangeKindKey, kValueChangeKindSetting);
}

} // namespace

bool VD_Object::HasValueObservers(const char* key) const
{
	return key != nullptr && fObservers != nullptr && fObservers->HasKey(key);
}

void VD_Object::AddValueObserver(
    VD_ValueObserverFunc callback, int32_t options, const char* key, void* context)
{
	assert(callback != nullptr);
	if (fObservers == nullptr)
		fObservers = std::make_unique<VD_ObserverList>();
	if (!HasValueForKey(key))
		return;
	const VD_KeyValueObserver& observer = fObservers->Add(std::make_unique<VD_KeyValueObserver>(
	    VD_KeyValueObserver {callback, options, key, context}));
	if ((options & kValueObserveInitial) == 0)
		return;

	std::unique_ptr<VD_Message> value(ValueForKey(key));
	if (value == nullptr)
		return;
	const int32_t index = value->IndexOfKey(key);
	if (index < 0)
		return;
	value->RenameKeyAt(index, kValueChangeNewKey);
	_MarkSetting(*value, true);
	observer.callback(this, key, observer.context, value.get());
}

void VD_Object::RemoveValueObserver(VD_ValueObserverFunc callback, const char* key, void* context)
{
	if (fObservers != nullptr)
		fObservers->Remove(callback, key, context);
}

void VD_Object::NotifyValueWillChange(const char* key)
{
	if (key == nullptr || fObservers == nullptr)
		return;
	std::unique_ptr<VD_Message> value(ValueForKey(key));
	if (value == nullptr)
		return;
	const int32_t index = value->IndexOfKey(key);
	if (index < 0)
		return;
	value->RenameKeyAt(index, kValueChangeOldKey);
	_MarkSetting(*value, true);

	fObservers->ForEach([&](const VD_KeyValueObserver& observer) {
		if ((observer.options & kValueObservePrior) != 0 && observer.key.Equals(key))
			observer.callback(this, key, observer.context, value.get());
	});
}

void VD_Object::NotifyValueChanged(const char* key)
{
	if (key == nullptr || fObservers == nullptr)
		return;
	std::unique_ptr<VD_Message> value(ValueForKey(key));
	if (value == nullptr)
		return;
	VD_Message change(0);
	_MarkSetting(change, false);
	change.Set(kValueChangeNewKey, std::move(value));

	fObservers->ForEach([&](const VD_KeyValueObserver& observer) {
		if (!observer.key.Equals(key))
			return;
		if ((observer.options & kValueObserveOld) != 0) {
			std::unique_ptr<VD_Message> prior(PriorValueForKey(key));
			// No stale value from an earlier observer's turn stands in for a missing one.
			if (prior != nullptr)
				change.Set(kValueChangeOldKey, std::move(prior));
			else
				change.Remove(kValueChangeOldKey);
		}
		observer.callback(this, key, observer.context, &change);
	});
}

void VD_Object::_TellObserversGone()
{
	VD_Message change(0);
	change.Set(kValueChangeKindKey, kValueChangeKindGone);
	fObservers->ForEach([&](const VD_KeyValueObserver& observer) {
		observer.callback(this, observer.key.Buffer(), observer.context, &change);
	});
}
