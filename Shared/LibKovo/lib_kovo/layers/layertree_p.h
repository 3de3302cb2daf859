#pragma once

#include <cstdint>
#include <memory>

class VD_Message;

// Layer-tree nodes of the media kinds: a layer's branch node ("LStart" or "LEnd") with its type
// and name, and a file's leaf.
std::unique_ptr<VD_Message> LayerTreeBranch(
    const char* nodeType, int32_t layerType, const char* name);
std::unique_ptr<VD_Message> LayerTreeLeaf(const char* path);
