#pragma once

#include "vd_base/foundation/vd_stringlist.h"

// A list of path texts; it answers to its class name as a plain string list.
class VD_PathList : public VD_StringList {
public:
	VD_PathList();
	VD_PathList(const VD_PathList& other);
	VD_PathList& operator=(const VD_PathList& other);
	~VD_PathList() override;
};
