// The package's registration: type names, the classes in their order with bases and collectors,
// and the constants, each group just before the class that uses it.
#include "lib_kovo/script/pkg_kovo.h"

#include <lua.hpp>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_pointgroup.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/kovophysicsoptions.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_lua/lua/vd_console.h"

namespace {

using namespace vdlua;

struct KovoConstant {
	const char* name;
	double value;
};

template <size_t N> void AddConstants(lua_State* L, const KovoConstant (&constants)[N])
{
	for (const KovoConstant& constant : constants)
		AddConstant(L, constant.name, constant.value);
}

constexpr KovoConstant kLayerCompConstants[] = {
    {"LAYER_COMP_ACTIVATE", 0},
    {"LAYER_COMP_DEACTIVATE", 1},
    {"LAYER_COMP_SET", 2},
};

constexpr KovoConstant kViewModeConstants[] = {
    {"BRVX_VIEW_DIRECTOR", 1},
    {"BRVX_VIEW_CAMERA", 2},
    {"BRVX_VIEW_PANEL", 3},
};

constexpr KovoConstant kChannelConstants[] = {
    {"CHANNEL_UNKNOWN", 0},
    {"CHANNEL_VAL", 1},
    {"CHANNEL_VEC2", 2},
    {"CHANNEL_COLOR", 3},
    {"CHANNEL_BOOL", 4},
    {"CHANNEL_STRING", 5},
    {"CHANNEL_VEC3", 6},
    {"INTERP_LINEAR", 0},
    {"INTERP_SMOOTH", 1},
    {"INTERP_EASE", 2},
    {"INTERP_STEP", 3},
    {"INTERP_NOISY", 4},
    {"INTERP_CYCLE", 5},
    {"INTERP_POSE", 6},
    {"INTERP_EASE_IN", 7},
    {"INTERP_EASE_OUT", 8},
    {"INTERP_BEZIER", 9},
    {"INTERP_BOUNCE", 10},
    {"INTERP_ELASTIC", 11},
    {"KEY_SELECTED", 1},
};

constexpr KovoConstant kLayerConstants[] = {
    {"LT_UNKNOWN", 0},
    {"LT_VECTOR", 1},
    {"LT_IMAGE", 2},
    {"LT_GROUP", 3},
    {"LT_BONE", 4},
    {"LT_SWITCH", 5},
    {"LT_PARTICLE", 6},
    {"LT_NOTE", 7},
    {"LT_3D", 8},
    {"LT_AUDIO", 9},
    {"LT_PATCH", 10},
    {"LT_TEXT", 11},
    {"LDQ_WIREFRAME", 2},
    {"LDQ_FILLS", 4},
    {"LDQ_OUTLINES", 8},
    {"LDQ_IMAGES", 16},
    {"LDQ_IMAGES_HQ", 32},
    {"LDQ_MASKING", 64},
    {"LDQ_TRANSPARENCY", 128},
    {"LDQ_ANTIALIASING", 256},
    {"LDQ_BRUSHES", 512},
    {"LDQ_SHAPE_EFFECTS", 1024},
    {"LDQ_LABELS", 2048},
    {"LDQ_GRAY_UNSELECTED", 4096},
    {"MM_MASKED", 0},
    {"MM_NOTMASKED", 1},
    {"MM_ADD_MASK", 2},
    {"MM_SUB_MASK", 3},
    {"MM_ADD_MASK_INVIS", 4},
    {"MM_SUB_MASK_INVIS", 5},
    {"MM_CLEAR_ADD_MASK", 6},
    {"MM_CLEAR_ADD_MASK_INVIS", 7},
    {"BM_NORMAL", 0},
    {"BM_MULTIPLY", 1},
    {"BM_SCREEN", 2},
    {"BM_OVERLAY", 3},
    {"BM_ADD", 4},
    {"BM_DIFFERENCE", 5},
    {"BM_HUE", 6},
    {"BM_SATURATION", 7},
    {"BM_COLOR", 8},
    {"BM_LUMINOSITY", 9},
    {"BM_SOFT_LIGHT", 10},
    {"BM_COLOR_DODGE", 11},
    {"FC_NONE", 0},
    {"FC_CAMERA_X", 1},
    {"FC_CAMERA_Y", 2},
    {"FC_CAMERA_Z", 3},
    {"FC_CAMERA_FREE", 4},
    {"FC_PLANE_X", 5},
    {"FC_PLANE_Y", 6},
    {"FC_PLANE_Z", 7},
    {"FC_PLANE_FREE", 8},
    {"RS_FILL_NORMAL", 0},
    {"RS_FILL_NONE", 1},
    {"RS_FILL_BACKGROUND", 2},
    {"RS_FILL_BACKGROUND_SHOWTHROUGH", 3},
    {"RS_FILL_CRAYON", 4},
    {"RS_FILL_HATCHED", 5},
    {"RS_FILL_PEN", 6},
    {"RS_FILL_CHALK", 7},
    {"RS_LINE_NORMAL", 0},
    {"RS_LINE_NONE", 1},
    {"RS_LINE_BLACK", 2},
    {"RS_LINE_SKETCHY", 3},
    {"RS_LINE_CRAYON", 4},
    {"RS_LINE_PEN", 5},
    {"RS_LINE_CHALK", 6},
    {"RS_LAYER_NORMAL", 0},
    {"RS_LAYER_HEAVY_OUTLINE", 1},
    {"RS_LAYER_CUTOUT", 2},
    {"RS_POSEBM_STANDARD", 0},
    {"RS_POSEBM_RELATIVETODEFAULT", 1},
    {"RS_POSEBM_RELATIVETOCURRENT", 2},
};

constexpr KovoConstant kVector3DConstants[] = {
    {"VECTOR3D_NONE", 0},
    {"VECTOR3D_EXTRUDE", 1},
    {"VECTOR3D_LATHE", 2},
    {"VECTOR3D_INFLATE", 3},
};

constexpr KovoConstant kSamplingConstants[] = {
    {"SM_NEAREST", 0},
    {"SM_BILINEAR", 1},
};

constexpr KovoConstant kGroupMaskConstants[] = {
    {"GROUP_MASK_NONE", 0},
    {"GROUP_MASK_SHOW_ALL", 1},
    {"GROUP_MASK_HIDE_ALL", 2},
};

// The run skips 3.
constexpr KovoConstant kShadingConstants[] = {
    {"SHADING_NONE", 0},
    {"SHADING_TOON", 1},
    {"SHADING_HATCHED", 2},
    {"SHADING_EXTRUDED_EDGE", 4},
};

// SMOOTH is the single-precision 0.3 that the curvature fields hold, widened.
constexpr KovoConstant kCurveConstants[] = {
    {"SMOOTH", static_cast<double>(0.3f)},
    {"PEAKED", 0},
    {"CURVE_INTERP_LEGACY", 0},
    {"CURVE_INTERP_V7", 1},
};

constexpr KovoConstant kBindingConstants[] = {
    {"FLEXI_BINDING", 1},
    {"REGION_BINDING", 2},
};

// The 56 type names: the 42 classes, then the types that only occur as arguments, results or
// fields.
constexpr const char* kTypeNames[] = {
    "InsertTextParams",
    "VD_SecureAccess",
    "KovoGlobals",
    "InterpSetting",
    "AnimChannel",
    "AnimVal",
    "AnimVec2",
    "AnimColor",
    "AnimBool",
    "AnimString",
    "AnimVec3",
    "KovoRenderStyle",
    "KovoLayerChannel",
    "KovoPhysicsOptions",
    "KovoLayerRef",
    "KovoLayerRefSyncOptions",
    "KovoLayer",
    "MeshLayer",
    "AudioLayer",
    "NoteLayer",
    "TrackingPoint",
    "ImageLayer",
    "GroupLayer",
    "BoneLayer",
    "SwitchLayer",
    "ParticleLayer",
    "Mesh3DOptions",
    "Mesh3DLayer",
    "LayerComp",
    "KovoDoc",
    "K_Point",
    "K_Curve",
    "K_Style",
    "K_Shape",
    "K_PointGroup",
    "K_Mesh",
    "K_Bone",
    "K_BoneGroup",
    "K_Skeleton",
    "K_Face3D",
    "K_Material3D",
    "K_Mesh3D",
    "VD_Vector2",
    "VD_Vector3",
    "VD_ColorVector",
    "rgb_color",
    "VD_BBox",
    "VD_Matrix",
    "VD_String",
    "VD_Path",
    "VD_Message",
    "XGraphics",
    kovoscript::kUint8Type,
    "KovoFillRenderStyle",
    "KovoLineRenderStyle",
    "KovoLayerRenderStyle",
};
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == 56);

// A class whose members come with a later binding: created, entered and left.
template <class T, class Base = void, class Root = Base>
void EmptyClass(lua_State* L, const char* name, CFunction collector = nullptr)
{
	BeginClassOf<T, Base, Root>(L, name, collector);
	EndClass(L);
}

template <class T, class Base = void, class Root = Base>
void ClassWith(lua_State* L, const char* name, CFunction collector, void (*members)(lua_State*))
{
	BeginClassOf<T, Base, Root>(L, name, collector);
	members(L);
	EndClass(L);
}

// A class with no C++ type of its own.
void NamedClass(lua_State* L, const char* name, void (*members)(lua_State*) = nullptr)
{
	BeginClass(L, name, name, nullptr, nullptr);
	if (members != nullptr)
		members(L);
	EndClass(L);
}

void RegisterKovoClasses(lua_State* L)
{
	using namespace kovoscript;
	ClassWith<VD_SecureAccess>(L, "VD_SecureAccess", nullptr, &RegisterSecureAccessMembers);
	AddConstants(L, kViewModeConstants);
	NamedClass(L, "KovoGlobals", &RegisterKovoGlobalsMembers);
	AddConstants(L, kChannelConstants);
	ClassWith<InterpSetting>(
	    L, "InterpSetting", &Collect<InterpSetting>, &RegisterInterpSettingMembers);
	ClassWith<AnimChannel>(L, "AnimChannel", nullptr, &RegisterAnimChannelMembers);
	ClassWith<AnimVal, AnimChannel>(L, "AnimVal", nullptr, &RegisterAnimValMembers);
	ClassWith<AnimVec2, AnimChannel>(L, "AnimVec2", nullptr, &RegisterAnimVec2Members);
	ClassWith<AnimColor, AnimChannel>(L, "AnimColor", nullptr, &RegisterAnimColorMembers);
	ClassWith<AnimBool, AnimChannel>(L, "AnimBool", nullptr, &RegisterAnimBoolMembers);
	ClassWith<AnimString, AnimChannel>(L, "AnimString", nullptr, &RegisterAnimStringMembers);
	ClassWith<AnimVec3, AnimChannel>(L, "AnimVec3", nullptr, &RegisterAnimVec3Members);
	AddConstants(L, kLayerConstants);
	ClassWith<KovoRenderStyle>(
	    L, "KovoRenderStyle", &Collect<KovoRenderStyle>, &RegisterRenderStyleMembers);
	ClassWith<KovoLayerChannel>(
	    L, "KovoLayerChannel", &Collect<KovoLayerChannel>, &RegisterLayerChannelMembers);
	ClassWith<KovoPhysicsOptions>(
	    L, "KovoPhysicsOptions", &Collect<KovoPhysicsOptions>, &RegisterPhysicsOptionsMembers);
	ClassWith<KovoLayerRef>(L, "KovoLayerRef", &Collect<KovoLayerRef>, &RegisterLayerRefMembers);
	ClassWith<KovoLayerRefSyncOptions>(L, "KovoLayerRefSyncOptions",
	    &Collect<KovoLayerRefSyncOptions>, &RegisterLayerRefSyncOptionsMembers);
	ClassWith<KovoLayer>(L, "KovoLayer", &CollectKovoLayer, &RegisterKovoLayerMembers);
	AddConstants(L, kVector3DConstants);
	ClassWith<MeshLayer, KovoLayer>(L, "MeshLayer", nullptr, &RegisterMeshLayerMembers);
	ClassWith<AudioLayer, KovoLayer>(L, "AudioLayer", nullptr, &RegisterAudioLayerMembers);
	ClassWith<NoteLayer, KovoLayer>(L, "NoteLayer", nullptr, &RegisterNoteLayerMembers);
	ClassWith<TrackingPoint>(L, "TrackingPoint", nullptr, &RegisterTrackingPointMembers);
	AddConstants(L, kSamplingConstants);
	ClassWith<ImageLayer, AudioLayer, KovoLayer>(
	    L, "ImageLayer", nullptr, &RegisterImageLayerMembers);
	AddConstants(L, kGroupMaskConstants);
	ClassWith<GroupLayer, KovoLayer>(L, "GroupLayer", nullptr, &RegisterGroupLayerMembers);
	ClassWith<BoneLayer, GroupLayer, KovoLayer>(
	    L, "BoneLayer", nullptr, &RegisterBoneLayerMembers);
	ClassWith<SwitchLayer, GroupLayer, KovoLayer>(
	    L, "SwitchLayer", nullptr, &RegisterSwitchLayerMembers);
	ClassWith<ParticleLayer, GroupLayer, KovoLayer>(
	    L, "ParticleLayer", nullptr, &RegisterParticleLayerMembers);
	AddConstants(L, kShadingConstants);
	ClassWith<Mesh3DOptions>(L, "Mesh3DOptions", nullptr, &RegisterMesh3DOptionsMembers);
	ClassWith<Mesh3DLayer, KovoLayer>(L, "Mesh3DLayer", nullptr, &RegisterMesh3DLayerMembers);
	ClassWith<LayerComp>(L, "LayerComp", nullptr, &RegisterLayerCompMembers);
	ClassWith<KovoDoc>(L, "KovoDoc", nullptr, &RegisterKovoDocMembers);
	AddConstants(L, kCurveConstants);
	ClassWith<K_Point>(L, "K_Point", nullptr, &RegisterPointMembers);
	ClassWith<K_Curve>(L, "K_Curve", nullptr, &RegisterCurveMembers);
	ClassWith<K_Style>(L, "K_Style", nullptr, &RegisterStyleMembers);
	ClassWith<K_Shape>(L, "K_Shape", nullptr, &RegisterShapeMembers);
	ClassWith<K_PointGroup>(L, "K_PointGroup", nullptr, &RegisterPointGroupMembers);
	ClassWith<K_Mesh>(L, "K_Mesh", nullptr, &RegisterMeshMembers);
	AddConstants(L, kBindingConstants);
	ClassWith<K_Bone>(L, "K_Bone", nullptr, &RegisterBoneMembers);
	ClassWith<K_BoneGroup>(L, "K_BoneGroup", nullptr, &RegisterBoneGroupMembers);
	ClassWith<K_Skeleton>(L, "K_Skeleton", nullptr, &RegisterSkeletonMembers);
	ClassWith<K_Face3D>(L, "K_Face3D", nullptr, &RegisterFace3DMembers);
	ClassWith<K_Material3D>(L, "K_Material3D", nullptr, &RegisterMaterial3DMembers);
	ClassWith<K_Mesh3D>(L, "K_Mesh3D", nullptr, &RegisterMesh3DMembers);
}

} // namespace

void RegisterKovoTypes(lua_State*)
{
	for (const char* name : kTypeNames)
		RegisterType(name);
}

int OpenKovoPackage(lua_State* L)
{
	const int top = lua_gettop(L);
	OpenRuntime(L);
	RegisterKovoTypes(L);
	BeginModule(L, nullptr);
	ClassWith<InsertTextParams>(
	    L, "InsertTextParams", nullptr, &kovoscript::RegisterInsertTextParamsMembers);
	AddConstants(L, kLayerCompConstants);
	BeginModule(L, "KOVO");
	RegisterKovoClasses(L);
	EndModule(L);
	EndModule(L);
	lua_settop(L, top);
	return 1;
}

int KovoPackageLoader(lua_State* L)
{
	// An error inside the open must not reach the engine's panic handler.
	lua_pushcfunction(L, &OpenKovoPackage);
	lua_pushstring(L, "pkg_kovo");
	if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
		const char* message = lua_tostring(L, -1);
		ConsolePrintError("pkg_kovo: %s", message != nullptr ? message : "cannot open");
		lua_pop(L, 1);
		lua_pushboolean(L, 0);
		return 1;
	}
	lua_pushboolean(L, 1);
	return 1;
}
