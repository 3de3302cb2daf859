#pragma once

#include <cstddef>

class MPString;

// One element of a preset's XML tree, as the preset hands it out: a name, attributes and
// children in document order.
class BMediaPresetOption {
public:
	virtual ~BMediaPresetOption() = default;
	virtual const MPString& Name() const = 0;
	virtual size_t ChildCount() const = 0;
	virtual BMediaPresetOption* Child(size_t index) const = 0;
	virtual BMediaPresetOption* Parent() const = 0;
	virtual size_t AttributeCount() const = 0;
	virtual MPString AttributeName(size_t index) const = 0;
	virtual MPString AttributeValueAt(size_t index) const = 0;
	// The first attribute whose name equals name without regard to case; empty when absent.
	virtual MPString Attribute(const char* name) const = 0;
};
