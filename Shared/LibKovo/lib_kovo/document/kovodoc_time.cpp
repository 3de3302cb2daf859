// The document in time: refresh, length, timecodes, document-wide keys, the camera and
// outside-view matrices, the viewport slots and the depth sort of the top-level layers.
#include "lib_kovo/document/kovodoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "lib_kovo/group/depthorder_p.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_axis.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

constexpr float kCameraFieldOfView = 1.0471976f;
constexpr float kMinFieldOfView = 0.004363323f;
constexpr float kMaxFieldOfView = 2.792527f;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 10000.0f;
constexpr float kDepthTieMargin = 0.000001f;
constexpr float kFitPitch = -0.7853982f;
constexpr float kFitYaw = 0.7853982f;
constexpr float kFitRadius = 5.0f;
constexpr float kFitBoxLimit = 1000000.0f;

int32_t RoundHalfAway(double value)
{
	return static_cast<int32_t>(std::lround(value));
}

VD_Vector3 OutsideEye(const KovoDoc::ViewSlot& slot)
{
	const float p = slot.a;
	const float y = slot.b;
	const float r = slot.d;
	return slot.target
	    + VD_Vector3(
	        r * std::cos(p) * std::sin(y), -r * std::sin(p), r * std::cos(p) * std::cos(y));
}

VD_Vector3 Normalized(const VD_Vector3& v)
{
	const float length = v.Mag();
	return length > 0.0f ? v * (1.0f / length) : v;
}

// The origin point of the layer in world space at a document frame.
VD_Vector3 WorldOrigin(KovoLayer& layer, int32_t frame)
{
	VD_Matrix full;
	layer.GetFullTransform(frame, full, nullptr);
	VD_Vector3 origin(layer.Origin().x, layer.Origin().y, 0.0f);
	full.TransformPoint3(origin);
	return origin;
}

// Every layer that another layer of the tree warps through.
void CollectDistortionLayers(const GroupLayer& group, std::unordered_set<const KovoLayer*>& set)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		const KovoLayer* layer = group.Layer(i);
		if (layer->DistortionLayer() != nullptr)
			set.insert(layer->DistortionLayer());
		if (layer->IsGroupType())
			CollectDistortionLayers(*static_cast<const GroupLayer*>(layer), set);
	}
}

void UnmuteTree(const GroupLayer& group)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		KovoLayer* layer = group.Layer(i);
		layer->UnmuteChannels(false);
		if (layer->IsGroupType())
			UnmuteTree(*static_cast<const GroupLayer*>(layer));
	}
}

} // namespace

void KovoDoc::Refresh(int32_t frame, bool notify, bool force)
{
	const bool changed = frame != fCurFrame;
	if (fOnionsRelative && changed) {
		for (int32_t& onion : fOnionFrames) {
			if (onion >= kEmptyOnionLimit)
				onion += frame - fCurFrame;
		}
	}
	fCurFrame = frame;

	// Muted channels hold in the editor, the camera's and the styles' as well as the layers';
	// only a render's step, which lends its setting to the document, can play them. force
	// re-evaluates what would otherwise come from the channels' caches.
	const bool renderMuted = RenderMutedChannels();
	fCameraTrack.SetCurFrame(frame, !force, renderMuted);
	fCameraZoom.SetCurFrame(frame, !force, renderMuted);
	fCameraRoll.SetCurFrame(frame, !force, renderMuted);
	fCameraPanTilt.SetCurFrame(frame, !force, renderMuted);
	for (const std::unique_ptr<K_Style>& style : fStyles)
		style->SetCurFrame(frame, !force, renderMuted);

	std::unordered_set<const KovoLayer*> distortions;
	CollectDistortionLayers(*fRoot, distortions);
	for (int32_t i = 0; i < CountLayers(); i++) {
		KovoLayer* layer = fRoot->Layer(i);
		const bool shown = layer->IsVisible() && !layer->IsRenderOnly();
		const bool distortion = layer->LayerType() == LT_VECTOR && distortions.count(layer) > 0;
		if (shown || distortion || layer->SecondarySelection() || layer == fCurrentLayer)
			layer->SetCurFrame(frame, false, renderMuted);
	}
	DepthSort();
	if (changed && notify)
		_Notify(kDocFrameChangedNotification);
}

int32_t KovoDoc::AnimDuration() const
{
	int32_t duration = 0;
	for (int32_t i = 0; i < CountLayers(); i++)
		duration = std::max(duration, fRoot->Layer(i)->AnimDuration());
	duration = std::max(duration, fCameraTrack.Duration());
	duration = std::max(duration, fCameraZoom.Duration());
	duration = std::max(duration, fCameraRoll.Duration());
	duration = std::max(duration, fCameraPanTilt.Duration());
	return duration;
}

int32_t KovoDoc::EffectiveEndFrame() const
{
	return fEndFrame > 0 ? fEndFrame : AnimDuration();
}

VD_String KovoDoc::FrameToTimecode(int32_t frame) const
{
	int32_t s = RoundHalfAway(static_cast<double>(frame) / fFps);
	int32_t r = frame - RoundHalfAway(static_cast<double>(s) * fFps);
	if (r < 0) {
		s -= 1;
		r = frame - RoundHalfAway(static_cast<double>(s) * fFps);
	}
	int32_t m = s / 60;
	int32_t h = 0;
	if (m > 0) {
		h = s / 3600;
		s = s % 60;
		if (h > 0)
			m -= 60 * h;
	}
	char text[64];
	std::snprintf(text, sizeof(text), "%02d:%02d:%02d:%02d", h, m, s, r);
	return VD_String(text);
}

int32_t KovoDoc::TimecodeToFrame(const char* text) const
{
	std::string copy = text != nullptr ? text : "";
	std::replace(copy.begin(), copy.end(), ':', ' ');
	// One to four whole numbers and nothing else; fewer fill hours, minutes, seconds and
	// frames from the end.
	std::vector<long> values;
	const char* p = copy.c_str();
	for (;;) {
		while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
			p++;
		if (*p == '\0')
			break;
		char* end = nullptr;
		const long value = std::strtol(p, &end, 10);
		if (end == p || values.size() == 4)
			return -1;
		values.push_back(value);
		p = end;
	}
	if (values.empty())
		return -1;
	long fields[4] = {0, 0, 0, 0};
	std::copy(values.begin(), values.end(), fields + (4 - values.size()));
	const long frames = fields[3];
	if (frames < 0)
		return static_cast<int32_t>(frames);
	const double total = (static_cast<double>(fields[0]) * 60.0 + fields[1]) * 60.0 + fields[2];
	return RoundHalfAway(total * fFps + frames);
}

void KovoDoc::ClearAnimation(int32_t frame, bool before)
{
	for (int32_t i = 0; i < CountLayers(); i++)
		fRoot->Layer(i)->ClearAnimation(true, frame, before);
	for (AnimChannel* channel : std::initializer_list<AnimChannel*> {
	         &fCameraTrack, &fCameraZoom, &fCameraRoll, &fCameraPanTilt}) {
		if (before)
			channel->ClearBefore(frame);
		else
			channel->ClearAfter(frame);
	}
}

void KovoDoc::DeleteKeysAtFrame(int32_t frame)
{
	for (int32_t i = 0; i < CountLayers(); i++)
		fRoot->Layer(i)->DeleteKeysAtFrame(true, frame);
	for (AnimChannel* channel : std::initializer_list<AnimChannel*> {
	         &fCameraTrack, &fCameraZoom, &fCameraRoll, &fCameraPanTilt}) {
		if (channel->CountKeys() > 1)
			channel->DeleteKey(frame);
	}
}

void KovoDoc::UnmuteAllChannels()
{
	UnmuteTree(*fRoot);
	for (AnimChannel* channel : std::initializer_list<AnimChannel*> {
	         &fCameraTrack, &fCameraZoom, &fCameraRoll, &fCameraPanTilt})
		channel->Mute(false);
}

void KovoDoc::GetCameraMatrix(int32_t frame, VD_Matrix& matrix) const
{
	const VD_Vector3 track = fCameraTrack.GetValue(frame);
	const float zoom = fCameraZoom.GetValue(frame);
	const float roll = fCameraRoll.GetValue(frame);
	const VD_Vector2 panTilt = fCameraPanTilt.GetValue(frame);
	float fieldOfView = kCameraFieldOfView / zoom;
	if (std::isnan(fieldOfView))
		fieldOfView = kCameraFieldOfView;
	fieldOfView = std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView);

	matrix.Identity();
	matrix.Perspective(fieldOfView, kNearPlane, kFarPlane, 1.0f);
	matrix.Rotate(Z_AXIS, roll);
	matrix.Rotate(X_AXIS, -panTilt.x);
	matrix.Rotate(Y_AXIS, -panTilt.y);
	matrix.Translate(-track.x, -track.y, -track.z);
}

VD_Vector3 KovoDoc::GetCameraDirection() const
{
	const VD_Vector2 panTilt = fCameraPanTilt.CurValue();
	const float a = panTilt.x;
	const float b = panTilt.y;
	return Normalized(
	    VD_Vector3(-std::sin(b) * std::cos(a), std::sin(a), -std::cos(b) * std::cos(a)));
}

void KovoDoc::GetOutsideViewMatrix(VD_Matrix& matrix) const
{
	matrix.Identity();
	if (!IsOutsideViewEnabled())
		return;
	const ViewSlot& slot = fViewSlots[fActiveViewSlot];
	matrix.Perspective(kCameraFieldOfView, kNearPlane, kFarPlane, 1.0f);
	matrix.LookAt(OutsideEye(slot), slot.target);
}

bool KovoDoc::IsOutsideViewEnabled() const
{
	return fViewSlots[fActiveViewSlot].orbit;
}

void KovoDoc::SetOutsideViewEnabled(bool on)
{
	ViewSlot& slot = fViewSlots[fActiveViewSlot];
	slot.orbit = on;
	if (on) {
		slot.target = VD_Vector3(0.0f, 0.0f, 0.0f);
		slot.a = kFitPitch;
		slot.b = kFitYaw;
		slot.d = kFitRadius;

		VD_Vector3 low(kFitBoxLimit, kFitBoxLimit, kFitBoxLimit);
		VD_Vector3 high(-kFitBoxLimit, -kFitBoxLimit, -kFitBoxLimit);
		const auto grow = [&low, &high](const VD_Vector3& p) {
			low = VD_Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
			high = VD_Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
		};
		for (int32_t i = 0; i < CountLayers(); i++) {
			KovoLayer* layer = fRoot->Layer(i);
			if (layer->IsVisible() && !layer->IsImmuneToCamera())
				grow(WorldOrigin(*layer, fCurFrame));
		}
		grow(VD_Vector3(0.0f, 0.0f, 0.0f));
		const VD_Vector3 camera = fCameraTrack.GetValue(fCurFrame);
		grow(camera);
		grow(camera * -1.0f);
		slot.target = (low + high) * 0.5f;
		slot.d = (high - low).Mag() + 2.0f;
	}
	DepthSort();
}

bool KovoDoc::GetOutsideView(
    float& pitch, float& yaw, float& radius, VD_Vector3& target, const VD_View* view) const
{
	int32_t index = fActiveViewSlot;
	if (view != nullptr) {
		for (int32_t i = 0; i < kViewportCount; i++) {
			if (fViews[i] == view)
				index = i;
		}
	}
	const ViewSlot& slot = fViewSlots[index];
	pitch = slot.a;
	yaw = slot.b;
	radius = slot.d;
	target = slot.target;
	return slot.orbit;
}

void KovoDoc::SetOutsideView(float pitch, float yaw, float radius, const VD_Vector3* target)
{
	ViewSlot& slot = fViewSlots[fActiveViewSlot];
	slot.a = pitch;
	slot.b = yaw;
	slot.d = radius;
	if (target != nullptr)
		slot.target = *target;
}

void KovoDoc::SetCurrentView(VD_View* view)
{
	fCurView = view;
	for (int32_t i = 0; i < kViewportCount; i++) {
		if (fViews[i] == view) {
			fActiveViewSlot = i;
			return;
		}
	}
	int32_t free = -1;
	for (int32_t i = 0; i < kViewportCount && free < 0; i++) {
		if (fViews[i] == nullptr)
			free = i;
	}
	if (free < 0) {
		fViews.fill(nullptr);
		free = 0;
	}
	fViews[free] = view;
	fViewSlots[free].orbit = false;
	fActiveViewSlot = free;
}

void KovoDoc::RebuildSortedLayers()
{
	fSortedLayers.clear();
	for (int32_t i = 0; i < CountLayers(); i++)
		fSortedLayers.push_back(fRoot->Layer(i));
	DepthSort();
}

void KovoDoc::DepthSort()
{
	if (static_cast<int32_t>(fSortedLayers.size()) != CountLayers()) {
		RebuildSortedLayers();
		return;
	}
	VD_Vector3 eye;
	VD_Vector3 direction;
	if (IsOutsideViewEnabled()) {
		const ViewSlot& slot = fViewSlots[fActiveViewSlot];
		eye = OutsideEye(slot);
		direction = Normalized(slot.target - eye);
	} else {
		eye = fCameraTrack.CurValue();
		direction = GetCameraDirection();
	}

	std::vector<float> keys;
	keys.reserve(fSortedLayers.size());
	for (KovoLayer* layer : fSortedLayers) {
		const VD_Vector3 v = WorldOrigin(*layer, fCurFrame) - eye;
		keys.push_back(fDistanceSort ? v.Mag() : v.Dot(direction));
		if (layer->IsGroupType())
			static_cast<GroupLayer*>(layer)->DepthSort(this);
	}
	if (!fDepthSort || fSortedLayers.size() < 2)
		return;

	// Camera-immune layers keep their places; the others are sorted among themselves,
	// farthest first, equal keys keeping their order.
	std::vector<size_t> places;
	for (size_t i = 0; i < fSortedLayers.size(); i++) {
		if (!fSortedLayers[i]->IsImmuneToCamera())
			places.push_back(i);
	}
	std::vector<KovoLayer*> movable;
	std::vector<float> movableKeys;
	movable.reserve(places.size());
	movableKeys.reserve(places.size());
	for (size_t place : places) {
		movable.push_back(fSortedLayers[place]);
		movableKeys.push_back(keys[place]);
	}
	depth_order::SortFarthestFirst(movable, std::move(movableKeys), kDepthTieMargin);
	for (size_t i = 0; i < places.size(); i++)
		fSortedLayers[places[i]] = movable[i];
}

namespace {

// Every group drops its running world; one whose physics is on from frame 0 builds it anew.
// Inner groups go first: their reset forgets the bodies of their children, which an enclosing
// world is about to give them again.
void ResetPhysicsInTree(GroupLayer& group)
{
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		KovoLayer* layer = group.Layer(i);
		if (layer != nullptr && layer->IsGroupType())
			ResetPhysicsInTree(*static_cast<GroupLayer*>(layer));
	}
	group.ResetPhysics(0);
}

} // namespace

void KovoDoc::ResetLayerState()
{
	if (Root() != nullptr)
		ResetPhysicsInTree(*Root());
}
