#pragma once

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoLayer;
class VD_TextControl;
class VD_Wnd;

// Asks for another name when an imported action file carries a name the layer already has.
// The caller owns the name; it changes only when OK passes validation.
class DuplicateActionDlog : public VD_Dialog {
public:
	DuplicateActionDlog(VD_String& name, VD_Wnd* parent, KovoLayer* layer);
	~DuplicateActionDlog() override;

	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_TextControl* NameField() const { return fNameField; }

private:
	KovoLayer* fLayer;
	VD_String& fName;
	VD_String fInitialName;
	VD_TextControl* fNameField = nullptr;
};
