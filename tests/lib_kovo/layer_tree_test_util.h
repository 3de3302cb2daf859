#pragma once

#include <memory>
#include <utility>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"

// Makes a layer of the kind inside the group, which owns it.
template <typename T> T* AddChildLayer(GroupLayer& group)
{
	auto owned = std::make_unique<T>();
	T* child = owned.get();
	group.AddLayer(std::move(owned), false);
	return child;
}

// Makes a top-level layer of the kind in the document, which owns it.
template <typename T> T* AddTopLayer(KovoDoc& document)
{
	auto owned = std::make_unique<T>();
	T* layer = owned.get();
	document.AddLayer(std::move(owned));
	return layer;
}
