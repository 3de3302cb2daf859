#include "script/kovoscript_test_util.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/script/pkg_kovo.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

// The objects the scripts were given, destroyed with the harness or by kovotest.destroy.
struct KovoTestObjects {
	std::vector<std::unique_ptr<AnimChannel>> channels;
	std::vector<std::unique_ptr<K_Shape>> shapes;
	std::vector<std::unique_ptr<VD_SecureAccess>> accesses;
	std::vector<std::unique_ptr<KovoLayer>> layers;
	std::vector<std::unique_ptr<KovoDoc>> documents;
};

KovoTestObjects& TestObjects()
{
	static KovoTestObjects sObjects;
	return sObjects;
}

int KovoTestChannel(lua_State* L)
{
	const char* kind = luaL_checkstring(L, 1);
	auto& channels = TestObjects().channels;
	auto keep = [&](auto channel) {
		using T = typename decltype(channel)::element_type;
		T* raw = channel.get();
		channels.push_back(std::move(channel));
		vdlua::PushReference(L, raw, vdlua::TypeOf<T>());
	};
	const std::string name = kind;
	if (name == "val")
		keep(std::make_unique<AnimVal>());
	else if (name == "vec2")
		keep(std::make_unique<AnimVec2>());
	else if (name == "color")
		keep(std::make_unique<AnimColor>());
	else if (name == "bool")
		keep(std::make_unique<AnimBool>());
	else if (name == "string")
		keep(std::make_unique<AnimString>());
	else if (name == "vec3")
		keep(std::make_unique<AnimVec3>());
	else
		return luaL_error(L, "no channel kind %s", kind);
	return 1;
}

int KovoTestShape(lua_State* L)
{
	auto shape = std::make_unique<K_Shape>();
	K_Shape* raw = shape.get();
	TestObjects().shapes.push_back(std::move(shape));
	vdlua::PushReference(L, raw, vdlua::TypeOf<K_Shape>());
	return 1;
}

int KovoTestAccess(lua_State* L)
{
	auto access = std::make_unique<VD_SecureAccess>(luaL_optstring(L, 1, ""));
	VD_SecureAccess* raw = access.get();
	TestObjects().accesses.push_back(std::move(access));
	vdlua::PushReference(L, raw, vdlua::TypeOf<VD_SecureAccess>());
	return 1;
}

int KovoTestModel(lua_State* L)
{
	auto layer = std::make_unique<Mesh3DLayer>();
	K_Mesh3D* mesh = layer->Mesh();
	mesh->AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh->AddPoint(VD_Vector3(1.0f, 0.0f, 0.0f));
	mesh->AddPoint(VD_Vector3(0.0f, 1.0f, 0.0f));
	mesh->AddFace(0, 1, 2);
	vdlua::PushReference(L, layer.get(), vdlua::TypeOf<Mesh3DLayer>());
	vdlua::PushReference(L, &layer->Options(), vdlua::TypeOf<Mesh3DOptions>());
	vdlua::PushReference(L, mesh, vdlua::TypeOf<K_Mesh3D>());
	vdlua::PushReference(L, mesh->Face(0), vdlua::TypeOf<K_Face3D>());
	vdlua::PushReference(L, mesh->Material(0), vdlua::TypeOf<K_Material3D>());
	TestObjects().layers.push_back(std::move(layer));
	return 5;
}

int KovoTestTracked(lua_State* L)
{
	auto layer = std::make_unique<ImageLayer>();
	auto point = std::make_unique<TrackingPoint>(0);
	TrackingPoint* raw = point.get();
	layer->AdoptTrackingPoint(std::move(point));
	vdlua::PushReference(L, layer.get(), vdlua::TypeOf<ImageLayer>());
	vdlua::PushReference(L, raw, "TrackingPoint");
	TestObjects().layers.push_back(std::move(layer));
	return 2;
}

// A document 480 pixels high holding one vector layer (current) and one style named "Doc
// style": the document, the layer, its mesh and the style.
int KovoTestVectorDocument(lua_State* L)
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(640, 480);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	(void)document->AddLayer(std::move(owned));
	document->SetCurrentLayer(layer);
	auto style = std::make_unique<K_Style>();
	style->fName.Set("Doc style");
	K_Style* styleRaw = style.get();
	document->AddStyle(std::move(style));
	vdlua::PushReference(L, document.get(), vdlua::TypeOf<KovoDoc>());
	vdlua::PushReference(L, layer, vdlua::TypeOf<MeshLayer>());
	vdlua::PushReference(L, layer->Mesh(), vdlua::TypeOf<K_Mesh>());
	vdlua::PushReference(L, styleRaw, vdlua::TypeOf<K_Style>());
	TestObjects().documents.push_back(std::move(document));
	return 4;
}

// A free-standing vector layer (in no document): the layer and its mesh.
int KovoTestVectorLayer(lua_State* L)
{
	auto layer = std::make_unique<MeshLayer>();
	vdlua::PushReference(L, layer.get(), vdlua::TypeOf<MeshLayer>());
	vdlua::PushReference(L, layer->Mesh(), vdlua::TypeOf<K_Mesh>());
	TestObjects().layers.push_back(std::move(layer));
	return 2;
}

// A curve without points appended to the given mesh.
int KovoTestEmptyCurve(lua_State* L)
{
	auto* mesh = static_cast<K_Mesh*>(vdlua::CheckObject(L, 1, vdlua::TypeOf<K_Mesh>(), "mesh"));
	K_Curve* curve = mesh->AddCurve(std::make_unique<K_Curve>());
	vdlua::PushReference(L, curve, vdlua::TypeOf<K_Curve>());
	return 1;
}

// A new shape with the given name appended to the given mesh.
int KovoTestAddShape(lua_State* L)
{
	auto* mesh = static_cast<K_Mesh*>(vdlua::CheckObject(L, 1, vdlua::TypeOf<K_Mesh>(), "mesh"));
	auto shape = std::make_unique<K_Shape>();
	shape->SetName(luaL_optstring(L, 2, ""));
	K_Shape* added = mesh->AddShape(std::move(shape));
	vdlua::PushReference(L, added, vdlua::TypeOf<K_Shape>());
	return 1;
}

// A layer of a kind (the layer type constants), held for the script like model's layers.
int KovoTestLayerOfKind(lua_State* L)
{
	std::unique_ptr<KovoLayer> layer;
	switch (static_cast<int32_t>(luaL_checkinteger(L, 1))) {
	case 1:
		layer = std::make_unique<MeshLayer>();
		break;
	case 2:
		layer = std::make_unique<ImageLayer>();
		break;
	case 3:
		layer = std::make_unique<GroupLayer>();
		break;
	case 4:
		layer = std::make_unique<BoneLayer>();
		break;
	case 5:
		layer = std::make_unique<SwitchLayer>();
		break;
	case 6:
		layer = std::make_unique<ParticleLayer>();
		break;
	case 7:
		layer = std::make_unique<NoteLayer>();
		break;
	case 8:
		layer = std::make_unique<Mesh3DLayer>();
		break;
	case 9:
		layer = std::make_unique<AudioLayer>();
		break;
	default:
		return luaL_error(L, "no layer kind %d", static_cast<int>(lua_tointeger(L, 1)));
	}
	if (const char* name = luaL_optstring(L, 3, nullptr))
		layer->SetName(name);
	KovoLayer* raw = layer.get();
	TestObjects().layers.push_back(std::move(layer));
	vdlua::PushReference(L, raw, vdlua::FindType(luaL_checkstring(L, 2)));
	return 1;
}

// Moves a layer made by layerOfKind into a group (at the end of its children).
int KovoTestAdopt(lua_State* L)
{
	auto* group = static_cast<GroupLayer*>(vdlua::ToObject(L, 1));
	const void* child = vdlua::ToObject(L, 2);
	auto& layers = TestObjects().layers;
	auto found = std::find_if(layers.begin(), layers.end(),
	    [&](const std::unique_ptr<KovoLayer>& item) { return item.get() == child; });
	if (group == nullptr || found == layers.end())
		return luaL_error(L, "adopt needs a group and a layer of layerOfKind");
	std::unique_ptr<KovoLayer> owned = std::move(*found);
	layers.erase(found);
	(void)group->AddLayer(std::move(owned), true);
	return 0;
}

int KovoTestUse(lua_State* L)
{
	const vdlua::TypeInfo* type = vdlua::FindType(luaL_checkstring(L, 2));
	if (type == nullptr)
		return luaL_error(L, "no type %s", lua_tostring(L, 2));
	(void)vdlua::CheckObject(L, 1, type, "self");
	return 0;
}

template <class T> bool DestroyFrom(std::vector<std::unique_ptr<T>>& list, const void* object)
{
	auto found = std::find_if(list.begin(), list.end(),
	    [&](const std::unique_ptr<T>& item) { return item.get() == object; });
	if (found == list.end())
		return false;
	list.erase(found);
	return true;
}

int KovoTestDestroy(lua_State* L)
{
	const void* object = vdlua::ToObject(L, 1);
	KovoTestObjects& objects = TestObjects();
	const bool destroyed = DestroyFrom(objects.channels, object)
	    || DestroyFrom(objects.shapes, object) || DestroyFrom(objects.accesses, object)
	    || DestroyFrom(objects.layers, object) || DestroyFrom(objects.documents, object);
	lua_pushboolean(L, destroyed);
	return 1;
}

// A document whose file is at the path (none for an empty path).
int KovoTestDocument(lua_State* L)
{
	auto document = std::make_unique<KovoDoc>();
	document->SetFilePath(luaL_optstring(L, 1, ""));
	vdlua::PushReference(L, document.get(), vdlua::TypeOf<KovoDoc>());
	TestObjects().documents.push_back(std::move(document));
	return 1;
}

int KovoTestSetPath(lua_State* L)
{
	auto* document = static_cast<KovoDoc*>(
	    vdlua::CheckObject(L, 1, vdlua::TypeOf<KovoDoc>(), "document"));
	document->SetFilePath(luaL_checkstring(L, 2));
	return 0;
}

// Gives an image layer (first or second reference), an audio layer or a 3D layer a file and a
// reference to it, as the model holds one.
int KovoTestReferTo(lua_State* L)
{
	auto* layer = static_cast<KovoLayer*>(
	    vdlua::CheckObject(L, 1, vdlua::TypeOf<KovoLayer>(), "layer"));
	const char* path = luaL_checkstring(L, 2);
	auto ref = std::make_shared<VD_FileRef>(path);
	if (auto* image = dynamic_cast<ImageLayer*>(layer)) {
		if (!lua_toboolean(L, 3))
			image->SetSourceImage(path);
		image->SetSourceFileRef(lua_toboolean(L, 3) ? 1 : 0, std::move(ref));
	} else if (auto* audio = dynamic_cast<AudioLayer*>(layer)) {
		(void)audio->SetAudioFile(path, false, false, ref);
	} else if (auto* model = dynamic_cast<Mesh3DLayer*>(layer)) {
		model->SetSourceMesh(path, false, ref);
	} else {
		return luaL_error(L, "no file reference for this kind of layer");
	}
	return 0;
}

// The use count and the in-memory copy's length of a file reference.
int KovoTestUses(lua_State* L)
{
	auto* access = static_cast<VD_SecureAccess*>(
	    vdlua::CheckObject(L, 1, vdlua::TypeOf<VD_SecureAccess>(), "access"));
	lua_pushinteger(L, access->UseCount());
	lua_pushinteger(L, access->GrantLength());
	return 2;
}

int KovoTestLiveAllocations(lua_State* L)
{
	lua_pushnumber(L, static_cast<double>(vdlua::LiveAllocations()));
	return 1;
}

// The cases' small helpers, in Lua as the cases are.
constexpr const char* kKovoTestHelpers = R"lua(
function kovotest.vec(x, y)
  local v = VD.Vector2:new()
  v:Set(x, y)
  tolua.takeownership(v)
  return v
end
function kovotest.near(a, b, tolerance) return math.abs(a - b) < (tolerance or 1e-4) end
-- A member called as a careless script might: on its object, without one, on nil, on a string.
function kovotest.callAnyhow(f, object, args, count)
  pcall(f, object, table.unpack(args, 1, count))
  pcall(f)
  pcall(f, nil, table.unpack(args, 1, count))
  pcall(f, "text", table.unpack(args, 1, count))
end
)lua";

int OpenKovoTestPackage(lua_State* L)
{
	static const luaL_Reg kFunctions[] = {
	    {"channel", &KovoTestChannel},
	    {"shape", &KovoTestShape},
	    {"access", &KovoTestAccess},
	    {"model", &KovoTestModel},
	    {"tracked", &KovoTestTracked},
	    {"vectorDocument", &KovoTestVectorDocument},
	    {"vectorLayer", &KovoTestVectorLayer},
	    {"emptyCurve", &KovoTestEmptyCurve},
	    {"addShape", &KovoTestAddShape},
	    {"layerOfKind", &KovoTestLayerOfKind},
	    {"adopt", &KovoTestAdopt},
	    {"use", &KovoTestUse},
	    {"destroy", &KovoTestDestroy},
	    {"liveAllocations", &KovoTestLiveAllocations},
	    {"document", &KovoTestDocument},
	    {"setPath", &KovoTestSetPath},
	    {"referTo", &KovoTestReferTo},
	    {"uses", &KovoTestUses},
	    {nullptr, nullptr},
	};
	luaL_newlib(L, kFunctions);
	lua_setglobal(L, "kovotest");
	if (luaL_dostring(L, kKovoTestHelpers) != LUA_OK)
		return lua_error(L);
	return 0;
}

} // namespace

KovoScriptHarness::KovoScriptHarness()
    : fSavedState(KovoModelState::Instance())
    , fSavedDefaultInterp(InterpSetting::DefaultInterp())
    , fSavedAutoNaming(K_Mesh::AutoNaming())
{
	KovoModelState::Instance().ApplyPreferenceDefaults();
	fEngine = std::make_unique<VD_LuaEngine>();
	(void)fEngine->OpenFrameworkPackages();
	(void)fEngine->OpenPackage(&OpenKovoPackage, "pkg_kovo");
	(void)fEngine->OpenPackage(&OpenKovoTestPackage, "kovotest");
}

KovoScriptHarness::~KovoScriptHarness()
{
	fEngine.reset();
	TestObjects() = KovoTestObjects();
	KovoModelState::Instance() = fSavedState;
	InterpSetting::SetDefaultInterp(fSavedDefaultInterp);
	K_Mesh::SetAutoNaming(fSavedAutoNaming);
}

std::string KovoScriptHarness::Run(const char* text)
{
	VD_ScriptLock lock;
	lua_State* L = State();
	if (luaL_loadstring(L, text) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
		const char* message = lua_tostring(L, -1);
		std::string error = message != nullptr ? message : "error";
		lua_pop(L, 1);
		return error;
	}
	return "";
}

std::vector<std::vector<std::string>> KovoNameListEntries()
{
	std::vector<std::vector<std::string>> entries;
	std::ifstream file(KOVO_PKG_KOVO_NAMES);
	std::string line;
	while (std::getline(file, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		std::istringstream words(line);
		std::vector<std::string> entry;
		for (std::string word; words >> word;)
			entry.push_back(word);
		entries.push_back(entry);
	}
	return entries;
}

std::set<std::string> SweepListedMembers(
    KovoScriptHarness& harness, const std::function<bool(const std::string&)>& wanted)
{
	std::set<std::string> swept;
	VD_ScriptLock lock;
	lua_State* L = harness.State();
	for (const auto& entry : KovoNameListEntries()) {
		if ((entry[0] != "function" && entry[0] != "variable") || !wanted(entry[1]))
			continue;
		SCOPED_TRACE(entry[1] + "." + entry[2]);
		lua_getglobal(L, "sweep_member");
		lua_pushstring(L, entry[1].c_str());
		lua_pushstring(L, entry[2].c_str());
		lua_pushboolean(L, entry[0] == "variable");
		if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
			ADD_FAILURE() << lua_tostring(L, -1);
			lua_pop(L, 1);
			return swept;
		}
		swept.insert(entry[1]);
	}
	return swept;
}
