#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_point.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class VD_Button;
class VD_ComboBox;
class VD_DynamicText;
class VD_LayoutView;
class VD_TextControl;

// The small pop-up that adds tags to the selected layers, removes tags from them, replaces
// their tags, or sets their comments. A pop-up made for comments stays in that mode; one made
// for tags switches between Add, Remove and Set. Only OK changes the document.
class EditTagsPopup : public VD_Dialog {
public:
	enum Mode : int32_t { kAdd, kRemove, kSet, kComments };

	explicit EditTagsPopup(bool comments);
	~EditTagsPopup() override;

	void HandleMessage(VD_Message* message) override;
	void DoPopup(VD_Wnd* window, VD_Point where, bool closeOnlyOnCancel) override;
	void UpdateValues(bool store) override;

	void SetRemoveMode(bool remove);
	// Remove mode off, set mode on, with the Set prompt and button, OK as default.
	void SetSetMode();
	void SetDocument(KovoDoc* document) { fDoc = document; }
	KovoDoc* Document() const { return fDoc; }
	Mode CurrentMode() const;

	// The entered text of a mode applied to the document's selected layers (the current layer
	// when fewer than two are selected): at most one undo step, none when nothing changes.
	static void Apply(KovoDoc* document, Mode mode, const char* entered);
	// White space off both ends; every ", " becomes "," unless for comments.
	static VD_String NormalizedEntry(const char* text, bool comments);
	// The tags after adding or removing the entered ones; false when they do not change.
	static bool AddTags(const VD_String& tags, const VD_String& entered, VD_String& result);
	static bool RemoveTags(const VD_String& tags, const VD_String& entered, VD_String& result);

	VD_DynamicText* Prompt() const { return fPrompt; }
	VD_TextControl* TextField() const { return fTextField; }
	VD_ComboBox* TagChooser() const { return fTagChooser; }
	VD_Button* OKButtonView() const { return fOK; }
	// The entry field in use for the current mode.
	VD_View* EntryField() const;

private:
	void _PrepareFields();
	void _Commit();
	void _CloseAfter();
	bool _ChooserInTree() const;

	const bool fComments;
	bool fRemoveMode = false;
	bool fSetMode = false;
	bool fCommitting = false;
	KovoDoc* fDoc = nullptr;
	VD_LayoutView* fLayout = nullptr;
	VD_DynamicText* fPrompt = nullptr;
	VD_TextControl* fTextField = nullptr;
	// Owned while out of the view tree.
	VD_ComboBox* fTagChooser = nullptr;
	VD_Button* fOK = nullptr;
	VD_Button* fCancel = nullptr;
	VD_Point fFieldPosition;
};
