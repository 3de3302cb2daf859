#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"

// A layer that hides the seam where a target vector layer meets the layers beneath it: inside a
// small disc about its origin it draws the target's fills again over everything below, keeping
// the target's outlines. The target is found by pointer, by uuid or by its place among the
// patch layer's siblings.
class PatchLayer : public KovoLayer {
public:
	// The disc's radius in layer units.
	static constexpr float kDiscRadius = 0.1f;

	PatchLayer();
	// The copy finds the source's target again by its uuid and its place.
	PatchLayer(const PatchLayer& other);
	PatchLayer& operator=(const PatchLayer&) = delete;
	~PatchLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// Ignored for the layer itself and for a layer that is not a vector layer; null unlinks.
	void SetTargetLayer(KovoLayer* layer);
	// The target, resolved first unless the document plays; null when it left the document.
	KovoLayer* TargetLayer();
	// Drops a target that left the document or a patch that moved, and looks a missing target
	// up by uuid, absolute id or place.
	void ResolveTarget();
	int32_t TargetIndex() const { return fTargetIndex; }
	const char* TargetUUID() const { return fTargetUUID.Buffer(); }
	bool IsOffScreen() const { return fOffScreen; }

	void ResolveLinks(KovoLayer* rootGroup) override;
	// The target's name and "-Patch", or "(Unlinked Patch)".
	const char* Name() const override;
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;
	void Bounds(VD_BBox& bounds) const override;
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	bool SupportsExportPass(int32_t kind) const override;
	void ExportPass(class VD_IoStream& stream, int32_t kind, VD_Message& options) override;

	// The disc, the target's outlines and the target's fills.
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
	// The target's place among the siblings and its uuid, for the writers.
	void _StoreTargetPlace();
	// A target to draw: resolved, in the document and a vector layer; null otherwise.
	KovoLayer* _DrawableTarget();
	void _ApplyTransform(KovoDoc* document, class VD_Graphics& graphics);

	VD_Rect fWorkRect;
	bool fOffScreen = false;
	bool fAbsoluteID = false;
	KovoLayer* fRememberedParent = nullptr;
	KovoLayer* fTarget = nullptr;
	int32_t fTargetIndex = -1;
	VD_String fTargetUUID;
	// The render's disc mask (one byte per pixel of the target) and the image each pass draws.
	std::vector<uint8_t> fMask;
	int32_t fMaskWidth = 0;
	int32_t fMaskHeight = 0;
	VD_BaseImage fLayerImage;
};
