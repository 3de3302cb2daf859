#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoLayer;
class VD_TextControl;
class VD_Wnd;

// Asks for an action's name and its optional pose key (a shortcut letter) when the Actions
// panel creates or renames an action. The caller owns the name and the key; they change only
// when OK passes validation.
class NewActionDlog : public VD_Dialog {
public:
	NewActionDlog(VD_String& name, int32_t& poseKey, VD_Wnd* parent, KovoLayer* layer);
	~NewActionDlog() override;

	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_TextControl* NameField() const { return fNameField; }
	VD_TextControl* KeyField() const { return fKeyField; }
	const VD_String& InitialName() const { return fInitialName; }

	// The text with every double quote taken out.
	static VD_String WithoutQuotes(const char* text);
	// The key field's text as a pose key: its first character after leading blanks, in upper
	// case; 0 for none.
	static int32_t PoseKeyOf(const char* text);

private:
	KovoLayer* fLayer;
	VD_String& fName;
	VD_String fInitialName;
	int32_t& fPoseKey;
	VD_TextControl* fNameField = nullptr;
	VD_TextControl* fKeyField = nullptr;
};
