#pragma once

#include <cstdint>
#include <memory>

class VD_Message;
class VD_ObserverList;
class VD_String;
class VD_Object;

// Told about a published value of an object: (the object, the key, the context given at
// registration, the change message, which belongs to the notifier).
using VD_ValueObserverFunc
    = void (*)(VD_Object* object, const char* key, void* context, VD_Message* change);

// Root of the framework's classes: identity by class name without RTTI, a cached debugging
// description and the published-value hooks.
class VD_Object {
public:
	VD_Object();
	VD_Object(const VD_Object& other);
	VD_Object& operator=(const VD_Object& other);
	virtual ~VD_Object();

	virtual const char* ClassName() const;
	// False for a null name; true for this class's own name or any base class's name.
	virtual bool IsKindOf(const char* name) const;
	// Text valid until the object is destroyed, assigned to or described again.
	virtual const char* Describe() const;
	virtual bool HasValueForKey(const char* key) const;
	// A new message the caller deletes, or null for keys the object does not publish.
	[[nodiscard]] virtual VD_Message* ValueForKey(const char* key) const;
	[[nodiscard]] virtual VD_Message* PriorValueForKey(const char* key) const;

	// True only for the exact class name; base classes do not count.
	bool IsMemberOf(const char* name) const;

	// Value observation (defined beside the observer list, in vd_observerlist.cpp). Code that
	// changes a published value asks HasValueObservers first and, when true, calls
	// NotifyValueWillChange before the change and NotifyValueChanged after it. Observers are
	// also told when the object goes away; a copy starts without observers.
	bool HasValueObservers(const char* key) const;
	// Options: the kValueObserve bits of vd_keyvalueobserver.h. Registers nothing for a key the
	// object does not publish.
	void AddValueObserver(
	    VD_ValueObserverFunc callback, int32_t options, const char* key, void* context);
	// Null key or context match any.
	void RemoveValueObserver(VD_ValueObserverFunc callback, const char* key, void* context);
	void NotifyValueWillChange(const char* key);
	void NotifyValueChanged(const char* key);

protected:
	// The cached-description string, created empty on first use; overrides of Describe build
	// their text in it.
	VD_String& _DescriptionCache() const;

private:
	// Tells every observer, with the change kind "5", that the object is going away.
	void _TellObserversGone();

	mutable std::unique_ptr<VD_String> fDescription;
	// Made by the first AddValueObserver.
	std::unique_ptr<VD_ObserverList> fObservers;
};
