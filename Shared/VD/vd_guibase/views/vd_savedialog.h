#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_filedialogs.h"

class VD_Message;
class VD_Wnd;

// Runs the system's save chooser of document formats and keeps its answer: the chosen path
// and the id of the chosen format.
class VD_SaveDialog : public VD_Handler {
public:
	// The code of the chooser's answer to the dialog.
	static constexpr int32_t kAnswerCode = int32_t(0xDEADBEEF);

	VD_SaveDialog();
	~VD_SaveDialog() override;

	// A new dialog with empty texts, no formats, initial format 0 and no chosen path.
	[[nodiscard]] static std::unique_ptr<VD_SaveDialog> CreateSaveDialog();

	void AddFormat(const VD_DocumentFormat& format);
	void SetDefaultName(const char* name);
	void SetFolder(const VD_Path& folder);
	void SetFormatIndex(int32_t format);
	VD_Path GetPath() const;
	int32_t ChosenFormat() const { return fChosenFormat; }

	// Shows the chooser over the owner (may be null); true when a path was chosen.
	bool RunSaveDialog(VD_Wnd* owner);

	void HandleMessage(VD_Message* message) override;

	std::vector<VD_DocumentFormat> fFormats;
	VD_String fTitle;
	VD_String fDefaultName;
	VD_Path fFolder;
	int32_t fInitialFormat = 0;
	int32_t fChosenFormat = 0;
	VD_Path fChosenPath;
};
