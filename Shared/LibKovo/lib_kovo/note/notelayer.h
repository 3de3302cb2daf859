#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_string.h"

class VD_Font;

// A sticky note for the editor: a one-line text in a tinted box at the layer's origin, drawn at
// a fixed pixel size on screen. A new note is edit-only; the layer's name is its text.
class NoteLayer : public KovoLayer {
public:
	NoteLayer();
	// The copy starts without a cached font.
	NoteLayer(const NoteLayer& other);
	NoteLayer& operator=(const NoteLayer&) = delete;
	~NoteLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	const char* NoteText() const { return fNoteText.Buffer(); }
	// Double quotes are dropped; texts read from files keep theirs.
	void SetNoteText(const char* text);

	// The note font's pixel height for a view or render at the given scale of the current
	// matrix: the interface size, scaled only with the "EnableNoteLayerScaling" preference (a
	// render drops the scale's fraction first, a view the product's); at least 1.
	static int32_t NotePixelSize(float scale, bool forRender);
	// The box (inclusive pixel rectangle) for a text of width w and font height h at (x, y).
	static void NoteBox(
	    int32_t x, int32_t y, int32_t w, int32_t h, int32_t& right, int32_t& bottom);

	const char* Name() const override;
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	int32_t CountDrawPasses() const override;
	void DrawPass(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, class ExportSettings& settings) override;
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings) override;

	void WriteJSON(class KovoDocWriter& writer) override;
	bool ReadJSON(class KovoDocReader& reader) override;
	void WriteLegacy(class VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(class VD_IoStream& stream) override;

private:
	// The cached font at the size, made again when the size changed; null when none can be had.
	VD_Font* _NoteFont(int32_t pixels);
	void _ApplyTransform(KovoDoc* document, class VD_Graphics& graphics);

	VD_String fNoteText;
	std::unique_ptr<VD_Font> fNoteFont;
	int32_t fNoteFontSize = 0;
};
