#include "application/productweblinks.h"

#include <cstdio>
#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_platform/process/vdp_process.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

constexpr int kProductWebMajorVersion = 13;
constexpr char kProductWebHostKey[] = "ProductWebHost";

bool ProductWebUnreserved(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
	    || c == '.' || c == '_' || c == '~';
}

// A host is used only as one plain word: nothing that the opener could take as a switch, and no
// blank, control byte or query of its own.
bool ProductWebHostUsable(const char* host)
{
	if (host == nullptr || host[0] == '\0' || host[0] == '-')
		return false;
	for (const char* at = host; *at != '\0'; at++) {
		const auto c = static_cast<unsigned char>(*at);
		if (c <= ' ' || c == 0x7F || c == '?' || c == '#' || c == '"' || c == '\\')
			return false;
	}
	return true;
}

std::string ProductWebHostSetting()
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return std::string();
	const char* host = nullptr;
	if (!app->GetPrefs().FindString(kProductWebHostKey, host) || host == nullptr)
		return std::string();
	return host;
}

// The person who asked is told, over the window that has the keys.
void AlertNotOpened(const char* message, const char* why)
{
	// Copied: each lookup may reuse the ring slot of an earlier one.
	const VD_String text(message);
	const VD_String informative(why);
	(void)VD_Alert(nullptr, VD_ALERT_WARNING, text.Buffer(), informative.Buffer());
}

} // namespace

std::string PercentEncodeQueryValue(const char* text)
{
	static constexpr char kHex[] = "0123456789ABCDEF";
	std::string encoded;
	if (text == nullptr)
		return encoded;
	for (const char* at = text; *at != '\0'; at++) {
		const auto c = static_cast<unsigned char>(*at);
		if (ProductWebUnreserved(c)) {
			encoded += char(c);
		} else {
			encoded += '%';
			encoded += kHex[c >> 4];
			encoded += kHex[c & 0x0F];
		}
	}
	return encoded;
}

std::string ProductWebURLFor(const char* host, const char* locale, const char* topic)
{
	if (!ProductWebHostUsable(host))
		return std::string();
	std::string url;
	// A bare server name is reached over HTTPS.
	if (std::strstr(host, "://") == nullptr)
		url = "https://";
	url += host;
	while (!url.empty() && url.back() == '/')
		url.pop_back();
	url += "/ProductURLSupport.html?";
	url += "product=Kovo";
	url += "&version=" + std::to_string(kProductWebMajorVersion);
	url += "&platform=Linux";
	url += "&variant=Vantor";
	// A string table that declares no language is taken as English.
	url += "&locale="
	    + PercentEncodeQueryValue(locale != nullptr && locale[0] != '\0' ? locale : "EN");
	url += "&redirect=" + PercentEncodeQueryValue(topic);
	return url;
}

std::string ProductWebURL(const char* topic)
{
	const std::string host = ProductWebHostSetting();
	return ProductWebURLFor(host.c_str(), GetUILocale(), topic);
}

bool OpenProductWebPage(const char* topic, const char* detail)
{
	const std::string host = ProductWebHostSetting();
	std::string address = ProductWebURLFor(host.c_str(), GetUILocale(), topic);
	const char* notOpened
	    = Localize("/Windows/Main/NoWebPage=Kovo cannot open the product's web page.");
	if (address.empty()) {
		std::fprintf(stderr,
		    host.empty() ? "The product's web page \"%s\" is not opened: no web host is set "
		                   "(the setting \"ProductWebHost\").\n"
		                 : "The product's web page \"%s\" is not opened: the setting "
		                   "\"ProductWebHost\" does not hold a usable host.\n",
		    topic != nullptr ? topic : "");
		AlertNotOpened(notOpened,
		    host.empty() ? Localize("/Windows/Main/NoWebHost=No web host is set for this "
		                            "installation (the setting \"ProductWebHost\").")
		                 : Localize("/Windows/Main/BadWebHost=The setting \"ProductWebHost\" "
		                            "does not hold a usable host."));
		return false;
	}
	if (detail != nullptr)
		address += "&detail=" + PercentEncodeQueryValue(detail);
	if (!vdp::StartProgramQuietly({"xdg-open", address})) {
		std::fprintf(stderr, "The product's web page could not be opened: xdg-open did not start.\n");
		AlertNotOpened(notOpened,
		    Localize("/Windows/Main/NoOpener=The desktop's opener (xdg-open) did not start."));
		return false;
	}
	return true;
}

bool OpenProductManual(const VD_Path& path)
{
	if (!path.IsFile()) {
		std::fprintf(stderr, "The manual \"%s\" is not installed.\n", path.Buffer());
		VD_String why = path.FileName();
		why.Append(" ");
		why.Append(Localize("/Windows/Main/ManualNotInstalled=is not installed with this copy of "
		                    "Kovo."));
		AlertNotOpened(
		    Localize("/Strings/Application/FailedToOpenTheFile=Failed to open the file:"), why.Buffer());
		return false;
	}
	OpenWithShell(path.Buffer());
	return true;
}
