#include "scripting/pkg_zelto/pkg_zelto.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scripting/inputdeviceevent.h"
#include "scripting/keyevent.h"
#include "scripting/mouseevent.h"
#include "scripting/pkg_zelto/pkg_zelto_folders_p.h"
#include "scripting/pkg_zelto/pkg_zelto_layers_p.h"
#include "scripting/pkg_zelto/pkg_zelto_geometry_p.h"
#include "scripting/pkg_zelto/pkg_zelto_requests_p.h"
#include "scripting/scripthost.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptprefs.h"
#include "scripting/vd_fontpreview.h"
#include "scripting/vd_meshpreview.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/packages/pkg_vd.h"

class K_Mesh;
class KovoDoc;
class KovoLayer;
class KovoView;
class VD_View;

VD_LUA_TYPE(KovoDoc, "KovoDoc");
VD_LUA_TYPE(KovoLayer, "KovoLayer");
VD_LUA_TYPE(VD_View, "VD_View");
VD_LUA_TYPE(KovoView, "KovoView");
VD_LUA_TYPE(MouseEvent, "MouseEvent");
VD_LUA_TYPE(KeyEvent, "KeyEvent");
VD_LUA_TYPE(InputDeviceEvent, "InputDeviceEvent");
VD_LUA_TYPE(ScriptInterface, "ScriptInterface");
VD_LUA_TYPE(ScriptPrefs, "ScriptPrefs");
VD_LUA_TYPE(VD_FontPreview, "VD_FontPreview");
VD_LUA_TYPE(VD_MeshPreview, "VD_MeshPreview");
VD_LUA_TYPE(K_Mesh, "K_Mesh");

namespace {

using namespace vdlua;

// What a script gets for the trailing arguments it leaves out: a preference set or read without
// its value or fallback is false or zero; a preview shape made without its fill is an outline.
constexpr bool kPrefFalse = false;
constexpr int32_t kPrefZero = 0;
constexpr bool kPreviewUnfilled = false;
constexpr bool kNoWarning = false;

constexpr const char* kZeltoTypeNames[] = {"InsertTextParams", "NoteLayer", "MeshLayer",
    "VD_Vector2", "AnimColor", "AnimString", "KeyEvent", "XGraphics", "K_Mesh3D", "VD_Point",
    "VD_View", "ScriptPrefs", "VD_TextList", "K_Mesh", "AnimVec2", "GroupLayer", "MouseEvent",
    "VD_Message", "BoneLayer", "InputDeviceEvent", "AnimBool", "VD_MeshPreview",
    "VD_Graphics_OpenGL_Fixed", "ParticleLayer", "K_Shape", "ScriptInterface", "AnimChannel",
    "K_Skeleton", "VD_Matrix", "VD_Vector3", "VD_Graphics", "K_Style", "AnimVal", "AnimVec3",
    "KovoLayer", "KovoView", "rgb_color", "AudioLayer", "Mesh3DLayer", "SwitchLayer", "ImageLayer",
    "VD_FontPreview", "KovoDoc"};
static_assert(sizeof(kZeltoTypeNames) / sizeof(kZeltoTypeNames[0]) == 43);

struct ZeltoConstant {
	const char* name;
	double value;
};

constexpr ZeltoConstant kAlignConstants[] = {{"ALIGN_LEFT", 0}, {"ALIGN_RIGHT", 1},
    {"ALIGN_HCENTER", 2}, {"ALIGN_TOP", 3}, {"ALIGN_BOTTOM", 4}, {"ALIGN_VCENTER", 5}};

constexpr ZeltoConstant kSearchContextConstants[] = {{"LAYERWND_SEARCHCONTEXT_ALL", 0},
    {"LAYERWND_SEARCHCONTEXT_NAMECONTAINS", 1}, {"LAYERWND_SEARCHCONTEXT_GROUPNAMECONTAINS", 2},
    {"LAYERWND_SEARCHCONTEXT_COMPCONTAINS", 3}, {"LAYERWND_SEARCHCONTEXT_KINDCONTAINS", 4},
    {"LAYERWND_SEARCHCONTEXT_LABELIS", 5}, {"LAYERWND_SEARCHCONTEXT_VISIBILITYIS", 6},
    {"LAYERWND_SEARCHCONTEXT_TIMELINEVISIBILITYIS", 7}, {"LAYERWND_SEARCHCONTEXT_TAGSCONTAIN", 8},
    {"LAYERWND_SEARCHCONTEXT_COMMENTSCONTAIN", 9}, {"LAYERWND_SEARCHCONTEXT_LABEL_GRAY", 0},
    {"LAYERWND_SEARCHCONTEXT_LABEL_RED", 1}, {"LAYERWND_SEARCHCONTEXT_LABEL_ORANGE", 2},
    {"LAYERWND_SEARCHCONTEXT_LABEL_YELLOW", 3}, {"LAYERWND_SEARCHCONTEXT_LABEL_GREEN", 4},
    {"LAYERWND_SEARCHCONTEXT_LABEL_BLUE", 5}, {"LAYERWND_SEARCHCONTEXT_LABEL_PURPLE", 6},
    {"LAYERWND_SEARCHCONTEXT_LABEL_TAN", 7}, {"LAYERWND_SEARCHCONTEXT_LABEL_PINK", 8},
    {"LAYERWND_SEARCHCONTEXT_LABEL_TURQUOISE", 9}, {"LAYERWND_SEARCHCONTEXT_LABEL_CADETBLUE", 10},
    {"LAYERWND_SEARCHCONTEXT_LABEL_CORAL", 11}, {"LAYERWND_SEARCHCONTEXT_VIS_ISVISIBLE", 0},
    {"LAYERWND_SEARCHCONTEXT_VIS_ISNOTVISIBLE", 1},
    {"LAYERWND_SEARCHCONTEXT_VIS_ISORISNOTVISIBILE", 2}};

template <size_t N> void AddConstants(lua_State* L, const ZeltoConstant (&constants)[N])
{
	for (const ZeltoConstant& constant : constants)
		AddConstant(L, constant.name, constant.value);
}

// A pointer field the record does not own: read as a reference (nil for null); written with an
// object of the type, anything else storing null.
template <class C, class V, V* C::*M> struct PointerField {
	static int Get(lua_State* L)
	{
		C* self = static_cast<C*>(CheckObject(L, 1, TypeOf<C>(), "self"));
		PushReference(L, self->*M, TypeOf<V>());
		return 1;
	}
	static int Set(lua_State* L)
	{
		C* self = static_cast<C*>(CheckObject(L, 1, TypeOf<C>(), "self"));
		self->*M = static_cast<V*>(ToObjectOf(L, 2, TypeOf<V>()));
		return 0;
	}
};

template <class C, class V, V* C::*M> void PointerVar(lua_State* L, const char* name)
{
	AddVariable(L, name, &PointerField<C, V, M>::Get, &PointerField<C, V, M>::Set);
}

// Members that reach windows, alerts or panels refuse an interface built on another thread.
void RequireInterfaceThread(lua_State* L, const ScriptInterface& si, const char* member)
{
	if (!si.OnInterfaceThread()) {
		VD_String message("ScriptInterface:%s - only on the interface thread", member);
		RaiseError(L, message.Buffer());
	}
}

bool CheckIfLockedMember(ScriptInterface* self, KovoLayer* layer, bool warn)
{
	return ScriptInterface::CheckIfLocked(layer, warn);
}

int CheckIfLockedWrapper(lua_State* L)
{
	auto* self
	    = static_cast<ScriptInterface*>(CheckObject(L, 1, TypeOf<ScriptInterface>(), "self"));
	if (ArgCount(L) >= 3 && ToBoolean(L, 3))
		RequireInterfaceThread(L, *self, "CheckIfLocked");
	return Method<&CheckIfLockedMember, kNoWarning>(L);
}

void RegisterScriptInterfaceMembers(lua_State* L)
{
	Var<&ScriptInterface::frame>(L, "frame");
	Var<&ScriptInterface::drawingFrame>(L, "drawingFrame");
	Var<&ScriptInterface::layerFrame>(L, "layerFrame");
	Var<&ScriptInterface::drawingLayerFrame>(L, "drawingLayerFrame");
	PointerVar<ScriptInterface, KovoDoc, &ScriptInterface::document>(L, "document");
	PointerVar<ScriptInterface, KovoLayer, &ScriptInterface::layer>(L, "layer");
	PointerVar<ScriptInterface, KovoLayer, &ScriptInterface::drawingLayer>(L, "drawingLayer");
	PointerVar<ScriptInterface, KovoView, &ScriptInterface::view>(L, "view");
	Var<&ScriptInterface::gridOn>(L, "gridOn");
	Var<&ScriptInterface::gridSize>(L, "gridSize");
	AddFunction(L, "CheckIfLocked", &CheckIfLockedWrapper);
	RegisterScriptInterfaceFoldersMembers(L);
	RegisterScriptInterfaceLayerMembers(L);
	RegisterScriptInterfaceGeometryMembers(L);
	RegisterScriptInterfaceRequestMembers(L);
}

void RegisterMouseEventMembers(lua_State* L)
{
	PointerVar<MouseEvent, KovoView, &MouseEvent::view>(L, "view");
	Var<&MouseEvent::pt>(L, "pt");
	Var<&MouseEvent::startPt>(L, "startPt");
	Var<&MouseEvent::vec>(L, "vec");
	Var<&MouseEvent::drawingVec>(L, "drawingVec");
	Var<&MouseEvent::startVec>(L, "startVec");
	Var<&MouseEvent::drawingStartVec>(L, "drawingStartVec");
	Var<&MouseEvent::shiftKey>(L, "shiftKey");
	Var<&MouseEvent::ctrlKey>(L, "ctrlKey");
	Var<&MouseEvent::altKey>(L, "altKey");
	Var<&MouseEvent::penPressure>(L, "penPressure");
	Var<&MouseEvent::doubleClick>(L, "doubleClick");
	Var<&MouseEvent::eraser>(L, "eraser");
}

int GetKeyText(lua_State* L)
{
	auto* self = static_cast<KeyEvent*>(CheckObject(L, 1, TypeOf<KeyEvent>(), "self"));
	PushString(L, self->key.Buffer());
	return 1;
}

// The event keeps a copy: the script's string belongs to the script engine.
int SetKeyText(lua_State* L)
{
	auto* self = static_cast<KeyEvent*>(CheckObject(L, 1, TypeOf<KeyEvent>(), "self"));
	self->SetKey(ToString(L, 2));
	return 0;
}

void RegisterKeyEventMembers(lua_State* L)
{
	PointerVar<KeyEvent, KovoView, &KeyEvent::view>(L, "view");
	AddVariable(L, "key", &GetKeyText, &SetKeyText);
	Var<&KeyEvent::keyCode>(L, "keyCode");
	Var<&KeyEvent::shiftKey>(L, "shiftKey");
	Var<&KeyEvent::ctrlKey>(L, "ctrlKey");
	Var<&KeyEvent::altKey>(L, "altKey");
}

void RegisterInputDeviceEventMembers(lua_State* L)
{
	PointerVar<InputDeviceEvent, KovoView, &InputDeviceEvent::view>(L, "view");
	PointerVar<InputDeviceEvent, VD_Message, &InputDeviceEvent::inputData>(L, "inputData");
	Var<&InputDeviceEvent::shiftKey>(L, "shiftKey");
	Var<&InputDeviceEvent::ctrlKey>(L, "ctrlKey");
	Var<&InputDeviceEvent::altKey>(L, "altKey");
}

void RegisterScriptPrefsMembers(lua_State* L)
{
	Def<&ScriptPrefs::SetBool, kPrefFalse>(L, "SetBool");
	Def<&ScriptPrefs::GetBool, kPrefFalse>(L, "GetBool");
	Def<&ScriptPrefs::SetInt, kPrefZero>(L, "SetInt");
	Def<&ScriptPrefs::GetInt, kPrefZero>(L, "GetInt");
	Def<&ScriptPrefs::SetFloat, kPrefZero>(L, "SetFloat");
	Def<&ScriptPrefs::GetFloat, kPrefZero>(L, "GetFloat");
	Def<&ScriptPrefs::SetString, nullptr>(L, "SetString");
	Def<&ScriptPrefs::GetString, nullptr>(L, "GetString");
}

void Redraw()
{
	SendToMainWindow(kRedrawAllMessage);
}

void NewKeyframe(int32_t command)
{
	if (command >= kFirstTimelineCommand && command <= kLastTimelineCommand)
		SendToMainWindow(command);
}

const char* LocalizeText(const char* key)
{
	return key != nullptr ? Localize(key) : nullptr;
}

// A class with no C++ type of its own here: the script type name only.
void NamedClass(lua_State* L, const char* name, const char* base)
{
	BeginClass(L, name, name, base, nullptr);
	EndClass(L);
}

// Registered once at start, before any engine opens the package; read on engine threads
// afterwards, never changed then.
std::vector<ZeltoBindingFunction>& ZeltoBindings()
{
	static std::vector<ZeltoBindingFunction> sBindings;
	return sBindings;
}

void RegisterZeltoClasses(lua_State* L)
{
	NamedClass(L, "XGraphics", "VD_Graphics_OpenGL_Fixed");
	// The document view lives in the application above this library: the class is named here
	// and the application's binding, when registered, fills it in.
	NamedClass(L, "KovoView", "VD_View");
	AddConstant(L, "MSG_BASE", -40000);
	BeginClassOf<MouseEvent>(L, "MouseEvent", nullptr);
	RegisterMouseEventMembers(L);
	EndClass(L);
	BeginClassOf<KeyEvent>(L, "KeyEvent", nullptr);
	RegisterKeyEventMembers(L);
	EndClass(L);
	BeginClassOf<InputDeviceEvent>(L, "InputDeviceEvent", nullptr);
	RegisterInputDeviceEventMembers(L);
	EndClass(L);
	BeginClassOf<VD_FontPreview, VD_View>(L, "VD_FontPreview", nullptr);
	Def<&VD_FontPreview::SetPreviewText>(L, "SetPreviewText");
	Def<&VD_FontPreview::SetFontName>(L, "SetFontName");
	Def<[](VD_FontPreview* self) { self->UpdateScreen(); }>(L, "Refresh");
	EndClass(L);
	BeginClassOf<VD_MeshPreview, VD_View>(L, "VD_MeshPreview", nullptr);
	Def<&VD_MeshPreview::Mesh>(L, "Mesh");
	Def<&VD_MeshPreview::CreateShape, kPreviewUnfilled>(L, "CreateShape");
	Def<&VD_MeshPreview::AutoZoom>(L, "AutoZoom");
	Def<[](VD_MeshPreview* self) { self->UpdateScreen(); }>(L, "Refresh");
	EndClass(L);
	// The previews belong to nobody until a dialog's layout takes them.
	DefFunction<[](int32_t width, int32_t height) { return new VD_FontPreview(width, height); }>(
	    L, "FontPreview");
	DefFunction<[](int32_t width, int32_t height) { return new VD_MeshPreview(width, height); }>(
	    L, "MeshPreview");
	DefFunction<&Redraw>(L, "Redraw");
	DefFunction<&NewKeyframe>(L, "NewKeyframe");
	DefFunction<&LocalizeText>(L, "Localize");
	DefFunction<&BindingKeyName>(L, "BindingKeyName");
	AddConstants(L, kAlignConstants);
	AddConstants(L, kSearchContextConstants);
	BeginClassOf<ScriptInterface>(L, "ScriptInterface", nullptr);
	RegisterScriptInterfaceMembers(L);
	EndClass(L);
	BeginClassOf<ScriptPrefs>(L, "ScriptPrefs", nullptr);
	RegisterScriptPrefsMembers(L);
	EndClass(L);
}

} // namespace

void RegisterZeltoTypes(lua_State*)
{
	for (const char* name : kZeltoTypeNames)
		RegisterType(name);
}

void AddZeltoBinding(ZeltoBindingFunction function)
{
	if (function == nullptr)
		return;
	std::vector<ZeltoBindingFunction>& bindings = ZeltoBindings();
	if (std::find(bindings.begin(), bindings.end(), function) == bindings.end())
		bindings.push_back(function);
}

int OpenZeltoPackage(lua_State* L)
{
	const int top = lua_gettop(L);
	OpenRuntime(L);
	RegisterZeltoTypes(L);
	BeginModule(L, nullptr);
	BeginModule(L, "KOVO");
	RegisterZeltoClasses(L);
	for (ZeltoBindingFunction binding : ZeltoBindings())
		binding(L);
	EndModule(L);
	EndModule(L);
	lua_settop(L, top);
	return 1;
}

int ZeltoPackageLoader(lua_State* L)
{
	lua_pushcfunction(L, &OpenZeltoPackage);
	lua_pushstring(L, "pkg_zelto");
	if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
		const char* message = lua_tostring(L, -1);
		ConsolePrintError("pkg_zelto: %s", message != nullptr ? message : "cannot open");
		lua_pop(L, 1);
		lua_pushboolean(L, 0);
		return 1;
	}
	lua_pushboolean(L, 1);
	return 1;
}
