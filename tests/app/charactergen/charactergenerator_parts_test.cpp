#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

constexpr rgb_color kPartsTestYellow {255, 255, 0, 128};
constexpr rgb_color kPartsTestCyan {0, 255, 255, 255};
constexpr rgb_color kPartsTestBlack {0, 0, 0, 255};
constexpr rgb_color kPartsTestOther {10, 200, 30, 255};

bool PartsTestSame(rgb_color a, rgb_color b)
{
	return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A vector layer holding one closed square filled and outlined in the given colours; point 0 has
// width 0, the others 0.5.
std::unique_ptr<MeshLayer> PartsTestSquare(const char* name, rgb_color fill, rgb_color line)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(name);
	K_Mesh* mesh = layer->Mesh();
	mesh->AddLonePoint(VD_Vector2(-0.1f, -0.1f), 0);
	mesh->AppendPoint(VD_Vector2(0.1f, -0.1f), 0);
	mesh->AppendPoint(VD_Vector2(0.1f, 0.1f), 0);
	mesh->AppendPoint(VD_Vector2(-0.1f, 0.1f), 0);
	mesh->AppendPoint(VD_Vector2(-0.1f, -0.1f), 0);
	(void)mesh->WeldPoints(mesh->CountPoints() - 1, 0, 0);
	mesh->SelectAll();
	CharacterGenerator painter;
	painter.LineColor = line;
	painter.MakeShapeFromSelection(true, mesh, &fill);
	for (int32_t i = 0; i < mesh->CountPoints(); i++)
		mesh->Point(i)->fWidth.SetValue(0, i == 0 ? 0.0f : 0.5f);
	return layer;
}

std::unique_ptr<KovoDoc> PartsTestDocument(int32_t height = 480)
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(640, height);
	return document;
}

} // namespace

TEST(CharacterPartLayers, FindsTrimmedNamesCaseSensitiveAndReturnsNewCopies)
{
	std::unique_ptr<KovoDoc> source = PartsTestDocument();
	source->AddLayer(PartsTestSquare("front", kPartsTestOther, kPartsTestBlack));
	source->AddLayer(PartsTestSquare(" Front ", kPartsTestOther, kPartsTestBlack));
	source->AddLayer(PartsTestSquare("Front", kPartsTestYellow, kPartsTestBlack));
	const int32_t before = source->CountLayers();

	std::unique_ptr<KovoLayer> first = CharacterGenerator::FindPartLayer(source.get(), "Front");
	std::unique_ptr<KovoLayer> second = CharacterGenerator::FindPartLayer(source.get(), "Front");
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_NE(first.get(), second.get());
	// The first top-level layer whose trimmed name matches: " Front ", not "front".
	EXPECT_STREQ(first->Name(), " Front ");
	EXPECT_NE(first.get(), source->Layer(1));
	EXPECT_EQ(source->CountLayers(), before);
	EXPECT_EQ(CharacterGenerator::FindPartLayer(source.get(), "FRONT"), nullptr);
	EXPECT_EQ(CharacterGenerator::FindPartLayer(source.get(), "Back"), nullptr);
	EXPECT_EQ(CharacterGenerator::FindPartLayer(nullptr, "Front"), nullptr);
	std::unique_ptr<KovoDoc> empty = PartsTestDocument();
	EXPECT_EQ(CharacterGenerator::FindPartLayer(empty.get(), "Front"), nullptr);
}

TEST(CharacterPartLayers, MarkerColoursBecomeTheCharactersColours)
{
	struct Case {
		rgb_color fill;
		rgb_color line;
		rgb_color wantFill;
		rgb_color wantLine;
	};
	CharacterGenerator gen;
	gen.SkinColor = {201, 150, 120, 255};
	gen.HairColor = {90, 60, 30, 255};
	gen.LineColor = {20, 20, 90, 255};
	const Case cases[] = {
	    {kPartsTestYellow, kPartsTestBlack, gen.SkinColor, gen.LineColor},
	    {kPartsTestCyan, kPartsTestOther, gen.HairColor, kPartsTestOther},
	    {kPartsTestOther, kPartsTestBlack, kPartsTestOther, gen.LineColor},
	    {{255, 254, 0, 255}, {1, 0, 0, 255}, {255, 254, 0, 255}, {1, 0, 0, 255}},
	};
	std::unique_ptr<KovoDoc> document = PartsTestDocument();
	for (const Case& c : cases) {
		std::unique_ptr<MeshLayer> layer = PartsTestSquare("Part", c.fill, c.line);
		gen.AdaptPartLayer(layer.get());
		const K_Shape* shape = layer->Mesh()->Shape(0);
		EXPECT_TRUE(PartsTestSame(shape->fMyStyle.fFillCol.CurRGB(), c.wantFill));
		EXPECT_TRUE(PartsTestSame(shape->fMyStyle.fLineCol.CurRGB(), c.wantLine));
	}
}

TEST(CharacterPartLayers, PointWidthsAreZeroOrOneWithoutRandomWidths)
{
	CharacterGenerator gen;
	gen.RandomizeLineWidth = false;
	std::unique_ptr<MeshLayer> layer = PartsTestSquare("Part", kPartsTestOther, kPartsTestBlack);
	gen.AdaptPartLayer(layer.get());
	K_Mesh* mesh = layer->Mesh();
	for (int32_t i = 0; i < mesh->CountPoints(); i++)
		EXPECT_EQ(mesh->Point(i)->fWidth.GetValue(0), i == 0 ? 0.0f : 1.0f) << i;

	gen.RandomizeLineWidth = true;
	std::unique_ptr<MeshLayer> random = PartsTestSquare("Part", kPartsTestOther, kPartsTestBlack);
	gen.AdaptPartLayer(random.get());
	mesh = random->Mesh();
	EXPECT_EQ(mesh->Point(0)->fWidth.GetValue(0), 0.0f);
	for (int32_t i = 1; i < mesh->CountPoints(); i++) {
		const float w = mesh->Point(i)->fWidth.GetValue(0);
		EXPECT_GE(w, 0.3f);
		EXPECT_LE(w, 1.75f);
		EXPECT_EQ(mesh->Point(i)->fTempWidth, w);
	}
}

TEST(CharacterPartLayers, OutlineWidthFollowsHeightScaleAndCompensation)
{
	std::unique_ptr<KovoDoc> document = PartsTestDocument(400);
	CharacterGenerator gen;
	gen.LineWidth = 2.0f;
	gen.Scale.value = 0.5f;
	auto widthOf = [&gen, &document](float layerScale, bool compensation) {
		std::unique_ptr<MeshLayer> part = PartsTestSquare("Part", kPartsTestOther, kPartsTestBlack);
		part->fScale.SetValue(0, VD_Vector3(layerScale, layerScale, layerScale));
		MeshLayer* placed = part.get();
		document->AddLayer(std::move(part));
		gen.ScaleCompensation = compensation;
		gen.AdaptPartLayer(placed);
		EXPECT_EQ(placed->HasScaleCompensation(), compensation);
		return placed->Mesh()->Shape(0)->fMyStyle.fLineWidth;
	};
	// Without compensation: the stroke width over the document height, whatever the scales.
	EXPECT_FLOAT_EQ(widthOf(3.0f, false), 2.0f / 400.0f);
	EXPECT_FLOAT_EQ(widthOf(1.0f, false), 2.0f / 400.0f);
	// With it: divided by the character's scale and by the layer's own scale.
	const float unit = widthOf(1.0f, true);
	EXPECT_NEAR(widthOf(3.0f, true) * 3.0f, unit, 1e-7f);
	gen.Scale.value = 1.0f;
	EXPECT_NEAR(widthOf(1.0f, true), unit * 0.5f, 1e-7f);
}

TEST(CharacterPartLayers, VanishingScaleWritesNoInfiniteWidth)
{
	std::unique_ptr<KovoDoc> document = PartsTestDocument(400);
	CharacterGenerator gen;
	gen.ScaleCompensation = true;
	for (float layerScale : {0.0f, 1e-9f, 1.0f}) {
		for (float charScale : {0.0f, 1e-9f, 1.0f}) {
			std::unique_ptr<MeshLayer> part
			    = PartsTestSquare("Part", kPartsTestOther, kPartsTestBlack);
			part->fScale.SetValue(0, VD_Vector3(layerScale, layerScale, layerScale));
			KovoLayer* placed = part.get();
			document->AddLayer(std::move(part));
			gen.Scale.value = charScale;
			gen.AdaptPartLayer(placed);
			const float w = static_cast<MeshLayer*>(placed)->Mesh()->Shape(0)->fMyStyle.fLineWidth;
			EXPECT_TRUE(std::isfinite(w)) << layerScale << " " << charScale;
			EXPECT_GT(w, 0.0f);
		}
	}
}

TEST(CharacterPartLayers, GroupsAreAdaptedChildByChild)
{
	CharacterGenerator gen;
	gen.SkinColor = {201, 150, 120, 255};
	gen.ScaleCompensation = false;
	auto group = std::make_unique<GroupLayer>();
	group->AddLayer(PartsTestSquare("A", kPartsTestYellow, kPartsTestBlack), true);
	group->AddLayer(PartsTestSquare("B", kPartsTestYellow, kPartsTestBlack), true);
	gen.AdaptPartLayer(group.get());
	for (int32_t i = 0; i < 2; i++) {
		auto* child = static_cast<MeshLayer*>(group->Layer(i));
		EXPECT_TRUE(
		    PartsTestSame(child->Mesh()->Shape(0)->fMyStyle.fFillCol.CurRGB(), gen.SkinColor));
	}
}

TEST(CharacterJointPatch, PatchSitsAtTheBoneBaseScaledByRadius)
{
	CharacterGenerator gen;
	gen.PrepareBuildState(480, 24.0f);
	BoneLayer bones;
	gen.BuildSkeleton(bones.Skeleton());
	gen.SetRestPose(CharacterGenerator::kViewFront);
	bones.Skeleton()->UpdateBoneMatrix(-1);
	auto target = std::make_unique<MeshLayer>();
	MeshLayer* targetLayer = target.get();
	bones.AddLayer(std::move(target), true);
	const int32_t shin = gen.fBoneIndex[CharacterGenerator::kShinL];
	gen.AddJointPatch(&bones, targetLayer, shin, 0.15f);
	ASSERT_EQ(bones.CountLayers(), 2);
	ASSERT_EQ(bones.Layer(1)->LayerType(), LT_PATCH);
	auto* patch = static_cast<PatchLayer*>(bones.Layer(1));
	const VD_Vector3 scale = patch->fScale.GetValue(0);
	EXPECT_FLOAT_EQ(scale.x, 1.5f);
	EXPECT_FLOAT_EQ(scale.y, 1.5f);
	EXPECT_FLOAT_EQ(scale.z, 1.5f);
	const float* m = bones.Skeleton()->Bone(shin)->fRestMatrix.fM;
	const VD_Vector3 at = patch->fTranslation.GetValue(0);
	EXPECT_FLOAT_EQ(at.x, m[12]);
	EXPECT_FLOAT_EQ(at.y, m[13]);
	EXPECT_EQ(at.z, 0.0f);
	EXPECT_EQ(patch->TargetLayer(), targetLayer);
	EXPECT_EQ(patch->LayerParentBone(), -1);
}
