#include "developer/markerfiles.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

// -1 not looked up yet, 0 off, 1 on; atomic so that a first query racing another stays
// defined (both store the same answer).
std::atomic<int32_t> sMarkerFileSelection {-1};
std::atomic<int32_t> sMarkerDebugMode {-1};
std::atomic<int32_t> sMarkerTestMode {-1};

bool MarkerSwitch(std::atomic<int32_t>& cached, std::initializer_list<const char*> names)
{
	int32_t answer = cached.load();
	if (answer == -1) {
		answer = 0;
		for (const char* name : names) {
			if (MarkerFileExists(name)) {
				answer = 1;
				break;
			}
		}
		cached.store(answer);
	}
	return answer == 1;
}

} // namespace

bool MarkerFileExists(const char* name)
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr || name == nullptr || name[0] == '\0')
		return false;
	const VD_Path folder = app->GetSharedDataFolder();
	if (folder.IsEmpty())
		return false;
	VD_String path(folder);
	if (!path.EndsWith("/") && name[0] != '/')
		path.Append("/");
	path.Append(name);
	return VD_Path(path).IsFile();
}

bool IsFileFormatSelectionModeEnabled()
{
	return MarkerSwitch(sMarkerFileSelection, {"EnableFileFormatSelectionMode.txt"});
}

bool IsDebugModeEnabled()
{
	return MarkerSwitch(sMarkerDebugMode, {"EnableDebugMenu.txt", "EnableDebugMode.txt"});
}

bool IsTestModeEnabled()
{
	return MarkerSwitch(sMarkerTestMode, {"EnableTestMenu.txt", "EnableTestMode.txt"});
}
