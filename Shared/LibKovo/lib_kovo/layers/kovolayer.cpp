#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_blendmode.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// Default effect lengths, in document units.
constexpr float kPi = 3.1415927f;
constexpr float kDefaultLightAngle = 7.0f * kPi / 4.0f;
constexpr float kDefaultEffectOffset = 1.0f / 30.0f;
constexpr float kDefaultShadowBlur = 2.0f / 243.0f;
constexpr float kDefaultShadingBlur = 4.0f / 243.0f;
constexpr float kDefaultPerspectiveBlur = 3.0f / 243.0f;
constexpr float kDefaultMotionBlurRadius = 1.0f / 120.0f;
constexpr float kDefaultOutlineWidth = 1.0f / 243.0f;
constexpr float kDefaultNoiseScale = 64.0f;

VD_ColorVector HalfBlack()
{
	return VD_ColorVector(0.0f, 0.0f, 0.0f, 128.0f / 255.0f);
}

// The process clock as the modification stamp reads it: milliseconds of a steady clock since
// the first stamp of the run (clock() would count processor time here). Every reading is later
// than the one before, one more where the clock has not moved on, so a change made within the
// millisecond of a reference's update still counts as newer than that update.
int32_t ProcessClock()
{
	static const std::chrono::steady_clock::time_point sStart = std::chrono::steady_clock::now();
	static std::atomic<int32_t> sLast {0};
	const auto elapsed = std::chrono::steady_clock::now() - sStart;
	const auto now = static_cast<int32_t>(
	    std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
	int32_t last = sLast.load(std::memory_order_relaxed);
	int32_t next = 0;
	do {
		next = std::max(now, last + 1);
	} while (!sLast.compare_exchange_weak(last, next, std::memory_order_relaxed));
	return next;
}

// The uuid of a layer's link: the linked layer's when it still belongs to the document, else the
// uuid kept while unresolved.
VD_String LinkUUID(const KovoLayer& owner, const KovoLayer* linked, const VD_String& pending)
{
	KovoDoc* document = owner.Document();
	if (linked != nullptr && document != nullptr && document->IsLayerValid(linked))
		return VD_String(linked->UUID());
	return pending;
}

} // namespace

KovoLayer::KovoLayer()
    : fScale(VD_Vector3(1.0f, 1.0f, 1.0f))
    , fVisibility(true)
    , fAlpha(1.0f)
    , fShadowAngle(kDefaultLightAngle)
    , fShadowOffset(kDefaultEffectOffset)
    , fShadowBlur(kDefaultShadowBlur)
    , fShadowColor(HalfBlack())
    , fShadowNoiseScale(kDefaultNoiseScale)
    , fShadingAngle(kDefaultLightAngle)
    , fShadingOffset(kDefaultEffectOffset)
    , fShadingBlur(kDefaultShadingBlur)
    , fShadingColor(HalfBlack())
    , fShadingNoiseScale(kDefaultNoiseScale)
    , fPerspectiveBlur(kDefaultPerspectiveBlur)
    , fPerspectiveScale(1.0f)
    , fPerspectiveColor(HalfBlack())
    , fMotionBlurSubframes(true)
    , fMotionBlurFrames(20.0f)
    , fMotionBlurSkip(1.0f)
    , fMotionBlurAlphaStart(0.3f)
    , fMotionBlurAlphaEnd(0.1f)
    , fMotionBlurRadius(kDefaultMotionBlurRadius)
    , fMotionBlurFramePercentage(1.0f)
    , fOutlineWidth(kDefaultOutlineWidth)
    , fOutlineColor(VD_ColorVector(0.0f, 0.0f, 0.0f, 1.0f))
    , fLayerColor(VD_ColorVector(0.0f, 0.0f, 0.0f, 1.0f))
    , fBlendingMode(BM_NORMAL)
{
	LayerScriptMutex();
	fUUID = NewUuidText();
	fRandomNumber = Rand15();
	fTimelineMarkers.SetValue(kMarkerSentinelFrame, "");
	fTimelineMarkers.DeleteKey(0);
	fModificationStamp = ProcessClock();
}

KovoLayer::KovoLayer(const KovoLayer& other)
    : KovoLayer()
{
	_CopyProperties(other);
}

KovoLayer& KovoLayer::operator=(const KovoLayer& other)
{
	if (this == &other)
		return *this;
	VD_Object::operator=(other);
	_CopyProperties(other);
	// The cached durations belong to the actions just replaced.
	_DropActionDurations();
	return *this;
}

KovoLayer::~KovoLayer()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
	if (!fLayerScriptGlobal.IsEmpty()) {
		VD_ScriptLock scriptLock;
		std::lock_guard<std::recursive_mutex> guard(LayerScriptMutex());
		_UnloadLayerScript();
	}
	fHsvImageRef.reset();
	fLayerScriptRef.reset();
	fFlexiBones.reset();
	ReleaseCachedTexture();
}

std::recursive_mutex& KovoLayer::LayerScriptMutex()
{
	static std::recursive_mutex sMutex;
	return sMutex;
}

const char* KovoLayer::ClassName() const
{
	return "KovoLayer";
}

bool KovoLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "KovoLayer") == 0)
		return true;
	return VD_Object::IsKindOf(name);
}

std::unique_ptr<KovoLayer> KovoLayer::Clone() const
{
	return std::make_unique<KovoLayer>(*this);
}

int32_t KovoLayer::LayerType() const
{
	return LT_UNKNOWN;
}

bool KovoLayer::ReloadChangedFiles(bool)
{
	return false;
}

void KovoLayer::ReleaseCachedTexture()
{
	if (fCachedTexture == nullptr)
		return;
	GetGLTextureCache()->Release(fCachedTexture);
	fCachedTexture = nullptr;
}

void KovoLayer::ReloadMedia(KovoDoc*)
{
}

void KovoLayer::SetDocument(KovoDoc* document)
{
	fDocument = document;
}

const char* KovoLayer::Name() const
{
	return fName.Buffer();
}

bool KovoLayer::IsMyChild(const KovoLayer*) const
{
	return false;
}

void KovoLayer::Bounds(VD_BBox& bounds) const
{
	bounds.fEmpty = false;
	bounds.fMin = VD_Vector3(-0.5f, -0.5f, 0.0f);
	bounds.fMax = VD_Vector3(0.5f, 0.5f, 0.0f);
}

void KovoLayer::BoundsAt(int32_t, VD_BBox& bounds) const
{
	Bounds(bounds);
}

int32_t KovoLayer::CountDrawPasses() const
{
	return 0;
}

int32_t KovoLayer::LayerDuration() const
{
	return -1;
}

void KovoLayer::ListFontNames(VD_StringList&) const
{
}

void KovoLayer::ListBrushNames(VD_StringList&) const
{
}

void KovoLayer::ListDataFiles(VD_StringList&) const
{
}

void KovoLayer::FileChanged(const char*)
{
}

void KovoLayer::AddPhysicsBodies(int32_t, PhysicsWorld*, int32_t*, int32_t*)
{
}

void KovoLayer::ClearCachedPointers()
{
	fPhysicsBody = nullptr;
	fPhysicsJoint = nullptr;
}

bool KovoLayer::IsGroupType() const
{
	const int32_t type = LayerType();
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

bool KovoLayer::IsBoneType() const
{
	const int32_t type = LayerType();
	return type == LT_BONE || type == LT_SWITCH;
}

bool KovoLayer::IsAudioType() const
{
	const int32_t type = LayerType();
	if (type == LT_AUDIO)
		return true;
	return type == LT_IMAGE && static_cast<const ImageLayer*>(this)->HasMovieSoundTrack();
}

bool KovoLayer::IsThreeDimensional() const
{
	const int32_t type = LayerType();
	if (type == LT_3D)
		return true;
	return type == LT_VECTOR && static_cast<const MeshLayer*>(this)->f3DMode != VECTOR3D_NONE;
}

bool KovoLayer::ShowsMovie() const
{
	return LayerType() == LT_IMAGE && static_cast<const ImageLayer*>(this)->IsMovieLayer();
}

void KovoLayer::ShowConstructionCurves(bool on)
{
	if (on)
		fQualityFlags |= LDQ_WIREFRAME;
	else
		fQualityFlags &= ~static_cast<uint32_t>(LDQ_WIREFRAME);
}

void KovoLayer::SetFaceCamera(bool on, int32_t mode)
{
	fFaceCamera = mode != FC_NONE && on;
	fFaceCameraMode = (on && mode != FC_NONE) ? mode : FC_CAMERA_Y;
}

const char* KovoLayer::ActionName(int32_t index) const
{
	if (index < 0 || index >= CountActions())
		return nullptr;
	return fActions[index].Buffer();
}

const VD_Path& KovoLayer::HsvImage(std::shared_ptr<VD_FileRef>* fileRef) const
{
	if (fileRef != nullptr)
		*fileRef = fHsvImageRef;
	return fHsvImagePath;
}

const VD_Path& KovoLayer::LayerScript(std::shared_ptr<VD_FileRef>* fileRef) const
{
	if (fileRef != nullptr)
		*fileRef = fLayerScriptRef;
	return fLayerScriptPath;
}

bool KovoLayer::IsIncludedInFlexiBoneSubset(int32_t boneID) const
{
	for (int32_t i = 0; i < fFlexiCount; i++) {
		if (fFlexiBones[i] == boneID)
			return true;
	}
	return false;
}

void KovoLayer::AddToFlexiBoneSubset(int32_t boneID)
{
	if (IsIncludedInFlexiBoneSubset(boneID))
		return;
	if (fFlexiCount >= fFlexiCapacity - 1) {
		const int32_t capacity = fFlexiCapacity == 0 ? 4 : fFlexiCapacity * 2;
		auto bones = std::make_unique<int32_t[]>(capacity);
		for (int32_t i = 0; i < fFlexiCount; i++)
			bones[i] = fFlexiBones[i];
		fFlexiBones = std::move(bones);
		fFlexiCapacity = capacity;
	}
	fFlexiBones[fFlexiCount++] = boneID;
	fFlexiBones[fFlexiCount] = -1;
}

int32_t KovoLayer::RemoveFromFlexiBoneSubset(int32_t boneID)
{
	for (int32_t i = 0; i < fFlexiCount; i++) {
		if (fFlexiBones[i] != boneID)
			continue;
		// The sentinel moves down with the rest.
		for (int32_t j = i; j < fFlexiCount; j++)
			fFlexiBones[j] = fFlexiBones[j + 1];
		fFlexiCount--;
		fFlexiElbow = false;
		return fFlexiCount;
	}
	return fFlexiCount;
}

void KovoLayer::ClearFlexiBoneSubset()
{
	fFlexiCount = 0;
	if (fFlexiBones)
		fFlexiBones[0] = -1;
	fFlexiElbow = false;
}

void KovoLayer::GetLayerRefInfo(KovoLayerRef& info) const
{
	info = fLayerRef;
}

void KovoLayer::SetLayerRefInfo(const KovoLayerRef& info)
{
	fLayerRef = info;
}

KovoLayer::PhysicsState& KovoLayer::_PhysicsState()
{
	if (fPhysicsState == nullptr)
		fPhysicsState = std::make_unique<PhysicsState>();
	return *fPhysicsState;
}

const KovoLayer::PhysicsState& KovoLayer::_PhysicsState() const
{
	static const PhysicsState kNone;
	return fPhysicsState != nullptr ? *fPhysicsState : kNone;
}

void KovoLayer::Touch()
{
	fModificationStamp = ProcessClock();
}

void KovoLayer::FreeCachedImage()
{
	fCachedImage.Free();
	ReleaseCachedTexture();
}

int32_t KovoLayer::GetLayerKeyWhen(int32_t index) const
{
	if (index < 0 || index >= fLayerKeys.CountKeys())
		return -1;
	return fLayerKeys.GetKeyWhen(index);
}

void KovoLayer::ClearLayerKeyCount()
{
	fLayerKeys.RemoveAllKeys();
}

void KovoLayer::_ResetForRead()
{
	fHsvImageRef.reset();
	fLayerScriptRef.reset();
	fHsvImagePath.Set("");
	fLayerScriptPath.Set("");
	fMetadata = VD_Message();
	fMissingFilesState = -1;
}

void KovoLayer::_CopyProperties(const KovoLayer& other)
{
	_ResetForRead();

	fName = other.fName;
	fUUID = other.fUUID;

	fSecondarySelection = other.fSecondarySelection;
	fLabelColor = other.fLabelColor;
	fQualityFlags = other.fQualityFlags;
	fAnimatedLayerEffects = other.fAnimatedLayerEffects;
	fOrigin = other.fOrigin;
	fParentBone = other.fParentBone;
	fVisible = other.fVisible;
	fShownOnTimeline = other.fShownOnTimeline;
	fChannelsConsolidated = other.fChannelsConsolidated;
	fRenderOnly = other.fRenderOnly;
	fEditOnly = other.fEditOnly;
	fIgnoredByLayerPicker = other.fIgnoredByLayerPicker;
	fScaleCompensation = other.fScaleCompensation;
	fScaleNormalization = other.fScaleNormalization;
	fRotateToFollow = other.fRotateToFollow;
	fFaceCamera = other.fFaceCamera;
	fFaceCameraMode = other.fFaceCameraMode;
	fMaskingMode = other.fMaskingMode;
	fMaskExpansion = other.fMaskExpansion;
	fBlendingMode = other.fBlendingMode;
	fImmuneToCamera = other.fImmuneToCamera;
	fImmuneToDof = other.fImmuneToDof;
	fLocked = other.fLocked;

	// The referenced layer itself is found again, not copied.
	fLayerRef.fLayerUUID = other.fLayerRef.fLayerUUID;
	fLayerRef.fDocPath = other.fLayerRef.fDocPath;
	fLayerRef.fSameDoc = other.fLayerRef.fSameDoc;
	fLayerRef.modificationDate = other.fLayerRef.modificationDate;

	fFlexiElbow = other.fFlexiElbow;
	fFlexiCount = other.fFlexiCount;
	fFlexiCapacity = other.fFlexiCapacity;
	fFlexiBones.reset();
	if (other.fFlexiBones) {
		fFlexiBones = std::make_unique<int32_t[]>(fFlexiCapacity);
		for (int32_t i = 0; i <= fFlexiCount; i++)
			fFlexiBones[i] = other.fFlexiBones[i];
	}

	fMetadata = other.fMetadata;
	fScriptData = other.fScriptData;
	fApplicationData = other.fApplicationData;

	fHsvImagePath = other.fHsvImagePath;
	fTimingOffset = other.fTimingOffset;
	fFollowingLayerID = other.fFollowingLayerID;
	fFollowBending = other.fFollowBending;
	fFollowingCurveID = other.fFollowingCurveID;
	fRandomNumber = other.fRandomNumber;
	fLayerScriptPath = other.fLayerScriptPath;

	fFollowingLayerUUID = LinkUUID(other, other.fFollowingLayer, other.fFollowingLayerUUID);
	fDistortionLayerUUID = LinkUUID(other, other.fDistortionLayer, other.fDistortionLayerUUID);

	fTranslation = other.fTranslation;
	fScale = other.fScale;
	fRotationX = other.fRotationX;
	fRotationY = other.fRotationY;
	fRotationZ = other.fRotationZ;
	fFlipH = other.fFlipH;
	fFlipV = other.fFlipV;
	fShear = other.fShear;
	fFollowing = other.fFollowing;
	fPhysicsNudge = other.fPhysicsNudge;
	fVisibility = other.fVisibility;
	fBlur = other.fBlur;
	fAlpha = other.fAlpha;
	fAmbientOcclusionRadius = other.fAmbientOcclusionRadius;
	fThreshold = other.fThreshold;
	fNoise = other.fNoise;
	fPixelation = other.fPixelation;
	fLayerShadow = other.fLayerShadow;
	fShadowAngle = other.fShadowAngle;
	fShadowOffset = other.fShadowOffset;
	fShadowBlur = other.fShadowBlur;
	fShadowExpansion = other.fShadowExpansion;
	fShadowColor = other.fShadowColor;
	fShadowNoiseAmp = other.fShadowNoiseAmp;
	fShadowNoiseScale = other.fShadowNoiseScale;
	fShadowThreshold = other.fShadowThreshold;
	fShadowClipToGroup = other.fShadowClipToGroup;
	fLayerShading = other.fLayerShading;
	fShadingAngle = other.fShadingAngle;
	fShadingOffset = other.fShadingOffset;
	fShadingBlur = other.fShadingBlur;
	fShadingContraction = other.fShadingContraction;
	fShadingColor = other.fShadingColor;
	fShadingNoiseAmp = other.fShadingNoiseAmp;
	fShadingNoiseScale = other.fShadingNoiseScale;
	fShadingThreshold = other.fShadingThreshold;
	fPerspectiveShadow = other.fPerspectiveShadow;
	fPerspectiveBlur = other.fPerspectiveBlur;
	fPerspectiveScale = other.fPerspectiveScale;
	fPerspectiveShear = other.fPerspectiveShear;
	fPerspectiveColor = other.fPerspectiveColor;
	fPerspectiveThreshold = other.fPerspectiveThreshold;
	fMotionBlur = other.fMotionBlur;
	fMotionBlurSubframes = other.fMotionBlurSubframes;
	fMotionBlurFrames = other.fMotionBlurFrames;
	fMotionBlurSkip = other.fMotionBlurSkip;
	fMotionBlurAlphaStart = other.fMotionBlurAlphaStart;
	fMotionBlurAlphaEnd = other.fMotionBlurAlphaEnd;
	fMotionBlurRadius = other.fMotionBlurRadius;
	fMotionBlurFramePercentage = other.fMotionBlurFramePercentage;
	fMotionBlurExtendedFrames = other.fMotionBlurExtendedFrames;
	fLayerOutline = other.fLayerOutline;
	fOutlineWidth = other.fOutlineWidth;
	fOutlineColor = other.fOutlineColor;
	fLayerColorOn = other.fLayerColorOn;
	fLayerColor = other.fLayerColor;
	fTimelineMarkers = other.fTimelineMarkers;
	fPhysicsOptions = other.fPhysicsOptions;

	// The channels now hold the source's actions, so the list starts again from the source's.
	fActions.clear();
	fActionPoses.Clear();
	for (int32_t i = 0; i < other.CountActions(); i++) {
		fActionPoses.Set(i, other.fActionPoses.Get(i));
		fActions.push_back(other.fActions[i]);
	}

	fUserComments = other.fUserComments;
	fUserTags = other.fUserTags;

	fModificationStamp = ProcessClock();
}
