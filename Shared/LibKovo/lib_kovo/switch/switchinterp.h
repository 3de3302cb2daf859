#pragma once

#include <cstdint>
#include <vector>

class K_Mesh;
class KovoLayer;
class VD_ArrayList;

// Walks two layer trees side by side and appends the vector layers that correspond to the two
// lists, at the same positions: two vector layers pair, two switch layers are replaced by their
// children shown at the document frame, and two other group-like layers with the same non-zero
// child count pair their children in index order. Other combinations add nothing.
void CollectVectorLayerPairs(
    KovoLayer* layer, KovoLayer* other, VD_ArrayList& list, VD_ArrayList& otherList, int32_t frame);

// Moves the current values of each mesh of the first list by the fraction t towards its
// partner at the same position of the second: point positions and, where a point and its partner
// lie on the same number of curves, the curvature, weights and offsets at the point. Lists of
// different lengths, a partner that is the same mesh or has another point count change nothing.
// Meshes are not framework objects, so the lists are plain vectors.
void BlendMeshLists(
    const std::vector<K_Mesh*>& meshes, const std::vector<K_Mesh*>& partners, float t);
