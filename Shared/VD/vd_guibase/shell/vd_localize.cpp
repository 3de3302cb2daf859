#include "vd_guibase/shell/vd_localize.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_platform/registry/vdp_registry.h"

namespace {

std::atomic<VD_StringTable*> sCurrentTable {nullptr};

struct Language {
	const char* code;
	const char* installerName;
	const char* displayName;
};

// The order in which installer names are compared.
constexpr Language kLanguages[] = {
    {"EN", "english", "English"},
    {"DE", "german", "German"},
    {"FR", "french", "French"},
    {"ES", "spanish", "Spanish"},
    {"ZH_CN", "chinese", "Chinese (Simplified)"},
    {"ZH_HK", "chinese_traditional", "Chinese (Traditional)"},
    {"JA", "japanese", "Japanese"},
    {"RU", "russian", "Russian"},
};

constexpr const char* kCountToken = "%Iu";

// The installer writes its language as a wide text of at most this many bytes.
constexpr size_t kMaxInstallerLanguageBytes = 260;

// Lookups made while no table is current give the defaults from a ring of their own.
VD_StringTable& _DefaultTable()
{
	static VD_StringTable table;
	return table;
}

VD_String& _UILocale()
{
	static VD_String text;
	return text;
}

VD_String sByteCountFormat;
VD_String sKilobyteText;
VD_String sMegabyteText;
VD_String sGigabyteText;

} // namespace

void SetCurrentStringTable(VD_StringTable* table)
{
	sCurrentTable.store(table);
	SetLocalizeHook(table != nullptr ? &Localize : nullptr);
}

VD_StringTable* CurrentStringTable()
{
	return sCurrentTable.load();
}

const char* Localize(const char* key)
{
	VD_StringTable* table = sCurrentTable.load();
	return (table != nullptr ? *table : _DefaultTable()).Localize(key);
}

VD_String FormatWithTexts(const char* format, std::initializer_list<const char*> texts)
{
	std::string out;
	const char* const* next = texts.begin();
	for (const char* p = format != nullptr ? format : ""; *p != '\0'; p++) {
		if (p[0] == '%' && p[1] == 's' && next != texts.end()) {
			out += *next != nullptr ? *next : "";
			next++;
			p++;
		} else if (p[0] == '%' && p[1] == '%') {
			out += '%';
			p++;
		} else {
			out += *p;
		}
	}
	return VD_String(out.c_str());
}

const char* GetUILocale()
{
	VD_String& text = _UILocale();
	text.Set(Localize("/Strings/Locale=EN"));
	return text.Buffer();
}

const char* GetUILanguageName()
{
	const char* code = GetUILocale();
	for (const Language& language : kLanguages)
		if (std::strcmp(code, language.code) == 0)
			return language.displayName;
	return "English";
}

VD_String InstallerLanguageName(const char* application, const char* version)
{
	if (application == nullptr || application[0] == '\0')
		return VD_String("english");
	const std::string key = std::string("SOFTWARE\\Vardel\\") + application;
	std::string valueName = "Installer Language";
	if (version != nullptr && version[0] != '\0')
		valueName.append(" ").append(version);
	vdp::RegistryValue value;
	if (vdp::RegistryGetValue(vdp::RegistryRoot::LocalMachine, key, valueName, &value)
	    != vdp::kRegOk)
		return VD_String();
	const size_t bytes = std::min(value.data.size(), kMaxInstallerLanguageBytes);
	std::u16string wide(bytes / 2, u'\0');
	std::memcpy(wide.data(), value.data.data(), wide.size() * 2);
	// The stored text may carry its terminator; the text ends at the first one.
	wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
	VD_String name;
	name.SetNarrowed(wide.c_str());
	return name;
}

VD_String InstallerLanguageCode(const char* application, const char* version)
{
	const VD_String name = InstallerLanguageName(application, version);
	return VD_String(LanguageCodeForInstallerName(name.Buffer()));
}

const char* LanguageCodeForInstallerName(const char* name)
{
	if (name == nullptr)
		return "EN";
	for (const Language& language : kLanguages)
		if (std::strcmp(name, language.installerName) == 0)
			return language.code;
	return "EN";
}

const VD_String& ByteCountFormat()
{
	return sByteCountFormat;
}

const VD_String& KilobyteText()
{
	return sKilobyteText;
}

const VD_String& MegabyteText()
{
	return sMegabyteText;
}

const VD_String& GigabyteText()
{
	return sGigabyteText;
}

void RefreshByteSizeTexts(VD_StringTable& table)
{
	sByteCountFormat.Set(table.Localize("/Application/bytesformatwin=%Iu bytes"));
	sKilobyteText.Set(table.Localize("/Application/kbstring=KB"));
	sMegabyteText.Set(table.Localize("/Application/mbstring=MB"));
	sGigabyteText.Set(table.Localize("/Application/gbstring=GB"));
}

VD_String ByteCountText(uint64_t count)
{
	std::string text(sByteCountFormat.Buffer());
	const size_t token = text.find(kCountToken);
	if (token != std::string::npos)
		text.replace(token, std::strlen(kCountToken), std::to_string(count));
	return VD_String(text.c_str());
}
