#pragma once

#include <cstdint>

namespace vdp {

// The operating-system version the program answers with where the design asks
// the system for one (media presets name the versions they need). It is fixed
// at the newest version the presets name, so which presets appear never
// depends on the kernel the program happens to run on.
struct SystemVersion {
	uint32_t major;
	uint32_t minor;
};

inline constexpr SystemVersion kReportedSystemVersion {10, 0};

[[nodiscard]] SystemVersion ReportedSystemVersion();

} // namespace vdp
