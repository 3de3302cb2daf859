#include "vd_widgets/tables/vd_tablesortkey.h"

VD_TableSortKey::VD_TableSortKey() = default;

VD_TableSortKey::VD_TableSortKey(const char* text, bool isAscending)
    : VD_String(text)
    , ascending(isAscending)
{
}

VD_TableSortKey::VD_TableSortKey(const VD_TableSortKey& other)
    : VD_String(other)
    , ascending(other.ascending)
{
}

VD_TableSortKey& VD_TableSortKey::operator=(const VD_TableSortKey& other)
{
	if (this != &other) {
		VD_String::operator=(other);
		ascending = other.ascending;
	}
	return *this;
}

VD_TableSortKey::~VD_TableSortKey() = default;
