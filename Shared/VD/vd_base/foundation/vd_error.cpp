#include "vd_base/foundation/vd_error.h"

#include "vd_base/foundation/vd_string.h"

VD_Error::VD_Error(int32_t code, const VD_String& message, const char* domain)
    : fCode(code)
    , fDomain(std::make_unique<VD_String>(domain))
    , fMessage(std::make_unique<VD_String>(message))
{
}

VD_Error::~VD_Error()
{
	fUnderlyingError.reset();
	fMessage.reset();
	fDomain.reset();
}

VD_Error* NewError(int32_t code, const VD_String& message, const char* domain)
{
	return new VD_Error(code, message, domain);
}

void DeleteOwnedError(VD_Error*& holder)
{
	delete holder;
	holder = nullptr;
}
