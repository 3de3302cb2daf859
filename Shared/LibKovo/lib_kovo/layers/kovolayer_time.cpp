#include "lib_kovo/layers/kovolayer.h"

#include <cstring>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"
#include "lib_kovo/switch/switchlayer.h"

namespace {

// Physics units per layer unit.
constexpr float kPhysicsScale = 5.0f;
// Nudges of this squared length or less push nothing.
constexpr float kMinNudgeSquared = 0.000001f;
// A layer this transparent or less is not shown.
constexpr float kMinOpacity = 0.000001f;

// Puts the body back at its spawn point for every respawn interval that has passed since the
// last respawn.
void RespawnDue(PhysicsBody& body, const KovoPhysicsOptions& options, float spawnX, float spawnY,
    int32_t docFrame, int32_t& lastRespawn)
{
	const int32_t interval = options.fRespawnInterval;
	if (interval <= 0)
		return;
	while (docFrame - lastRespawn >= interval) {
		if (!body.IsFrozen())
			body.SetTransform(spawnX, spawnY, 0.0f);
		body.SetLinearVelocity(
		    kPhysicsScale * options.fInitialVelocity.x, kPhysicsScale * options.fInitialVelocity.y);
		body.SetAngularVelocity(0.0f);
		body.SetAwake(!options.fSleeping);
		lastRespawn += interval;
	}
}

} // namespace

int32_t KovoLayer::TotalTimingOffset() const
{
	if (!fCurrentAction.IsEmpty())
		return 0;
	int32_t total = fTimingOffset;
	for (const KovoLayer* layer = fParent; layer != nullptr; layer = layer->fParent) {
		if (layer->LayerType() == LT_PARTICLE)
			break;
		total += layer->fTimingOffset;
	}
	return total;
}

int32_t KovoLayer::DocToLayerFrame(int32_t docFrame) const
{
	if (docFrame == 0)
		return 0;
	// While the document edits another action, this layer rests at frame 0.
	if (fDocument != nullptr && std::strcmp(fDocument->EditingAction(), CurrentAction()) != 0)
		return 0;
	return docFrame + TotalTimingOffset();
}

void KovoLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	const int32_t layerFrame = DocToLayerFrame(docFrame);
	const bool playing = fDocument != nullptr && fDocument->IsPlaying();

	fCurFrame = layerFrame;
	if (recordOnly)
		return;

	AnimChannel* const motionChannels[] = {&fTranslation, &fScale, &fRotationX, &fRotationY,
	    &fRotationZ, &fFlipH, &fFlipV, &fShear, &fFollowing, &fPhysicsOptions.fMotorSpeed,
	    &fPhysicsOptions.fForceVector, &fPhysicsNudge};
	for (AnimChannel* channel : motionChannels)
		channel->SetCurFrame(layerFrame, playing, renderMuted);

	if (fPhysicsBody != nullptr && docFrame > 0) {
		if (fPhysicsNudge.HasKey(layerFrame)) {
			const VD_Vector2 nudge = fPhysicsNudge.GetValue(layerFrame);
			if (nudge.x * nudge.x + nudge.y * nudge.y > kMinNudgeSquared)
				fPhysicsBody->ApplyImpulse(kPhysicsScale * nudge.x, kPhysicsScale * nudge.y);
		}
		if (fPhysicsJoint != nullptr && fPhysicsOptions.fEnableMotor)
			fPhysicsJoint->SetMotorSpeed(fPhysicsOptions.fMotorSpeed.CurValue());
	}

	AnimChannel* const effectChannels[] = {&fVisibility, &fBlur, &fAlpha, &fAmbientOcclusionRadius,
	    &fThreshold, &fNoise, &fPixelation, &fLayerShadow, &fShadowAngle, &fShadowOffset,
	    &fShadowBlur, &fShadowExpansion, &fShadowColor, &fShadowNoiseAmp, &fShadowNoiseScale,
	    &fShadowThreshold, &fLayerShading, &fShadingAngle, &fShadingOffset, &fShadingBlur,
	    &fShadingContraction, &fShadingColor, &fShadingNoiseAmp, &fShadingNoiseScale,
	    &fShadingThreshold, &fPerspectiveShadow, &fPerspectiveBlur, &fPerspectiveScale,
	    &fPerspectiveShear, &fPerspectiveColor, &fPerspectiveThreshold, &fMotionBlur,
	    &fMotionBlurSubframes, &fMotionBlurFrames, &fMotionBlurSkip, &fMotionBlurAlphaStart,
	    &fMotionBlurAlphaEnd, &fMotionBlurRadius, &fMotionBlurFramePercentage,
	    &fMotionBlurExtendedFrames, &fLayerOutline, &fOutlineWidth, &fOutlineColor, &fLayerColorOn,
	    &fLayerColor};
	for (AnimChannel* channel : effectChannels)
		channel->SetCurFrame(layerFrame, playing, renderMuted);

	if (fPhysicsBody != nullptr) {
		DropStalePhysicsBody(docFrame);
		if (fPhysicsBody != nullptr) {
			PhysicsState& state = _PhysicsState();
			RespawnDue(*fPhysicsBody, fPhysicsOptions, state.spawnX, state.spawnY, docFrame,
			    state.lastRespawn);
		}
	}

	if (_ApplySmartBoneStep(docFrame) == 1 && IsGroupType()) {
		auto* group = dynamic_cast<GroupLayer*>(this);
		if (group != nullptr && (group->IsDepthSorted() || group->IsLayerOrdered()))
			group->DepthSort(nullptr);
	}
}

int32_t KovoLayer::_ApplySmartBoneStep(int32_t docFrame)
{
	const bool playing = fDocument != nullptr && fDocument->IsPlaying();
	// Only during playback is the state trusted: a layer known to have no smart-bone action
	// skips the evaluation.
	if (!playing)
		fSmartBoneCacheValue = -1;
	else if (fSmartBoneCacheValue == 0)
		return 0;
	const int32_t result = ApplySmartBoneActions(docFrame, 6);
	if (result == 0 || result == 1) {
		fSmartBoneCacheFrame = docFrame;
		fSmartBoneCacheValue = result;
	}
	if (!playing)
		fSmartBoneCacheValue = -1;
	return result;
}

void KovoLayer::UpdateToDocFrame(KovoDoc& document)
{
	// The layers inside a particle layer show each particle's own time, which the particle
	// layer gives them before it draws them.
	if (AncestorParticleLayer() != nullptr)
		return;
	const int32_t docFrame = document.CurFrame();
	const int32_t layerFrame = DocToLayerFrame(docFrame);

	// A layer bent along another layer's curve moves whenever that layer does.
	const bool bendsAlongCurve = LayerType() == LT_VECTOR && fFollowingLayer != nullptr
	    && fFollowingCurve != nullptr && fFollowBending;
	if (!bendsAlongCurve && fCurFrame == layerFrame) {
		if (layerFrame != 0 || LayerType() != LT_PARTICLE)
			return;
	}
	SetCurFrame(docFrame, false, document.RenderMutedChannels());
}

void KovoLayer::UpdateCurFrame(bool alsoPrevious)
{
	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	if (alsoPrevious && docFrame > 0)
		SetCurFrame(docFrame - 1, false, false);
	SetCurFrame(docFrame, false, false);
}

void KovoLayer::SetTimingOffset(int32_t offset)
{
	if (!fCurrentAction.IsEmpty())
		return;
	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	fTimingOffset = offset;
	SetCurFrame(docFrame, false, false);
}

bool KovoLayer::IsShownAt(
    KovoDoc* document, bool forRender, bool strictSwitching, int32_t frame, bool ignoreHiddenEarly)
{
	if (!fVisible || (forRender ? fEditOnly : fRenderOnly))
		return false;
	const int32_t docFrame = frame >= 0 ? frame : (document != nullptr ? document->CurFrame() : 0);
	const int32_t layerFrame = DocToLayerFrame(docFrame);

	const bool hidden = layerFrame == fCurFrame
	    ? fAlpha.CurValue() < kMinOpacity || !fVisibility.CurValue()
	    : fAlpha.GetValue(layerFrame) <= kMinOpacity || !fVisibility.GetValue(layerFrame);
	if (hidden) {
		if (ignoreHiddenEarly)
			return false;
		// Smart-bone actions may animate the opacity or the visibility. Only a blend leaves
		// values of this frame in the current ones: a layer at another frame would otherwise
		// be judged by the frame it shows.
		if (_ApplySmartBoneStep(docFrame) != 1 && layerFrame != fCurFrame)
			return false;
		if (fAlpha.CurValue() < kMinOpacity || !fVisibility.CurValue())
			return false;
	}

	if (KovoLayer* switchAncestor = AncestorSwitchLayer()) {
		const KovoLayer* currentLayer = document != nullptr ? document->CurrentLayer() : nullptr;
		const bool filtered = strictSwitching
		    || (document != nullptr && currentLayer != this
		        && (currentLayer == nullptr || !currentLayer->IsDescendantOf(this)));
		if (filtered) {
			auto* switchLayer = static_cast<SwitchLayer*>(switchAncestor);
			const char* shownName
			    = switchLayer->SwitchValues()->GetValue(switchLayer->DocToLayerFrame(docFrame));
			// A name that matches no child shows the last child.
			const KovoLayer* shown = switchLayer->ChildNamedOrLast(shownName);
			if (shown == nullptr)
				return false;
			bool passes = shown == this || IsDescendantOf(shown);
			if (!passes && switchLayer->InterpMode()) {
				// The morph moves towards the child of the next key, which must keep up.
				const KovoLayer* next = switchLayer->NextChildAt(docFrame);
				passes = next != nullptr && (next == this || IsDescendantOf(next));
			}
			if (!passes && !strictSwitching) {
				// Only the switch's direct children are filtered.
				const KovoLayer* branch = AncestorSwitchChild();
				passes = branch != nullptr && IsDescendantOf(branch);
			}
			if (!passes)
				return false;
		}
	}

	if (fParent != nullptr
	    && !fParent->IsShownAt(document, forRender, strictSwitching, frame, ignoreHiddenEarly))
		return false;
	// A query: bone groups are asked quietly.
	return fDocument == nullptr || !AreBindingBonesHidden(true);
}
