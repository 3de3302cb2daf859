#pragma once

#include "vd_widgets/dialogs/vd_dialog.h"

class VD_CheckBox;
class VD_String;
class VD_TextControl;
class VD_Wnd;

// The text of a timeline marker, typed in a multi-line field, and, when the caller asks, whether
// the marker belongs to the whole document instead of the current layer. OK writes both back into
// the caller's variables; Cancel leaves them alone.
class MarkerDlog : public VD_Dialog {
public:
	// text and documentWide (null: no such choice) belong to the caller and outlive the dialog.
	MarkerDlog(VD_Wnd* owner, VD_String* text, bool* documentWide);
	~MarkerDlog() override;

	void UpdateValues(bool store) override;

	VD_TextControl* TextField() const { return fField; }
	// Null without the document-wide choice.
	VD_CheckBox* DocumentWideBox() const { return fDocumentWideBox; }

private:
	VD_String* fText;
	bool* fDocumentWide;
	VD_TextControl* fField = nullptr;
	VD_CheckBox* fDocumentWideBox = nullptr;
};
