#include "vd_platform/text/vdp_text.h"

#include <cstdlib>
#include <memory>
#include <new>

#include <utf8proc.h>
#include <uuid/uuid.h>

namespace vdp {

bool NormalizeNFD(std::string_view text, std::string& out)
{
	out.clear();
	if (text.empty())
		return true;
	utf8proc_uint8_t* result = nullptr;
	// NFD: canonical decomposition followed by canonical ordering; no composition.
	const utf8proc_ssize_t length
	    = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
	        static_cast<utf8proc_ssize_t>(text.size()), &result,
	        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
	const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
	if (length < 0)
		return false;
	try {
		out.assign(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

void NewUuid(char (&text)[kUuidTextSize])
{
	uuid_t uuid;
	uuid_generate(uuid);
	uuid_unparse_lower(uuid, text);
}

} // namespace vdp
