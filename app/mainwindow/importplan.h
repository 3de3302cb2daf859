#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_path.h"

// One file of a general import: the import command it goes to, and whether it is one of
// several files of its kind.
struct ImportStep {
	int32_t code;
	VD_Path path;
	bool oneOfMany;
};

// The general import's commands for the files, in the files' order; files of no known kind
// (brushes included) have none.
std::vector<ImportStep> PlanGeneralImport(const std::vector<VD_Path>& files);
