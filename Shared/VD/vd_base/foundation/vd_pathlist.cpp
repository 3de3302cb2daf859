#include "vd_base/foundation/vd_pathlist.h"

VD_PathList::VD_PathList() = default;

VD_PathList::VD_PathList(const VD_PathList& other) = default;

VD_PathList& VD_PathList::operator=(const VD_PathList& other) = default;

VD_PathList::~VD_PathList() = default;
