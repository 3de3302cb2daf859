// The instance message parser under libFuzzer: the input is the text a second start hands to
// the running window; every path it yields must lie within the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "application/instancemessages.h"
#include "vd_base/foundation/vd_stringlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 0x7FFFFFFF)
		return 0;
	// A copy of its own, so that a read past the end shows.
	const std::vector<uint8_t> bytes(data, data + size);
	VD_StringList paths;
	const bool parsed = ParseInstanceMessage(bytes.data(), int32_t(bytes.size()), paths);
	if (!parsed && paths.Count() != 0)
		std::abort();
	size_t total = 0;
	for (int32_t i = 0; i < paths.Count(); i++)
		total += std::strlen(paths.StringAt(i));
	if (total > size)
		std::abort();
	return 0;
}
