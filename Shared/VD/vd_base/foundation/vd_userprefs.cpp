#include "vd_base/foundation/vd_userprefs.h"

#include <string>

#include "vd_base/foundation/vd_path.h"
#include "vd_platform/fs/vdp_folders.h"

namespace {

constexpr char kMakerFolder[] = "Vardel";
constexpr char kApplicationName[] = "Kovo";

} // namespace

namespace Kovo {

VD_Path UserPrefsDir()
{
	std::string config = vdp::ConfigHome();
	if (config.empty())
		return GetApplicationFolder();
	VD_Path folder(config.c_str());
	folder.Append(kMakerFolder);
	folder.Append(kApplicationName);
	// A folder that cannot be made is still the answer: the reads and writes under it then
	// fail as they would for any unwritable place.
	(void)folder.CreateFolder(false, true);
	return folder;
}

} // namespace Kovo
