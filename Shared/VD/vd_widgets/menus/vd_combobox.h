#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Menu;
class VD_PopupMenu;
class VD_StringList;
class VD_TextControl;
struct VD_TextControlSettings;

// A text field joined to a menu button listing choices: a chosen label replaces the field's
// text, or is appended after a separator without repeating a value already there. It has no
// face of its own; its two children draw themselves.
class VD_ComboBox : public VD_BaseWidget {
public:
	// Sent by every choice of the menu.
	static constexpr int32_t MSG_ITEM_CHOSEN = -1026;
	static constexpr const char* kMenuItemsKey = "VDComboBoxMenuItemsKey";
	static constexpr int32_t kButtonWidth = 20;

	// The third argument is not read; the append flag starts clear.
	VD_ComboBox(const VD_TextControlSettings& field, const VD_StringList& choices, bool flag,
	    int32_t followFlags, const char* emptyListText);
	VD_ComboBox(const VD_ComboBox& source);
	~VD_ComboBox() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	const char* Describe() const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	void HandleMessage(VD_Message* message) override;
	std::unique_ptr<VD_View> Clone() const override;
	void SetSize(int32_t width, int32_t height) override;
	void SetSizeQuietly(int32_t width, int32_t height) override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void Layout() override;
	void Relayout() override;
	void EnabledChanged(bool enabled) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;

	const char* Value() const;
	void SetValue(const char* text);
	void SetMenuItems(const VD_StringList& choices);
	void ChooseItem(int32_t index);
	void SizeToFit();

	VD_TextControl* TextField() const { return fField; }
	VD_PopupMenu* MenuButton() const { return fButton; }
	VD_Menu* Menu() const;
	void SetAppends(bool appends) { fAppends = appends ? 1 : 0; }
	bool Appends() const { return fAppends != 0; }
	void SetSeparator(const char* separator) { fSeparator = separator != nullptr ? separator : ""; }
	const VD_String& Separator() const { return fSeparator; }
	void SetAllowsRepeats(bool allows) { fAllowsRepeats = allows; }
	bool AllowsRepeats() const { return fAllowsRepeats; }
	const VD_String& EmptyListText() const { return fEmptyListText; }

private:
	static void _ValueRelay(VD_Object* object, const char* key, void* context, VD_Message* change);
	void _Observe();
	void _StopObserving();
	void _LayoutParts();

	VD_TextControl* fField = nullptr;
	VD_PopupMenu* fButton = nullptr;
	int32_t fAppends = 0;
	VD_String fSeparator;
	VD_String fEmptyListText;
	bool fAllowsRepeats = true;
	bool fObserving = false;
	// Set while the constructor builds the children: layout waits for both.
	bool fLayingOut = false;
};
