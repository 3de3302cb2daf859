// The group's physics world: built from the children at the latest physics key, stepped as the
// animation plays forward, and rebuilt and replayed from that key after any other move.
#include "lib_kovo/group/grouplayer.h"

#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/groupcontactlistener.h"
#include "lib_kovo/layers/physicsworld.h"

namespace {

// Physics units per layer unit.
constexpr float kGrouplayerPhysicsPhysicsScale = 5.0f;
// One frame at 24 fps, the step of a group without a document.
constexpr float kDefaultFrameTime = 0.041666668f;
// Sub-steps are halved until they are no longer than 1/240 s.
constexpr float kLongestSubStep = 0.004166667f;
constexpr int32_t kSolverIterations = 10;
// At most this many sub-steps a frame: every frame of 0.94 fps and faster keeps its 1/240 s
// steps; a slower one takes longer steps rather than ever more of them.
constexpr int32_t kMaxSubSteps = 256;

bool RunsOwnWorld(const KovoLayer& layer)
{
	return layer.LayerType() == LT_GROUP
	    && static_cast<const GroupLayer&>(layer).fPhysicsSwitch.CurValue();
}

} // namespace

int32_t GroupLayer::PhysicsSubSteps(float frameTime, float& stepTime)
{
	int32_t count = 1;
	if (!(frameTime > 0.0f) || !std::isfinite(frameTime))
		frameTime = kDefaultFrameTime;
	stepTime = frameTime;
	while (stepTime > kLongestSubStep && count < kMaxSubSteps) {
		stepTime *= 0.5f;
		count *= 2;
	}
	return count;
}

void GroupLayer::UseBakedPhysics(bool on)
{
	fUsingBakedPhysics = on;
	if (on)
		ResetPhysics(0);
}

void GroupLayer::_DropPhysicsWorld()
{
	// The world refers to the listener; it goes first.
	fPhysicsWorld.reset();
	fContactListener.reset();
}

void GroupLayer::ResetPhysics(int32_t frame)
{
	_DropPhysicsWorld();
	ClearCachedPointers();
	if (!fPhysicsSwitch.CurValue() || fUsingBakedPhysics)
		return;
	fPhysicsWorld = std::make_unique<PhysicsWorld>(
	    VD_Vector2(kGrouplayerPhysicsPhysicsScale * fGravity.x, kGrouplayerPhysicsPhysicsScale * fGravity.y), true);
	fContactListener = std::make_unique<GroupContactListener>(*this);
	fPhysicsWorld->SetContactListener(fContactListener.get());

	int32_t groupCounter = 1;
	int32_t direct = 1;
	int32_t shared = 1;
	for (const std::unique_ptr<KovoLayer>& owned : fLayers) {
		KovoLayer* child = owned.get();
		child->SetCurFrame(frame, false, false);
		if (RunsOwnWorld(*child))
			continue;
		int32_t* number = child->LayerType() == LT_GROUP ? &groupCounter : &direct;
		child->AddPhysicsBodies(frame, fPhysicsWorld.get(), number, &shared);
	}
}

void GroupLayer::AddPhysicsBodies(
    int32_t frame, PhysicsWorld* world, int32_t* groupNumber, int32_t* sharedCounter)
{
	if (!IsVisible() || (fParent != nullptr && !fParent->IsEffectivelyVisible()))
		return;
	if (!fPhysicsSwitch.CurValue())
		++*groupNumber;
	int32_t local = *groupNumber;
	for (const std::unique_ptr<KovoLayer>& owned : fLayers) {
		KovoLayer* child = owned.get();
		if (child->LayerType() == LT_GROUP) {
			if (!RunsOwnWorld(*child))
				child->AddPhysicsBodies(frame, world, groupNumber, sharedCounter);
		} else {
			child->AddPhysicsBodies(frame, world, &local, sharedCounter);
		}
	}
}

void GroupLayer::ClearCachedPointers()
{
	KovoLayer::ClearCachedPointers();
	for (const std::unique_ptr<KovoLayer>& owned : fLayers) {
		if (!RunsOwnWorld(*owned))
			owned->ClearCachedPointers();
	}
}

void GroupLayer::EnablePhysics(int32_t frame, bool on)
{
	const int32_t layerFrame = DocToLayerFrame(frame);
	fPhysicsSwitch.SetValue(layerFrame, on);
	// A key that repeats the one before it changes nothing.
	if (fPhysicsSwitch.HasKey(layerFrame)) {
		const int32_t id = fPhysicsSwitch.FindKeyIndex(layerFrame);
		if (id > 0 && fPhysicsSwitch.GetKeyWhen(id) == layerFrame
		    && fPhysicsSwitch.GetValueByID(id - 1) == on)
			fPhysicsSwitch.DeleteKeyByID(id);
	}
	fPhysicsSwitch.RefreshCurValue(fCurFrame);
	if (!fPhysicsSwitch.GetValue(fCurFrame) && fPhysicsWorld != nullptr) {
		_DropPhysicsWorld();
		ClearCachedPointers();
	}
}

int32_t GroupLayer::MostRecentPhysicsKeyframe(int32_t frame) const
{
	const int32_t offset = TotalTimingOffset();
	const int32_t id = fPhysicsSwitch.FindKeyIndex(frame + offset);
	return fPhysicsSwitch.GetKeyWhen(id) - offset;
}

bool GroupLayer::MultiplePhysicsKeys() const
{
	return fPhysicsSwitch.CountKeys() > 1;
}

bool GroupLayer::_UpdatePhysics(
    int32_t docFrame, int32_t previousDocFrame, bool recordOnly, bool renderMuted)
{
	if (!fPhysicsSwitch.CurValue() || fUsingBakedPhysics) {
		if (fPhysicsWorld != nullptr) {
			_DropPhysicsWorld();
			ClearCachedPointers();
		}
		return false;
	}
	if (docFrame <= 0 || docFrame == previousDocFrame)
		return false;

	KovoDoc* document = Document();
	const int32_t start = MostRecentPhysicsKeyframe(docFrame);
	const float frameTime = document != nullptr && document->Fps() > 0.0f ? 1.0f / document->Fps()
	                                                                      : kDefaultFrameTime;
	int32_t previous = previousDocFrame;
	// Going back, jumping over the key or starting fresh replays from the key.
	if (previous == 0 || previous < start || previous > docFrame || fPhysicsWorld == nullptr) {
		ResetPhysics(start);
		if (fPhysicsWorld == nullptr)
			return false;
		previous = start - 1;
	}
	float stepTime = frameTime;
	const int32_t steps = PhysicsSubSteps(frameTime, stepTime);
	for (int32_t frame = previous + 1; frame <= docFrame; frame++) {
		for (int32_t i = 0; i < steps; i++)
			fPhysicsWorld->Step(stepTime, kSolverIterations);
		for (const std::unique_ptr<KovoLayer>& owned : fLayers) {
			KovoLayer* child = owned.get();
			const bool shown = frame == 0
			    || child->IsShownAt(
			        document, false, false, document != nullptr ? -1 : frame, false);
			if (shown)
				child->SetCurFrame(frame, recordOnly, renderMuted);
		}
	}
	return true;
}
