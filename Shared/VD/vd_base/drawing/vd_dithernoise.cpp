#include "vd_base/drawing/vd_dithernoise_p.h"

#include <mutex>

#include "vd_base/foundation/vd_rand15.h"

namespace {

int32_t sNoise[kDitherNoiseCount];
std::once_flag sNoiseOnce;

} // namespace

const int32_t* DitherNoiseTable()
{
	// Conversions run on several threads at once; the table is filled exactly once and read-only
	// afterwards.
	std::call_once(sNoiseOnce, [] {
		for (int32_t& value : sNoise)
			value = static_cast<int32_t>(static_cast<double>(Rand15()) / 32767.0 * 8.0);
	});
	return sNoise;
}
