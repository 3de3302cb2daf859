#pragma once

#include <vector>

#include "vd_base/foundation/vd_path.h"

class K_Skeleton;
class KovoLayer;
namespace vdp {
class FbxMesh;
class FbxNode;
class FbxObject;
class FbxScene;
class FbxSurfaceLambert;
} // namespace vdp

// Marks an object as made by this exporter: the user-defined boolean property "QDW_FBX", true.
void TagFbxObject(vdp::FbxObject* object);
// The bind pose of a skinned mesh node: the cluster links with their ancestors and the node
// itself at their global transforms; nothing for a node without a skinned mesh.
void CreateFbxBindPose(vdp::FbxScene* scene, vdp::FbxNode* node);
// Finishes a layer's mesh node: with a skeleton, a skin with one cluster per bone of the layer's
// flexi-binding subset that has length and strength, weighted by the bone's influence on each
// control point (no skin when no bone qualifies); then every control point is moved to depth z
// and scaled, and the bind pose is made.
void FinishFbxLayerMesh(KovoLayer& layer, vdp::FbxScene* scene, vdp::FbxNode* node,
    vdp::FbxMesh* mesh, K_Skeleton* skeleton, float z, float globalScale);
// The layer's picture as the material's file texture (named as given), tied to its diffuse
// colour and its transparency, with the UV set "DiffuseUV" and alpha from black.
void AttachFbxLayerTexture(vdp::FbxScene* scene, vdp::FbxSurfaceLambert* material,
    const char* name, const char* path);
// Appends the node's ancestors, root first, then the node, each unless already listed.
void AddFbxNodeAncestors(std::vector<vdp::FbxNode*>& list, vdp::FbxNode* node);
// Where a layer's texture PNG goes: the layer name made safe for a file name (separators and
// other characters a name cannot hold become "_"), "_", the uuid text and ".png", inside the
// folder; a numbered variant when that file exists.
VD_Path FbxTexturePath(const char* folder, const char* layerName, const char* uuid);
