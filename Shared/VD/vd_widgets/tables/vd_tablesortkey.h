#pragma once

#include "vd_base/foundation/vd_string.h"

// A column's sort key: the key text (the string itself) and its direction. It keeps the
// string's class name.
class VD_TableSortKey : public VD_String {
public:
	VD_TableSortKey();
	VD_TableSortKey(const char* text, bool ascending);
	VD_TableSortKey(const VD_TableSortKey& other);
	VD_TableSortKey& operator=(const VD_TableSortKey& other);
	~VD_TableSortKey() override;

	bool ascending = true;
};
