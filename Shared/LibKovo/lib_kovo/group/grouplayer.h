#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

class GroupContactListener;
class ImageLayer;
class KovoDocReader;
class KovoDocWriter;
class PhysicsWorld;
class VD_ArrayList;
class VD_IoStream;
class VD_PsdLayerInfo;
class VD_PsdReader;
class VD_StringList;
struct KovoLayerRefSyncOptions;

// Group masks.
enum : int32_t { GROUP_MASK_NONE = 0, GROUP_MASK_SHOW_ALL = 1, GROUP_MASK_HIDE_ALL = 2 };

// A layer that owns child layers. The child list is in stacking order (index 0 the bottom
// layer); the ordered list holds the same children in drawing order (index 0 drawn first), made
// by FullDepthSort and DepthSort from the child list, the depth from the camera or the animated
// layer order. The layer order names children by uuid, so it survives renames and moves.
class GroupLayer : public KovoLayer {
public:
	GroupLayer();
	// Clones every child of the other group into this one; the copy starts outside any
	// document.
	GroupLayer(const GroupLayer& other);
	GroupLayer& operator=(const GroupLayer&) = delete;
	// Deletes every nested layer.
	~GroupLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;
	// Also the sort document of this and every nested group, and the document of every child.
	void SetDocument(KovoDoc* document) override;
	// True for a direct child and, asked through each child, for a nested one.
	bool IsMyChild(const KovoLayer* layer) const override;
	// The children's boxes, each moved by its child's own transform at the group's frame; the
	// group's own transform is not applied. Empty without children that have bounds.
	void Bounds(VD_BBox& bounds) const override;
	// The children's bounds at the frame, each placed by its transform there.
	void BoundsAt(int32_t frame, VD_BBox& bounds) const override;
	void ListFontNames(VD_StringList& list) const override;
	void ListBrushNames(VD_StringList& list) const override;
	void ListDataFiles(VD_StringList& list) const override;
	void FileChanged(const char* path) override;
	// The largest of the group's own and every child's.
	int32_t AnimDuration() override;
	// The file operations cover the group's own files and every nested layer's.
	void CollectFiles(
	    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique) override;
	// The group's own nodes and its children's between an "LStart" and an "LEnd" node of
	// layer type 3.
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	bool HasMissingFiles() override;
	void ListMissingFiles(VD_StringList& list) override;
	void ListReferencedDocuments(VD_StringList& list) override;
	void ListFiles(VD_StringList& list) override;
	bool RefersToFile(const char* text) override;
	// Referenced groups
	// In-document: the source group's child count differs; external: the base's test.
	bool IsReferenceOutdated() const override;
	// The base's update, then with options: copies of the source's new children (fAddNewLayers),
	// removal of children whose source is gone (fRemoveMissingLayers) and the update of every
	// child; from a source group its settings, with the layer order translated to the local
	// children. A source that is this group's ancestor answers false.
	bool UpdateReferencedLayer(const KovoLayerRefSyncOptions* options) override;
	// For every nested in-document reference with a link: records the linked layer's uuid.
	void StoreLayerRefUUIDs();
	// Links every nested in-document reference to the layer with its uuid inside root (null
	// when there is none).
	void RelinkLayerRefs(GroupLayer* root);
	// Gives every nested layer a fresh uuid; references and the layer order follow.
	void RenewUUIDs();
	// The first direct child that references the uuid; null when none.
	KovoLayer* ChildReferencingUUID(const char* uuid) const;

	// Groups built from a layered Photoshop file
	// The children reload what changed, then the group follows its Photoshop file (forced or
	// not, marking the document dirty). Whether a child reloaded or the child count changed.
	bool ReloadChangedFiles(bool force) override;
	// Adds an image layer for each layer of the file that "psd_layers" does not list yet,
	// removes the image layers whose file layer is gone and rewrites the list. Unforced, it
	// waits until the file has settled and does nothing when its time is the one last read.
	// Only on the interface thread, or while the document is being read.
	void RefreshFromPsd(bool force, bool markDirty);
	// The first image layer showing a Photoshop file, depth first; null when none.
	ImageLayer* FindPsdImageLayer() const;
	// The image layer of the file at path that shows its layer at index; null when none.
	ImageLayer* FindPsdLayerChild(const char* path, VD_PsdReader& reader, int32_t index) const;
	// Removes, at every depth, the image layers of the reader's file whose layer is gone.
	void RemoveVanishedPsdLayers(VD_PsdReader& reader);
	// The clock of the unforced refresh's wait; null for the system's.
	static void SetPsdSettleClock(const VD_Path::SettleClock* clock);
	uint32_t PsdFileTime() const { return fModificationDate; }

	// The base list with the layer order (entry 2) and the physics switch (entry 3) after the
	// two marker entries; later entries are the base's, shifted by two.
	int32_t CountChannels() const override;
	void GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly) override;
	AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly) override;
	// The group's channels, its ordering, then the children shown at the frame (all of them at
	// frame 0, the current and secondarily selected layers and distortion meshes always).
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;

	// Child list. The group takes ownership of what it is given and hands ownership back on
	// removal.

	// Gives the child the group's document and frame and appends it; always true.
	virtual bool AddLayer(std::unique_ptr<KovoLayer> child, bool resort);
	// Takes the child out of both lists and clears its parent; null when it is not a direct
	// child. Without resort the drawing order keeps the other children as they were.
	virtual std::unique_ptr<KovoLayer> RemoveLayer(KovoLayer* child, bool resort);
	// Puts the child before the neighbour, or after it with after set. A neighbour that is not
	// a child puts it at the front with after set and at the end without.
	virtual void InsertLayer(
	    std::unique_ptr<KovoLayer> child, KovoLayer* neighbour, bool after, bool resort);
	// One line per nested layer, from the top child down, each group followed by its own tree.
	virtual VD_String DescribeTree() const;
	void DeleteAllLayers();

	// Lookups
	int32_t CountLayers() const { return static_cast<int32_t>(fLayers.size()); }
	// Null, with a report on the script console, outside 0 to CountLayers() - 1.
	KovoLayer* Layer(int32_t index) const;
	// The layer drawn at that place (0 first); null, with a report, outside the ordered list.
	KovoLayer* LayerByDepth(int32_t index) const;
	int32_t CountLayersByDepth() const { return static_cast<int32_t>(fOrdered.size()); }
	// The first direct child with exactly that name; null counts as "".
	KovoLayer* LayerByName(const char* name) const;
	// The first child with that uuid, with recursive also inside nested groups (depth first,
	// parents before children); null when none.
	KovoLayer* FindLayerByUUID(const char* uuid, bool recursive) const;
	// -1 when the layer is not a direct child.
	int32_t IndexOfLayer(const KovoLayer* layer) const;
	// Whether the layer, or a layer with that uuid, is a direct or nested child.
	bool IsLayerValid(const KovoLayer* layer) const;
	bool IsLayerValid(const char* uuid) const;
	// Depth-first numbering, parents before children; the counter is raised before each
	// comparison. Null or -1 when not found.
	KovoLayer* LayerByAbsoluteID(int32_t id, int32_t& counter) const;
	int32_t LayerAbsoluteID(const KovoLayer* layer, int32_t& counter) const;
	// Appends every nested layer, parents before children.
	void CollectLayers(VD_ArrayList& list) const;
	// Raised whenever any group gains, loses or reorders children (or goes), so that numbers
	// derived from a tree's shape can tell whether they still hold.
	static uint64_t TreeVersion();

	// Tree-wide operations
	// The comma-separated pieces of the group's tags, then of every nested layer's, last child
	// first.
	void CollectUserTags(VD_StringList& list) const;
	// A nested layer whose uuid is already in the sorted list gets a fresh one; new uuids are
	// not added. Last child first, each subtree before the next child.
	void MakeUUIDsUnique(VD_StringList& uuids);
	void StripUserComments();
	void StripUserTags();

	// Settings
	bool IsExpanded() const { return fExpanded; }
	void Expand(bool expanded) { fExpanded = expanded; }
	int32_t GetGroupMask() const { return fGroupMask; }
	// Also sets the masking mode of the bottom layer of the drawing order.
	void SetGroupMask(int32_t mode);
	bool IsDepthSorted() const { return fDepthSorted; }
	// Sorts again at once.
	void SetDepthSorted(bool on);
	bool IsDistanceSorted() const { return fDistanceSorted; }
	void SetDistanceSorted(bool on) { fDistanceSorted = on; }
	bool IsLayerOrderingEnabled() const { return fLayerOrdering; }
	// Off collapses the layer order to one key.
	void EnableLayerOrdering(bool on);
	const VD_Vector2& PhysicsGravity() const { return fGravity; }
	// A running world keeps its gravity until it is rebuilt.
	void SetPhysicsGravity(const VD_Vector2& gravity) { fGravity = gravity; }
	// On drops the live world for good; the results are expected in keys.
	void UseBakedPhysics(bool on);
	bool UsingBakedPhysics() const { return fUsingBakedPhysics; }
	// The physics switch at a document frame; a negative frame asks whether any key is on.
	bool IsPhysicsEnabled(int32_t frame) const;
	// Whether the switch is on at some document frame from first to last; answers true when
	// it cannot tell for sure (a cycling or posed switch).
	bool IsPhysicsEnabledWithin(int32_t first, int32_t last) const;

	// Physics world
	// Drops the world and, when physics is on now and not baked, builds a new one at the
	// document frame: each child is brought to the frame and adds its bodies, except groups that
	// run a world of their own.
	void ResetPhysics(int32_t frame);
	// Keys the physics switch at a document frame; a key that repeats the one before it is
	// removed again. Switching physics off at the current frame drops the world.
	void EnablePhysics(int32_t frame, bool on);
	// The document frame of the latest physics key at or before the document frame.
	int32_t MostRecentPhysicsKeyframe(int32_t frame) const;
	bool MultiplePhysicsKeys() const;
	// Null while no simulation runs.
	PhysicsWorld* GetPhysicsWorld() const { return fPhysicsWorld.get(); }
	// The sub-steps of one frame: halves of the frame time until a step is no longer than
	// 1/240 s, at most 256 of them (a frame time that is not a positive number counts as one
	// frame at 24 fps). Their count; stepTime receives their length.
	static int32_t PhysicsSubSteps(float frameTime, float& stepTime);
	// A group without a world of its own takes a collision group number of its own and hands
	// it to its children.
	void AddPhysicsBodies(
	    int32_t frame, PhysicsWorld* world, int32_t* groupNumber, int32_t* sharedCounter) override;
	// Also every child's, except groups that run a world of their own.
	void ClearCachedPointers() override;
	// Set around writing an undo snapshot of the group alone: the writers leave the children
	// out and the readers keep the existing ones.
	bool ChildrenNotWritten() const { return fChildrenNotWritten; }
	void SetChildrenNotWritten(bool on) { fChildrenNotWritten = on; }
	// Set while the group is read from a file.
	bool IsLoading() const { return fLoading; }

	// Ordering
	// Layer ordering on, depth sorting off, a group or bone layer and at least one key.
	bool IsLayerOrdered() const;
	AnimString* GetLayerOrdering() { return &fLayerOrder; }
	// Remembers the document when one is given; rebuilds the drawing order from the child list
	// and sorts it.
	void FullDepthSort(KovoDoc* document);
	// Orders the drawing order by depth or by the layer order; with neither, sorts the groups in
	// it.
	void DepthSort(KovoDoc* document);
	// Adds the uuid of the child at that index to every layer-order key.
	void InsertIntoLayerOrder(const KovoLayer* child, int32_t index);
	// Between uuid entries and child-index entries, for files of format version 46 and older.
	void LayerOrderToIndices();
	void LayerOrderToUUIDs();

	// File forms
	// The group's own members, "type" first; the children as complete layer objects.
	void WriteJSON(KovoDocWriter& writer) override;
	// The members the group shares with the bone, switch and particle layers, then its camera
	// channels. Always true; a member of the wrong kind raises the reader's type error.
	bool ReadJSON(KovoDocReader& reader) override;
	// The part the derived kinds read too: settings, layer order, physics and the children.
	bool ReadJSONContent(KovoDocReader& reader);
	// The older line-based block: "{", the common lines, the group's values, its children,
	// "}".
	void WriteLegacy(VD_IoStream& stream) override;
	// False, with the stream's error text set, when the block cannot be read; the children
	// read so far stay.
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream) override;

	// Physics on or off from each key on, keyed in the group's own frames.
	AnimBool fPhysicsSwitch;
	// The group's camera channels: stored, copied and written, read nowhere else.
	AnimVec3 fCameraTrack;
	AnimVal fCameraZoom;
	AnimVal fCameraRoll;

	// Drawing
	// The children, plus one item for the outlines of a first vector child kept out of a simple
	// group mask.
	int32_t CountDrawPasses() const override;
	// Draws the child at the item index (in drawing order) and composites it over the target,
	// through the group mask when there is one.
	void DrawPass(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, class ExportSettings& settings) override;
	// The children's overlays in drawing order; the current layer is drawn as content only and
	// the layers after it in mode 3. In mode 2 only the current layer and groups draw.
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings) override;
	// Whether cutting the target's alpha by the mask after each child gives the group mask.
	bool IsSimpleMask() const;
	// The 8-bit group mask, alive from the first item to the last item of one drawing.
	const VD_BaseImage& GroupMaskImage() const { return fGroupMaskImage; }

	// Scene exports: every kind is passed on. Web animation writes the group's object with its
	// children's; SVG a "g" element around its children's elements; FBX a node with a child
	// node per child, or one textured node for a masked group.
	bool SupportsExportPass(int32_t kind) const override;
	void ExportPass(class VD_IoStream& stream, int32_t kind, VD_Message& options) override;

protected:
	// The pass of the children that support it and are visible and not edit-only: in the
	// child list's order (byDepth false) or in drawing order.
	void _ExportChildren(class VD_IoStream& stream, int32_t kind, VD_Message& options, bool byDepth);
	// The web-animation objects of those children in list order, separated by ",\\\n": a child
	// that writes nothing leaves no empty entry.
	void _WriteWebChildren(class VD_IoStream& stream, VD_Message& options);
	// A "g" element named after the layer.
	void _OpenSvgGroup(class VD_IoStream& stream) const;
	// The FBX node of the layer, placed and animated; null without a scene.
	vdp::FbxNode* _CreateFbxNode(VD_Message& options);
	// The FBX pass of the children in list order, each under node.
	void _ExportFbxChildren(class VD_IoStream& stream, VD_Message& options, vdp::FbxNode* node);

	// The simulation part of the frame update; whether it brought the children to the frame.
	bool _UpdatePhysics(
	    int32_t docFrame, int32_t previousDocFrame, bool recordOnly, bool renderMuted);
	void _DropPhysicsWorld();
	// The children's overlays in drawing order, for every mode but the editing handles.
	void _DrawChildOverlays(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& buffer, int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings);
	void _RemoveFromLayerOrder(const char* uuid);
	// Rewrites the layer order with the old-to-new uuid table; entries not in it are dropped.
	void _RenewLayerOrder(const VD_Message& renewed);
	// Each entry that names no child but is referenced by one becomes that child's uuid.
	void _LocalizeLayerOrder();
	// The in-document source: the link while it is valid, else the layer with the uuid.
	KovoLayer* _ReferencedLayerInDocument() const;
	// A new image layer for the file's layer at index, placed above the one showing the layer
	// below it.
	void _AddPsdImageLayer(const VD_Path& file, VD_PsdReader& reader, int32_t index,
	    const VD_PsdLayerInfo& description, bool markDirty);
	// Deletes the referencing children whose source the document no longer has.
	void _RemoveChildrenWithoutSource(const KovoDoc& sourceDoc);
	// Adds a referencing copy of each child of source that no child stands for yet.
	void _AdoptNewChildren(GroupLayer& source, bool sameDocument);
	// Lets the document's layer compositions take in a new child, unless a file is being read.
	void _LetCompositionsAdoptChild();
	// Whether any of the camera channels has more than one key.
	bool _HasCameraAnimation() const;

	// The JSON members, shared by the group and the kinds built on it.

	// Keeps a flag set for the length of a scope, whichever way it is left.
	class FlagScope {
	public:
		explicit FlagScope(bool& flag);
		FlagScope(const FlagScope&) = delete;
		FlagScope& operator=(const FlagScope&) = delete;
		~FlagScope();

	private:
		bool& fFlag;
	};

	// For the length of a scope, writes of the older text format at or below version 46 see the
	// layer order as child indices, which those readers expect; the keys in memory are put back
	// exactly when it ends.
	class LegacyOrderScope {
	public:
		LegacyOrderScope(GroupLayer& group, int32_t version);
		LegacyOrderScope(const LegacyOrderScope&) = delete;
		LegacyOrderScope& operator=(const LegacyOrderScope&) = delete;
		~LegacyOrderScope();

		bool IndexOrder() const { return fIndexOrder; }

	private:
		GroupLayer& fGroup;
		AnimString fSaved;
		bool fIndexOrder;
	};

	// A channel as the object under the key; a missing key leaves the channel as it is.
	static void _WriteJSONChannel(
	    KovoDocWriter& writer, const char* key, const AnimChannel& channel);
	static void _ReadJSONChannel(KovoDocReader& reader, const char* key, AnimChannel& channel);
	// The members from "type" to the layer order.
	void _WriteJSONSettings(KovoDocWriter& writer);
	// The "layers" array of complete layer objects; nothing while the children are not written.
	void _WriteJSONChildren(KovoDocWriter& writer);

	// The older line-based block, shared by the group and the kinds built on it.

	// What the block's reader does differently for each kind.
	struct LegacyReadForm {
		// The code file the read-error texts name, and the number its checks count from.
		const char* sourcePath;
		int32_t firstCheck;
		// Off: a plain "enable_physics" value is read to stay in step with the file and
		// dropped.
		bool keepsPhysics;
	};
	// How a kind's own keyword went.
	enum class LegacyKeywordRead { kNotOwn, kRead, kFailed };

	// The lines from "expanded" to the layer order.
	void _WriteLegacySettings(VD_IoStream& stream);
	// The "### sub-layers" part, each child after its "layer_type"; nothing while the children
	// are not written.
	void _WriteLegacyChildren(VD_IoStream& stream);
	// The keywords of the block up to its end, the kind's own through _ReadLegacyKeyword; false
	// after a read error.
	[[nodiscard]] bool _ReadLegacyBlock(
	    VD_IoStream& stream, const LegacyReadForm& form, int32_t& groupMask, bool& groupMaskRead);
	// This group and its ancestors counted: 1 for a group at the top of a document.
	int32_t _NestingLevel() const;
	static void _TreeChanged();
	// Whether this group is read as a child of a group being read. Children are given their
	// frame once, by the outermost group read, not by each group on the way: that walked a
	// nested tree once per level.
	bool _ReadInsideGroupRead() const;
	// At the end of the outermost group read: each child is given the group's frame.
	void _SetChildFramesAfterRead();
	// A keyword of this kind alone; the group's are its camera channels.
	[[nodiscard]] virtual LegacyKeywordRead _ReadLegacyKeyword(
	    VD_IoStream& stream, const char* key);

	std::vector<std::unique_ptr<KovoLayer>> fLayers;
	bool fExpanded = false;
	int32_t fGroupMask = GROUP_MASK_NONE;
	bool fDepthSorted = false;
	bool fDistanceSorted = false;
	bool fLayerOrdering = false;
	// Per key the child uuids, each followed by "|", bottom layer first.
	AnimString fLayerOrder;
	VD_Vector2 fGravity;
	bool fUsingBakedPhysics = false;
	// The children in drawing order; borrowed from fLayers.
	std::vector<KovoLayer*> fOrdered;
	// The document whose camera the depth sort uses; not owned.
	KovoDoc* fSortDocument = nullptr;
	bool fLoading = false;
	bool fChildrenNotWritten = false;
	// Last-write time of the layered image file the group was built from.
	uint32_t fModificationDate = 0;
	// The group mask while the group draws.
	VD_BaseImage fGroupMaskImage;
	// The running simulation and the listener installed in it; never copied.
	std::unique_ptr<PhysicsWorld> fPhysicsWorld;
	std::unique_ptr<GroupContactListener> fContactListener;
};
