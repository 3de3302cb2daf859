#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class K_Mesh;
class MeshLayer;

// A layer of text: its settings are laid out into glyph shapes (inside a word balloon when one
// is named) held by a vector layer of its own, which draws for it. The shapes are built only
// when the mesh is empty, so shapes read from a file stay as they are until the settings change.
class TextLayer : public KovoLayer {
public:
	// Starts from the current text-insertion settings.
	TextLayer();
	// The vector layer is copied through its own Clone, so the copy keeps the built shapes.
	TextLayer(const TextLayer& other);
	TextLayer& operator=(const TextLayer&) = delete;
	~TextLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// Takes the settings and drops the built shapes, the cached image and its texture; the next
	// drawing builds them again. A new text, font or size turns em scaling on. Nothing for null.
	void SetTextParams(const InsertTextParams* params);
	// Whether the text is laid out scaled by its face's em. A layer stored before the em scaling
	// keeps font units as they are, so that editing its colour or spacing does not resize it.
	bool IsEmScaled() const { return fEmScaled; }
	InsertTextParams GetTextSettings() const { return fSettings; }
	// The settings in place, for the document's style bookkeeping.
	InsertTextParams& TextSettings() { return fSettings; }
	const InsertTextParams& TextSettings() const { return fSettings; }
	// A null name leaves that one unchanged.
	void SetInheritedStyles(const char* style1, const char* style2);
	MeshLayer* TextMeshLayer() const { return fMeshLayer.get(); }
	K_Mesh* TextMesh() const;
	// A copy of the vector layer named after the text; the caller owns it.
	[[nodiscard]] std::unique_ptr<MeshLayer> CopyAsVectorLayer() const;
	// Lays the text (and its balloon) out into the empty mesh, centred on the origin. Nothing
	// when the mesh holds points already, without a document, or for an empty text.
	void BuildTextMesh();
	// The PNG the last web export wrote for the layer; never stored.
	const VD_Path& WebImagePath() const { return fWebImagePath; }

	void SetDocument(KovoDoc* document) override;
	// The text without double quotes and with line feeds as blanks; "(Text Layer)" for none.
	const char* Name() const override;
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;
	void Bounds(VD_BBox& bounds) const override;
	void ListFontNames(VD_StringList& list) const override;
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;

	// Builds the shapes first; one pass per shape.
	int32_t CountDrawPasses() const override;
	void DrawPass(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, class ExportSettings& settings) override;
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings) override;

	// Web animation, FBX and SVG.
	bool SupportsExportPass(int32_t kind) const override;
	void ExportPass(class VD_IoStream& stream, int32_t kind, VD_Message& options) override;

	void WriteJSON(class KovoDocWriter& writer) override;
	bool ReadJSON(class KovoDocReader& reader) override;
	void WriteLegacy(class VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(class VD_IoStream& stream) override;

private:
	void _LinkMeshLayer();
	void _DropPictures();
	// The same text in the same font at the same size as the layer's own.
	bool _SameSize(const InsertTextParams& params) const;
	void _ResetForFileRead();
	// The web animation block (textlayer_export.cpp): the layer rendered into a PNG beside the
	// page, presented as an image layer.
	void _WriteWebBlock(class VD_IoStream& stream, VD_Message& options);

	std::unique_ptr<MeshLayer> fMeshLayer;
	InsertTextParams fSettings;
	VD_Path fWebImagePath;
	bool fEmScaled = true;
};

// A double-quoted text of an older file written without escaping, which may span lines and
// hold unescaped quotes: it ends at the last quote followed by a line end and a TAB. Whether
// one was read.
[[nodiscard]] bool ReadMultilineQuotedText(class VD_IoStream& stream, VD_String& text);
