#pragma once

struct lua_State;

// The package pkg_kovo: the document model for scripts. The global table gets the class
// InsertTextParams and the constants LAYER_COMP_ACTIVATE, LAYER_COMP_DEACTIVATE and
// LAYER_COMP_SET; the module KOVO (an existing table of that name is reused) gets the other 41
// classes with their bases and collectors and the remaining 116 constants. Open it after pkg_vd.

// The package's loader as a module opener: opens the package through a nested call and gives
// one result.
int KovoPackageLoader(lua_State* L);
// Registers everything, leaving the stack as it found it; returns 1. Its argument (the package
// name) is not read. Call it through a protected call (VD_LuaEngine::OpenPackage).
int OpenKovoPackage(lua_State* L);
// Registers the package's 56 type names, each with its "const " twin; names an earlier
// package registered are reused.
void RegisterKovoTypes(lua_State* L);
