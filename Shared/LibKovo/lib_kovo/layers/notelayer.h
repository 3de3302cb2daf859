#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/kovolayer.h"

// A layer holding a note shown in the editor.
class NoteLayer : public KovoLayer {
public:
	NoteLayer();
	NoteLayer(const NoteLayer& other);
	NoteLayer& operator=(const NoteLayer&) = delete;
	~NoteLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	const char* NoteText() const { return fNoteText.Buffer(); }
	void SetNoteText(const char* text) { fNoteText.Set(text); }

private:
	VD_String fNoteText;
};
