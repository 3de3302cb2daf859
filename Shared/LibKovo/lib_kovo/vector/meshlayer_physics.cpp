// A vector layer's rigid body: one body whose triangles are the filled area of its shapes, cut
// into triangles by the GLU tessellator from the shape outlines sampled in the physics world.
#include "lib_kovo/vector/meshlayer.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/layers/physicsjoint.h"
#include "lib_kovo/layers/physicsworld.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

// Physics units per layer unit.
constexpr float kMeshlayerPhysicsPhysicsScale = 5.0f;
constexpr float kStaticFriction = 0.2f;
// A segment whose ends have less curvature than this is straight and sampled once.
constexpr float kStraightCurvature = 0.000001f;
// Curved segments get a sample per this much length, from 2 to 10 samples.
constexpr float kSampleSpacing = 0.05f;
constexpr int32_t kLeastCurveSamples = 2;
constexpr int32_t kMostCurveSamples = 10;
// Triangle edges no longer than this (squared, in physics units) or in one line are dropped.
constexpr float kLeastEdgeSquared = 0.001f;
constexpr float kMostEdgeCosine = 0.99999f;
constexpr float kLeastVelocitySquared = 0.000001f * 0.000001f;

using TessVertex = std::array<GLdouble, 3>;

// The state the tessellator callbacks share for one body.
struct PhysicsTriangles {
	PhysicsWorld* world = nullptr;
	PhysicsBody* body = nullptr;
	VD_Vector2 start;
	PhysicsPolygonDef shape;
	float buffer[3][3] = {};
	int32_t filled = 0;
	// Vertices handed to the tessellator and those its combine callback made; both stay in
	// place until the tessellator is gone.
	std::deque<TessVertex> vertices;
	std::deque<TessVertex> combined;
};

void TessBegin(GLenum, void*)
{
}

void TessEnd(void*)
{
}

// Registered only so that the tessellator gives separate triangles.
void TessEdgeFlag(GLboolean, void*)
{
}

void TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
	auto& triangles = *static_cast<PhysicsTriangles*>(data);
	triangles.combined.push_back({coords[0], coords[1], coords[2]});
	*out = triangles.combined.back().data();
}

float SquaredLength(const float v[3])
{
	return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

void AddTriangle(PhysicsTriangles& triangles)
{
	float p[3][3];
	for (int32_t i = 0; i < 3; i++) {
		for (int32_t k = 0; k < 3; k++)
			p[i][k] = triangles.buffer[i][k] * kMeshlayerPhysicsPhysicsScale;
		p[i][0] -= triangles.start.x;
		p[i][1] -= triangles.start.y;
	}
	// Counter-clockwise: A, B, C as they came, or C, B, A.
	const float turn
	    = (p[0][1] - p[1][1]) * (p[2][0] - p[1][0]) - (p[0][0] - p[1][0]) * (p[2][1] - p[1][1]);
	const int32_t order[3] = {turn > 0.0f ? 0 : 2, 1, turn > 0.0f ? 2 : 0};
	float a[3];
	float b[3];
	for (int32_t k = 0; k < 3; k++) {
		a[k] = p[order[1]][k] - p[order[0]][k];
		b[k] = p[order[2]][k] - p[order[1]][k];
	}
	const float la = SquaredLength(a);
	const float lb = SquaredLength(b);
	if (!(la > kLeastEdgeSquared) || !(lb > kLeastEdgeSquared))
		return;
	const float cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / std::sqrt(la * lb);
	if (!(cosine > -kMostEdgeCosine && cosine < kMostEdgeCosine))
		return;
	PhysicsPolygonDef def = triangles.shape;
	def.vertexCount = 3;
	for (int32_t i = 0; i < 3; i++)
		def.vertices[i] = VD_Vector2(p[order[i]][0], p[order[i]][1]);
	// The world refuses what it cannot build as well; the triangle is left out then.
	(void)triangles.world->CreateShape(triangles.body, def);
}

void TessVertexForPhysics(void* vertex, void* data)
{
	auto& triangles = *static_cast<PhysicsTriangles*>(data);
	const auto* coords = static_cast<const GLdouble*>(vertex);
	float* slot = triangles.buffer[triangles.filled];
	for (int32_t k = 0; k < 3; k++)
		slot[k] = static_cast<float>(coords[k]);
	if (++triangles.filled == 3) {
		AddTriangle(triangles);
		triangles.filled = 0;
	}
}

// Frees the tessellator however the build ends.
class TessGuard {
public:
	TessGuard()
	    : fTess(gluNewTess())
	{
	}
	TessGuard(const TessGuard&) = delete;
	TessGuard& operator=(const TessGuard&) = delete;
	~TessGuard()
	{
		if (fTess != nullptr)
			gluDeleteTess(fTess);
	}
	GLUtesselator* Get() const { return fTess; }

private:
	GLUtesselator* fTess;
};

int32_t SegmentSamples(K_Curve& curve, int32_t segment)
{
	const AnimVal* first = curve.Curvature(segment);
	const AnimVal* second = curve.Curvature(segment + 1);
	const bool straight = first != nullptr && second != nullptr
	    && std::fabs(first->CurValue()) < kStraightCurvature
	    && std::fabs(second->CurValue()) < kStraightCurvature;
	if (straight)
		return 1;
	const int32_t count = static_cast<int32_t>(curve.SegmentLength(segment) / kSampleSpacing);
	return std::clamp(count, kLeastCurveSamples, kMostCurveSamples);
}

// Feeds one filled shape's outline to the tessellator: each segment sampled from its start (its
// end when it runs backwards), the far end left to the next, a new contour where the outline
// says so.
void TessellateOutline(GLUtesselator* tess, PhysicsTriangles& triangles,
    const std::vector<MeshLayer::OutlineSegment>& outline, const VD_Matrix& matrix)
{
	gluTessBeginPolygon(tess, &triangles);
	bool contour = false;
	for (const MeshLayer::OutlineSegment& record : outline) {
		if (record.fOutlineStartsContour || !contour) {
			if (contour)
				gluTessEndContour(tess);
			gluTessBeginContour(tess);
			contour = true;
		}
		K_Curve& curve = *record.fCurve;
		float start = 0.0f;
		float end = 0.0f;
		curve.GetSegmentRange(record.fSegment, start, end);
		if (record.fOutlineReversed)
			std::swap(start, end);
		const int32_t samples = SegmentSamples(curve, record.fSegment);
		for (int32_t i = 0; i < samples; i++) {
			const float t = start + (end - start) * static_cast<float>(i) / static_cast<float>(samples);
			VD_Vector2 point = curve.GetPercentLocation(t, false);
			matrix.Transform(point);
			triangles.vertices.push_back({GLdouble(point.x), GLdouble(point.y), 0.0});
			gluTessVertex(tess, triangles.vertices.back().data(), triangles.vertices.back().data());
		}
	}
	if (contour)
		gluTessEndContour(tess);
	gluTessEndPolygon(tess);
}

// The centre of the mesh's box under the matrix.
VD_Vector2 BoxCentre(const K_Mesh& mesh, const VD_Matrix& matrix)
{
	VD_Vector2 low(1000000.0f, 1000000.0f);
	VD_Vector2 high(-1000000.0f, -1000000.0f);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		VD_Vector2 point = mesh.Point(i)->fPos;
		matrix.Transform(point);
		low.x = std::min(low.x, point.x);
		low.y = std::min(low.y, point.y);
		high.x = std::max(high.x, point.x);
		high.y = std::max(high.y, point.y);
	}
	return VD_Vector2((low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f);
}

} // namespace

void MeshLayer::AddPhysicsBodies(
    int32_t frame, PhysicsWorld* world, int32_t* groupNumber, int32_t* sharedCounter)
{
	_PhysicsState().buildValue = groupNumber != nullptr ? *groupNumber : 0;
	_PhysicsState().lastRespawn = 0;
	fPhysicsBody = nullptr;
	fPhysicsJoint = nullptr;
	if (world == nullptr || fMesh == nullptr || !IsVisible()
	    || (fParent != nullptr && !fParent->IsEffectivelyVisible())
	    || !fPhysicsOptions.fPhysicsEnabled)
		return;

	const int32_t start = std::max(frame - 1, 0);
	const KovoLayer* boneLayer = ControllingBoneLayer();
	const int32_t collisionGroup
	    = boneLayer != nullptr && fParentBone >= 0 && sharedCounter != nullptr ? *sharedCounter : 0;
	// The place the simulation starts from stays in the channels.
	const int32_t startLayerFrame = start + TotalTimingOffset();
	fTranslation.SetValue(startLayerFrame, fTranslation.GetValue(startLayerFrame));
	fRotationZ.SetValue(startLayerFrame, fRotationZ.GetValue(startLayerFrame));

	// Both matrices are taken before the body exists: evaluating a frame where the group's
	// physics is off forgets the layer's body.
	VD_Matrix ancestors;
	VD_Matrix full;
	_PhysicsMatrices(frame, start, ancestors, full);
	const bool moved = start > 0 && fDocument != nullptr;
	VD_Matrix earlierAncestors;
	VD_Matrix earlier;
	if (moved)
		_PhysicsMatrices(frame, start - 1, earlierAncestors, earlier);
	_PhysicsState().matrix = ancestors;
	_PhysicsState().readMatrix = full;
	const VD_Vector2 centre = BoxCentre(*fMesh, full);
	_PhysicsState().spawnX = centre.x * kMeshlayerPhysicsPhysicsScale;
	_PhysicsState().spawnY = centre.y * kMeshlayerPhysicsPhysicsScale;

	PhysicsBodyDef bodyDef;
	bodyDef.position = VD_Vector2(_PhysicsState().spawnX, _PhysicsState().spawnY);
	bodyDef.isSleeping
	    = boneLayer != nullptr ? boneLayer->PhysicsOptions().fSleeping : fPhysicsOptions.fSleeping;
	bodyDef.userData = this;
	PhysicsBody* body = world->CreateBody(bodyDef);
	if (body == nullptr)
		return;
	fPhysicsBody = body;

	if (fPhysicsOptions.fPivotOnOrigin) {
		VD_Vector2 anchor = fOrigin;
		full.Transform(anchor);
		anchor = VD_Vector2(anchor.x * kMeshlayerPhysicsPhysicsScale, anchor.y * kMeshlayerPhysicsPhysicsScale);
		PhysicsRevoluteJointDef joint;
		joint.Initialize(world->GroundBody(), body, anchor);
		joint.enableMotor = fPhysicsOptions.fEnableMotor;
		joint.maxMotorTorque = fPhysicsOptions.fMotorTorque;
		joint.motorSpeed = fPhysicsOptions.fMotorSpeed.CurValue();
		fPhysicsJoint = world->CreateJoint(joint);
	}

	PhysicsTriangles triangles;
	triangles.world = world;
	triangles.body = body;
	triangles.start = bodyDef.position;
	if (fPhysicsOptions.fStaticBody) {
		triangles.shape.friction = kStaticFriction;
		triangles.shape.restitution = 0.0f;
		triangles.shape.density = 0.0f;
		triangles.shape.filter.categoryBits = 0x0001;
		triangles.shape.filter.maskBits = 0xFFFF;
	} else {
		triangles.shape.friction = fPhysicsOptions.fFriction;
		triangles.shape.restitution = fPhysicsOptions.fRestitution;
		triangles.shape.density = fPhysicsOptions.fDensity;
		const uint16_t category = _PhysicsCategory(_PhysicsState().buildValue);
		triangles.shape.filter.categoryBits = category;
		triangles.shape.filter.maskBits = static_cast<uint16_t>(category | 0x0001);
	}
	triangles.shape.filter.groupIndex = static_cast<int16_t>(-collisionGroup);
	triangles.shape.isSensor = fPhysicsOptions.fForceObject;

	TessGuard tess;
	if (tess.Get() != nullptr) {
		gluTessProperty(tess.Get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
		gluTessCallback(tess.Get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&TessBegin));
		gluTessCallback(tess.Get(), GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&TessEnd));
		gluTessCallback(
		    tess.Get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TessVertexForPhysics));
		gluTessCallback(
		    tess.Get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
		gluTessCallback(
		    tess.Get(), GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&TessEdgeFlag));
		std::vector<OutlineSegment> outline;
		for (int32_t i = fMesh->CountShapes() - 1; i >= 0; i--) {
			K_Shape* shape = fMesh->Shape(i);
			if (shape == nullptr || !shape->fHasFill)
				continue;
			// The same outline walk as the 3D conversion's, curve ends left out.
			CollectShapeOutline(shape, outline, true);
			if (outline.empty())
				continue;
			triangles.filled = 0;
			TessellateOutline(tess.Get(), triangles, outline, full);
		}
	}

	if (!fPhysicsOptions.fStaticBody)
		world->SetMassFromShapes(body);

	const VD_Vector2& velocity = fPhysicsOptions.fInitialVelocity;
	if (velocity.x * velocity.x + velocity.y * velocity.y > kLeastVelocitySquared) {
		body->SetLinearVelocity(velocity.x * kMeshlayerPhysicsPhysicsScale, velocity.y * kMeshlayerPhysicsPhysicsScale);
	} else if (moved) {
		const VD_Vector2 before = BoxCentre(*fMesh, earlier);
		const float rate = kMeshlayerPhysicsPhysicsScale * fDocument->Fps();
		body->SetLinearVelocity((centre.x - before.x) * rate, (centre.y - before.y) * rate);
	}
}
