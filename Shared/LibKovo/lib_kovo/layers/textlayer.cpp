#include "lib_kovo/layers/textlayer.h"

#include <cstring>

#include "lib_kovo/vector/meshlayer.h"

TextLayer::TextLayer()
    : fMeshLayer(std::make_unique<MeshLayer>())
{
}

TextLayer::TextLayer(const TextLayer& other)
    : KovoLayer(other)
    , fFillStyleName(other.fFillStyleName)
    , fLineStyleName(other.fLineStyleName)
{
	std::unique_ptr<KovoLayer> copy = other.fMeshLayer->Clone();
	fMeshLayer.reset(static_cast<MeshLayer*>(copy.release()));
}

TextLayer::~TextLayer() = default;

const char* TextLayer::ClassName() const
{
	return "TextLayer";
}

bool TextLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "TextLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> TextLayer::Clone() const
{
	return std::make_unique<TextLayer>(*this);
}

int32_t TextLayer::LayerType() const
{
	return LT_TEXT;
}
