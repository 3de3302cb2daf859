#include "vd_base/foundation/vd_object.h"

#include <cstring>

#include "vd_base/foundation/vd_observerlist.h"
#include "vd_base/foundation/vd_string.h"

VD_Object::VD_Object() = default;

VD_Object::VD_Object(const VD_Object&)
{
	// A copy is a new object: its description names its own address.
}

VD_Object& VD_Object::operator=(const VD_Object& other)
{
	if (this != &other)
		fDescription.reset();
	return *this;
}

VD_Object::~VD_Object()
{
	fDescription.reset();
	if (fObservers != nullptr) {
		_TellObserversGone();
		fObservers.reset();
	}
}

const char* VD_Object::ClassName() const
{
	return "VD_Object";
}

bool VD_Object::IsKindOf(const char* name) const
{
	return name != nullptr && strcmp(name, "VD_Object") == 0;
}

const char* VD_Object::Describe() const
{
	if (fDescription == nullptr)
		fDescription = std::make_unique<VD_String>("%s (%p)", ClassName(), (const void*)this);
	return fDescription->Buffer();
}

bool VD_Object::HasValueForKey(const char*) const
{
	return false;
}

VD_Message* VD_Object::ValueForKey(const char*) const
{
	return nullptr;
}

VD_Message* VD_Object::PriorValueForKey(const char*) const
{
	return nullptr;
}

bool VD_Object::IsMemberOf(const char* name) const
{
	return name != nullptr && strcmp(name, ClassName()) == 0;
}

VD_String& VD_Object::_DescriptionCache() const
{
	if (fDescription == nullptr)
		fDescription = std::make_unique<VD_String>();
	return *fDescription;
}
