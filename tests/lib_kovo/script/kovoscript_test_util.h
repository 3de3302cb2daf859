#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib_kovo/layers/kovomodelstate.h"
#include "lua/luatestconsole.h"
#include "vd_lua/lua/vd_luaengine.h"

struct lua_State;

// An engine with the framework packages, pkg_kovo and the module "kovotest", a capturing console
// and the program-wide settings at their start-up defaults (restored afterwards).
//
// kovotest gives the cases model objects to hold: channel(kind) ("val", "vec2", "color", "bool",
// "string", "vec3"), shape(), access(path) (a file reference), model() (a 3D layer holding a
// triangle: the layer, its options, mesh, face and default material), tracked() (an image layer
// and its tracking point), vectorLayer() (a vector layer in no document and its mesh),
// vectorDocument() (a 640 x 480 document with a current vector layer and one style: the
// document, layer, mesh and style), emptyCurve(mesh) (a curve without points added to the mesh),
// addShape(mesh, name) (a new shape appended to the mesh), layerOfKind(type, className, name) (a
// new layer of that layer type, outside any document, pushed as className, named when a name is
// given) and adopt(group, layer) (moves such a layer into the group); destroy(object) destroys
// one of them (a layer with all it owns) as the model would; use(object, className) raises the
// error a member of the class raises on the object (none while it lives); liveAllocations()
// counts script-owned allocations. document(path) is a document whose file is at the path and
// setPath(document, path) gives it another; referTo(layer, path, second) gives an image (its
// second reference when `second`), audio or 3D layer that file with a file reference as the
// model keeps one; uses(access) answers a reference's use count and in-memory copy's length.
class KovoScriptHarness {
public:
	KovoScriptHarness();
	~KovoScriptHarness();
	KovoScriptHarness(const KovoScriptHarness&) = delete;
	KovoScriptHarness& operator=(const KovoScriptHarness&) = delete;

	VD_LuaEngine& Engine() { return *fEngine; }
	lua_State* State() { return fEngine->State(); }
	LuaTestConsole& Console() { return fConsole; }
	// Runs script text; the error message, or "" when it ran.
	std::string Run(const char* text);

private:
	KovoModelState fSavedState;
	int32_t fSavedDefaultInterp;
	bool fSavedAutoNaming;
	LuaTestConsole fConsole;
	// The engine goes before the objects the scripts held.
	std::unique_ptr<VD_LuaEngine> fEngine;
};

// Lines of the package's name list (comments and blank lines left out), each split in words.
std::vector<std::vector<std::string>> KovoNameListEntries();

// Calls the script's global sweep_member(class, name, isVariable) for every function and
// variable of the name list whose class `wanted` takes. Gives the classes swept; a call that
// ends in an error the member did not catch fails the test.
std::set<std::string> SweepListedMembers(
    KovoScriptHarness& harness, const std::function<bool(const std::string&)>& wanted);
