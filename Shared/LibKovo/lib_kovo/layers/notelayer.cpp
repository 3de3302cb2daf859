#include "lib_kovo/layers/notelayer.h"

#include <cstring>

NoteLayer::NoteLayer() = default;

NoteLayer::NoteLayer(const NoteLayer& other)
    : KovoLayer(other)
    , fNoteText(other.fNoteText)
{
}

NoteLayer::~NoteLayer() = default;

const char* NoteLayer::ClassName() const
{
	return "NoteLayer";
}

bool NoteLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "NoteLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> NoteLayer::Clone() const
{
	return std::make_unique<NoteLayer>(*this);
}

int32_t NoteLayer::LayerType() const
{
	return LT_NOTE;
}
