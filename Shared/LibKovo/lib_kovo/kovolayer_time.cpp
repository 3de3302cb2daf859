#include "lib_kovo/kovolayer.h"

#include <cstring>

#include "lib_kovo/kovodoc.h"
#include "lib_kovo/physicsbody.h"
#include "lib_kovo/physicsjoint.h"

namespace {

// Physics units per layer unit.
constexpr float kPhysicsScale = 5.0f;
// Nudges of this squared length or less push nothing.
constexpr float kMinNudgeSquared = 0.000001f;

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
		if (fPhysicsBody != nullptr)
			RespawnDue(*fPhysicsBody, fPhysicsOptions, fSpawnX, fSpawnY, docFrame, fLastRespawn);
	}
}

void KovoLayer::UpdateToDocFrame(KovoDoc& document)
{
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
