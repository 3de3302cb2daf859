#include "vd_widgets/tables/vd_tableitem.h"

#include <cstring>

#include "vd_base/foundation/vd_string.h"

VD_TableItem::VD_TableItem() = default;

VD_TableItem::VD_TableItem(const VD_TableItem& other)
    : VD_Object()
    , item(other.item)
    , childIndex(other.childIndex)
    , level(other.level)
    , visibleIndex(other.visibleIndex)
    , rowIndex(other.rowIndex)
    , expandable(other.expandable)
    , expanded(other.expanded)
    , shownAsAncestor(other.shownAsAncestor)
    , childrenLoaded(other.childrenLoaded)
    , showsDisclosure(other.showsDisclosure)
    , indented(other.indented)
    , ownHeight(other.ownHeight)
    , parent(other.parent)
    , itemIsObject(other.itemIsObject)
{
}

VD_TableItem::~VD_TableItem() = default;

const char* VD_TableItem::ClassName() const
{
	return "VD_TableItem";
}

bool VD_TableItem::IsKindOf(const char* name) const
{
	return name != nullptr && (std::strcmp(name, "VD_TableItem") == 0 || VD_Object::IsKindOf(name));
}

const char* VD_TableItem::Describe() const
{
	VD_String& text = _DescriptionCache();
	text = VD_String("%s (%p)", ClassName(), (const void*)this);
	if (item != nullptr) {
		text.Append(" - ");
		// An opaque item is never dereferenced unless its source vouches for it.
		if (itemIsObject)
			text.Append(static_cast<const VD_Object*>(item)->Describe());
		else
			text.Append(VD_String("%p", (const void*)item));
	}
	return text.Buffer();
}
