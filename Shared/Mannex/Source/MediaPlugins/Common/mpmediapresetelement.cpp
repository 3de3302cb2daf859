#include "MediaPlugins/Common/mpmediapresetelement.h"

MPMediaPresetElement::MPMediaPresetElement(const MPString& name, MPMediaPresetElement* parent)
    : fName(name)
    , fParent(parent)
{
}

MPMediaPresetElement::~MPMediaPresetElement() = default;

const MPString& MPMediaPresetElement::Name() const
{
	return fName;
}

size_t MPMediaPresetElement::ChildCount() const
{
	return fChildren.size();
}

MPMediaPresetElement* MPMediaPresetElement::Child(size_t index) const
{
	return index < fChildren.size() ? fChildren[index] : nullptr;
}

MPMediaPresetElement* MPMediaPresetElement::Parent() const
{
	return fParent;
}

size_t MPMediaPresetElement::AttributeCount() const
{
	return fAttributes.size();
}

MPString MPMediaPresetElement::AttributeName(size_t index) const
{
	return index < fAttributes.size() ? fAttributes[index].first : MPString();
}

MPString MPMediaPresetElement::AttributeValueAt(size_t index) const
{
	return Attribute(AttributeName(index).CStr());
}

MPString MPMediaPresetElement::Attribute(const char* name) const
{
	for (const auto& [attributeName, value] : fAttributes) {
		if (attributeName.CompareNoCase(name) == 0)
			return value;
	}
	return MPString();
}

void MPMediaPresetElement::AddChild(MPMediaPresetElement* child)
{
	fChildren.push_back(child);
}

void MPMediaPresetElement::RemoveChild(size_t index)
{
	if (index < fChildren.size())
		fChildren.erase(fChildren.begin() + static_cast<std::ptrdiff_t>(index));
}

void MPMediaPresetElement::AddAttribute(const MPString& name, const MPString& value)
{
	fAttributes.emplace_back(name, value);
}
