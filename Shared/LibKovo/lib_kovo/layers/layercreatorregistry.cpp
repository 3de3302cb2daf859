#include "lib_kovo/layers/layercreatorregistry.h"

#include <cassert>
#include <cstring>
#include <iterator>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"

namespace {

template <typename Kind> std::unique_ptr<KovoLayer> Create()
{
	return std::make_unique<Kind>();
}

// The order is the order of lookup.
const LayerCreatorRegistry::Entry sEntries[] = {
    {"SwitchLayer", &Create<SwitchLayer>},
    {"GroupLayer", &Create<GroupLayer>},
    {"ImageLayer", &Create<ImageLayer>},
    {"AudioLayer", &Create<AudioLayer>},
    {"TextLayer", &Create<TextLayer>},
    {"MeshLayer", &Create<MeshLayer>},
    {"Mesh3DLayer", &Create<Mesh3DLayer>},
    {"ParticleLayer", &Create<ParticleLayer>},
    {"PatchLayer", &Create<PatchLayer>},
    {"BoneLayer", &Create<BoneLayer>},
    {"NoteLayer", &Create<NoteLayer>},
};

} // namespace

const LayerCreatorRegistry& LayerCreatorRegistry::Get()
{
	// A function-local static is initialised once, even under concurrent first calls.
	static const LayerCreatorRegistry sRegistry;
	return sRegistry;
}

int32_t LayerCreatorRegistry::CountEntries() const
{
	return static_cast<int32_t>(std::size(sEntries));
}

const LayerCreatorRegistry::Entry& LayerCreatorRegistry::EntryAt(int32_t index) const
{
	assert(index >= 0 && index < CountEntries());
	return sEntries[index];
}

LayerCreatorRegistry::Creator LayerCreatorRegistry::Find(const char* className) const
{
	if (className == nullptr)
		return nullptr;
	for (const Entry& entry : sEntries) {
		if (strcmp(entry.className, className) == 0)
			return entry.creator;
	}
	return nullptr;
}
