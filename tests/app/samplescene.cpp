#include "samplescene.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/document/rootedpathset.h"
#include "support/benchshapes.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr int32_t kFirstFrame = 1;
constexpr int32_t kMiddleFrame = 36;
constexpr int32_t kLastFrame = 72;
// Fixed, so that the generated file only changes when the scene does.
constexpr const char* kSampleDate = "2026-01-01 00:00:00";

struct Corner {
	float x;
	float y;
	// The bone the point follows; -1 for none.
	int32_t bone;
};

// A closed filled shape through the corners, in the mesh of the layer.
void AddShape(K_Mesh& mesh, std::initializer_list<Corner> corners, rgb_color fill)
{
	auto curve = std::make_unique<K_Curve>(0);
	const int32_t first = mesh.CountPoints();
	for (const Corner& corner : corners) {
		const VD_Vector2 position(corner.x, corner.y);
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(position, 0);
		point->fPos = position;
		point->fParent = corner.bone;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	curve->fClosed = true;
	const int32_t curveIndex = mesh.CountCurves();
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	const int32_t count = mesh.CountPoints() - first;
	for (int32_t s = 0; s < count; s++)
		shape->AddEdge(curveIndex, s);
	shape->fHasFill = true;
	shape->fMyStyle.fFillCol.SetValue(0, fill);
}

K_Bone* AddBone(K_Skeleton& skeleton, const char* name, int32_t parent, VD_Vector2 position,
    float length, std::initializer_list<std::pair<int32_t, float>> angleKeys)
{
	K_Bone* bone = skeleton.AddBone(0);
	bone->fName.Set(name);
	bone->fParent = parent;
	bone->fAnimParent.SetValue(0, static_cast<float>(parent));
	bone->fAnimPos.SetValue(0, position);
	bone->fAnimAngle.SetValue(0, 0.0f);
	bone->fPos = position;
	bone->fAngle = 0.0f;
	bone->fLength = length;
	for (const auto& [frame, angle] : angleKeys)
		bone->fAnimAngle.SetValue(frame, angle);
	return bone;
}

} // namespace

std::unique_ptr<KovoDoc> BuildSampleScene()
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(640, 360);
	document->SetFps(24.0f);
	document->SetStartFrame(kFirstFrame);
	document->SetEndFrame(kLastFrame);
	document->SetBackCol(rgb_color {236, 232, 220, 255});
	document->SetCreatedDate(kSampleDate);
	document->SetModifiedDate(kSampleDate);

	auto rigOwned = std::make_unique<BoneLayer>();
	BoneLayer* rig = rigOwned.get();
	rig->SetName("Rig");
	rig->SetUUID("0b5a3e1c-sample-rig");
	document->AddLayer(std::move(rigOwned));

	// The upper arm reaches from the shoulder to the elbow at the origin, the forearm on to
	// (0.5, 0); the shoulder lifts a little while the elbow bends.
	K_Skeleton& skeleton = *rig->Skeleton();
	AddBone(skeleton, "Upper Arm", -1, VD_Vector2(-0.5f, 0.0f), 0.5f,
	    {{kFirstFrame, 0.0f}, {kMiddleFrame, 0.35f}, {kLastFrame, 0.0f}});
	AddBone(skeleton, "Forearm", 0, VD_Vector2(0.5f, 0.0f), 0.5f,
	    {{kFirstFrame, 0.0f}, {kMiddleFrame, 1.4f}, {kLastFrame, 0.0f}});

	auto armOwned = std::make_unique<MeshLayer>();
	MeshLayer* arm = armOwned.get();
	arm->SetName("Arm");
	arm->SetUUID("0b5a3e1c-sample-arm");
	rig->AddLayer(std::move(armOwned), true);
	K_Mesh& mesh = *arm->Mesh();
	// A base the arm stands on, bound to no bone.
	AddShape(mesh, {{-0.8f, -0.75f, -1}, {0.8f, -0.75f, -1}, {0.8f, -0.6f, -1}, {-0.8f, -0.6f, -1}},
	    rgb_color {70, 90, 120, 255});
	// The arm: its left half follows the upper arm, its right half the forearm.
	AddShape(mesh,
	    {{-0.5f, -0.06f, 0}, {0.0f, -0.06f, 0}, {0.5f, -0.06f, 1}, {0.5f, 0.06f, 1},
	        {0.0f, 0.06f, 0}, {-0.5f, 0.06f, 0}},
	    rgb_color {220, 110, 40, 255});
	// The hand at the end of the forearm.
	AddShape(mesh, {{0.5f, -0.1f, 1}, {0.66f, -0.1f, 1}, {0.66f, 0.1f, 1}, {0.5f, 0.1f, 1}},
	    rgb_color {60, 40, 30, 255});
	return document;
}

std::string SampleSceneJson(KovoDoc& document, const char* path)
{
	KovoDocWriter writer(path, RootedPathSet(), true);
	(void)document.WriteJson(writer, nullptr, false, nullptr, 0);
	std::string text;
	writer.WithOutput([&text](const char* output, size_t length) { text.assign(output, length); });
	return text;
}

std::string DocumentStateJson(KovoDoc& document)
{
	KovoDocWriter writer;
	(void)document.WriteJson(writer, nullptr, false, nullptr, 0);
	std::string text;
	writer.WithOutput([&text](const char* output, size_t length) { text.assign(output, length); });
	for (const char* key : {"\"created_date\":\"", "\"modified_date\":\""}) {
		const size_t start = text.find(key);
		if (start == std::string::npos)
			continue;
		const size_t value = start + std::strlen(key);
		const size_t end = text.find('"', value);
		if (end != std::string::npos)
			text.erase(value, end - value);
	}
	return text;
}

std::unique_ptr<KovoDoc> BuildRingScene()
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(640, 360);
	document->SetStartFrame(1);
	document->SetEndFrame(24);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document->AddLayer(std::move(owned));
	K_Mesh& mesh = *layer->Mesh();
	constexpr int32_t kRings = 60;
	constexpr int32_t kPoints = 16;
	for (int32_t i = 0; i < kRings; i++) {
		benchshapes::Ring ring = benchshapes::Ring::Wavy(0.3f, kPoints, 0.25f, 4.0f);
		ring.cx = -1.9f + 3.8f * float(i % 10) / 9.0f;
		ring.cy = -1.1f + 2.2f * float(i / 10) / 5.0f;
		ring.phase = float(i);
		ring.lineWidth = float(1 + i % 4) * 3.0f / 360.0f;
		ring.fillColor = rgb_color {uint8_t(40 + i * 3), uint8_t(200 - i * 2), uint8_t(90 + i),
		    uint8_t(i % 2 == 0 ? 255 : 140)};
		ring.lineColor = rgb_color {uint8_t(i * 4), 20, 30, uint8_t(i % 3 == 0 ? 120 : 255)};
		(void)benchshapes::AddRing(mesh, ring);
	}
	mesh.RelinkPointsToCurves();
	layer->fRotationZ.SetValue(1, 0.0f);
	layer->fRotationZ.SetValue(24, 0.6f);
	layer->fTranslation.SetValue(1, VD_Vector3(-0.1f, 0.05f, 0.0f));
	layer->fTranslation.SetValue(24, VD_Vector3(0.1f, -0.05f, 0.0f));
	document->Refresh(1, false, true);
	return document;
}
