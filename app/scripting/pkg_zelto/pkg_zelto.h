#pragma once

struct lua_State;

// The package pkg_zelto: the application side of the module KOVO, opened after pkg_kovo into
// the same table. The classes KovoView, XGraphics, MouseEvent, KeyEvent, InputDeviceEvent,
// VD_FontPreview, VD_MeshPreview, ScriptInterface and ScriptPrefs, the functions Redraw,
// NewKeyframe, Localize and BindingKeyName, and the constants MSG_BASE, ALIGN_... and
// LAYERWND_SEARCHCONTEXT_....

// Registers everything, leaving the stack as it found it; returns 1. Its argument (the package
// name) is not read. Call it through a protected call (VD_LuaEngine::OpenPackage).
int OpenZeltoPackage(lua_State* L);
// The package's opener as a module loader: opens it through a nested call, one result.
int ZeltoPackageLoader(lua_State* L);
// The package's type names, each with its "const " twin; names registered before are reused.
void RegisterZeltoTypes(lua_State* L);

// Bindings of classes that live above this library (the document view, KovoView): each runs
// inside the module KOVO, after the package's own classes, in every engine opened afterwards.
// Registered once at start, before the first engine opens; a function registered twice runs
// once.
using ZeltoBindingFunction = void (*)(lua_State* L);
void AddZeltoBinding(ZeltoBindingFunction function);

// The main window's message codes the module functions send, and the timeline's command range
// NewKeyframe passes on.
inline constexpr int kRedrawAllMessage = 1001;
inline constexpr int kFirstTimelineCommand = 10000;
inline constexpr int kLastTimelineCommand = 10134;
