#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_object.h"

// The table's record of one data-source item. Only the table creates them.
class VD_TableItem : public VD_Object {
public:
	VD_TableItem();
	// Copies every field (moving rows makes copies of their records).
	VD_TableItem(const VD_TableItem& other);
	VD_TableItem& operator=(const VD_TableItem&) = delete;
	~VD_TableItem() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	const char* Describe() const override;

	void* item = nullptr;
	int32_t childIndex = 0;
	int32_t level = 0;
	int32_t visibleIndex = -1;
	int32_t rowIndex = 0;
	bool expandable = false;
	bool expanded = false;
	bool shownAsAncestor = false;
	bool childrenLoaded = false;
	bool showsDisclosure = false;
	bool indented = true;
	int32_t ownHeight = -1;
	VD_TableItem* parent = nullptr;
	// Set from the data source: only then is the item read as a VD_Object when described.
	bool itemIsObject = false;
};
