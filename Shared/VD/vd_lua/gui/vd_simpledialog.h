#pragma once

#include "vd_widgets/dialogs/vd_dialog.h"

struct lua_State;
class VD_LayoutView;

// A dialog that a script defines: its controls are built by the script in GetLayout, and its
// hooks are the functions of the script table it is registered with: UpdateWidgets (the
// controls are filled), OnValidate (may OK close it; true when the table has none), OnOK (the
// values are taken) and HandleMessage (the controls' own messages).
class VD_SimpleDialog : public VD_Dialog {
public:
	VD_SimpleDialog(const char* title, VD_Wnd* owner);
	~VD_SimpleDialog() override;

	VD_LayoutView* GetLayout() const { return fLayout; }
	// Ties the dialog to a script table of the state; the table is kept until the dialog goes.
	// The table is at `tableIndex` on the stack.
	void Register(lua_State* L, int tableIndex);

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;

private:
	// Calls the table's function with the dialog (and the message when given). Gives 0 when it
	// ran, -3 when the table has no such function, -5 on a script error.
	int _CallScript(const char* function, VD_Message* message, bool* result);

	VD_LayoutView* fLayout;
	lua_State* fState = nullptr;
	int fTableRef = -1;
};
