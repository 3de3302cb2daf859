#include "lib_kovo/layers/layerfactory.h"

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/layercreatorregistry.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "vd_lua/lua/vd_console.h"

std::unique_ptr<KovoLayer> CreateLayerByType(int32_t type)
{
	switch (type) {
	case LT_IMAGE:
		return std::make_unique<ImageLayer>();
	case LT_GROUP:
		return std::make_unique<GroupLayer>();
	case LT_BONE:
		return std::make_unique<BoneLayer>();
	case LT_SWITCH:
		return std::make_unique<SwitchLayer>();
	case LT_PARTICLE:
		return std::make_unique<ParticleLayer>();
	case LT_NOTE:
		return std::make_unique<NoteLayer>();
	case LT_3D:
		return std::make_unique<Mesh3DLayer>();
	case LT_AUDIO:
		return std::make_unique<AudioLayer>();
	case LT_PATCH:
		return std::make_unique<PatchLayer>();
	case LT_TEXT:
		return std::make_unique<TextLayer>();
	default:
		return std::make_unique<MeshLayer>();
	}
}

std::unique_ptr<KovoLayer> CreateLayerByClassName(const char* className)
{
	LayerCreatorRegistry::Creator creator = LayerCreatorRegistry::Get().Find(className);
	if (creator == nullptr) {
		ConsolePrint("Unknown layer type \"%s\"", className != nullptr ? className : "");
		return nullptr;
	}
	return creator();
}
