#pragma once

#include <utility>
#include <vector>

#include "MediaPlugins/Common/bmediapresetoption.h"
#include "MediaPlugins/Common/mpstring.h"

// One XML element of a preset. The preset's element list owns every element (shared with the
// preset's copies); parent and children only point at them.
class MPMediaPresetElement : public BMediaPresetOption {
public:
	MPMediaPresetElement(const MPString& name, MPMediaPresetElement* parent);
	~MPMediaPresetElement() override;

	const MPString& Name() const override;
	size_t ChildCount() const override;
	// Null when out of range.
	MPMediaPresetElement* Child(size_t index) const override;
	MPMediaPresetElement* Parent() const override;
	size_t AttributeCount() const override;
	// Empty when out of range.
	MPString AttributeName(size_t index) const override;
	MPString AttributeValueAt(size_t index) const override;
	MPString Attribute(const char* name) const override;

	void AddChild(MPMediaPresetElement* child);
	// Out-of-range indices change nothing.
	void RemoveChild(size_t index);
	void AddAttribute(const MPString& name, const MPString& value);

private:
	MPString fName;
	MPMediaPresetElement* fParent;
	std::vector<std::pair<MPString, MPString>> fAttributes;
	std::vector<MPMediaPresetElement*> fChildren;
};
