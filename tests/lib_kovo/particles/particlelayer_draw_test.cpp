#include "lib_kovo/particles/particlelayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render_test_layer.h"
#include "lib_kovo/skeleton_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// Records where the renderer puts its origin, and the swing of its bone layer's dynamic bone.
class ParticleProbeLayer : public KovoLayer {
public:
	std::unique_ptr<KovoLayer> Clone() const override
	{
		return std::make_unique<ParticleProbeLayer>(*this);
	}
	int32_t CountDrawPasses() const override { return 1; }
	void DrawPass(KovoDoc*, VD_Graphics& graphics, VD_PixelBuffer&, VD_BaseImage&, int32_t,
	    ExportSettings&) override
	{
		VD_Matrix current;
		graphics.CurrentTransform(current);
		VD_Vector3 origin(0.0f, 0.0f, 0.0f);
		current.Transform(origin);
		origins.push_back(origin);
		if (Parent() != nullptr && Parent()->LayerType() == LT_BONE) {
			const K_Skeleton& skeleton = *static_cast<BoneLayer*>(Parent())->Skeleton();
			angles.push_back(skeleton.Bone(1)->fAngle);
		}
	}

	std::vector<VD_Vector3> origins;
	std::vector<float> angles;
};

// A 64 x 64 document holding a camera-immune particle layer at frame 0.
class ParticleLayerDraw : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(kSide, kSide);
		document.SetFps(24.0f);
		ASSERT_EQ(target.Allocate(kSide, kSide, 32), 0);
		ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		auto owned = std::make_unique<ParticleLayer>();
		particles = owned.get();
		document.AddLayer(std::move(owned));
		particles->SetImmuneToCamera(true);
		settings.layerEffects = true;
	}

	void TearDown() override { ParticleLayer::SetFullScratchClear(false); }

	// One particle born at the origin flying along +x, never born again.
	void OneParticle(float velocity)
	{
		particles->SetNumParticles(1, 1);
		particles->SetLifetime(0);
		particles->SetSourceDimensions(VD_Vector3(0.0f, 0.0f, 0.0f));
		particles->SetDirection(0.0f, 0.0f);
		particles->SetVelocity(velocity, 0.0f);
		particles->SetAcceleration(0.0f, 0.0f);
		particles->SetFullSpeedStart(false);
		particles->SetFreeFloating(false);
		particles->FinalizeSettings();
	}

	template <class Layer>
	Layer* AddSource()
	{
		auto owned = std::make_unique<Layer>();
		Layer* layer = owned.get();
		particles->AddLayer(std::move(owned), true);
		return layer;
	}

	void RenderAt(int32_t frame)
	{
		document.SetCurFrame(frame);
		VD_PixelBuffer& buffer = *target.Buffer();
		buffer.EnsureRowBytes();
		for (int32_t y = 0; y < buffer.height; y++)
			std::memset(buffer.data + y * buffer.rowBytes, 0, size_t(buffer.width) * 4);
		graphics.BeginDraw();
		for (int32_t i = 0; i < particles->CountDrawPasses(); i++)
			particles->DrawPass(&document, graphics, buffer, scratch, i, settings);
		graphics.EndDraw();
	}

	uint32_t AtWorld(float x, float y)
	{
		graphics.Push();
		particles->ApplyParentTransforms(0, graphics);
		VD_Point pixel;
		const bool seen = graphics.WorldToScreen(VD_Vector2(x, y), pixel);
		graphics.Pop();
		EXPECT_TRUE(seen);
		if (pixel.x < 0 || pixel.y < 0 || pixel.x >= kSide || pixel.y >= kSide)
			return 0;
		return Pixel(*target.Buffer(), pixel.x, pixel.y);
	}

	std::vector<uint32_t> Pixels()
	{
		std::vector<uint32_t> all;
		for (int32_t y = 0; y < kSide; y++) {
			for (int32_t x = 0; x < kSide; x++)
				all.push_back(Pixel(*target.Buffer(), x, y));
		}
		return all;
	}

	static constexpr int32_t kSide = 64;
	KovoDoc document;
	VD_BaseImage target;
	VD_BaseImage scratch;
	XGraphics graphics;
	ExportSettings settings;
	ParticleLayer* particles = nullptr;
};

} // namespace

TEST_F(ParticleLayerDraw, RectangleSourceSitsAtThePositionTurnedAlongItsFlight)
{
	auto* rectangle = AddSource<MeshLayer>();
	K_Mesh& mesh = *rectangle->Mesh();
	// Tall and narrow: 0.16 wide, 0.6 high.
	const VD_Vector2 corners[] = {{-0.08f, -0.3f}, {0.08f, -0.3f}, {0.08f, 0.3f}, {-0.08f, 0.3f}};
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& c : corners) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(c, 0);
		point->fPos = c;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < 4; s++)
		shape->AddEdge(0, s);
	shape->fHasFill = true;
	shape->fHasOutline = false;
	shape->fMyStyle.fFillCol.SetValue(0, rgb_color {255, 0, 0, 255});
	OneParticle(0.3f);

	RenderAt(6);
	const float x = particles->Particle(0)->fPos.x;
	EXPECT_NEAR(x, 6.0f * 0.3f / 24.0f, 1e-5f);
	EXPECT_EQ(Alpha(AtWorld(x, 0.0f)), 255u);
	// Its up axis follows the flight along +x.
	EXPECT_EQ(Alpha(AtWorld(x + 0.22f, 0.0f)), 255u);
	EXPECT_EQ(Alpha(AtWorld(x - 0.22f, 0.0f)), 255u);
	EXPECT_EQ(Alpha(AtWorld(x, 0.22f)), 0u);

	particles->SetOrientation(false);
	RenderAt(6);
	EXPECT_EQ(Alpha(AtWorld(x, 0.22f)), 255u);
	EXPECT_EQ(Alpha(AtWorld(x + 0.22f, 0.0f)), 0u);
}

TEST_F(ParticleLayerDraw, HiddenSourcesAreNotDrawnButTheirParticlesFly)
{
	auto* square = AddSource<SquareLayer>();
	particles->SetNumParticles(3, 3);
	particles->SetLifetime(0);
	particles->FinalizeSettings();
	RenderAt(2);
	EXPECT_EQ(square->drawCount, 3);

	struct Case {
		const char* name;
		void (*hide)(SquareLayer&);
		void (*show)(SquareLayer&);
	};
	const Case cases[] = {
	    {"hidden", [](SquareLayer& l) { l.SetVisible(false); },
	        [](SquareLayer& l) { l.SetVisible(true); }},
	    {"edit only", [](SquareLayer& l) { l.SetEditOnly(true); },
	        [](SquareLayer& l) { l.SetEditOnly(false); }},
	    {"visibility off", [](SquareLayer& l) { l.fVisibility.SetValue(0, false); },
	        [](SquareLayer& l) { l.fVisibility.SetValue(0, true); }},
	};
	int32_t frame = 2;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		c.hide(*square);
		square->drawCount = 0;
		const int32_t age = particles->Particle(0)->fAge;
		frame += 3;
		RenderAt(frame);
		EXPECT_EQ(square->drawCount, 0);
		EXPECT_EQ(particles->Particle(0)->fAge, age + 3);
		c.show(*square);
	}
}

TEST_F(ParticleLayerDraw, ReducedParticlesDrawOnlyTheShownOnes)
{
	auto* square = AddSource<SquareLayer>();
	particles->SetNumParticles(10, 3);
	particles->SetLifetime(0);
	particles->FinalizeSettings();
	settings.reducedParticles = true;
	RenderAt(4);
	EXPECT_EQ(square->drawCount, 3);
	settings.reducedParticles = false;
	square->drawCount = 0;
	RenderAt(4);
	EXPECT_EQ(square->drawCount, 10);
}

TEST_F(ParticleLayerDraw, FreeFloatingParticlesStayWhereTheyWereBorn)
{
	auto* probe = AddSource<ParticleProbeLayer>();
	OneParticle(0.0f);
	particles->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	particles->fTranslation.SetValue(20, VD_Vector3(1.0f, 0.0f, 0.0f));
	for (bool floating : {true, false}) {
		SCOPED_TRACE(floating);
		particles->SetFreeFloating(floating);
		particles->FinalizeSettings();
		probe->origins.clear();
		RenderAt(5);
		RenderAt(15);
		ASSERT_EQ(probe->origins.size(), 2u);
		const float moved = probe->origins[1].x - probe->origins[0].x;
		if (floating)
			EXPECT_NEAR(moved, 0.0f, 1e-3f);
		else
			EXPECT_GT(std::fabs(moved), 1.0f);
	}
}

TEST_F(ParticleLayerDraw, SharedBoneSourceShowsEachParticlesOwnDynamics)
{
	auto* bones = AddSource<BoneLayer>();
	K_Skeleton& skeleton = *bones->Skeleton();
	AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 0.2f);
	K_Bone* tail = AddRestBone(skeleton, 0, VD_Vector2(0.2f, 0.0f), 0.0f, 0.2f);
	tail->fBoneDynamics.SetValue(0, true);
	auto ownedProbe = std::make_unique<ParticleProbeLayer>();
	ParticleProbeLayer* probe = ownedProbe.get();
	bones->AddLayer(std::move(ownedProbe), true);

	particles->SetNumParticles(2, 2);
	particles->SetLifetime(0);
	particles->SetDirection(0.0f, 3.0f);
	particles->SetVelocity(1.0f, 0.9f);
	particles->SetAcceleration(4.712389f, 3.0f);
	particles->FinalizeSettings();
	ASSERT_EQ(particles->Particle(0)->fSource, bones);
	ASSERT_EQ(particles->Particle(1)->fSource, bones);
	probe->angles.clear();
	RenderAt(12);

	const VD_MemStream& first = *particles->Particle(0)->fSkeletonState;
	const VD_MemStream& second = *particles->Particle(1)->fSkeletonState;
	ASSERT_TRUE(first.IsOpen());
	ASSERT_TRUE(second.IsOpen());
	ASSERT_EQ(probe->angles.size(), 2u);
	EXPECT_NE(probe->angles[0], probe->angles[1]);
}

TEST_F(ParticleLayerDraw, PartialClearOfTheParticleImageChangesNoPixel)
{
	// Half-transparent squares need an image of their own; plain ones follow into it.
	auto* faded = AddSource<SquareLayer>();
	faded->followTransform = true;
	faded->fAlpha.SetValue(0, 0.5f);
	faded->fAlpha.SetCurValue(0.5f);
	auto* plain = AddSource<SquareLayer>();
	plain->followTransform = true;
	plain->smallSquare = true;
	particles->SetNumParticles(12, 12);
	particles->SetSourceDimensions(VD_Vector3(0.8f, 0.8f, 0.0f));
	particles->SetLifetime(0);
	particles->FinalizeSettings();

	ParticleLayer::SetFullScratchClear(true);
	RenderAt(3);
	const std::vector<uint32_t> full = Pixels();
	ParticleLayer::SetFullScratchClear(false);
	RenderAt(3);
	EXPECT_EQ(Pixels(), full);
	int32_t covered = 0;
	for (uint32_t p : full)
		covered += Alpha(p) != 0 ? 1 : 0;
	EXPECT_GT(covered, 0);
}
