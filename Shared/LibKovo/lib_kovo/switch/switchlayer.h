#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/channels/animstring.h"
#include "vd_base/foundation/vd_path.h"

// A bone layer that shows one of its children at a time, chosen per frame by the name held in
// its switch channel. With interpolation on, the vector meshes of the outgoing child move towards
// the incoming child's between two keys; keys of mode 100 to 106 draw a transition over their
// hold frames before the next key.
class SwitchLayer : public BoneLayer {
public:
	// The first transition mode of a switch key; lower modes draw none.
	static constexpr int32_t kFirstTransitionMode = 100;

	SwitchLayer();
	SwitchLayer(const SwitchLayer& other);
	SwitchLayer& operator=(const SwitchLayer&) = delete;
	~SwitchLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// The child shown at a document frame; null without children. A name that matches no child
	// shows the last child.
	KovoLayer* ActiveChildAt(int32_t docFrame) const;
	// The child the next switch key will show.
	KovoLayer* NextChildAt(int32_t docFrame) const;
	// The switch text at the layer frame of a document frame.
	const char* GetValue(int32_t docFrame) const;
	// Keys the name at the layer frame of a document frame and brings the layer up to date.
	void SetSwitchValue(int32_t docFrame, const char* name);
	// The first child of that name, else the last child; null without children.
	KovoLayer* ChildNamedOrLast(const char* name) const;
	// Per key the name of the child shown from that key on.
	AnimString* SwitchValues() { return &fSwitchValues; }
	const AnimString* SwitchValues() const { return &fSwitchValues; }

	bool InterpMode() const { return fInterpolation; }
	void SetInterpMode(bool on) { fInterpolation = on; }
	bool IsFBFLayer() const { return fFrameByFrame; }
	void SetFBFLayer(bool on) { fFrameByFrame = on; }
	int32_t PreviewAlignment() const { return fPreviewAlignment; }
	void SetPreviewAlignment(int32_t alignment) { fPreviewAlignment = alignment; }
	// Appends " 2" until no child has the name.
	void UniqueChildName(VD_String& name) const;

	// Switch data files
	const char* SourceFile() const { return fSwitchDataPath.Buffer(); }
	// Stores the path (null empties it) and imports the file with the start offset.
	void SetSourceFile(const char* path, int32_t startOffset = 0);
	// Turns the lines of the file at the stored path into switch keys; a missing file or one
	// without the header line changes nothing.
	void ImportSwitchData(int32_t startOffset);
	// The same from another file, leaving the stored path alone; whether the file was read.
	bool ImportSwitchDataFrom(const char* path, int32_t startOffset);
	// The child name a text of the file stands for: one of its variants ("AI", "AI 2",
	// "AI wide") drawn from the layer's own generator when there are several.
	VD_String ChooseChildName(const char* text);
	// Restarts the generator that picks among variants.
	void SeedVariantChoice(uint32_t seed) { fChoiceState = seed; }

	// Visemes
	// Whether a direct child carries each of the ten viseme names.
	bool ContainsVisemes() const;
	static int32_t RankViseme(const char* name);
	static const char* PhonemeToViseme(int32_t phoneme);

	// Layer operations
	void WriteJSON(KovoDocWriter& writer) override;
	bool ReadJSON(KovoDocReader& reader) override;
	void WriteLegacy(VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream) override;
	bool SupportsExportPass(int32_t kind) const override;
	// As a bone layer, except that web animation carries the switch channel and SVG writes only
	// the child shown at the document's current frame.
	void ExportPass(class VD_IoStream& stream, int32_t kind, VD_Message& options) override;
	// A frame-by-frame layer referencing a layer of its own document takes over added and
	// removed children but keeps its vector children and skeleton.
	bool UpdateReferencedLayer(const KovoLayerRefSyncOptions* options) override;
	void SetCurFrame(int32_t docFrame, bool skipChannels, bool playMuted) override;
	// The shown child's box moved by its transform; empty without a shown child.
	void Bounds(VD_BBox& bounds) const override;
	void BoundsAt(int32_t frame, VD_BBox& bounds) const override;
	int32_t CountDrawPasses() const override;
	void DrawPass(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, class ExportSettings& settings) override;
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings) override;
	// The bone layer's list with the switch channel after the two marker entries.
	int32_t CountChannels() const override;
	void GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly) override;
	AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly) override;
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	// The switch data path, then the children's.
	void ListDataFiles(VD_StringList& list) const override;
	// Also true when the switch data path names the file.
	bool RefersToFile(const char* text) override;

protected:
	// The bones over the child being edited: selectable for a vector child and the bone
	// tools; with the bind-layer tool the child's bone is the one selected.
	void _DrawBonesForChild(KovoDoc* document, class VD_Graphics& graphics, KovoLayer& child,
	    int32_t mode, int32_t viewState);
	[[nodiscard]] LegacyKeywordRead _ReadLegacyKeyword(
	    VD_IoStream& stream, const char* key) override;
	// Moves the outgoing child's meshes towards the incoming child's between two keys.
	void _Morph(int32_t layerFrame);
	// Deselects the vector child's selected shapes that are not styled as the template for new
	// shapes; nothing without a template.
	void _KeepTemplateShapesSelected(KovoLayer* child);
	// Draws one child into the target, or into the child image when one is given.
	void _DrawChild(KovoDoc* document, KovoLayer* child, VD_Graphics& graphics,
	    VD_PixelBuffer& target, VD_BaseImage& scratch, VD_BaseImage* childImage,
	    ExportSettings& settings);

	VD_Path fSwitchDataPath;
	bool fInterpolation = false;
	bool fFrameByFrame = false;
	AnimString fSwitchValues;
	int32_t fPreviewAlignment = 0;
	// The child last found by ActiveChildAt; -1 for none.
	mutable int32_t fActiveIndex = -1;
	// State of the generator behind ChooseChildName.
	uint32_t fChoiceState = 1;
};
