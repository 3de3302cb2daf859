#pragma once

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

// A document's note that a layer took an action over from an action document: which action,
// from which file, on which layer (by uuid), and when it was last taken over (whole seconds
// since 1970). A document and its copies share these records.
class ActionRef {
public:
	ActionRef(const char* actionName, const char* actionPath, const char* layerUUID, double time)
	    : name(actionName != nullptr ? actionName : "")
	    , path(actionPath != nullptr ? actionPath : "")
	    , layerID(layerUUID != nullptr ? layerUUID : "")
	    , modified(time)
	{
	}

	VD_String name;
	VD_Path path;
	VD_String layerID;
	double modified = 0.0;
};
