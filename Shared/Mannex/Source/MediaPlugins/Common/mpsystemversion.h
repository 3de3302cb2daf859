#pragma once

#include <cstdint>

// Reports the running system's major and minor version; false when it cannot tell.
using MPSystemVersionQuery = bool (*)(uint32_t* major, uint32_t* minor);

// The version presets compare their required system version with: the platform layer's one
// fixed version (never the kernel's) unless a query is installed.
[[nodiscard]] bool SystemVersion(uint32_t* major, uint32_t* minor);
// Replaces the query (tests pin a version); null restores the platform's.
void SetSystemVersionQuery(MPSystemVersionQuery query);
