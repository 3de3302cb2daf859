#include "vd_base/foundation/vd_secureaccessstore.h"

#include "vd_base/foundation/vd_path.h"

namespace {

// Set by the store's destructor; plain data, so it stays readable for the rest of the exit.
bool sStoreDestroyed = false;

void _NoGrant(uint8_t** data, int32_t* length)
{
	if (data != nullptr)
		*data = nullptr;
	if (length != nullptr)
		*length = 0;
}

} // namespace

VD_SecureAccessStore* VD_SecureAccessStore::Instance()
{
	if (sStoreDestroyed)
		return nullptr;
	static VD_SecureAccessStore sStore;
	return &sStore;
}

VD_SecureAccessStore::~VD_SecureAccessStore()
{
	sStoreDestroyed = true;
}

bool VD_SecureAccessStore::GrantDataForPath(const char* path, uint8_t** data, int32_t* length)
{
	_NoGrant(data, length);
	return false;
}

bool VD_SecureAccessStore::NewGrant(const char* path, uint8_t** data, int32_t* length)
{
	_NoGrant(data, length);
	return false;
}

VD_Path VD_SecureAccessStore::ResolveGrant(const uint8_t* data, int32_t length)
{
	return VD_Path();
}

bool VD_SecureAccessStore::BeginAccess(const uint8_t* data, int32_t length)
{
	return false;
}

void VD_SecureAccessStore::EndAccess(const uint8_t* data, int32_t length)
{
}
