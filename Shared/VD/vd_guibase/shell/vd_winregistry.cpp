#include "vd_guibase/shell/vd_winregistry.h"

#include <cstring>
#include <utility>
#include <vector>

#include "vd_platform/registry/vdp_registry.h"

namespace {

VD_String _Narrow(const char16_t* text)
{
	VD_String narrow;
	if (text != nullptr)
		narrow.SetNarrowed(text);
	return narrow;
}

} // namespace

bool VD_WinRegistry::_Read(const char16_t* valueName, std::vector<uint8_t>& data) const
{
	if (!fOpen)
		return false;
	vdp::RegistryValue value;
	if (vdp::RegistryGetValue(
	        vdp::RegistryRoot::LocalMachine, fSubKey.Buffer(), _Narrow(valueName).Buffer(), &value)
	    != vdp::kRegOk)
		return false;
	data = std::move(value.data);
	return true;
}

VD_WinRegistry::VD_WinRegistry(const char16_t* subKey)
{
	(void)Open(subKey);
}

VD_WinRegistry::~VD_WinRegistry() = default;

bool VD_WinRegistry::Open(const char16_t* subKey)
{
	fSubKey = _Narrow(subKey);
	fOpen = !fSubKey.IsEmpty()
	    && vdp::RegistryKeyExists(vdp::RegistryRoot::LocalMachine, fSubKey.Buffer());
	return fOpen;
}

bool VD_WinRegistry::ValueSize(const char16_t* valueName, uint32_t* size) const
{
	std::vector<uint8_t> data;
	if (size == nullptr || !_Read(valueName, data))
		return false;
	*size = uint32_t(data.size());
	return true;
}

bool VD_WinRegistry::ReadValue(const char16_t* valueName, void* buffer, uint32_t* size) const
{
	if (size == nullptr)
		return false;
	*size = kMaxValueBytes;
	std::vector<uint8_t> data;
	if (buffer == nullptr || !_Read(valueName, data) || data.size() > kMaxValueBytes)
		return false;
	if (!data.empty())
		memcpy(buffer, data.data(), data.size());
	*size = uint32_t(data.size());
	return true;
}
