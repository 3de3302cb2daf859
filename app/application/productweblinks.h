#pragma once

#include <string>

class VD_Path;

// The links to the product's support pages: one page on the product's web server, opened with a
// query naming the product, its version, the platform, the variant, the interface language and
// the wanted topic. The server is the user setting "ProductWebHost"; with none set no page opens.

// The support page's address for the topic (null for none): the query up to and including
// "&redirect=" and the topic, each value percent-encoded. Empty when no host is set or the host
// is unusable.
[[nodiscard]] std::string ProductWebURL(const char* topic);
// The same address for the host and interface locale given.
[[nodiscard]] std::string ProductWebURLFor(const char* host, const char* locale, const char* topic);
// Opens the support page for the topic, with "&detail=" and the detail when one is given, as the
// argument vector {"xdg-open", address} (no shell). Without a usable host, or when the opener does
// not start, nothing opens and an alert says why. True when the opener was started.
bool OpenProductWebPage(const char* topic, const char* detail);
// Opens a manual (a PDF of the installation) with the desktop; one that is not installed is
// named in an alert instead. True when the opener was started.
bool OpenProductManual(const VD_Path& path);
// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as "%XX".
[[nodiscard]] std::string PercentEncodeQueryValue(const char* text);
