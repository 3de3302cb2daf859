#pragma once

struct lua_State;

// The package pkg_vd_gui: the module VD.GUI (nested in VD) with the views, widgets, dialogs and
// graphics classes scripts build dialogs from, their factories and constants, and the file
// choosers. Leaves the stack as it found it.
int OpenVDGUIPackage(lua_State* L);

// The global SimpleDialogRegister(dialog, table): ties a script dialog to the table whose
// functions are its hooks.
int SimpleDialogRegister(lua_State* L);
