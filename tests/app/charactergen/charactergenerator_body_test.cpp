#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

struct BodyTestBuild {
	std::unique_ptr<KovoDoc> document = std::make_unique<KovoDoc>();
	CharacterGenerator gen;
	BoneLayer* view = nullptr;

	BodyTestBuild() { document->SetDimensions(640, 480); }
	void Build(int32_t number)
	{
		view = static_cast<BoneLayer*>(
		    gen.BuildCharacter(document.get(), true, number, false, false, false, nullptr));
	}
	MeshLayer* Part(const char* name) const
	{
		for (int32_t i = 0; i < view->CountLayers(); i++)
			if (std::string(view->Layer(i)->Name()) == name
			    && view->Layer(i)->LayerType() == LT_VECTOR)
				return static_cast<MeshLayer*>(view->Layer(i));
		return nullptr;
	}
	const K_Bone* Bone(int32_t role) const { return view->Skeleton()->Bone(gen.fBoneIndex[role]); }
};

bool BodyTestSame(rgb_color a, rgb_color b)
{
	return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A mesh point in a bone's own space.
VD_Vector2 BodyTestLocal(const K_Bone* bone, VD_Vector2 p)
{
	VD_Vector2 origin(0.0f, 0.0f);
	VD_Vector2 ex(1.0f, 0.0f);
	VD_Vector2 ey(0.0f, 1.0f);
	bone->fRestMatrix.Transform(origin);
	bone->fRestMatrix.Transform(ex);
	bone->fRestMatrix.Transform(ey);
	ex = ex - origin;
	ey = ey - origin;
	const VD_Vector2 d = p - origin;
	return VD_Vector2((d.x * ex.x + d.y * ex.y) / (ex.x * ex.x + ex.y * ex.y),
	    (d.x * ey.x + d.y * ey.y) / (ey.x * ey.x + ey.y * ey.y));
}

} // namespace

TEST(CharacterBodyShapes, ClothingColoursThePelvisAndTorso)
{
	struct Case {
		int32_t shirt;
		int32_t pants;
		int32_t pelvisShapes;
		bool belt;
	};
	const Case cases[] = {{0, 0, 1, false}, {1, 0, 2, true}, {0, 2, 2, true}, {2, 2, 2, true}};
	for (const Case& c : cases) {
		for (int32_t view : {1, 2, 3, 4, 5}) {
			BodyTestBuild build;
			build.gen.CharacterType = 0;
			build.gen.ShirtType = c.shirt;
			build.gen.PantsType = c.pants;
			build.gen.SkinColor = {200, 150, 120, 255};
			build.gen.ShirtColor = {10, 20, 200, 255};
			build.gen.PantsColor = {30, 160, 40, 255};
			build.Build(view);
			const rgb_color shirt = c.shirt != 0 ? build.gen.ShirtColor : build.gen.SkinColor;
			const rgb_color pants = c.pants != 0 ? build.gen.PantsColor : build.gen.SkinColor;
			MeshLayer* pelvis = build.Part("Pelvis");
			MeshLayer* torso = build.Part("Torso");
			ASSERT_NE(pelvis, nullptr);
			ASSERT_NE(torso, nullptr);
			K_Mesh* mesh = pelvis->Mesh();
			ASSERT_EQ(mesh->CountShapes(), c.pelvisShapes) << view;
			if (c.pelvisShapes == 1) {
				EXPECT_TRUE(
				    BodyTestSame(mesh->Shape(0)->fMyStyle.fFillCol.CurRGB(), build.gen.SkinColor));
				EXPECT_EQ(mesh->CountCurves(), 1);
			} else {
				EXPECT_TRUE(BodyTestSame(mesh->Shape(0)->fMyStyle.fFillCol.CurRGB(), shirt))
				    << view;
				EXPECT_TRUE(BodyTestSame(mesh->Shape(1)->fMyStyle.fFillCol.CurRGB(), pants))
				    << view;
				EXPECT_EQ(mesh->CountCurves(), 2);
			}
			EXPECT_TRUE(BodyTestSame(torso->Mesh()->Shape(0)->fMyStyle.fFillCol.CurRGB(), shirt));
			MeshLayer* belt = build.Part("Belt");
			EXPECT_EQ(belt != nullptr, c.belt);
			if (belt != nullptr) {
				ASSERT_EQ(belt->Mesh()->CountShapes(), 1);
				EXPECT_FALSE(belt->Mesh()->Shape(0)->fHasFill);
				EXPECT_EQ(belt->Mesh()->CountPoints(), 2);
			}
		}
	}
}

TEST(CharacterBodyShapes, OutlinePointCountsByView)
{
	for (int32_t view : {1, 2, 3, 4, 5}) {
		BodyTestBuild build;
		build.gen.ShirtType = 0;
		build.gen.PantsType = 0;
		build.Build(view);
		const int32_t want = view == CharacterGenerator::kViewSide ? 10 : 12;
		EXPECT_EQ(build.Part("Pelvis")->Mesh()->Curve(0)->CountPoints(), want) << view;
		EXPECT_EQ(build.Part("Torso")->Mesh()->Curve(0)->CountPoints(),
		    view == CharacterGenerator::kViewSide ? 20 : 12)
		    << view;
	}
}

TEST(CharacterBodyShapes, FrontPelvisFollowsItsOutline)
{
	BodyTestBuild build;
	build.gen.ShirtType = 0;
	build.gen.PantsType = 0;
	build.Build(CharacterGenerator::kViewFront);
	const K_Bone* abdomen = build.Bone(CharacterGenerator::kAbdomen);
	K_Mesh* mesh = build.Part("Pelvis")->Mesh();
	const float bw2 = build.gen.BellyWidth.value / 2.0f;
	const float f
	    = std::max(build.gen.HipWidth.value / 2.0f + build.gen.LegWidth.value, 0.75f * bw2);
	const float lab = abdomen->fLength;
	const VD_Vector2 p0 = BodyTestLocal(abdomen, mesh->Point(0)->fAnimPos.GetValue(0));
	const VD_Vector2 p5 = BodyTestLocal(abdomen, mesh->Point(5)->fAnimPos.GetValue(0));
	EXPECT_NEAR(p0.x, 0.0f, 1e-5f);
	EXPECT_NEAR(p0.y, -f, 1e-5f);
	EXPECT_NEAR(p5.x, lab, 1e-5f);
	EXPECT_NEAR(p5.y, bw2, 1e-5f);
}

TEST(CharacterBodyShapes, CreatureHasTheSameOutlinesInEveryViewAndOnlySkin)
{
	VD_Vector2 first[18];
	for (int32_t view = 1; view <= 5; view++) {
		BodyTestBuild build;
		build.gen.ApplyStockPreset(CharacterGenerator::kPresetCreature);
		build.gen.ShirtType = 2;
		build.gen.PantsType = 2;
		build.Build(view);
		K_Mesh* pelvis = build.Part("Pelvis")->Mesh();
		K_Mesh* torso = build.Part("Torso")->Mesh();
		ASSERT_EQ(pelvis->Curve(0)->CountPoints(), 10);
		ASSERT_EQ(torso->Curve(0)->CountPoints(), 8);
		for (int32_t i = 0; i < 18; i++) {
			const bool low = i < 10;
			const VD_Vector2 p = BodyTestLocal(
			    build.Bone(low ? CharacterGenerator::kAbdomen : CharacterGenerator::kTorso),
			    (low ? pelvis : torso)->Point(low ? i : i - 10)->fAnimPos.GetValue(0));
			if (view == 1) {
				first[i] = p;
			} else {
				EXPECT_NEAR(p.x, first[i].x, 1e-4f) << view << " " << i;
				EXPECT_NEAR(p.y, first[i].y, 1e-4f) << view << " " << i;
			}
		}
		for (int32_t i = 0; i < build.view->CountLayers(); i++) {
			if (build.view->Layer(i)->LayerType() != LT_VECTOR)
				continue;
			K_Mesh* mesh = static_cast<MeshLayer*>(build.view->Layer(i))->Mesh();
			for (int32_t s = 0; s < mesh->CountShapes(); s++)
				EXPECT_TRUE(
				    BodyTestSame(mesh->Shape(s)->fMyStyle.fFillCol.CurRGB(), build.gen.SkinColor))
				    << build.view->Layer(i)->Name();
		}
		EXPECT_EQ(build.Part("Belt"), nullptr);
	}
}

TEST(CharacterBodyShapes, MannequinPelvisCentrePieceIsThin)
{
	BodyTestBuild build;
	build.gen.ApplyMannequinPreset();
	build.gen.LegWidth.value = 0.08f;
	build.Build(CharacterGenerator::kViewFront);
	K_Mesh* mesh = build.Part("Pelvis")->Mesh();
	ASSERT_GE(mesh->CountPoints(), 4);
	// The span's base corners are points 0 and 3 of the first curve.
	const VD_Vector2 a = mesh->Point(0)->fAnimPos.GetValue(0);
	const VD_Vector2 b = mesh->Point(3)->fAnimPos.GetValue(0);
	const float half = 0.5f * std::hypot(a.x - b.x, a.y - b.y);
	EXPECT_NEAR(half, 0.025f, 1e-5f);
	for (int32_t s = 0; s < mesh->CountShapes(); s++)
		EXPECT_TRUE(BodyTestSame(mesh->Shape(s)->fMyStyle.fFillCol.CurRGB(), build.gen.SkinColor));
}

TEST(CharacterBodyShapes, PartDocumentsReplaceTheEndPieces)
{
	auto limbs = std::make_unique<KovoDoc>();
	for (const char* name : {"Left Front", "Right Front"}) {
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(name);
		layer->Mesh()->AddLonePoint(VD_Vector2(0.0f, 0.0f), 0);
		layer->Mesh()->AppendPoint(VD_Vector2(0.1f, 0.0f), 0);
		limbs->AddLayer(std::move(layer));
	}
	for (int32_t type : {int32_t {2}, int32_t {CharacterGenerator::kMannequin}}) {
		BodyTestBuild plain;
		plain.gen.CharacterType = type;
		plain.Build(CharacterGenerator::kViewFront);
		BodyTestBuild parts;
		parts.gen.CharacterType = type;
		parts.gen.HandDoc = limbs.get();
		parts.gen.FeetDoc = limbs.get();
		parts.Build(CharacterGenerator::kViewFront);
		for (const char* name : {"Foot L", "Foot R"}) {
			EXPECT_GT(plain.Part(name)->Mesh()->CountPoints(), 2) << type << name;
			EXPECT_EQ(parts.Part(name)->Mesh()->CountPoints(), 2) << type << name;
		}
		for (const char* name : {"Hand L", "Hand R"})
			EXPECT_EQ(parts.Part(name)->Mesh()->CountPoints(), 2) << type << name;
	}
}
