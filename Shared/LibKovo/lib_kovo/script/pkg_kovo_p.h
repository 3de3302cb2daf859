#pragma once

// Script type names of the model's classes and the member registrations of the package's
// classes, shared by the package's files.

#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/packages/pkg_vd.h"

class AnimBool;
class AnimChannel;
class AnimColor;
class AnimString;
class AnimVal;
class AnimVec2;
class AnimVec3;
class AudioLayer;
class BoneLayer;
class GroupLayer;
class ImageLayer;
class InterpSetting;
class K_Bone;
class K_BoneGroup;
class K_Curve;
class K_Material3D;
class K_Mesh;
class K_Mesh3D;
class K_Point;
class K_PointGroup;
class K_Shape;
class K_Skeleton;
class K_Style;
class KovoDoc;
class KovoLayer;
class LayerComp;
class Mesh3DLayer;
class Mesh3DOptions;
class MeshLayer;
class NoteLayer;
class ParticleLayer;
class SwitchLayer;
class VD_SecureAccess;
struct InsertTextParams;
struct K_Face3D;
struct KovoLayerChannel;
struct KovoLayerRef;
struct KovoLayerRefSyncOptions;
struct KovoPhysicsOptions;
struct KovoRenderStyle;

VD_LUA_TYPE(InsertTextParams, "InsertTextParams");
VD_LUA_TYPE(VD_SecureAccess, "VD_SecureAccess");
VD_LUA_TYPE(InterpSetting, "InterpSetting");
VD_LUA_TYPE(AnimChannel, "AnimChannel");
VD_LUA_TYPE(AnimVal, "AnimVal");
VD_LUA_TYPE(AnimVec2, "AnimVec2");
VD_LUA_TYPE(AnimColor, "AnimColor");
VD_LUA_TYPE(AnimBool, "AnimBool");
VD_LUA_TYPE(AnimString, "AnimString");
VD_LUA_TYPE(AnimVec3, "AnimVec3");
VD_LUA_TYPE(KovoRenderStyle, "KovoRenderStyle");
VD_LUA_TYPE(KovoLayerChannel, "KovoLayerChannel");
VD_LUA_TYPE(KovoPhysicsOptions, "KovoPhysicsOptions");
VD_LUA_TYPE(KovoLayerRef, "KovoLayerRef");
VD_LUA_TYPE(KovoLayerRefSyncOptions, "KovoLayerRefSyncOptions");
VD_LUA_TYPE(KovoLayer, "KovoLayer");
VD_LUA_TYPE(MeshLayer, "MeshLayer");
VD_LUA_TYPE(AudioLayer, "AudioLayer");
VD_LUA_TYPE(NoteLayer, "NoteLayer");
VD_LUA_TYPE(ImageLayer, "ImageLayer");
VD_LUA_TYPE(GroupLayer, "GroupLayer");
VD_LUA_TYPE(BoneLayer, "BoneLayer");
VD_LUA_TYPE(SwitchLayer, "SwitchLayer");
VD_LUA_TYPE(ParticleLayer, "ParticleLayer");
VD_LUA_TYPE(Mesh3DOptions, "Mesh3DOptions");
VD_LUA_TYPE(Mesh3DLayer, "Mesh3DLayer");
VD_LUA_TYPE(LayerComp, "LayerComp");
VD_LUA_TYPE(KovoDoc, "KovoDoc");
VD_LUA_TYPE(K_Point, "K_Point");
VD_LUA_TYPE(K_Curve, "K_Curve");
VD_LUA_TYPE(K_Style, "K_Style");
VD_LUA_TYPE(K_Shape, "K_Shape");
VD_LUA_TYPE(K_PointGroup, "K_PointGroup");
VD_LUA_TYPE(K_Mesh, "K_Mesh");
VD_LUA_TYPE(K_Bone, "K_Bone");
VD_LUA_TYPE(K_BoneGroup, "K_BoneGroup");
VD_LUA_TYPE(K_Skeleton, "K_Skeleton");
VD_LUA_TYPE(K_Face3D, "K_Face3D");
VD_LUA_TYPE(K_Material3D, "K_Material3D");
VD_LUA_TYPE(K_Mesh3D, "K_Mesh3D");

namespace kovoscript {

// What one key a script adds costs, counted against the scripts' memory limit: about 124 bytes
// in the channel (a number channel given a million keys grew the process by 124 MB, the key
// array's room to grow included), and as much again in every copy a threaded render makes of
// the document, with the snapshot the copies are read from (a million keys rendered over three
// workers peaked at 790 MB).
inline constexpr size_t kScriptKeyBytes = 512;

// The script type of single bytes (InterpSetting.flags): an opaque type with no class.
inline constexpr char kUint8Type[] = "uint8";

// A file reference of the model (a layer's, a material's or the document's) as scripts see it:
// the model's own object, which scripts never own, or nil.
void PushFileAccess(lua_State* L, const VD_SecureAccess* access);
// A path handed in by a layer script must lie inside its document's folder or the content
// folders: outside them, a script error naming `member` (the refusal is also printed). Tool and
// menu scripts reach every path.
void CheckScriptReach(lua_State* L, const char* path, const char* member);

// Members of each class, registered while its class is entered (the class Parts' tables, in
// their order).
void RegisterInsertTextParamsMembers(lua_State* L);
void RegisterSecureAccessMembers(lua_State* L);
void RegisterKovoGlobalsMembers(lua_State* L);
void RegisterInterpSettingMembers(lua_State* L);
void RegisterAnimChannelMembers(lua_State* L);
void RegisterAnimValMembers(lua_State* L);
void RegisterAnimVec2Members(lua_State* L);
void RegisterAnimColorMembers(lua_State* L);
void RegisterAnimBoolMembers(lua_State* L);
void RegisterAnimStringMembers(lua_State* L);
void RegisterAnimVec3Members(lua_State* L);

// Layers, their records, documents and layer compositions.
void RegisterRenderStyleMembers(lua_State* L);
void RegisterLayerChannelMembers(lua_State* L);
void RegisterPhysicsOptionsMembers(lua_State* L);
void RegisterLayerRefMembers(lua_State* L);
void RegisterLayerRefSyncOptionsMembers(lua_State* L);
void RegisterKovoLayerMembers(lua_State* L);
void RegisterLayerCompMembers(lua_State* L);
void RegisterKovoDocMembers(lua_State* L);
// The layer's class collector: frees a layer no document or group holds.
int CollectKovoLayer(lua_State* L);
// The vector model: points, curves, styles, shapes, point groups and meshes.
void RegisterPointMembers(lua_State* L);
void RegisterCurveMembers(lua_State* L);
void RegisterStyleMembers(lua_State* L);
void RegisterShapeMembers(lua_State* L);
void RegisterPointGroupMembers(lua_State* L);
void RegisterMeshMembers(lua_State* L);

} // namespace kovoscript

// The layer kinds, the skeleton and the 3D mesh.
class TrackingPoint;
VD_LUA_TYPE(TrackingPoint, "TrackingPoint");

namespace kovoscript {

void RegisterMeshLayerMembers(lua_State* L);
void RegisterAudioLayerMembers(lua_State* L);
void RegisterNoteLayerMembers(lua_State* L);
void RegisterTrackingPointMembers(lua_State* L);
void RegisterImageLayerMembers(lua_State* L);
void RegisterGroupLayerMembers(lua_State* L);
void RegisterBoneLayerMembers(lua_State* L);
void RegisterSwitchLayerMembers(lua_State* L);
void RegisterParticleLayerMembers(lua_State* L);
void RegisterMesh3DOptionsMembers(lua_State* L);
void RegisterMesh3DLayerMembers(lua_State* L);
void RegisterBoneMembers(lua_State* L);
void RegisterBoneGroupMembers(lua_State* L);
void RegisterSkeletonMembers(lua_State* L);
void RegisterFace3DMembers(lua_State* L);
void RegisterMaterial3DMembers(lua_State* L);
void RegisterMesh3DMembers(lua_State* L);

} // namespace kovoscript
