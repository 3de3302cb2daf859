#include "thumbnailmodule.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/basic/utf8.h"
#include "vd_platform/registry/vdp_registry.h"

// Registration and unregistration of the handler's class and of the thumbnail subkey of the
// document types, in the registry substitute's store of classes.

namespace {

constexpr uint32_t kRegString = 1;
constexpr uint32_t kRegExpandString = 2;
constexpr uint32_t kRegDWord = 4;
// The most characters a text value may have, its terminating zero not counted.
constexpr size_t kMaxTextLength = 0x3FFFFFFF;

constexpr const char* kThumbnailSubkey = "\\shellex\\{E357FCCD-A995-4576-B01F-234630154E96}";

struct RegistryValueRow {
	vdp::RegistryRoot root;
	std::string subKey;
	// Empty for the key's default value.
	std::string valueName;
	uint32_t type;
	// The text of the text types.
	const std::u16string* text;
	// The number of REG_DWORD.
	uint32_t number;
};

std::string ClassIdText()
{
	const CLSID& id = CLSID_KovoThumbnailProvider;
	char text[40];
	std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1,
	    id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4],
	    id.Data4[5], id.Data4[6], id.Data4[7]);
	return text;
}

std::string ClassKey()
{
	return "CLSID\\" + ClassIdText();
}

std::u16string Widen(const std::string& utf8)
{
	return basic::utf8_to_utf16(utf8);
}

HRESULT ResultOf(int32_t code)
{
	return HRESULT_FROM_WIN32(code);
}

// Every row is tried whatever happened to the ones before; the last failure is the result.
HRESULT WriteRegistryRows(const RegistryValueRow* rows, size_t count)
{
	HRESULT result = S_OK;
	for (size_t i = 0; i < count; ++i) {
		const RegistryValueRow& row = rows[i];
		HRESULT hr = S_OK;
		const void* data = nullptr;
		uint32_t size = 0;
		if (row.type == kRegString || row.type == kRegExpandString) {
			if (row.text == nullptr || row.text->size() >= kMaxTextLength)
				hr = E_INVALIDARG;
			else {
				data = row.text->c_str();
				size = static_cast<uint32_t>((row.text->size() + 1) * sizeof(char16_t));
			}
		} else if (row.type == kRegDWord) {
			data = &row.number;
			size = sizeof row.number;
		} else {
			hr = E_INVALIDARG;
		}
		if (SUCCEEDED(hr))
			hr = ResultOf(
			    vdp::RegistrySetValue(row.root, row.subKey, row.valueName, row.type, data, size));
		if (FAILED(hr))
			result = hr;
	}
	return result;
}

HRESULT RegisterServer()
{
	const std::string path = thumbnailmodule::LibraryPath();
	if (path.empty())
		return E_FAIL;
	const std::u16string className = u"KovoThumbnailProvider Class";
	const std::u16string modulePath = Widen(path);
	const std::u16string threading = u"Apartment";
	const std::u16string classId = Widen(ClassIdText());
	const std::string classKey = ClassKey();
	const std::string server = classKey + "\\InprocServer32";
	constexpr vdp::RegistryRoot kRoot = vdp::RegistryRoot::ClassesRoot;
	const RegistryValueRow rows[] = {
	    {kRoot, classKey, "", kRegString, &className, 0},
	    {kRoot, server, "", kRegString, &modulePath, 0},
	    {kRoot, server, "ThreadingModel", kRegString, &threading, 0},
	    {kRoot, std::string("Kovo.Document") + kThumbnailSubkey, "", kRegString, &classId, 0},
	    {kRoot, std::string("KovoLegacy.Document") + kThumbnailSubkey, "", kRegString, &classId, 0},
	    {kRoot, std::string("Stridan.Document") + kThumbnailSubkey, "", kRegString, &classId, 0},
	};
	return WriteRegistryRows(rows, sizeof rows / sizeof rows[0]);
}

HRESULT UnregisterServer()
{
	const std::string keys[] = {
	    ClassKey(),
	    std::string("Kovo.Document") + kThumbnailSubkey,
	    std::string("KovoLegacy.Document") + kThumbnailSubkey,
	    std::string("Stridan.Document") + kThumbnailSubkey,
	    std::string("ZeltoStudio.Document") + kThumbnailSubkey,
	    std::string("ZeltoStudioLegacy.Document") + kThumbnailSubkey,
	    std::string("ZeltoStudioStyle.Document") + kThumbnailSubkey,
	};
	HRESULT result = S_OK;
	for (const std::string& key : keys) {
		const HRESULT hr = ResultOf(vdp::RegistryDeleteTree(vdp::RegistryRoot::ClassesRoot, key));
		if (FAILED(hr))
			result = hr;
	}
	return result;
}

} // namespace

HRESULT DllRegisterServer()
{
	try {
		return RegisterServer();
	} catch (...) {
		return E_OUTOFMEMORY;
	}
}

HRESULT DllUnregisterServer()
{
	try {
		return UnregisterServer();
	} catch (...) {
		return E_OUTOFMEMORY;
	}
}
