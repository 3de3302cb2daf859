#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/group/grouplayer.h"

class K_Bone;
class K_Skeleton;
class VD_Vector2;

// A group whose skeleton moves and deforms the layers below it. Bringing it to a frame poses
// the bones (channels, constraints, smart-bone actions, IK locks and target bones) and runs the
// bone dynamics with wind. The dynamics keep a per-bone state between frame updates: sequential
// playback steps it once per frame, a one-frame step back restores the previous step and a
// jump forward simulates the frames in between.
class BoneLayer : public GroupLayer {
public:
	// Counters of visible bones, one per bone colour tag 1 to 11.
	static constexpr int32_t kBoneKindCount = 11;
	// IK iterations per solve while playback keeps up, and the least it falls to.
	static constexpr int32_t kFullIKIterations = 16;
	static constexpr int32_t kLeastIKIterations = 2;

	BoneLayer();
	// Copies the skeleton, the wind and the grandpa-bone flag; the copy has physics off and is
	// brought to frame 0.
	BoneLayer(const BoneLayer& other);
	BoneLayer& operator=(const BoneLayer&) = delete;
	~BoneLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;
	// The group's binding cleared, and the grandpa-bone flag set.
	void ClearBoneBinding() override;
	// The children's box and every shown bone's segment: at rest outside the bone tools at
	// frame 0 and without a document, posed otherwise.
	void Bounds(VD_BBox& bounds) const override;
	// The group's nodes between an "LStart" and an "LEnd" node of layer type 4.
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	// Also outdated: a reference inside the document to a bone layer with another bone count.
	bool IsReferenceOutdated() const override;
	// After the group's update, with fReplaceMismatchedBones: takes over a referenced bone or
	// switch layer's skeleton when the bone counts differ (keeping the animation of bones of the
	// same name), its binding mode and its grandpa-bone flag.
	bool UpdateReferencedLayer(const KovoLayerRefSyncOptions* options) override;

	// Never null; owned by the layer.
	K_Skeleton* Skeleton() const { return fSkeleton.get(); }
	// On: the layer's bones also control layers inside its nested groups.
	bool IsGrandpaBone() const { return fGrandpaBone; }
	void SetGrandpaBone(bool on) { fGrandpaBone = on; }
	// The iterations the frame update gives each IK solve; -1 before the first update.
	int32_t IKIterations() const { return fIKIterations; }
	int32_t VisibleBoneCount(int32_t kind) const;
	// Counts the shown bones (not hidden, group visible) of each colour tag 1 to 11.
	void CountBonesByKind();
	// Counts them again; whether some shown bone has a colour tag.
	bool HasColoredBones();

	// The channel list: 62 entries of the layer's own (markers, the channels of all bones, of
	// the selected bones, bone groups, wind, and the bones of each colour tag), then the group
	// layer's entries from its third on. With selectedOnly only shown bones count.
	int32_t CountChannels() const override;
	void GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly) override;
	AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly) override;

	// File forms
	// "type", the group's settings and layer order, "skeleton", "grandpa_bone", "wind", then
	// the children.
	void WriteJSON(KovoDocWriter& writer) override;
	// Replaces the skeleton and the children; leaves the layer at frame 0 with physics off.
	bool ReadJSON(KovoDocReader& reader) override;
	void WriteLegacy(VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream) override;

	// Frame update and wind
	// skipChannels leaves every channel where it is and only poses the bones again.
	void SetCurFrame(int32_t docFrame, bool skipChannels, bool playMuted) override;
	// The wind at a point of the layer while the document plays; the plain direction and
	// strength otherwise.
	float EvaluateWindTurbulentAngle(const VD_Vector2& point) const;
	float EvaluateWindTurbulentStrength(const VD_Vector2& point) const;
	// Every bone posed from its channels at a layer frame, without IK, physics or dynamics.
	void PoseBonesAtFrame(int32_t layerFrame);
	// Whether a bone has a body of the physics world the layer lies in at the document frame;
	// outside such a world every bone forgets its body and joint.
	bool HasPhysicsBones(int32_t frame);
	// A capsule body per bone joined to its parent's by a revolute joint with the bone's motor
	// and limits, and the bone-bound vector children welded to their bones. All shapes share the
	// group index minus the shared counter, which is raised by one afterwards.
	void AddPhysicsBodies(
	    int32_t frame, PhysicsWorld* world, int32_t* groupNumber, int32_t* sharedCounter) override;
	// Also every bone's body and joint.
	void ClearCachedPointers() override;
	// The radius of a bone's capsule in layer units, by the skeleton's binding mode.
	static float PhysicsBoneRadius(const K_Bone& bone, int32_t bindingMode);

	// Editing view: the children's overlays and, in the editing-handles mode, the bones with
	// the bone tools' regions (see KovoLayer::DrawOverlay).
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings) override;
	// Every shown bone as a diamond (a circle when of zero length) with its marks; inactive
	// bones are shown for reference only, in the inactive colour.
	void DrawBones(
	    KovoDoc* document, class VD_Graphics& graphics, int32_t mode, int32_t viewState, bool active);
	// The bones' regions of influence, as capsules at a quarter of the bone colours' alpha.
	void DrawBoneStrengthRegions(KovoDoc* document, class VD_Graphics& graphics, bool highlight);
	// The bones' physics radii, while a group above has physics on at the document frame.
	void DrawBonePhysicsRegions(KovoDoc* document, class VD_Graphics& graphics, int32_t mode);
	// The layer has an action named after the bone (or the name and " 2") that the bone's
	// angle channel holds.
	bool HasSmartBoneAction(const K_Bone* bone) const;

	// Scene exports: as a group, but the web object carries the skeleton, pass 4 writes the
	// skeleton JSON and the FBX node gets a limb node per bone.
	void ExportPass(class VD_IoStream& stream, int32_t kind, VD_Message& options) override;
	// The bones by name, parent, length, position and angle (degrees) at frame 0.
	void WriteSkeletonJSON(class VD_IoStream& stream) const;

	AnimVal fWindDirection;
	AnimVal fWindStrength;
	AnimVal fWindTurbulentAmplitude;
	AnimVal fWindTurbulentFrequency;

protected:
	// Sets up what both constructors share.
	void _InitBoneLayer();
	// The skeleton's limb nodes with their animation under the layer's node, then the children.
	void _ExportFbxSkeleton(class VD_IoStream& stream, VD_Message& options);
	// Leaves the group's physics switch off with one key at frame 0.
	void _ClearPhysicsSwitch();
	// The skeleton and the wind channels; not the group's camera channels.
	[[nodiscard]] LegacyKeywordRead _ReadLegacyKeyword(
	    VD_IoStream& stream, const char* key) override;
	// The layer the reference names, found again; null when it cannot be found or is refused. A
	// document read from the reference's file for it is kept in loaded.
	KovoLayer* _FindReferencedLayer(std::unique_ptr<KovoDoc>& loaded);
	// Whether the document runs dynamics and some bone has them on.
	bool _DynamicsRuns() const;
	// Bones with bodies take the bodies' places and angles, joints their motor speeds; whether
	// any bone was moved.
	bool _ReadBackPhysics(int32_t frame);
	// Keys the simulated bones at the layer frame, outside drawing passes.
	void _RecordPhysicsKeys(int32_t frame, int32_t layerFrame);
	// One document frame of the update; see bonelayer_dynamics.cpp.
	void _UpdateFrame(int32_t frame, bool skipChannels, bool playMuted, bool restore);
	void _UpdateIKBudget();
	void _BringBoneChannels(K_Bone& bone, int32_t layerFrame, bool playMuted);
	// The two smart-bone passes; whether one applied something.
	bool _ApplySmartBones(int32_t frame);
	// Returns whether any bone was locked.
	bool _ApplyIKLocks(int32_t layerFrame);
	// Returns whether any bone was solved towards its target.
	bool _ApplyTargetBones(int32_t layerFrame);
	// Returns whether any bone took back its previous step or stepped.
	bool _RunDynamics(int32_t frame, int32_t layerFrame, int32_t previousLayerFrame, bool restore);
	void _StepBone(int32_t id, const VD_Matrix& world, float dt, float windTime, float windAngle,
	    int32_t layerFrame, int32_t previousLayerFrame, bool atStart);

	// The rest pose the bone tools see at document frame 0.
	void _PoseForRestTools(KovoDoc* document);
	// Bones are drawn through their rest matrices: at frame 0 without a bone tool.
	bool _BonesAtRest(const KovoDoc* document) const;
	void _DrawBoneLabel(class VD_Graphics& graphics, const K_Bone& bone, const VD_Vector2& base,
	    const VD_Vector2& tip, bool atRest);

	std::unique_ptr<K_Skeleton> fSkeleton;
	int32_t fVisibleBoneCounts[kBoneKindCount] = {};
	int32_t fIKIterations = -1;
	bool fGrandpaBone = true;
	// While the document plays: a smart-bone pass that found nothing to apply is skipped.
	bool fOwnSmartBonesIdle = false;
	bool fParentSmartBonesIdle = false;
};
