#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_path.h"

class VD_Message;

// The small preferences file "renderoptions.settings", shared by the render-option dialogs and
// the batch exporter (other processes among them): the default configuration's name, recent
// profiles and the time of the last save. Users Load, change their own key and Save the whole.
class RenderOptionsPrefs : public VD_Handler {
public:
	static constexpr const char* kFileName = "renderoptions.settings";
	static constexpr const char* kDefaultConfigKey = "BatchRenderDefaultRenderConfig";
	static constexpr const char* kLastUpdateKey = "renderoptionsprefs_lastupdate_time";
	static constexpr const char* kRecentProfilesKey = "RecentExportProfiles";

	// Result codes of Save.
	static constexpr int32_t kNoPath = -3;
	// The file exists but could not be read, so saving would lose what it holds; or the write
	// failed.
	static constexpr int32_t kNotSaved = -5;

	// The file inside the folder; a null folder gives no path.
	explicit RenderOptionsPrefs(const char* folder);
	~RenderOptionsPrefs() override;

	const VD_Path& Path() const { return fPath; }

	void HandleMessage(VD_Message* message) override;

	// False without a path. Otherwise the message is emptied, filled from the file when there is
	// one and stamped with the current time.
	bool Load(VD_Message& message);
	// Stamps the time and writes the message whole (through a temporary file): 0, kNoPath, or
	// kNotSaved.
	[[nodiscard]] int32_t Save(VD_Message& message);
	// The default configuration's name as the file holds it; empty for the factory defaults.
	VD_String DefaultConfigurationName();

private:
	VD_Path fPath;
	// Set when the last Load found a file it could not read.
	bool fUnreadable = false;
};
