#pragma once

struct lua_State;

// The package pkg_vd_gui: the module VD.GUI (nested in VD) with the views, widgets, dialogs and
// graphics classes scripts build dialogs from. Leaves the stack as it found it.
int OpenVDGUIPackage(lua_State* L);
