#include "vd_base/foundation/vd_secureaccess.h"

#include <cstring>

#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_secureaccessstore.h"

VD_SecureAccess::VD_SecureAccess(const char* path)
    : fFlag(false)
    , fPath(path)
    , fGrantLength(0)
    , fUseCount(0)
{
	if (fPath.IsEmpty())
		return;
	if (VD_SecureAccessStore* store = VD_SecureAccessStore::Instance()) {
		uint8_t* data = nullptr;
		int32_t length = 0;
		store->GrantDataForPath(fPath.Buffer(), &data, &length);
		fGrantData.reset(data);
		fGrantLength = data != nullptr ? length : 0;
	}
}

VD_SecureAccess::VD_SecureAccess(const VD_SecureAccess& other)
    : VD_Object()
    , fFlag(other.fFlag)
    , fPath(other.fPath)
    , fGrantLength(0)
    , fUseCount(0)
{
	if (other.fSecondPath != nullptr)
		fSecondPath = std::make_unique<VD_Path>(*other.fSecondPath);
	if (other.fGrantData != nullptr && other.fGrantLength > 0) {
		auto* block = static_cast<uint8_t*>(std::malloc(size_t(other.fGrantLength)));
		if (block != nullptr) {
			std::memcpy(block, other.fGrantData.get(), size_t(other.fGrantLength));
			fGrantData.reset(block);
			fGrantLength = other.fGrantLength;
		}
	}
}

VD_SecureAccess::~VD_SecureAccess()
{
	NotifyObjectGone(this, sizeof(*this));
	RemoveAllUsers();
}

VD_SecureAccess* VD_SecureAccess::Clone() const
{
	return new VD_SecureAccess(*this);
}

void VD_SecureAccess::_DropGrant()
{
	fGrantData.reset();
	fGrantLength = 0;
}

void VD_SecureAccess::_AdoptGrant(uint8_t* block, int32_t length, int32_t uses)
{
	fGrantData.reset(block);
	fGrantLength = block != nullptr ? length : 0;
	fUseCount = uses;
}

bool VD_SecureAccess::AddUser()
{
	VD_SecureAccessStore* store = VD_SecureAccessStore::Instance();
	if (fGrantData == nullptr) {
		if (fPath.IsEmpty())
			return false;
		// Stored only when there is one: a record without a grant is left untouched, so that
		// asking from a script never writes to a record another thread copies.
		if (store != nullptr) {
			uint8_t* data = nullptr;
			int32_t length = 0;
			store->GrantDataForPath(fPath.Buffer(), &data, &length);
			if (data != nullptr) {
				fGrantData.reset(data);
				fGrantLength = length;
			}
		}
	}
	if (fGrantData == nullptr || fGrantLength == 0)
		return false;
	// Access is already open: the use is counted, but nothing new was begun.
	if (fUseCount > 0) {
		fUseCount++;
		return false;
	}
	if (store == nullptr || !store->BeginAccess(fGrantData.get(), fGrantLength)) {
		_DropGrant();
		return false;
	}
	fUseCount = 1;
	return true;
}

void VD_SecureAccess::RemoveUser()
{
	if (fUseCount <= 0)
		return;
	fUseCount--;
	if (fUseCount == 0) {
		if (VD_SecureAccessStore* store = VD_SecureAccessStore::Instance())
			store->EndAccess(fGrantData.get(), fGrantLength);
	}
}

void VD_SecureAccess::RemoveAllUsers()
{
	while (fUseCount > 0)
		RemoveUser();
}

VD_String VD_SecureAccess::GrantData() const
{
	VD_String text;
	if (fGrantData != nullptr && fGrantLength > 0)
		text.SetBytes(fGrantData.get(), fGrantLength);
	return text;
}

const char* VD_SecureAccess::ClassName() const
{
	return "VD_SecureAccess";
}

bool VD_SecureAccess::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return std::strcmp(name, "VD_SecureAccess") == 0 || VD_Object::IsKindOf(name);
}

int VD_SecureAccess::CompareSetItems(const void* first, const void* second)
{
	auto record = [](const void* item) {
		return static_cast<const VD_SecureAccess*>(*static_cast<VD_Object* const*>(item));
	};
	return ComparePaths(record(first), record(second));
}

int VD_SecureAccess::ComparePaths(const VD_SecureAccess* first, const VD_SecureAccess* second)
{
	if (first == nullptr || second == nullptr)
		return -1;
	int order = std::strcmp(first->fPath.Buffer(), second->fPath.Buffer());
	return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
