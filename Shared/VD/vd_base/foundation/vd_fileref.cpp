#include "vd_base/foundation/vd_fileref.h"

#include <cstring>

VD_FileRef::VD_FileRef(const char* path)
    : VD_SecureAccess(path)
{
}

VD_FileRef::VD_FileRef(const VD_SecureAccess& other)
    : VD_SecureAccess(other)
{
}

VD_FileRef::VD_FileRef(const VD_FileRef& other)
    : VD_SecureAccess(other)
{
}

VD_FileRef::~VD_FileRef() = default;

const char* VD_FileRef::ClassName() const
{
	return "VD_FileRef";
}

bool VD_FileRef::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "VD_FileRef") == 0)
	    || VD_SecureAccess::IsKindOf(name);
}

std::shared_ptr<VD_FileRef> CopyFileRef(const VD_SecureAccess* ref)
{
	return ref != nullptr ? std::make_shared<VD_FileRef>(*ref) : nullptr;
}
