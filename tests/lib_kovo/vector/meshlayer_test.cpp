#include "lib_kovo/vector/meshlayer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/meshlayer_test_util.h"

namespace {

const std::vector<VD_Vector2> kSquare
    = {VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1), VD_Vector2(0, 1)};

} // namespace

TEST(MeshLayerTest, NewLayerHasTheDefaults)
{
	MeshLayer layer;
	EXPECT_EQ(layer.LayerType(), LT_VECTOR);
	EXPECT_STREQ(layer.ClassName(), "MeshLayer");
	EXPECT_TRUE(layer.IsKindOf("MeshLayer"));
	EXPECT_TRUE(layer.IsKindOf("KovoLayer"));
	EXPECT_TRUE(layer.IsKindOf("VD_Object"));
	EXPECT_FALSE(layer.IsKindOf("GroupLayer"));

	EXPECT_FLOAT_EQ(layer.fNoiseAmp, 0.012345679f);
	EXPECT_FLOAT_EQ(layer.fNoiseScale, 0.09876543f);
	EXPECT_EQ(layer.NoiseInterval(), 1);
	EXPECT_EQ(layer.fExtraLines, 0);
	EXPECT_TRUE(layer.IsAntialiased());
	EXPECT_EQ(layer.f3DMode, VECTOR3D_NONE);
	EXPECT_EQ(layer.PartsSelector(), 2);
	EXPECT_EQ(layer.StaticFlatCache(), -1);
	EXPECT_EQ(layer.LayerParentBone(), -1);
	EXPECT_FALSE(layer.ContinuousTriangulation());
	EXPECT_EQ(layer.Get3DVersion(), nullptr);
	EXPECT_TRUE(layer.FillTexture().IsEmpty());
	EXPECT_TRUE(layer.LineTexture().IsEmpty());
	EXPECT_EQ(layer.Mesh()->CountPoints(), 0);

	const Mesh3DOptions& options = layer.f3DOptions;
	EXPECT_EQ(options.fShadingMode, SHADING_TOON);
	EXPECT_EQ(options.fShadingDensity, 50);
	EXPECT_EQ(options.fShadingColor.r, 64);
	EXPECT_EQ(options.fShadingColor.a, 255);
	EXPECT_TRUE(options.fSilhouetteEdges);
	EXPECT_TRUE(options.fMaterialEdges);
	EXPECT_TRUE(options.fCreaseEdges);
	EXPECT_FLOAT_EQ(options.fCreaseAngle, 1.0471976f);
	EXPECT_FALSE(options.fBackfaceRemoval);
	EXPECT_FALSE(options.fResetZ);
}

TEST(MeshLayerTest, PreferencesSetGapFillingAndConstructionCurves)
{
	KovoModelState& state = KovoModelState::Instance();
	const KovoModelState saved = state;
	state.gapFilling = true;
	state.constructionCurves = false;
	MeshLayer layer;
	EXPECT_TRUE(layer.fGapFilling);
	EXPECT_EQ(layer.QualityFlags() & LDQ_WIREFRAME, 0u);
	state = saved;
	MeshLayer plain;
	EXPECT_EQ(plain.fGapFilling, saved.gapFilling);
	EXPECT_NE(plain.QualityFlags() & LDQ_WIREFRAME, 0u);
}

TEST(MeshLayerTest, CopyTakesSettingsAndMeshButNoDistortionState)
{
	MeshLayer source;
	source.fNoisyShapes = true;
	source.fNoiseAmp = 0.5f;
	source.SetNoiseInterval(3);
	source.fExtraLines = 2;
	source.SetAntialiased(false);
	source.f3DMode = VECTOR3D_EXTRUDE;
	source.f3DOptions.fShadingDensity = 7;
	source.SetFillTexture("/textures/fill.png");
	source.SetLayerParentBone(4);
	AddMeshPolygon(*source.Mesh(), kSquare, true);
	MeshLayer other;
	source.AddDistortedLayer(&other);
	source.SetDistortionApplied(true);

	std::unique_ptr<KovoLayer> cloned = source.Clone();
	auto* copy = dynamic_cast<MeshLayer*>(cloned.get());
	ASSERT_NE(copy, nullptr);
	EXPECT_TRUE(copy->fNoisyShapes);
	EXPECT_FLOAT_EQ(copy->fNoiseAmp, 0.5f);
	EXPECT_EQ(copy->NoiseInterval(), 3);
	EXPECT_EQ(copy->fExtraLines, 2);
	EXPECT_FALSE(copy->IsAntialiased());
	EXPECT_EQ(copy->f3DMode, VECTOR3D_EXTRUDE);
	EXPECT_EQ(copy->f3DOptions.fShadingDensity, 7);
	EXPECT_STREQ(copy->FillTexture().Buffer(), "/textures/fill.png");
	EXPECT_EQ(copy->LayerParentBone(), 4);
	EXPECT_TRUE(copy->IsDistortionMesh());
	EXPECT_TRUE(copy->DistortedLayers().empty());
	EXPECT_FALSE(copy->IsDistortionApplied());
	ASSERT_EQ(copy->Mesh()->CountPoints(), 4);
	EXPECT_NE(copy->Mesh(), source.Mesh());
	EXPECT_EQ(copy->Mesh()->Point(2)->fPos.x, 1.0f);
}

TEST(MeshLayerTest, TextureSettersReplaceThePathAndDropTheImage)
{
	MeshLayer layer;
	layer.SetFillTexture("/a/fill.png");
	layer.SetLineTexture("/a/line.png");
	std::shared_ptr<VD_FileRef> ref;
	EXPECT_STREQ(layer.FillTexture(&ref).Buffer(), "/a/fill.png");
	EXPECT_EQ(ref, nullptr);
	EXPECT_STREQ(layer.LineTexture().Buffer(), "/a/line.png");
	layer.SetFillTexture(nullptr);
	EXPECT_TRUE(layer.FillTexture().IsEmpty());
	EXPECT_STREQ(layer.LineTexture().Buffer(), "/a/line.png");
}

TEST(MeshLayerTest, ExportPassKinds)
{
	MeshLayer layer;
	const struct {
		int32_t kind;
		bool supported;
	} cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, true},
	    {7, true}, {8, false}};
	for (const auto& entry : cases)
		EXPECT_EQ(layer.SupportsExportPass(entry.kind), entry.supported) << entry.kind;
}

TEST(MeshLayerTest, ClearingBoneBindingMakesEveryPointFlexiBound)
{
	MeshLayer layer;
	AddMeshPolygon(*layer.Mesh(), kSquare, true);
	layer.Mesh()->Point(0)->fParent = 3;
	layer.Mesh()->Point(1)->fParent = -1;
	layer.SetLayerParentBone(2);
	layer.ClearBoneBinding();
	EXPECT_EQ(layer.LayerParentBone(), -1);
	for (int32_t i = 0; i < 4; i++)
		EXPECT_EQ(layer.Mesh()->Point(i)->fParent, -2) << i;
}

TEST(MeshLayerTest, FilledShapesAreQuadsOrTriangles)
{
	MeshLayer empty;
	EXPECT_FALSE(empty.FilledShapesAreQuadsOrTriangles());

	MeshLayer quads;
	AddMeshShape(*quads.Mesh(), AddMeshPolygon(*quads.Mesh(), kSquare, true), true);
	const std::vector<VD_Vector2> triangle = {VD_Vector2(2, 0), VD_Vector2(3, 0), VD_Vector2(2, 1)};
	AddMeshShape(*quads.Mesh(), AddMeshPolygon(*quads.Mesh(), triangle, true), true);
	EXPECT_TRUE(quads.FilledShapesAreQuadsOrTriangles());

	// An outline-only pentagon does not count; a filled one does.
	const std::vector<VD_Vector2> pentagon = {
	    VD_Vector2(0, 0), VD_Vector2(2, 0), VD_Vector2(3, 1), VD_Vector2(1, 2), VD_Vector2(-1, 1)};
	K_Shape* outline
	    = AddMeshShape(*quads.Mesh(), AddMeshPolygon(*quads.Mesh(), pentagon, true), false);
	EXPECT_TRUE(quads.FilledShapesAreQuadsOrTriangles());
	outline->fHasFill = true;
	EXPECT_FALSE(quads.FilledShapesAreQuadsOrTriangles());

	MeshLayer outlinesOnly;
	AddMeshShape(*outlinesOnly.Mesh(), AddMeshPolygon(*outlinesOnly.Mesh(), kSquare, true), false);
	EXPECT_FALSE(outlinesOnly.FilledShapesAreQuadsOrTriangles());
}

TEST(MeshLayerTest, ShapeClosedness)
{
	MeshLayer layer;
	K_Mesh& mesh = *layer.Mesh();
	K_Shape* closed = AddMeshShape(mesh, AddMeshPolygon(mesh, kSquare, true), true);
	EXPECT_TRUE(layer.IsShapeClosed(closed));

	const std::vector<VD_Vector2> open = {VD_Vector2(3, 0), VD_Vector2(4, 0), VD_Vector2(4, 1)};
	K_Shape* openShape = AddMeshShape(mesh, AddMeshPolygon(mesh, open, false), false);
	EXPECT_FALSE(layer.IsShapeClosed(openShape));

	// A shape without usable segments has no open loop.
	auto empty = std::make_unique<K_Shape>(0);
	K_Shape* emptyShape = mesh.AddShape(std::move(empty));
	EXPECT_TRUE(layer.IsShapeClosed(emptyShape));
}

TEST(MeshLayerTest, ContinuousTriangulationCounts)
{
	MeshLayer layer;
	layer.SetScaleCompensation(true);
	AddMeshPolygon(*layer.Mesh(), kSquare, true);
	int32_t points = -1;
	int32_t curves = -1;
	int32_t shapes = -1;

	// Without a document the warp mesh is not rebuilt, so the counts stay as the switch set them.
	layer.SetContinuousTriangulation(true);
	EXPECT_TRUE(layer.ContinuousTriangulation());
	EXPECT_TRUE(layer.Mesh()->fContinuousTriangulation);
	EXPECT_FALSE(layer.HasScaleCompensation());
	layer.TriangulatedCounts(points, curves, shapes);
	EXPECT_EQ(points, 0);
	EXPECT_EQ(curves, 0);

	// Switching on again keeps the current counts: no forced rebuild.
	layer.SetContinuousTriangulation(true);
	layer.TriangulatedCounts(points, curves, shapes);
	EXPECT_EQ(points, 4);
	EXPECT_EQ(curves, 1);
	EXPECT_EQ(shapes, 0);

	layer.SetContinuousTriangulation(false);
	EXPECT_FALSE(layer.Mesh()->fContinuousTriangulation);
}

TEST(MeshLayerTest, TriangulateMeshRebuildsTheFillTrianglesOfAContinuousMesh)
{
	MeshLayer layer;
	K_Mesh& mesh = *layer.Mesh();
	const int32_t curve = AddMeshPolygon(mesh,
	    {VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, 0.0f), VD_Vector2(1.0f, 1.0f),
	        VD_Vector2(0.0f, 1.0f)},
	    true);
	AddMeshShape(mesh, curve, true);
	// Without continuous triangulation the mesh keeps no triangles.
	layer.TriangulateMesh();
	EXPECT_EQ(mesh.ShapeTriangles(0), nullptr);

	layer.SetContinuousTriangulation(true);
	layer.TriangulateMesh();
	const std::vector<VD_Vector2>* triangles = mesh.ShapeTriangles(0);
	ASSERT_NE(triangles, nullptr);
	ASSERT_GE(triangles->size(), 6u);
	EXPECT_EQ(triangles->size() % 3, 0u);
	float right = 0.0f;
	for (const VD_Vector2& corner : *triangles)
		right = std::max(right, corner.x);
	EXPECT_FLOAT_EQ(right, 1.0f);

	// A moved corner shows in the triangles once they are made again.
	mesh.Point(1)->fPos = VD_Vector2(2.0f, 0.0f);
	mesh.Point(2)->fPos = VD_Vector2(2.0f, 1.0f);
	layer.TriangulateMesh();
	right = 0.0f;
	for (const VD_Vector2& corner : *mesh.ShapeTriangles(0))
		right = std::max(right, corner.x);
	EXPECT_FLOAT_EQ(right, 2.0f);
}

TEST(MeshLayerTest, DistortedLayersAreRecordedOnce)
{
	MeshLayer mesh;
	MeshLayer first;
	MeshLayer second;
	mesh.AddDistortedLayer(&first);
	mesh.AddDistortedLayer(&second);
	mesh.AddDistortedLayer(&first);
	EXPECT_TRUE(mesh.IsDistortionMesh());
	ASSERT_EQ(mesh.DistortedLayers().size(), 2u);
	EXPECT_EQ(mesh.DistortedLayers()[0], &first);
	EXPECT_EQ(mesh.DistortedLayers()[1], &second);
}

TEST(MeshLayerTest, SameDocumentReferenceIsOutdatedWhenTheMeshesDiffer)
{
	KovoDoc document;
	auto ownedSource = std::make_unique<MeshLayer>();
	MeshLayer* source = ownedSource.get();
	source->SetUUID("usource");
	AddMeshPolygon(*source->Mesh(), kSquare, true);
	document.AddLayer(std::move(ownedSource));
	auto ownedCopy = std::make_unique<MeshLayer>();
	MeshLayer* copy = ownedCopy.get();
	AddMeshPolygon(*copy->Mesh(), kSquare, true);
	document.AddLayer(std::move(ownedCopy));

	MeshLayer unreferenced;
	EXPECT_FALSE(unreferenced.IsReferenceOutdated());

	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set("usource");
	copy->SetLayerRefInfo(ref);
	EXPECT_FALSE(copy->IsReferenceOutdated());
	AddMeshPoint(*source->Mesh(), 5.0f, 5.0f);
	EXPECT_TRUE(copy->IsReferenceOutdated());
	AddMeshPoint(*copy->Mesh(), 5.0f, 5.0f);
	EXPECT_FALSE(copy->IsReferenceOutdated());
	AddMeshShape(*source->Mesh(), 0, true);
	AddMeshShape(*copy->Mesh(), 0, true);
	EXPECT_FALSE(copy->IsReferenceOutdated());
	// Same counts, but the source numbered more shapes.
	source->Mesh()->fNextShapeID += 1;
	EXPECT_TRUE(copy->IsReferenceOutdated());
}

TEST(MeshLayerTest, ResolvingLinksFindsProfileCurvesOfOtherLayers)
{
	KovoDoc document;
	auto ownedProfile = std::make_unique<MeshLayer>();
	MeshLayer* profile = ownedProfile.get();
	profile->SetUUID("uprofile");
	AddMeshPolygon(*profile->Mesh(), kSquare, false);
	AddMeshPolygon(*profile->Mesh(), kSquare, true);
	document.AddLayer(std::move(ownedProfile));
	auto ownedUser = std::make_unique<MeshLayer>();
	MeshLayer* user = ownedUser.get();
	AddMeshPolygon(*user->Mesh(), kSquare, false);
	AddMeshPolygon(*user->Mesh(), kSquare, false);
	document.AddLayer(std::move(ownedUser));

	K_Curve* linked = user->Mesh()->Curve(0);
	linked->fProfileLayerUUID.Set("uprofile");
	linked->fProfileCurveID = 1;
	// A curve id the profile layer does not have links nothing.
	K_Curve* missing = user->Mesh()->Curve(1);
	missing->fProfileLayerUUID.Set("uprofile");
	missing->fProfileCurveID = 5;

	user->ResolveLinks(document.Root());
	EXPECT_EQ(linked->ProfileCurve(&document), profile->Mesh()->Curve(1));
	EXPECT_EQ(missing->ProfileCurve(&document), nullptr);

	// Outside a document nothing is resolved.
	MeshLayer loose;
	AddMeshPolygon(*loose.Mesh(), kSquare, false);
	loose.Mesh()->Curve(0)->fProfileLayerUUID.Set("uprofile");
	loose.Mesh()->Curve(0)->fProfileCurveID = 0;
	loose.ResolveLinks(document.Root());
	EXPECT_STREQ(loose.Mesh()->Curve(0)->fProfileLayerUUID.Buffer(), "uprofile");
}
