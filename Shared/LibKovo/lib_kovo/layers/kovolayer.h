#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/channels/layerkeychannel.h"
#include "lib_kovo/layers/kovophysicsoptions.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_cachedimage.h"

class K_Curve;
class KovoDoc;
class PhysicsBody;
class PhysicsJoint;
class PhysicsWorld;
class VD_BBox;
class VD_FileRef;
namespace vdp {
class FbxNode;
}
class VD_StringList;
class VD_TextureCacheEntry;

// Layer type ids, shared by the factory, the document files and the scripts.
enum : int32_t {
	LT_UNKNOWN = 0,
	LT_VECTOR = 1,
	LT_IMAGE = 2,
	LT_GROUP = 3,
	LT_BONE = 4,
	LT_SWITCH = 5,
	LT_PARTICLE = 6,
	LT_NOTE = 7,
	LT_3D = 8,
	LT_AUDIO = 9,
	LT_PATCH = 10,
	LT_TEXT = 11
};

// Face-camera modes.
enum : int32_t {
	FC_NONE = 0,
	FC_CAMERA_X = 1,
	FC_CAMERA_Y = 2,
	FC_CAMERA_Z = 3,
	FC_CAMERA_FREE = 4,
	FC_PLANE_X = 5,
	FC_PLANE_Y = 6,
	FC_PLANE_Z = 7,
	FC_PLANE_FREE = 8
};

// Masking modes.
enum : int32_t {
	MM_MASKED = 0,
	MM_NOTMASKED = 1,
	MM_ADD_MASK = 2,
	MM_SUB_MASK = 3,
	MM_ADD_MASK_INVIS = 4,
	MM_SUB_MASK_INVIS = 5,
	MM_CLEAR_ADD_MASK = 6,
	MM_CLEAR_ADD_MASK_INVIS = 7
};

// Display-quality bits of a layer's quality flags.
enum : uint32_t {
	LDQ_WIREFRAME = 2,
	LDQ_FILLS = 4,
	LDQ_OUTLINES = 8,
	LDQ_IMAGES = 16,
	LDQ_IMAGES_HQ = 32,
	LDQ_MASKING = 64,
	LDQ_TRANSPARENCY = 128,
	LDQ_ANTIALIASING = 256,
	LDQ_BRUSHES = 512,
	LDQ_SHAPE_EFFECTS = 1024,
	LDQ_LABELS = 2048,
	LDQ_GRAY_UNSELECTED = 4096
};

// The pose values of a layer's actions, 0 unless set. Most layers have no action, so the table
// is made by the first value other than 0.
class KovoActionPoseTable {
public:
	static constexpr int32_t kSize = 128;

	KovoActionPoseTable() = default;
	KovoActionPoseTable(const KovoActionPoseTable& other) { *this = other; }
	KovoActionPoseTable& operator=(const KovoActionPoseTable& other)
	{
		if (&other == this)
			return *this;
		fValues.reset();
		if (other.fValues != nullptr) {
			fValues = std::make_unique<int32_t[]>(kSize);
			std::copy_n(other.fValues.get(), kSize, fValues.get());
		}
		return *this;
	}

	// 0 outside the table.
	int32_t Get(int32_t index) const
	{
		return fValues != nullptr && index >= 0 && index < kSize ? fValues[index] : 0;
	}
	// Outside the table: nothing.
	void Set(int32_t index, int32_t value)
	{
		if (index < 0 || index >= kSize || (fValues == nullptr && value == 0))
			return;
		if (fValues == nullptr)
			fValues = std::make_unique<int32_t[]>(kSize);
		fValues[index] = value;
	}
	// Moves the values after index one place down; the last keeps its value.
	void EraseAt(int32_t index)
	{
		if (fValues == nullptr || index < 0 || index >= kSize)
			return;
		std::copy(fValues.get() + index + 1, fValues.get() + kSize, fValues.get() + index);
	}
	void Clear() { fValues.reset(); }

private:
	std::unique_ptr<int32_t[]> fValues;
};

// The base of every layer: identity, place in the layer tree, transform and layer-effect
// channels, actions, display and compositing settings, links, physics options, file references
// and the caches other parts of the layer keep. A bare KovoLayer (LT_UNKNOWN) draws nothing and
// only holds the common properties.
//
// A copy (copy constructor, assignment, Clone) keeps the source's uuid; it starts outside any
// document or parent, on the main timeline, with its links unresolved.
class KovoLayer : public VD_Object {
public:
	// Actions with a pose value; later actions get none.
	static constexpr int32_t kMaxActionPoses = KovoActionPoseTable::kSize;
	// The frame of the timeline-marker channel's sentinel key.
	static constexpr int32_t kMarkerSentinelFrame = -1000000;
	// All quality bits from LDQ_WIREFRAME to LDQ_LABELS.
	static constexpr uint32_t kDefaultQualityFlags = 0xFFE;

	KovoLayer();
	KovoLayer(const KovoLayer& other);
	KovoLayer& operator=(const KovoLayer& other);
	// Neither detaches the layer from its parent nor deletes what a pointer field names: the
	// owner removes the layer from its list first.
	~KovoLayer() override;

	// Identity
	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// A new layer of the same kind made by the kind's copy constructor.
	[[nodiscard]] virtual std::unique_ptr<KovoLayer> Clone() const;
	virtual int32_t LayerType() const;
	// Kinds with media files reload what changed on disk; whether anything changed.
	virtual bool ReloadChangedFiles(bool force);
	virtual void ReleaseCachedTexture();
	virtual void ReloadMedia(KovoDoc* document);
	// Stores the document; group-like layers give it to their nested layers.
	virtual void SetDocument(KovoDoc* document);
	virtual const char* Name() const;
	// Whether the layer lies inside this one.
	virtual bool IsMyChild(const KovoLayer* layer) const;
	// The unit box (-0.5, -0.5, 0) to (0.5, 0.5, 0) for the base.
	virtual void Bounds(VD_BBox& bounds) const;
	// The bounds at a document frame; those of Bounds for a layer whose shape does not move.
	virtual void BoundsAt(int32_t frame, VD_BBox& bounds) const;
	virtual int32_t CountDrawPasses() const;
	// The layer's own length in frames; -1 when it has none.
	virtual int32_t LayerDuration() const;
	// True when neither the layer nor any parent is turned about x or y or sheared and the
	// camera neither pans nor tilts: each such channel has at most one key, at zero.
	virtual bool IsFlatToView() const;
	virtual void ListFontNames(VD_StringList& list) const;
	virtual void ListBrushNames(VD_StringList& list) const;
	virtual void ListDataFiles(VD_StringList& list) const;
	virtual void FileChanged(const char* path);
	// Adds the layer's bodies to the world of the group that runs the simulation, built at the
	// document frame. The group passes its collision group number and the counter that gives
	// bone layers their shared group indices; see the kinds for what they do. Nothing here.
	virtual void AddPhysicsBodies(
	    int32_t frame, PhysicsWorld* world, int32_t* groupNumber, int32_t* sharedCounter);
	// Clears the physics body and joint pointers; the world that owns them belongs to the group.
	virtual void ClearCachedPointers();

	// Type tests; they ask LayerType, so they answer for every kind.
	bool IsGroupType() const;
	bool IsBoneType() const;
	bool IsAudioType() const;
	bool IsThreeDimensional() const;
	bool ShowsMovie() const;

	// Plain settings
	int32_t LabelColor() const { return fLabelColor; }
	void SetLabelColor(int32_t color) { fLabelColor = color; }
	uint32_t QualityFlags() const { return fQualityFlags; }
	void SetQualityFlags(uint32_t flags) { fQualityFlags = flags; }
	void ShowConstructionCurves(bool on);
	bool HasAnimatedLayerEffects() const { return fAnimatedLayerEffects; }
	const VD_Vector2& Origin() const { return fOrigin; }
	void SetOrigin(const VD_Vector2& origin) { fOrigin = origin; }
	int32_t LayerParentBone() const { return fParentBone; }
	void SetLayerParentBone(int32_t bone) { fParentBone = bone; }
	bool IsVisible() const { return fVisible; }
	void SetVisible(bool visible) { fVisible = visible; }
	bool IsShownOnTimeline() const { return fShownOnTimeline; }
	void SetShownOnTimeline(bool shown) { fShownOnTimeline = shown; }
	bool AreChannelsConsolidated() const { return fChannelsConsolidated; }
	void SetConsolidatedChannels(bool on) { fChannelsConsolidated = on; }
	bool IsRenderOnly() const { return fRenderOnly; }
	void SetRenderOnly(bool on) { fRenderOnly = on; }
	bool IsEditOnly() const { return fEditOnly; }
	void SetEditOnly(bool on) { fEditOnly = on; }
	bool IsIgnoredByLayerPicker() const { return fIgnoredByLayerPicker; }
	void SetIgnoredByLayerPicker(bool on) { fIgnoredByLayerPicker = on; }
	bool HasScaleCompensation() const { return fScaleCompensation; }
	void SetScaleCompensation(bool on) { fScaleCompensation = on; }
	float ScaleNormalization() const { return fScaleNormalization; }
	void SetScaleNormalization(float value) { fScaleNormalization = value; }
	bool DoesRotateToFollow() const { return fRotateToFollow; }
	void SetRotateToFollow(bool on) { fRotateToFollow = on; }
	bool DoesFaceCamera() const { return fFaceCamera; }
	int32_t FaceCameraMode() const { return fFaceCameraMode; }
	// Mode FC_NONE turns facing off and keeps FC_CAMERA_Y as the mode.
	void SetFaceCamera(bool on, int32_t mode);
	int32_t MaskingMode() const { return fMaskingMode; }
	void SetMaskingMode(int32_t mode) { fMaskingMode = mode; }
	bool MaskExpansion() const { return fMaskExpansion; }
	void SetMaskExpansion(bool on) { fMaskExpansion = on; }
	int32_t BlendingMode() const { return fBlendingMode; }
	void SetBlendingMode(int32_t mode) { fBlendingMode = mode; }
	bool IsImmuneToCamera() const { return fImmuneToCamera; }
	void SetImmuneToCamera(bool on) { fImmuneToCamera = on; }
	bool IsImmuneToDof() const { return fImmuneToDof; }
	void SetImmuneToDof(bool on) { fImmuneToDof = on; }
	bool IsLocked() const { return fLocked; }
	bool SecondarySelection() const { return fSecondarySelection; }
	void SetSecondarySelection(bool on) { fSecondarySelection = on; }

	// Tree and state
	KovoDoc* Document() const { return fDocument; }
	KovoLayer* Parent() const { return fParent; }
	// Set by the group or document that adopts the layer.
	void SetParent(KovoLayer* parent) { fParent = parent; }
	int32_t CurFrame() const { return fCurFrame; }
	const char* UUID() const { return fUUID.Buffer(); }
	// 0 while the layer is edited inside one of its actions.
	int32_t TimingOffset() const { return fCurrentAction.IsEmpty() ? fTimingOffset : 0; }

	// Actions
	const char* CurrentAction() const { return fCurrentAction.Buffer(); }
	int32_t CountActions() const { return static_cast<int32_t>(fActions.size()); }
	// Null outside 0 to CountActions() - 1.
	const char* ActionName(int32_t index) const;

	// Files
	// The path; with fileRef given, also the file reference (null when none).
	const VD_Path& HsvImage(std::shared_ptr<VD_FileRef>* fileRef = nullptr) const;
	const VD_Path& LayerScript(std::shared_ptr<VD_FileRef>* fileRef = nullptr) const;
	// Attaches the script file (null or empty removes it): the next run reads the file again,
	// and the script data's "NewLayerScript" says "TRUE".
	void SetLayerScript(const char* path);

	// Key-value data, modifiable in place.
	VD_Message& Metadata() { return fMetadata; }
	VD_Message& ScriptData() { return fScriptData; }
	// Data other parts of the program keep with the layer ("application_data").
	VD_Message& ApplicationData() { return fApplicationData; }
	const char* UserComments() const { return fUserComments.Buffer(); }
	const char* UserTags() const { return fUserTags.Buffer(); }

	// Flexi-bone subset: the ids of the bones that bind the layer.
	bool IsIncludedInFlexiBoneSubset(int32_t boneID) const;
	bool HasFlexiBoneSubset() const { return fFlexiCount > 0; }
	int32_t CountFlexiBoneSubset() const { return fFlexiCount; }
	// Nothing when present already.
	void AddToFlexiBoneSubset(int32_t boneID);
	// Clears the elbow flag; the new count.
	int32_t RemoveFromFlexiBoneSubset(int32_t boneID);
	void ClearFlexiBoneSubset();
	bool IsFlexiBoneSubsetElbow() const { return fFlexiElbow; }
	void MarkFlexiBoneSubsetAsElbow() { fFlexiElbow = true; }
	// The -1-terminated id list, or null while the subset has never held an id.
	const int32_t* FlexiBoneSubset() const { return fFlexiBones.get(); }

	// Layer reference
	bool IsReferencedLayer() const { return !fLayerRef.fLayerUUID.IsEmpty(); }
	bool IsReferenceExternal() const { return IsReferencedLayer() && !fLayerRef.fSameDoc; }
	void MarkReferenceOutdated() { fLayerRef.modificationDate = 0; }
	void GetLayerRefInfo(KovoLayerRef& info) const;
	void SetLayerRefInfo(const KovoLayerRef& info);

	int32_t ModificationStamp() const { return fModificationStamp; }
	// Marks the layer's properties as changed now.
	void Touch();

	// Frees the cached image's pixels and releases the cached texture.
	void FreeCachedImage();

	// The cached answer of HasMissingFiles; forgetting it asks again next time.
	void ForgetMissingFilesState() { fMissingFilesState = -1; }

	// Layer keys kept for the timeline: the frame of a key, -1 outside the keys.
	int32_t GetLayerKeyWhen(int32_t index) const;
	// Removes every layer key.
	void ClearLayerKeyCount();

	// The process-wide lock around running layer scripts, made by the first layer.
	static std::recursive_mutex& LayerScriptMutex();

	// Transform and effect channels
	AnimVec3 fTranslation;
	AnimVec3 fScale;
	AnimVal fRotationX;
	AnimVal fRotationY;
	AnimVal fRotationZ;
	AnimBool fFlipH;
	AnimBool fFlipV;
	AnimVec3 fShear;
	AnimVal fFollowing;
	AnimVec2 fPhysicsNudge;
	AnimBool fVisibility;
	AnimVal fBlur;
	AnimVal fAlpha;
	AnimVal fAmbientOcclusionRadius;
	AnimVal fThreshold;
	AnimVal fNoise;
	AnimVal fPixelation;
	AnimBool fLayerShadow;
	AnimVal fShadowAngle;
	AnimVal fShadowOffset;
	AnimVal fShadowBlur;
	AnimVal fShadowExpansion;
	AnimColor fShadowColor;
	AnimVal fShadowNoiseAmp;
	AnimVal fShadowNoiseScale;
	AnimBool fShadowThreshold;
	bool fShadowClipToGroup = false;
	AnimBool fLayerShading;
	AnimVal fShadingAngle;
	AnimVal fShadingOffset;
	AnimVal fShadingBlur;
	AnimVal fShadingContraction;
	AnimColor fShadingColor;
	AnimVal fShadingNoiseAmp;
	AnimVal fShadingNoiseScale;
	AnimBool fShadingThreshold;
	AnimBool fPerspectiveShadow;
	AnimVal fPerspectiveBlur;
	AnimVal fPerspectiveScale;
	AnimVal fPerspectiveShear;
	AnimColor fPerspectiveColor;
	AnimBool fPerspectiveThreshold;
	AnimBool fMotionBlur;
	AnimBool fMotionBlurSubframes;
	AnimVal fMotionBlurFrames;
	AnimVal fMotionBlurSkip;
	AnimVal fMotionBlurAlphaStart;
	AnimVal fMotionBlurAlphaEnd;
	AnimVal fMotionBlurRadius;
	AnimVal fMotionBlurFramePercentage;
	AnimVal fMotionBlurExtendedFrames;
	AnimBool fLayerOutline;
	AnimVal fOutlineWidth;
	AnimColor fOutlineColor;
	AnimBool fLayerColorOn;
	AnimColor fLayerColor;
	// One key per marker; a sentinel key at kMarkerSentinelFrame keeps the channel non-empty.
	AnimString fTimelineMarkers;

	// Naming, links and visibility
	// Quotes are dropped and the text cut at the first line break; the keys of a switch parent
	// that held the old name follow. Tells the notification centre (-100994).
	virtual void SetName(const char* name);
	// Numbers the name ("Eyes 2", "Eyes 3", ...) until no sibling has it; no notification.
	void MakeNameUnique();
	// Tells the notification centre (-100997).
	void SetLocked(bool locked);
	// Trimmed, with commas turned into blanks: tags are comma-separated.
	void SetUserComments(const char* text);
	void SetUserTags(const char* text);
	void SetUUID(const char* uuid) { fUUID.Set(uuid); }
	const char* Describe() const override;
	// True when the layer is one of this layer's ancestors.
	bool IsDescendantOf(const KovoLayer* layer) const;
	KovoLayer* AncestorSwitchLayer() const;
	// This layer or the first ancestor whose parent is a switch layer; null when none.
	KovoLayer* AncestorSwitchChild() const;
	KovoLayer* AncestorParticleLayer() const;
	bool IsEffectivelyVisible() const;
	bool IsImmuneToCameraInherited() const;
	bool IsOutsideBoneLayers() const;
	// Some ancestor is secondarily selected or is the document's current layer.
	bool IsAncestorSelected() const;
	// Whether construction curves are drawn for the layer, given the current layer.
	bool ConstructionCurvesOn(const KovoLayer* currentLayer) const;
	// Turns the pending following and distortion uuids into pointers, looking in the root
	// group first, then in the document; group-like layers go on into their children.
	virtual void ResolveLinks(KovoLayer* rootGroup);
	void ResolveLinksFrom(KovoLayer* layer);
	// Before a record is read back into this layer (undo, redo): forgets what a record names
	// only when it is set (the lock, the followed layer, the distortion mesh, the HSV image, the
	// layer script), so that a record without it leaves the layer without it.
	void ForgetOptionalRecordState();
	KovoLayer* DistortionLayer() const { return fDistortionLayer; }
	// Refuses silently to follow itself, a layer that follows it or a layer inside it; on an
	// open curve the position is clamped to 0..1.
	void SetFollowingCurve(KovoLayer* layer, K_Curve* curve, float position, bool bending);
	KovoLayer* GetFollowingLayer();
	K_Curve* GetFollowingCurve();
	// The body and joint the layer holds in its group's world; null when none.
	PhysicsBody* CachedPhysicsBody() const { return fPhysicsBody; }
	PhysicsJoint* CachedPhysicsJoint() const { return fPhysicsJoint; }
	KovoPhysicsOptions& PhysicsOptions() { return fPhysicsOptions; }
	const KovoPhysicsOptions& PhysicsOptions() const { return fPhysicsOptions; }
	// The group whose physics world moves the layer at a document frame (negative: at any key).
	KovoLayer* PhysicsParent(int32_t frame) const;
	bool IsPhysicsInEffect(int32_t frame) const;
	// Forgets a physics body that no group's world moves any more.
	void DropStalePhysicsBody(int32_t frame);

	// Time and frame updates
	// The layer frame for a document frame: 0 at document frame 0 and while the document edits
	// an action other than the layer's current one.
	int32_t DocToLayerFrame(int32_t docFrame) const;
	// The layer's own offset plus its ancestors' up to the first particle layer; 0 while the
	// layer is edited inside an action.
	int32_t TotalTimingOffset() const;
	// Brings the layer to a document frame. Kinds update their content and call this with the
	// same arguments.
	virtual void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted);
	// Brings the layer to the document's frame unless it shows it already.
	virtual void UpdateToDocFrame(KovoDoc& document);
	// Evaluates the document frame shown now again, with alsoPrevious the frame before first.
	void UpdateCurFrame(bool alsoPrevious);
	// Keeps the shown document frame; nothing while the layer is edited inside an action.
	void SetTimingOffset(int32_t offset);
	// Whether the layer shows at a document frame (negative: the document's current frame):
	// its flags, opacity and visibility, the switch above it, its parents and its bones.
	bool IsShownAt(KovoDoc* document, bool forRender, bool strictSwitching, int32_t frame,
	    bool ignoreHiddenEarly);

protected:
	// The smart-bone step of a frame update at a document frame, under the playback rules of
	// the smart-bone state; the result of ApplySmartBoneActions, 0 when skipped.
	int32_t _ApplySmartBoneStep(int32_t docFrame);

public:
	// Transforms and bone binding
	// The layer's own matrix at a document frame; the matrix is overwritten. Without a document
	// no camera and no face-camera turn enter it.
	void GetLayerTransform(int32_t frame, VD_Matrix& matrix, KovoDoc* document);
	// The parent's full matrix x particle placement x own matrix; a camera-immune layer hands
	// no document to its parents.
	void GetFullTransform(int32_t frame, VD_Matrix& matrix, KovoDoc* document);
	// The product of the ancestors' own matrices, topmost first.
	void GetParentTransform(int32_t frame, VD_Matrix& matrix, KovoDoc* document);
	// The matrix up to the nearest ancestor that the reference layer shares.
	void GetTransformRelativeTo(
	    int32_t frame, VD_Matrix& matrix, KovoDoc* document, const KovoLayer* reference);
	// Moves the pivot without moving the content at the current frame.
	void SetOriginWithTransformCorrection(const VD_Vector2& origin);
	// No subset, no elbow, no parent bone; group-like layers clear their children too.
	virtual void ClearBoneBinding();
	// No camera pan or tilt and no x or y rotation or shear up the chain.
	virtual bool IsFlat() const;
	// Whether the full matrix at frame 0 mirrors the plane.
	bool IsMirrored();
	// Leaves out rotate-to-follow, following a curve, shear and the -2 binding.
	static bool FBXPreviewMode();
	static void SetFBXPreviewMode(bool on);
	// Turns the stored follow identification into the followed layer and curve; a layer that
	// follows itself loses its following.
	void ResolveFollowing();
	// Keys the layer to sit in front of the document's current camera, facing it; centred on
	// the layer's bounds when centre is set.
	void AlignWithCamera(int32_t frame, KovoDoc* document, bool centre);
	// For a camera-immune layer: resets the context to its view transform and multiplies the
	// ancestors' own matrices onto it, so the layer draws without the camera.
	void ApplyParentTransforms(int32_t frame, class VD_Graphics& graphics);
	// The own matrix chained with the parents' up to, not including, the controlling bone layer.
	void GetTransformToBoneLayer(int32_t frame, VD_Matrix& matrix, KovoDoc* document);
	// Only the bone part of the binding, in the bone layer's space.
	void GetParentBoneTransform(int32_t frame, VD_Matrix& matrix, KovoDoc* document);
	// Activate or clear the flexi-bone subset on the controlling skeleton, for one evaluation.
	void ApplyFlexiBoneSubset();
	void ReleaseFlexiBoneSubset();
	// The controlling skeleton's current elbow state.
	bool IsFlexiElbowActive() const;
	// The bone is being deleted from the controlling skeleton: the binding follows the indices.
	virtual void DeleteParentBone(int32_t boneID);
	// Whether the bones that bind the layer all lie in hidden bone groups.
	bool AreBindingBonesHidden(bool flag) const;
	// A bone or switch layer with a bone under dynamics now, or a group holding one.
	bool UsesBoneDynamics() const;
	// The transform channels' values at one frame.
	struct FrameValues;

protected:
	// The matrices a layer's bodies are built with, at document frame 'at': the own transforms
	// of the ancestors up to, not including, the first group that runs physics at document frame
	// 'frame' (topmost first), and that product with the layer's own transform appended.
	void _PhysicsMatrices(int32_t frame, int32_t at, VD_Matrix& ancestors, VD_Matrix& full);
	// The collision category of a physics group number: one bit per number below 16; later
	// numbers get no category and so collide with nothing.
	static uint16_t _PhysicsCategory(int32_t groupNumber);

	// The transform channels at another layer frame with the smart-bone actions applied; the
	// current values are put back afterwards.
	FrameValues _ValuesWithSmartBones(int32_t docFrame, int32_t layerFrame);

public:

	// Channels and keys
	// The channel list: the timeline's rows and the scripts' view of the layer's animation.
	// Kinds that add entries override the three together and hand the base entries on.
	virtual int32_t CountChannels() const;
	// Clears the record and fills it for the entry; an index outside the list leaves id 0.
	virtual void GetChannelInfo(int32_t index, struct KovoLayerChannel& record, bool selectedOnly);
	// The channel behind an entry and sub-index; null outside the list. The document entries
	// answer only when a document is given.
	virtual AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly);
	// The frame of the last key over all channels, in document frames.
	virtual int32_t AnimDuration();
	// Whether the layer's look stays the same from frame to frame apart from a uniform 2D
	// transform: in the base, a flat layer whose layer-effect channels (blur to layer colour)
	// hold at most one key each. Kinds add their content.
	virtual bool IsStaticFlat();
	// Sets the reference flag of every channel so that all keys come from the source again.
	virtual void MarkChannelsFromReference(KovoDoc* document);

	// Layer-wide key commands; frames are document frames.
	void AddKey(int32_t frame, bool recursive = false, bool onlyAnimated = false);
	void ResetAnimation(bool recursive = false, bool onlyAnimated = false);
	void DeleteKeysAtFrame(bool recursive, int32_t frame);
	void ClearAnimation(bool recursive, int32_t frame, bool before, bool keepReferenced = false);
	void DeleteFrame(int32_t frame, bool recursive);
	void CopyFrame(int32_t fromFrame, int32_t toFrame, bool recursive);
	void CopyKeysFromLayer(int32_t sourceFrame, int32_t targetFrame, KovoLayer& source);
	void UnmuteChannels(bool keepReferenced);
	// Rebuilds the layer keys when they hold fewer than two; their count.
	int32_t CountLayerKeys();
	// Off flattens every layer-effect channel to its look at the current frame.
	void SetAnimatedLayerEffects(bool on);
	// Sub-frame motion blur: keep the current values as the previous or next snapshot, then
	// set the current values between them.
	void StoreChannelSnapshot(bool previous);
	void BlendChannelSnapshots(float fraction);

	// Actions and smart-bone actions
	// Exact, case-sensitive name comparison.
	bool HasAction(const char* name) const;
	// The position of the first action of that name, -1 when none.
	int32_t ActionID(const char* name) const;
	// The trigger key of the action at that position; 0 past the pose table.
	int32_t ActionPoseValue(int32_t index) const;
	// Nothing past the pose table.
	void SetActionPoseValue(int32_t index, int32_t value);
	// Switches every channel of the layer and its children to the action; no name returns to
	// the main timeline. Children always create the action.
	virtual void ActivateAction(const char* name, bool createIfMissing = true);
	// Inserts the action's keys (or a pose key naming it) at a document frame.
	void InsertAction(const char* name, int32_t frame, bool byReference = false);
	void RenameAction(const char* oldName, const char* newName);
	void DeleteAction(const char* name);
	// Moves the action just after afterName, or to the front without one.
	void ReorderAction(const char* name, const char* afterName);
	// The longest run of the action over the channels and the children.
	int32_t ActionDuration(const char* name);
	// Mixes the named actions with their weights into the channels (modes: see the .cpp);
	// frames (or null: frame 1) are the action frames sampled. Whether any channel took part.
	bool BlendActions(int32_t frame, int32_t mode, int32_t count, const char* const* names,
	    const float* weights, const int32_t* frames);
	// 1 when smart-bone actions were blended, -1 when some exist but none applied, else 0.
	int32_t ApplySmartBoneActions(int32_t frame, int32_t mode);
	// Whether the name is an action of the layer named after a bone (or a bone plus " 2").
	bool IsSmartBoneAction(const char* name);
	// Forgets every action name and pose value; the channels keep their actions.
	void ClearActions();
	// Adds the action names found on the channels that the list lacks.
	void CollectActionNames();
	// Bakes a mix of actions into frame 0; text: name, tab, percentage, tab, ...
	void ApplyActionWeights(const char* text);
	// The bone or switch layer whose skeleton binds this layer; null when none.
	KovoLayer* ControllingBoneLayer() const;
	// The same search without the stop at groups bound to a bone.
	KovoLayer* NearestBoneLayer() const;

protected:
	void _DropActionDurations();
	// The duration cache answers only while it has one entry per action.
	bool _ActionDurationsValid() const;
	int32_t fActionDurationCount = 0;

public:
	// Layer files
	// The HSV image and the layer script; kinds with media of their own add theirs and call
	// these. Copies the files into sub-folders of destination (paths beginning with one of
	// keepPrefixes stay) and points the layer at the copies.
	virtual void CollectFiles(
	    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique);
	// Appends an "LStart" node, a "Leaf" per file and an "LEnd" node; the list owns them.
	virtual void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree);
	virtual bool HasMissingFiles();
	// The file names (without folders) of the files that are not there.
	virtual void ListMissingFiles(VD_StringList& list);
	// Whether the HSV image has one of the extensions (lower case, no dot).
	virtual bool UsesAnyOfFiles(const VD_StringList& extensions);
	virtual void ListReferencedDocuments(VD_StringList& list);
	virtual void ListFiles(VD_StringList& list);
	// Whether a set path of the layer contains the text.
	virtual bool RefersToFile(const char* text);
	// HasMissingFiles asked once, until ForgetMissingFilesState.
	bool HasMissingFilesCached();

	// JSON record
	// The kind's own members, its "type" (the class name) first; the base writes nothing.
	virtual void WriteJSON(class KovoDocWriter& writer);
	// The kind's own members from the current object; false when the object cannot be this
	// kind. The base answers false.
	virtual bool ReadJSON(class KovoDocReader& reader);
	// The members common to every layer, into the open object. Refreshes the reference,
	// following and distortion uuids from the linked layers on the way.
	void WriteJSONProperties(class KovoDocWriter& writer);
	// The whole layer object (kind members, then common ones), under key when given.
	void WriteJSONObject(class KovoDocWriter& writer, const char* key = nullptr);
	// Reads the current object into a layer made from its "type" that already knows its
	// document and parent; on false the caller discards the layer.
	bool ReadJSONObject(class KovoDocReader& reader);
	// The common members after the kind's; absent members keep their fields. True.
	bool ReadJSONProperties(class KovoDocReader& reader);
	// "metadata" and the two bookmark members.
	void ReadMetadataJSON(class KovoDocReader& reader);
	// The folder the layer's stored paths resolve against: givenPath when useGiven, else the
	// document's path; empty without a document.
	VD_Path BasePathForFiles(bool useGiven, const char* givenPath) const;
	// "FlexiBoneSubset" and "FlexiBoneElbow" in the metadata, for the older text format.
	void StoreFlexiBoneSubsetInMetadata();
	// How deep groups may nest in a document that is read: far beyond any drawn by hand, and
	// shallow enough that the recursive readers and renderers stay within a thread's stack.
	static constexpr int32_t kMaxLayerDepth = 256;
	// The load error of a document whose groups nest deeper than kMaxLayerDepth, localized.
	static const char* TooDeepText();
	// One element of a "layers" array: a layer of the element's "type", given its document and
	// parent, read whole; null when the element has no known type or does not read (a
	// console line tells an unknown type). The caller adopts the layer. A layer nested deeper
	// than kMaxLayerDepth raises the reader's InvalidDocument.
	[[nodiscard]] static std::unique_ptr<KovoLayer> ReadLayerFromJSON(
	    class KovoDocReader& reader, KovoDoc* document, KovoLayer* parent);

	// Legacy text format
	// One block of the older line-based format, braces included; the base writes nothing.
	virtual void WriteLegacy(class VD_IoStream& stream);
	// One block: the keyword loop over the common keywords (kinds add their own). False, with
	// the stream's error text set, when the block does not end properly.
	[[nodiscard]] virtual bool ReadLegacy(class VD_IoStream& stream);
	// The lines every layer has, at the stream's indentation; kinds call it inside their braces.
	void WriteLegacyProperties(class VD_IoStream& stream);
	// The value of a common keyword whose word was just read. False, with the stream's error
	// text set, for an unknown keyword or an unreadable value.
	[[nodiscard]] bool ReadLegacyProperty(class VD_IoStream& stream, const VD_String& keyword);

	// Referenced layers
	// An external reference whose file is missing or newer than the last update.
	virtual bool IsReferenceOutdated() const;
	// Takes over the source's content and animation; options are required for external
	// references. Whether anything was taken over.
	virtual bool UpdateReferencedLayer(const struct KovoLayerRefSyncOptions* options);
	// The layer (and every nested layer) stops being a reference; the stored date stays.
	void BreakLayerReference();
	// A reference layer's channels (and those of every nested layer) all follow the original
	// again from the next update: one undo step in the layer's document. Nothing for a layer
	// that is no reference.
	void ResyncAllChannels();
	// A copy in the same document with a new uuid and resolved links.
	[[nodiscard]] virtual std::unique_ptr<KovoLayer> Duplicate();
	// A duplicate that references this layer (or this layer's own source).
	[[nodiscard]] virtual std::unique_ptr<KovoLayer> DuplicateAsReference();
	// Makes the layer reference what the record names; a layer that was no reference yet
	// follows its source on every channel.
	void SetLayerRef(const KovoLayerRef& ref);
	// Pairs each child of copy with source's child at the same index; nothing when the child
	// counts differ. Both must be group-like.
	static void SetChildLayerRefs(
	    KovoLayer* source, KovoLayer* copy, bool sameDoc, const char* docPath);
	// Every nested external reference gets the path and is marked outdated.
	void SetExternalRefPaths(const char* docPath);

	// Rendering passes, motion blur and the cached image
	// The blend mode of a Photoshop layer blend key; BM_NORMAL for an unknown key.
	static int32_t BlendModeFromPSDKey(const char* key);
	// Brings the layer to the document's frame, runs its motion blur onto the target and
	// answers whether the layer must be drawn into the offscreen image, which is then allocated
	// at the graphics' target size and cleared.
	virtual bool BeginRender(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& target, VD_BaseImage& scratch, VD_BaseImage& offscreen,
	    class ExportSettings& settings);
	// The kind's own drawing of one pass into the target; nothing in the base.
	virtual void DrawPass(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& target, VD_BaseImage& scratch, int32_t pass,
	    class ExportSettings& settings);
	// Applies the layer effects to the drawn offscreen image (premultiplied alpha), which holds
	// the final layer image in straight alpha afterwards.
	virtual void FinishRender(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& target, VD_BaseImage& offscreen, VD_BaseImage& scratch,
	    class ExportSettings& settings);
	// Frees the loaded HSV image; a null path empties the setting.
	void SetHsvImage(const char* path);
	// Ignores the layer itself, a layer that is not a vector layer and one distorted by this one.
	void SetDistortionMeshLayer(KovoLayer* layer);
	// Drops a layer that left the document and resolves a pending uuid.
	KovoLayer* GetDistortionMeshLayer();
	// Renders the layer with its effects into the cached image, framed on its bounds at the
	// frame grown by 1/15 unit and by a quarter; 0, -2 for empty or oversized bounds (the image
	// untouched), or the rendering's error (the image freed).
	int32_t RenderToCachedImage(
	    int32_t frame, int32_t minSize, int32_t maxSize, bool releaseTexture);
	// Draws the cached image as a textured rectangle with the layer's transform; nothing for
	// the pass values 2, 8 and 9. drawOptions may be null (all options clear).
	void DrawCachedImage(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& target, int32_t passValue, KovoLayer* currentLayer,
	    const bool* drawOptions);
	// The editing view's drawing of the layer, by overlay mode (1 content only, 2 editing
	// handles, 4 all shapes with masking, 5 nothing, 8 and 9 onion skins, others content with
	// highlight and handles). The mode may change for the layers drawn after this one; the view
	// state is the view's (1 while a stroke is drawn, 2 while the view moves). Nothing here.
	// Runs the layer's script for its document (the given one when the layer has none), through
	// the host the application installed; nothing without a host, a script path or while the
	// document saves or restores a snapshot.
	void RunLayerScript(KovoDoc* document);
	// Frees the stored script function; the caller holds both script locks.
	void _UnloadLayerScript();
	virtual void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& buffer, int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings);
	bool IsRenderingMotionBlur() const { return fRenderingMotionBlur; }
	bool IsDrawingPerspectiveShadow() const { return fDrawingPerspectiveShadow; }

	// Scene exports (the kinds of KovoDoc::ExportScene)
	// Whether the layer writes anything for the kind: false in the base, true for a group-like
	// layer when one of its children does; layer kinds that write answer for themselves.
	virtual bool SupportsExportPass(int32_t kind) const;
	// The layer's part of a scene export; a group-like layer passes it on to its children that
	// write the kind, are visible and are not edit-only. Nothing else in the base.
	virtual void ExportPass(class VD_IoStream& stream, int32_t kind, VD_Message& options);
	// The common members of a layer's web animation object (kind 3; nothing for other kinds):
	// the transform and display channels that differ from their defaults, then name, origin,
	// flags, modes and timing. The kinds write it right after their "_vdType_" member.
	void WriteWebAnimation(class VD_IoStream& stream, int32_t kind, const VD_Message& options) const;
	static constexpr int32_t kExportWebAnimation = 3;
	static constexpr int32_t kExportFBX = 6;
	// Adds the layer's textured mesh node to the FBX scene named in the parameters (the keys
	// "FBX_Scene", "FBX_AnimBaseLayer", "FBX_AnimLayerList", "FBX_ParentNode",
	// "FBX_GlobalScale", "FBX_Z", "FBX_RenderOrder", "vectorID", "htmlFolderPath"), writing its
	// texture PNG and advancing the render order and image counter in the parameters.
	void ExportFBX(VD_Message& params);
	// Places the node under its parent (or its parent bone's node), sets its static local
	// transform and writes its animation curves on every animation layer.
	void ExportFBXAnimation(VD_Message& params, vdp::FbxNode* node);

protected:
	// Draws the layer's motion blur onto the target: sub-frame samples averaged, or a trail.
	void _RenderMotionBlur(KovoDoc* document, class VD_Graphics& graphics,
	    struct VD_PixelBuffer& target, VD_BaseImage& scratch, VD_BaseImage& offscreen,
	    class ExportSettings& settings);
	// Draws one motion-blur sample into the offscreen image; whether its effects ran.
	bool _DrawMotionBlurSample(KovoDoc* document, class VD_Graphics& graphics,
	    class VD_Graphics& renderer, struct VD_PixelBuffer& target, VD_BaseImage& scratch,
	    VD_BaseImage& offscreen, class ExportSettings& settings, int32_t frame);

protected:
	// Copies the common properties (not the tree place, links, caches or file references).
	void _CopyProperties(const KovoLayer& other);
	// Forgets the file-dependent state, as before a read.
	void _ResetForRead();

	// Identity
	VD_String fName;

	// Placement, actions and per-action data
	// Set by a particle layer on its children for each particle.
	VD_Matrix fPlacementMatrix;
	// The action being edited; empty for the main timeline.
	VD_String fCurrentAction;
	std::vector<VD_String> fActions;
	KovoActionPoseTable fActionPoses;

	// Plain settings
	int32_t fLabelColor = 0;
	uint32_t fQualityFlags = kDefaultQualityFlags;
	bool fAnimatedLayerEffects = false;
	VD_Vector2 fOrigin;
	// -1 none, a bone id, or the special bindings -2 and -3.
	int32_t fParentBone = -1;
	bool fVisible = true;
	bool fShownOnTimeline = false;
	bool fChannelsConsolidated = false;
	bool fRenderOnly = false;
	bool fEditOnly = false;
	bool fIgnoredByLayerPicker = false;
	bool fScaleCompensation = true;
	float fScaleNormalization = 1.0f;
	bool fRotateToFollow = false;
	bool fFaceCamera = false;
	int32_t fFaceCameraMode = FC_CAMERA_Y;
	int32_t fMaskingMode = MM_MASKED;
	bool fMaskExpansion = false;
	int32_t fBlendingMode = 0;
	bool fImmuneToCamera = false;
	bool fImmuneToDof = false;

	// Files, timing and links
	VD_Path fHsvImagePath;
	std::shared_ptr<VD_FileRef> fHsvImageRef;
	int32_t fTimingOffset = 0;
	// Absolute id of the followed layer as last written to a file; -1 none.
	int32_t fFollowingLayerID = -1;
	// The followed layer's uuid while not yet resolved.
	VD_String fFollowingLayerUUID;
	int32_t fFollowingCurveID = -1;
	bool fFollowBending = false;
	// Seed of the layer's noise effects; copied with the layer.
	int32_t fRandomNumber = 0;
	bool fLocked = false;
	// The distortion layer's uuid while not yet resolved.
	VD_String fDistortionLayerUUID;
	KovoPhysicsOptions fPhysicsOptions;
	VD_Path fLayerScriptPath;
	std::shared_ptr<VD_FileRef> fLayerScriptRef;
	bool fLayerScriptReady = false;
	VD_String fLayerScriptGlobal;
	VD_Message fMetadata;
	VD_Message fScriptData;
	VD_Message fApplicationData;

	// Tree and editing state
	KovoDoc* fDocument = nullptr;
	bool fSecondarySelection = false;
	int32_t fCurFrame = 0;
	KovoLayer* fParent = nullptr;
	int32_t fModificationStamp = 0;
	bool fRenderingMotionBlur = false;
	bool fDrawingPerspectiveShadow = false;
	// Loaded by the first render that needs it.
	std::unique_ptr<VD_CachedImage> fHsvImage;
	KovoLayer* fFollowingLayer = nullptr;
	K_Curve* fFollowingCurve = nullptr;
	KovoLayer* fDistortionLayer = nullptr;
	// Owned by the enclosing group's physics world.
	PhysicsBody* fPhysicsBody = nullptr;
	PhysicsJoint* fPhysicsJoint = nullptr;
	// Physics state: spawn position, the transforms the simulation writes and the transforms
	// read, the value written when the bodies are built and the frame of the last respawn.
	// Made when bodies are first built (few layers have any); a const read without it sees
	// the starting values.
	struct PhysicsState {
		float spawnX = 0.0f;
		float spawnY = 0.0f;
		VD_Matrix matrix;
		VD_Matrix readMatrix;
		int32_t buildValue = 0;
		int32_t lastRespawn = 0;
	};
	PhysicsState& _PhysicsState();
	const PhysicsState& _PhysicsState() const;
	std::unique_ptr<PhysicsState> fPhysicsState;
	LayerKeyChannel fLayerKeys;
	VD_BaseImage fCachedImage;
	// Size and centre of the cached image in document units; size -1 while not set.
	float fCachedImageWidth = -1.0f;
	float fCachedImageHeight = -1.0f;
	float fCachedImageCenterX = 0.0f;
	float fCachedImageCenterY = 0.0f;
	// One use of the texture cache's entry.
	VD_TextureCacheEntry* fCachedTexture = nullptr;
	std::unique_ptr<int32_t[]> fActionDurations;
	// -1 to be determined, 0 none missing, 1 some missing.
	int32_t fMissingFilesState = -1;
	// The subset array is followed by a -1 sentinel, so its capacity exceeds its count.
	int32_t fFlexiCount = 0;
	int32_t fFlexiCapacity = 0;
	std::unique_ptr<int32_t[]> fFlexiBones;
	bool fFlexiElbow = false;
	bool fSmartBoneFlag = false;
	VD_String fUUID;
	VD_String fUserComments;
	VD_String fUserTags;
	// Frame caches of the smart-bone blending and the bone layer: (frame, value), -1 unknown.
	int32_t fSmartBoneCacheFrame = -1;
	int32_t fSmartBoneCacheValue = -1;
	int32_t fBoneLayerCacheFrame = -1;
	int32_t fBoneLayerCacheValue = -1;
	KovoLayerRef fLayerRef;
};
