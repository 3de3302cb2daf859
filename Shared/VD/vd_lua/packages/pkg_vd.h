#pragma once

#include "vd_lua/bind/vd_luabind.h"

class VD_Vector2;
class VD_Vector3;
class VD_Point;
class VD_Rect;
class VD_ColorVector;
struct rgb_color;
class VD_String;
class VD_BBox;
class VD_Matrix;
class VD_Path;
class VD_Message;

// Script type names of the framework's value types, shared by every package that takes or
// gives them.
VD_LUA_TYPE(VD_Vector2, "VD_Vector2");
VD_LUA_TYPE(VD_Vector3, "VD_Vector3");
VD_LUA_TYPE(VD_Point, "VD_Point");
VD_LUA_TYPE(VD_Rect, "VD_Rect");
VD_LUA_TYPE(VD_ColorVector, "VD_ColorVector");
VD_LUA_TYPE(rgb_color, "rgb_color");
VD_LUA_TYPE(VD_String, "VD_String");
VD_LUA_TYPE(VD_BBox, "VD_BBox");
VD_LUA_TYPE(VD_Matrix, "VD_Matrix");
VD_LUA_TYPE(VD_Path, "VD_Path");
VD_LUA_TYPE(VD_Message, "VD_Message");

// The package pkg_vd: the module VD with the value classes Vector2, Vector3, Point, Rect,
// ColorVector, rgb_color, String, BBox and Matrix, each with its collector. Leaves the stack as it found it.
int OpenVDPackage(lua_State* L);
