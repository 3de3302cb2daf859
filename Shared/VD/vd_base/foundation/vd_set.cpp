#include "vd_base/foundation/vd_set.h"

#include <cstring>

VD_Set::VD_Set(VD_CompareFunc compare)
    : fCompare(compare)
{
}

VD_Set::~VD_Set() = default;

const char* VD_Set::ClassName() const
{
	return "VD_Set";
}

bool VD_Set::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "VD_Set") == 0)
		return true;
	return VD_Object::IsKindOf(name);
}

bool VD_Set::Add(VD_Object* item)
{
	if (IndexOf(item) != -1)
		return false;
	fItems.Append(item);
	if (fCompare != nullptr)
		fItems.Sort(fCompare);
	return true;
}

void VD_Set::Remove(const VD_Object* item)
{
	int32_t index = IndexOf(item);
	if (index != -1)
		fItems.RemoveAt(index);
}

void VD_Set::Sort()
{
	fItems.Sort(fCompare);
}

int32_t VD_Set::IndexOf(const VD_Object* item)
{
	return fItems.BinarySearch(item, 0, fItems.Count() - 1, fCompare);
}

void VD_Set::RemoveAt(int32_t index)
{
	fItems.RemoveAt(index);
}

void VD_Set::Clear()
{
	fItems.RemoveAll();
}

void VD_Set::Items(VD_ArrayList& list) const
{
	list.AppendList(fItems);
}

void VD_Set::RemoveAll(const VD_ArrayList& list)
{
	for (int32_t i = fItems.Count() - 1; i >= 0; i--) {
		if (list.Contains(fItems.ItemAt(i)))
			fItems.RemoveAt(i);
	}
}
