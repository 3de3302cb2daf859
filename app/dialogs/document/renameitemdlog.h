#pragma once

#include <string>

#include "vd_widgets/dialogs/vd_dialog.h"

class VD_DynamicText;
class VD_Path;
class VD_TextControl;
class VD_Wnd;

// Rename: asks for a new name for a file and rewrites the opener's path to the same folder, the
// new name and the old extension (lower case). It only computes the path; the opener renames the
// file. A blank name, "." or "..", or a name with control characters is refused in the dialog
// itself, which stays open; characters files may not carry become underscores.
class RenameItemDlog : public VD_Dialog {
public:
	// path is the opener's and must outlive the dialog; it is rewritten when Rename is applied.
	RenameItemDlog(VD_Path* path, VD_Wnd* owner);
	~RenameItemDlog() override;

	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_TextControl* NameField() const { return fName; }
	VD_DynamicText* MessageLine() const { return fMessage; }

	// White space (isspace) off the end, then off the start; a run that touches a non-ASCII
	// byte (a character of 128 or above) is kept.
	static std::string StripName(const std::string& name);
	// Whether the typed name, stripped, may name a file.
	static bool IsValidName(const std::string& typed);
	// The folder of path, then the typed name made safe, then path's extension.
	static std::string NewPath(const VD_Path& path, const std::string& typed);

private:
	VD_Path* fPath;
	VD_TextControl* fName = nullptr;
	VD_DynamicText* fMessage = nullptr;
};
