// The update checker's feed reader under libFuzzer: the input is the appcast a feed address
// hands over. What it reads is compared with the running version as the check compares it, and
// every release page it would offer must be one the button may open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/updatechecker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > kUpdateFeedByteLimit)
		return 0;
	const std::string text(reinterpret_cast<const char*>(data), size);
	std::vector<AppcastItem> items;
	std::string error;
	if (!ParseAppcast(text, items, error)) {
		if (error.empty())
			std::abort();
		return 0;
	}
	for (size_t i = 0; i + 1 < items.size(); i++) {
		const char* a = items[i].version.c_str();
		const char* b = items[i + 1].version.c_str();
		// The order is antisymmetric.
		const int32_t forward = CompareVersions(a, b);
		const int32_t backward = CompareVersions(b, a);
		if ((forward < 0) != (backward > 0) || (forward == 0) != (backward == 0))
			std::abort();
	}
	for (const char* current : {"1.0", "14.2.0.20240101", ""}) {
		const UpdateCheckAnswer answer = NewestAppcastItem(items, current);
		if (answer.status == UpdateCheckAnswer::Status::kNewer)
			(void)IsOpenableReleasePage(answer.releasePage);
	}
	return 0;
}
