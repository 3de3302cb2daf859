#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_view.h"

class ActionList;
class VD_Button;
class VD_CheckBox;
class VD_TabBar;
class VD_TextControl;

// The content of the Actions panel: the command buttons, the Sort box, the search field, the
// filter tabs and the list, laid out from the top left.
class ActionView : public VD_View {
public:
	enum ButtonIndex : int32_t {
		kNewButton = 0,
		kInsertRefButton,
		kInsertCopyButton,
		kDeleteButton,
		kImportButton,
		kExportButton,
		kButtonCount
	};

	ActionView(int32_t width, int32_t height);
	~ActionView() override;
	ActionView(const ActionView&) = delete;
	ActionView& operator=(const ActionView&) = delete;

	void Draw() override;

	// Null outside the six buttons.
	VD_Button* Button(int32_t index) const;
	// The button that sends the panel code, null for any other code.
	VD_Button* ButtonFor(int32_t message) const;
	VD_CheckBox* SortCheck() const { return fSortCheck; }
	VD_TextControl* SearchField() const { return fSearchField; }
	VD_TabBar* FilterTabs() const { return fFilterTabs; }
	ActionList* List() const { return fList; }

private:
	VD_Button* fButtons[kButtonCount] = {};
	VD_CheckBox* fSortCheck = nullptr;
	VD_TextControl* fSearchField = nullptr;
	VD_TabBar* fFilterTabs = nullptr;
	ActionList* fList = nullptr;
};
