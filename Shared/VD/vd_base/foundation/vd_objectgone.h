#pragma once

#include <cstddef>

// Objects that scripts may hold tell the script run time, which sits above this layer, that
// they are going away, so that a script's later use of them is a script error and never a
// dangling pointer. The run time registers its hook when it starts; until then the call costs
// one atomic load.

// (first byte, size): every script object that refers into the range is invalidated.
using VD_ObjectGoneFunction = void (*)(const void* object, size_t size);

void SetObjectGoneHook(VD_ObjectGoneFunction function);

// Tells the hook that the bytes [object, object + size) are being destroyed.
void NotifyObjectGone(const void* object, size_t size);
