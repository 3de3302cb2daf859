// The script interface's counters, type views, model accessors and geometry functions.
#include <cmath>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

K_Mesh* VectorMesh(KovoLayer* layer)
{
	MeshLayer* vector = ScriptInterface::LayerAsVector(layer);
	return vector != nullptr ? vector->Mesh() : nullptr;
}

// A bone or switch layer's own skeleton, else the one of the bone layer controlling the layer.
K_Skeleton* CountingSkeleton(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	if (BoneLayer* bones = ScriptInterface::LayerAsBone(layer); bones != nullptr)
		return bones->Skeleton();
	BoneLayer* controlling = ScriptInterface::LayerAsBone(layer->ControllingBoneLayer());
	return controlling != nullptr ? controlling->Skeleton() : nullptr;
}

// Runs the count once and keeps it in the cache; no mesh or skeleton counts 0.
template <class Count> int32_t Cached(int32_t& cache, bool recount, Count count)
{
	if (recount)
		cache = -1;
	if (cache < 0)
		cache = count();
	return cache;
}

int32_t CurveEdges(const K_Curve& curve)
{
	return curve.fClosed ? curve.CountPoints() : curve.CountPoints() - 1;
}

// Rounded half away from zero.
float RoundAway(float value)
{
	return std::round(value);
}

} // namespace

int32_t ScriptInterface::CountPoints()
{
	return Cached(cachedPointCount, false, [&] {
		const K_Mesh* mesh = VectorMesh(drawingLayer);
		return mesh != nullptr ? mesh->CountPoints() : 0;
	});
}

int32_t ScriptInterface::CountSelectedPoints(bool recount)
{
	return Cached(cachedSelectedPointCount, recount, [&] {
		const K_Mesh* mesh = VectorMesh(drawingLayer);
		int32_t count = 0;
		for (int32_t i = 0; mesh != nullptr && i < mesh->CountPoints(); i++)
			count += mesh->Point(i)->fSelected ? 1 : 0;
		return count;
	});
}

int32_t ScriptInterface::CountCurves()
{
	return Cached(cachedCurveCount, false, [&] {
		const K_Mesh* mesh = VectorMesh(drawingLayer);
		return mesh != nullptr ? mesh->CountCurves() : 0;
	});
}

int32_t ScriptInterface::CountSelectedCurves(bool recount)
{
	return Cached(cachedSelectedCurveCount, recount, [&] {
		const K_Mesh* mesh = VectorMesh(drawingLayer);
		int32_t count = 0;
		for (int32_t c = 0; mesh != nullptr && c < mesh->CountCurves(); c++)
			count += mesh->Curve(c)->IsSelected() ? 1 : 0;
		return count;
	});
}

int32_t ScriptInterface::CountEdges()
{
	return Cached(cachedEdgeCount, false, [&] {
		const K_Mesh* mesh = VectorMesh(drawingLayer);
		int32_t count = 0;
		for (int32_t c = 0; mesh != nullptr && c < mesh->CountCurves(); c++)
			count += CurveEdges(*mesh->Curve(c));
		return count;
	});
}

int32_t ScriptInterface::CountSelectedEdges(bool recount)
{
	return Cached(cachedSelectedEdgeCount, recount, [&] {
		const K_Mesh* mesh = VectorMesh(drawingLayer);
		int32_t count = 0;
		for (int32_t c = 0; mesh != nullptr && c < mesh->CountCurves(); c++) {
			const K_Curve* curve = mesh->Curve(c);
			for (int32_t s = 0; s < CurveEdges(*curve); s++)
				count += curve->IsSegmentSelected(s) ? 1 : 0;
		}
		return count;
	});
}

int32_t ScriptInterface::CountShapes()
{
	return Cached(cachedShapeCount, false, [&] {
		const K_Mesh* mesh = VectorMesh(drawingLayer);
		return mesh != nullptr ? mesh->CountShapes() : 0;
	});
}

int32_t ScriptInterface::CountSelectedShapes(bool recount)
{
	return Cached(cachedSelectedShapeCount, recount, [&] {
		const K_Mesh* mesh = VectorMesh(drawingLayer);
		int32_t count = 0;
		for (int32_t i = 0; mesh != nullptr && i < mesh->CountShapes(); i++)
			count += mesh->Shape(i)->fSelected ? 1 : 0;
		return count;
	});
}

int32_t ScriptInterface::CountFilledShapes()
{
	const K_Mesh* mesh = VectorMesh(drawingLayer);
	int32_t count = 0;
	for (int32_t i = 0; mesh != nullptr && i < mesh->CountShapes(); i++)
		count += mesh->Shape(i)->fHasFill ? 1 : 0;
	return count;
}

int32_t ScriptInterface::CountSelectedFilledShapes()
{
	const K_Mesh* mesh = VectorMesh(drawingLayer);
	int32_t count = 0;
	for (int32_t i = 0; mesh != nullptr && i < mesh->CountShapes(); i++) {
		const K_Shape* shape = mesh->Shape(i);
		count += shape->fHasFill && shape->fSelected ? 1 : 0;
	}
	return count;
}

int32_t ScriptInterface::CountBones()
{
	return Cached(cachedBoneCount, false, [&] {
		const K_Skeleton* skeleton = CountingSkeleton(layer);
		return skeleton != nullptr ? skeleton->CountBones() : 0;
	});
}

int32_t ScriptInterface::CountSelectedBones(bool recount)
{
	return Cached(cachedSelectedBoneCount, recount, [&] {
		const K_Skeleton* skeleton = CountingSkeleton(layer);
		int32_t count = 0;
		for (int32_t i = 0; skeleton != nullptr && i < skeleton->CountBones(); i++)
			count += skeleton->Bone(i)->fSelected ? 1 : 0;
		return count;
	});
}

MeshLayer* ScriptInterface::LayerAsVector(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer)
	                                                           : nullptr;
}

ImageLayer* ScriptInterface::LayerAsImage(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(layer)
	                                                          : nullptr;
}

GroupLayer* ScriptInterface::LayerAsGroup(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	const int32_t type = layer->LayerType();
	return type == LT_GROUP || type == LT_BONE || type == LT_SWITCH || type == LT_PARTICLE
	    ? static_cast<GroupLayer*>(layer)
	    : nullptr;
}

BoneLayer* ScriptInterface::LayerAsBone(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	const int32_t type = layer->LayerType();
	return type == LT_BONE || type == LT_SWITCH ? static_cast<BoneLayer*>(layer) : nullptr;
}

SwitchLayer* ScriptInterface::LayerAsSwitch(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_SWITCH ? static_cast<SwitchLayer*>(layer)
	                                                           : nullptr;
}

ParticleLayer* ScriptInterface::LayerAsParticle(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_PARTICLE
	    ? static_cast<ParticleLayer*>(layer)
	    : nullptr;
}

Mesh3DLayer* ScriptInterface::LayerAs3D(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_3D ? static_cast<Mesh3DLayer*>(layer)
	                                                       : nullptr;
}

AudioLayer* ScriptInterface::LayerAsAudio(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	if (layer->LayerType() == LT_AUDIO)
		return static_cast<AudioLayer*>(layer);
	ImageLayer* image = LayerAsImage(layer);
	return image != nullptr && image->HasMovieSoundTrack() ? image : nullptr;
}

NoteLayer* ScriptInterface::LayerAsNote(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_NOTE ? static_cast<NoteLayer*>(layer)
	                                                         : nullptr;
}

namespace {

template <class T> T* ChannelOfType(AnimChannel* channel, int32_t type)
{
	return channel != nullptr && channel->ChannelType() == type ? static_cast<T*>(channel)
	                                                            : nullptr;
}

} // namespace

AnimVal* ScriptInterface::ChannelAsAnimVal(AnimChannel* channel)
{
	return ChannelOfType<AnimVal>(channel, CHANNEL_VAL);
}

AnimVec2* ScriptInterface::ChannelAsAnimVec2(AnimChannel* channel)
{
	return ChannelOfType<AnimVec2>(channel, CHANNEL_VEC2);
}

AnimColor* ScriptInterface::ChannelAsAnimColor(AnimChannel* channel)
{
	return ChannelOfType<AnimColor>(channel, CHANNEL_COLOR);
}

AnimBool* ScriptInterface::ChannelAsAnimBool(AnimChannel* channel)
{
	return ChannelOfType<AnimBool>(channel, CHANNEL_BOOL);
}

AnimString* ScriptInterface::ChannelAsAnimString(AnimChannel* channel)
{
	return ChannelOfType<AnimString>(channel, CHANNEL_STRING);
}

AnimVec3* ScriptInterface::ChannelAsAnimVec3(AnimChannel* channel)
{
	return ChannelOfType<AnimVec3>(channel, CHANNEL_VEC3);
}

K_Mesh* ScriptInterface::Mesh() const
{
	return VectorMesh(layer);
}

K_Mesh* ScriptInterface::DrawingMesh() const
{
	return VectorMesh(drawingLayer);
}

K_Mesh3D* ScriptInterface::Mesh3D() const
{
	Mesh3DLayer* layer3D = LayerAs3D(layer);
	return layer3D != nullptr ? layer3D->Mesh() : nullptr;
}

K_Skeleton* ScriptInterface::Skeleton() const
{
	BoneLayer* bones = LayerAsBone(layer);
	return bones != nullptr ? bones->Skeleton() : nullptr;
}

K_Skeleton* ScriptInterface::ParentSkeleton() const
{
	if (layer == nullptr)
		return nullptr;
	BoneLayer* controlling = LayerAsBone(layer->ControllingBoneLayer());
	return controlling != nullptr ? controlling->Skeleton() : nullptr;
}

K_Shape* ScriptInterface::SelectedShape() const
{
	const K_Mesh* mesh = VectorMesh(drawingLayer);
	for (int32_t i = 0; mesh != nullptr && i < mesh->CountShapes(); i++) {
		if (mesh->Shape(i)->fSelected)
			return mesh->Shape(i);
	}
	return nullptr;
}

int32_t ScriptInterface::CountAudioLayers()
{
	if (audioLayers.empty() && document != nullptr) {
		VD_ArrayList list;
		document->CollectSoundLayers(list);
		for (int32_t i = 0; i < list.Count(); i++)
			if (auto* sound = dynamic_cast<KovoLayer*>(list.ItemAt(i)); sound != nullptr)
				audioLayers.push_back(sound);
	}
	return static_cast<int32_t>(audioLayers.size());
}

AudioLayer* ScriptInterface::GetAudioLayer(int32_t index) const
{
	if (index < 0 || index >= static_cast<int32_t>(audioLayers.size()))
		return nullptr;
	return LayerAsAudio(audioLayers[index]);
}

float ScriptInterface::DocToPixel(float value) const
{
	const float height = document != nullptr ? static_cast<float>(document->Height()) : 0.0f;
	return value * height;
}

float ScriptInterface::PixelToDoc(float pixels) const
{
	const float height = document != nullptr ? static_cast<float>(document->Height()) : 0.0f;
	return pixels / height;
}

void ScriptInterface::SnapToGrid(VD_Vector2& point) const
{
	// A zero, negative or unusable spacing (a grid size of 0, a document under two pixels high)
	// would write NaN into the point: no snapping then.
	if (!(gridSize > 0.0f) || !std::isfinite(gridSize))
		return;
	if (document == nullptr || document->Height() < 2)
		return;
	const float s = gridSize;
	switch (document->fGridStyle) {
	case 0:
		point.x = RoundAway(point.x / s) * s;
		point.y = RoundAway(point.y / s) * s;
		break;
	case 1: {
		const float r = std::sqrt(point.x * point.x + point.y * point.y);
		if (r == 0.0f)
			break;
		constexpr float kDegrees = 180.0f / 3.14159265358979f;
		const float a = std::atan2(point.y, point.x) * kDegrees;
		const float snappedAngle = RoundAway(a / 15.0f) * 15.0f / kDegrees;
		const float snappedRadius = RoundAway(r / s) * s;
		point.x = std::cos(snappedAngle) * snappedRadius;
		point.y = std::sin(snappedAngle) * snappedRadius;
		break;
	}
	case 2: {
		const float column = RoundAway(point.x / s);
		point.x = column * s;
		const float h = s / std::cos(30.0f * 3.14159265358979f / 180.0f);
		if (std::fmod(std::fabs(column), 2.0f) == 1.0f)
			point.y = RoundAway((point.y - h / 2.0f) / h) * h + h / 2.0f;
		else
			point.y = RoundAway(point.y / h) * h;
		break;
	}
	default:
		break;
	}
}

VD_Vector3 ScriptInterface::NoiseVector(const VD_Vector3& point, float amplitude, float frequency)
{
	return NoiseVector3(point, amplitude, frequency);
}

bool ScriptInterface::DisableDrawingTools() const
{
	return KovoModelState::Instance().disableDrawingToolsNonZero.Get() && frame != 0
	    && drawingLayer == layer;
}
