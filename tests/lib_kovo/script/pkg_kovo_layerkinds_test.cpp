#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "script/kovoscript_test_util.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

// The classes of the layer kinds, the skeleton and the 3D mesh.
const std::set<std::string> kKindClasses = {"MeshLayer", "AudioLayer", "NoteLayer", "TrackingPoint",
    "ImageLayer", "GroupLayer", "BoneLayer", "SwitchLayer", "ParticleLayer", "Mesh3DOptions",
    "Mesh3DLayer", "K_Bone", "K_BoneGroup", "K_Skeleton", "K_Face3D", "K_Material3D", "K_Mesh3D"};

// Fresh objects of every class, and the arguments a hostile script passes.
constexpr const char* kKindsSweepSetup = R"lua(
local function own(object) tolua.takeownership(object) return object end
local function rig()
  local layer = kovotest.layerOfKind(KOVO.LT_BONE, "BoneLayer")
  local skeleton = layer:Skeleton()
  for _ = 1, 3 do skeleton:AddBone(0) end
  skeleton:Bone(1).fParent = 0
  skeleton:Bone(2).fParent = 1
  skeleton:Bone(0).fParent = 2
  local group = skeleton:AddGroup(0)
  group:AddBone(1)
  group:AddBone(2)
  return layer
end
local function group(kind, className)
  local layer = kovotest.layerOfKind(kind, className)
  local child = kovotest.layerOfKind(KOVO.LT_VECTOR, "MeshLayer", "rest")
  kovotest.adopt(layer, child)
  return layer
end
local function model(part) return (select(part, kovotest.model())) end
makers = {
  MeshLayer = function() return kovotest.layerOfKind(KOVO.LT_VECTOR, "MeshLayer") end,
  AudioLayer = function() return kovotest.layerOfKind(KOVO.LT_AUDIO, "AudioLayer") end,
  NoteLayer = function() return kovotest.layerOfKind(KOVO.LT_NOTE, "NoteLayer") end,
  TrackingPoint = function() return (select(2, kovotest.tracked())) end,
  ImageLayer = function() return (kovotest.tracked()) end,
  GroupLayer = function() return group(KOVO.LT_GROUP, "GroupLayer") end,
  BoneLayer = rig,
  SwitchLayer = function() return group(KOVO.LT_SWITCH, "SwitchLayer") end,
  ParticleLayer = function() return group(KOVO.LT_PARTICLE, "ParticleLayer") end,
  Mesh3DOptions = function() return model(2) end,
  Mesh3DLayer = function() return model(1) end,
  K_Bone = function() return rig():Skeleton():Bone(1) end,
  K_BoneGroup = function() return rig():Skeleton():Group(0) end,
  K_Skeleton = function() return rig():Skeleton() end,
  K_Face3D = function() return model(4) end,
  K_Material3D = function() return model(5) end,
  K_Mesh3D = function() return model(3) end,
}
local bad = { {}, {nil, nil, nil}, {"x"}, {{}}, {true}, {-1}, {3}, {99, 99}, {1e12}, {-1e12},
  {0/0}, {2, 12, -3, 7}, {2, 12, -3, 7, 9}, {-1, -1, -1, -1}, {own(VD.Vector2:new())},
  {own(VD.Vector3:new())}, {0, own(VD.Vector2:new()), 1e12, true, true},
  {0, own(VD.Vector3:new())}, {own(VD.rgb_color:new())}, {own(VD.BBox:new())},
  {own(KOVO.InterpSetting:new())}, {kovotest.channel("val")}, {kovotest.channel("string")},
  {makers.K_Face3D()}, {makers.K_Bone()}, {makers.MeshLayer()}, {makers.K_Material3D()},
  {1, "x", {}, false, -7, 3.5, nil, 1e12} }
function sweep_member(class, name, isVariable)
  -- One object per member, made again once a call destroyed it.
  local object
  for _, args in ipairs(bad) do
    if object == nil or tolua.isnull(object) then object = makers[class]() end
    if isVariable then
      pcall(function() return object[name] end)
      pcall(function() object[name] = args[1] end)
      pcall(function() return object[name] end)
    else
      kovotest.callAnyhow(object[name], object, args, 8)
      pcall(object[name], object, table.unpack(args, 1, 8))
    end
  end
end
)lua";

class PkgKovoKindsTest : public testing::Test {
protected:
	KovoScriptHarness fHarness;
};

// Every member of every class here, on fresh objects, with no arguments, nil, wrong kinds,
// objects of other classes and indices outside every list: a value or a script error, never a
// crash or a hang.
TEST_F(PkgKovoKindsTest, SweepOfEveryMemberWithHostileArguments)
{
	ASSERT_EQ(fHarness.Run(kKindsSweepSetup), "");
	EXPECT_EQ(SweepListedMembers(
	              fHarness, [](const std::string& c) { return kKindClasses.count(c) != 0; }),
	    kKindClasses);
}

// Whatever a script writes into the links, every walk up a chain ends at -1 within the bone
// count.
TEST_F(PkgKovoKindsTest, ScriptedLinksNeverCloseALoop)
{
	const std::string script = R"lua(
local layer = kovotest.layerOfKind(KOVO.LT_BONE, "BoneLayer")
kinds_skeleton = layer:Skeleton()
local s = kinds_skeleton
for _ = 1, 6 do s:AddBone(0) end
local fields = {"fParent", "fAngleControlParent", "fPosControlParent", "fScaleControlParent"}
local seed = 7
local function nextIndex()
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed % 9 - 2
end
for _ = 1, 400 do
  local bone = s:Bone(nextIndex() % 6)
  bone[fields[nextIndex() % 4 + 1]] = nextIndex()
end
-- The walks all end.
for a = -1, 7 do
  for b = -1, 7 do
    s:IsBoneChild(a, b) s:IsBoneParent(a, b) s:IsBoneIKChild(a, b)
  end
  s:GroupForBone(a, true)
  s:TargetOfBoneChain(a, 0)
end
s:UpdateBoneMatrix(-1)
s:SelectConnected()
s:DeleteBone(2, 1)
for a = 0, 5 do s:IsAncestorSelected(a) end
s:Bone(3).fParent = 2
s:UpdateBoneMatrix(-1)
)lua";
	ASSERT_EQ(fHarness.Run(script.c_str()), "");
	VD_ScriptLock lock;
	lua_State* L = fHarness.State();
	lua_getglobal(L, "kinds_skeleton");
	auto* skeleton = static_cast<K_Skeleton*>(vdlua::ToObject(L, -1));
	lua_pop(L, 1);
	ASSERT_NE(skeleton, nullptr);
	const int32_t count = skeleton->CountBones();
	for (const BoneLink kind : {BoneLink::kParent, BoneLink::kAngleControl, BoneLink::kPosControl,
	         BoneLink::kScaleControl}) {
		for (int32_t id = 0; id < count; id++) {
			int32_t c = skeleton->BoneLinkOf(id, kind);
			int32_t steps = 0;
			while (c >= 0 && steps <= count) {
				ASSERT_NE(skeleton->Bone(c), nullptr) << "a link into an empty slot";
				c = skeleton->BoneLinkOf(c, kind);
				steps++;
			}
			EXPECT_EQ(c, -1) << "bone " << id << " sits on a loop";
		}
	}
	EXPECT_NE(skeleton->Bone(3)->fParent, 2) << "an empty slot is no parent";
}

// Under the key storage the tags live in the motor-speed key at frame 0: a value above the low
// eight bits keeps its high bits there, so 300 also shows the label.
TEST_F(PkgKovoKindsTest, TagsUnderTheKeyStorage)
{
	K_Bone keyed(0);
	keyed.SetTagsInMotorKey(true);
	K_Bone plain(0);
	{
		VD_ScriptLock lock;
		lua_State* L = fHarness.State();
		vdlua::PushReference(L, &keyed, vdlua::TypeOf<K_Bone>());
		lua_setglobal(L, "keyed");
		vdlua::PushReference(L, &plain, vdlua::TypeOf<K_Bone>());
		lua_setglobal(L, "plain");
	}
	ASSERT_EQ(fHarness.Run(R"lua(
keyed:SetTags(5)
assert(keyed:Tags() == 5)
assert(not keyed:IsLabelShowing())
keyed:ShowLabel(true)
keyed:EnableArcSolver(true)
keyed:SetTags(5)
assert(keyed:IsLabelShowing() and keyed:IsArcSolverEnabled(), "the label and arc bits stay")
keyed:ShowLabel(false)
keyed:EnableArcSolver(false)
keyed:SetTags(300)
assert(keyed:Tags() == 44, "the low eight bits: " .. keyed:Tags())
assert(keyed:IsLabelShowing(), "300 carries the label bit")
plain:SetTags(300)
assert(plain:Tags() == 300)
assert(not plain:IsLabelShowing())
)lua"),
	    "");
	InterpSetting interp;
	keyed.fPhysicsMotorSpeed.GetKeyInterp(0, interp);
	EXPECT_EQ(interp.tags, 300);
}

// The package's totals: 42 classes, 729 functions (each overload counted), 364 variables and
// 119 constants. They hold only once every class of the package has its members.
TEST_F(PkgKovoKindsTest, PackageTotals)
{
	VD_ScriptLock lock;
	lua_State* L = fHarness.State();
	std::map<std::string, std::string> classModules;
	int variables = 0;
	for (const auto& entry : KovoNameListEntries()) {
		if (entry[0] == "class")
			classModules[entry[2]] = entry[1];
		else if (entry[0] == "variable"
		    && vdlua::HasMember(L, entry[1].c_str(), entry[2].c_str(), true))
			variables++;
	}
	// Functions are counted on the class tables; an overload keeps the earlier registration
	// as the first upvalue of the later one.
	int functions = 0;
	for (const auto& [name, module] : classModules) {
		lua_pushglobaltable(L);
		if (module == "KOVO")
			lua_getfield(L, -1, "KOVO");
		else
			lua_pushvalue(L, -1);
		lua_getfield(L, -1, name.c_str());
		ASSERT_TRUE(lua_istable(L, -1)) << name;
		lua_pushnil(L);
		while (lua_next(L, -2) != 0) {
			if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
				lua_pushvalue(L, -1);
				for (;;) {
					functions++;
					if (lua_getupvalue(L, -1, 1) == nullptr)
						break;
					if (!lua_iscfunction(L, -1)) {
						lua_pop(L, 1);
						break;
					}
					lua_remove(L, -2);
				}
				lua_pop(L, 1);
			}
			lua_pop(L, 1);
		}
		lua_pop(L, 3);
	}
	int constants = 0;
	for (const char* module : {"global", "KOVO"}) {
		lua_pushglobaltable(L);
		if (std::string(module) == "KOVO")
			lua_getfield(L, -1, "KOVO");
		else
			lua_pushvalue(L, -1);
		lua_pushnil(L);
		while (lua_next(L, -2) != 0) {
			if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER) {
				const std::string key = lua_tostring(L, -2);
				if (std::string(module) == "KOVO" || key.rfind("LAYER_COMP_", 0) == 0)
					constants++;
			}
			lua_pop(L, 1);
		}
		lua_pop(L, 2);
	}
	EXPECT_EQ(classModules.size(), 42u);
	EXPECT_EQ(functions, 729);
	EXPECT_EQ(variables, 364);
	EXPECT_EQ(constants, 119);
}

} // namespace
