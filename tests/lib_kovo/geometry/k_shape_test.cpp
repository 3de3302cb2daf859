#include "lib_kovo/geometry/k_shape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib_kovo/document/vd_documentreader.h"
#include "lib_kovo/geometry_test_util.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapestyle.h"

namespace {

using Edge = std::pair<int32_t, int32_t>;

std::vector<Edge> Edges(const K_Shape& shape)
{
	std::vector<Edge> edges;
	for (int32_t i = 0; i < shape.CountEdges(); i++) {
		int32_t curve = 0;
		int32_t segment = 0;
		shape.GetEdge(i, curve, segment);
		edges.emplace_back(curve, segment);
	}
	return edges;
}

// An open zig-zag curve of six points (curve 0) and a closed square (curve 1).
class KShapeInMesh : public ::testing::Test {
protected:
	void SetUp() override
	{
		fOpen = fBuilder.AddPolygon({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}, false);
		fSquare = fBuilder.AddPolygon({{10, 0}, {12, 0}, {12, 2}, {10, 2}}, true);
	}

	K_Shape* NewShape() { return fBuilder.Mesh().AddShape(std::make_unique<K_Shape>(0)); }
	K_Mesh& Mesh() { return fBuilder.Mesh(); }

	MeshBuilder fBuilder;
	int32_t fOpen = -1;
	int32_t fSquare = -1;
};

TEST(KShape, NewShapeDefaults)
{
	K_Shape shape(6);
	EXPECT_TRUE(shape.fHasFill);
	EXPECT_FALSE(shape.fHasOutline);
	EXPECT_TRUE(shape.fFillAllowed);
	EXPECT_EQ(-1, shape.ShapeID());
	EXPECT_EQ(0, shape.CountEdges());
	EXPECT_EQ(8, shape.EdgeCapacity());
	EXPECT_FALSE(shape.fMyStyle.fDefineFillCol || shape.fMyStyle.fDefineLineCol
	    || shape.fMyStyle.fDefineLineWidth);
	for (const AnimChannel* channel :
	    std::initializer_list<const AnimChannel*> {&shape.fEffectScale, &shape.fEffectRotation,
	        &shape.fEffectOffset, &shape.f3DThickness, &shape.fMyStyle.fFillCol}) {
		EXPECT_EQ(1, channel->CountKeys());
		EXPECT_EQ(6, channel->GetKeyWhen(0));
	}
	EXPECT_FLOAT_EQ(0.125f, shape.f3DThickness.GetValue(6));
	EXPECT_FLOAT_EQ(1.0f, shape.fEffectScale.GetValue(6));
	VD_Matrix transform;
	EXPECT_FALSE(shape.GetQuadTransform(transform));
}

TEST(KShape, SetCurFrameBringsStyleAndPlacementChannels)
{
	K_Shape shape(0);
	shape.fEffectScale.SetValue(10, 3.0f);
	shape.fEffectOffset.SetValue(10, VD_Vector2(2.0f, 0.0f));
	shape.f3DThickness.SetValue(10, 1.0f);
	shape.fMyStyle.fLineCol.SetValue(10, VD_ColorVector(1.0f, 0.0f, 0.0f, 1.0f));
	shape.SetCurFrame(10);
	EXPECT_FLOAT_EQ(3.0f, shape.fEffectScale.CurValue());
	EXPECT_FLOAT_EQ(2.0f, shape.fEffectOffset.CurValue().x);
	EXPECT_FLOAT_EQ(1.0f, shape.f3DThickness.CurValue());
	EXPECT_EQ(255, shape.fMyStyle.fLineCol.CurRGB().r);
}

TEST(KShape, NamesLoseDoubleQuotes)
{
	K_Shape shape(0);
	shape.SetName("say \"hi\"");
	EXPECT_STREQ("say hi", shape.Name());
}

TEST(KShape, EdgesWithoutAMeshWaitForOrdering)
{
	K_Shape shape(0);
	for (int32_t i = 0; i < 9; i++)
		shape.AddEdge(0, 8 - i);
	EXPECT_EQ(9, shape.CountEdges());
	EXPECT_EQ(16, shape.EdgeCapacity());
	EXPECT_TRUE(shape.IsOrderPending());
	EXPECT_FALSE(shape.IsSingleCurve());
	EXPECT_EQ(0, shape.CountPoints());
	EXPECT_FALSE(shape.ContainsPoint(0));
	EXPECT_TRUE(shape.ContainsEdge(0, 3));
	EXPECT_FALSE(shape.ContainsEdge(1, 3));

	ConsoleCapture console;
	int32_t curve = 0;
	int32_t segment = 0;
	shape.GetEdge(9, curve, segment, -5, -6);
	EXPECT_EQ(-5, curve);
	EXPECT_EQ(-6, segment);
	shape.GetEdge(-1, curve, segment);
	EXPECT_EQ(0, curve);
	EXPECT_EQ(0, segment);
	EXPECT_TRUE(console.Saw("K_Shape::GetEdge - out of range"));
	shape.DeleteEdge(9);
	EXPECT_EQ(9, shape.CountEdges());
	EXPECT_TRUE(console.Saw("K_Shape:DeleteEdge - out of range"));
	EXPECT_EQ(-1, shape.GetPoint(0));
	EXPECT_TRUE(console.Saw("K_Shape::GetPoint - out of range"));

	shape.ReserveEdges(3);
	EXPECT_EQ(12, shape.EdgeCapacity());
	shape.ReserveEdges(0);
	EXPECT_EQ(12, shape.EdgeCapacity());
}

TEST_F(KShapeInMesh, EdgesChainEndToStart)
{
	K_Shape* shape = NewShape();
	shape->AddEdge(fOpen, 0);
	shape->AddEdge(fOpen, 2);
	shape->AddEdge(fOpen, 1);
	EXPECT_EQ((std::vector<Edge> {{fOpen, 0}, {fOpen, 1}, {fOpen, 2}}), Edges(*shape));
	EXPECT_TRUE(shape->IsSingleCurve());
	EXPECT_FALSE(shape->IsOrderPending());

	K_Shape* other = NewShape();
	other->AddEdge(fOpen, 2);
	other->AddEdge(fOpen, 0);
	other->AddEdge(fOpen, 1);
	EXPECT_EQ((std::vector<Edge> {{fOpen, 2}, {fOpen, 0}, {fOpen, 1}}), Edges(*other));
	EXPECT_FALSE(other->IsSingleCurve());
}

TEST_F(KShapeInMesh, OpenEndEdgesAreNotChained)
{
	K_Shape* shape = NewShape();
	shape->AddEdge(fOpen, 0);
	shape->AddEdge(fOpen, 2);
	shape->AddEdge(fOpen, 1, K_Shape::kEdgeOpenEnd);
	EXPECT_EQ((std::vector<Edge> {{fOpen, 0}, {fOpen, 2}, {fOpen, 1}}), Edges(*shape));
}

TEST_F(KShapeInMesh, OrderingWaitsForEdgeUpkeep)
{
	Mesh().SetEdgeUpkeep(false);
	K_Shape* shape = NewShape();
	shape->AddEdge(fOpen, 0);
	shape->AddEdge(fOpen, 2);
	shape->AddEdge(fOpen, 1);
	EXPECT_TRUE(shape->IsOrderPending());
	EXPECT_EQ((std::vector<Edge> {{fOpen, 0}, {fOpen, 2}, {fOpen, 1}}), Edges(*shape));
	Mesh().SetEdgeUpkeep(true);
	EXPECT_FALSE(shape->IsOrderPending());
	EXPECT_EQ((std::vector<Edge> {{fOpen, 0}, {fOpen, 1}, {fOpen, 2}}), Edges(*shape));
}

TEST_F(KShapeInMesh, PointListHoldsEachEndOnce)
{
	K_Shape* shape = NewShape();
	for (int32_t segment = 0; segment < 4; segment++)
		shape->AddEdge(fSquare, segment);
	ASSERT_EQ(4, shape->CountPoints());
	const K_Curve* square = Mesh().Curve(fSquare);
	for (int32_t i = 0; i < 4; i++)
		EXPECT_EQ(square->PointIndex(i), shape->GetPoint(i));
	shape->AddEdge(fOpen, 0);
	EXPECT_EQ(6, shape->CountPoints());
}

TEST_F(KShapeInMesh, ContainsPointThroughTheClosingSegment)
{
	K_Shape* shape = NewShape();
	shape->AddEdge(fSquare, 3);
	const K_Curve* square = Mesh().Curve(fSquare);
	EXPECT_TRUE(shape->ContainsPoint(square->PointIndex(0)));
	EXPECT_TRUE(shape->ContainsPoint(square->PointIndex(3)));
	EXPECT_FALSE(shape->ContainsPoint(square->PointIndex(1)));
	EXPECT_FALSE(shape->ContainsPoint(Mesh().Curve(fOpen)->PointIndex(0)));
	EXPECT_FALSE(shape->ContainsPoint(-1));
	EXPECT_FALSE(shape->ContainsPoint(1000));
}

TEST_F(KShapeInMesh, SelectionAndColourFlagsOfThePoints)
{
	K_Shape* shape = NewShape();
	EXPECT_TRUE(shape->AllPointsSelected());
	shape->AddEdge(fSquare, 0);
	shape->AddEdge(fSquare, 1);
	const K_Curve* square = Mesh().Curve(fSquare);
	for (int32_t i = 0; i < 3; i++)
		square->Point(i)->fSelected = true;
	EXPECT_TRUE(shape->AllPointsSelected());
	square->Point(1)->fSelected = false;
	EXPECT_FALSE(shape->AllPointsSelected());

	EXPECT_FALSE(shape->HasPointColors());
	square->Point(3)->fColored = true;
	EXPECT_FALSE(shape->HasPointColors());
	square->Point(2)->fColored = true;
	EXPECT_TRUE(shape->HasPointColors());
	EXPECT_FALSE(K_Shape(0).AllPointsSelected()) << "no mesh";
}

TEST_F(KShapeInMesh, InsertedPointSplitsItsEdge)
{
	K_Shape* shape = NewShape();
	for (int32_t segment = 0; segment < 4; segment++)
		shape->AddEdge(fOpen, segment);
	K_Curve* curve = Mesh().Curve(fOpen);
	const int32_t id = fBuilder.AddPoint(1.5f, 0.5f);
	curve->InsertPoint(2, id, 0, 0.0f);
	shape->CurvePointInserted(fOpen, 2);
	EXPECT_EQ((std::vector<Edge> {{fOpen, 0}, {fOpen, 1}, {fOpen, 2}, {fOpen, 3}, {fOpen, 4}}),
	    Edges(*shape));
	EXPECT_TRUE(shape->IsSingleCurve());
}

TEST_F(KShapeInMesh, SplitKeepsTheOpenEndFlag)
{
	K_Shape* shape = NewShape();
	shape->AddEdge(fOpen, 0);
	shape->AddEdge(fOpen, 1, K_Shape::kEdgeOpenEnd);
	const int32_t id = fBuilder.AddPoint(1.5f, 0.5f);
	Mesh().Curve(fOpen)->InsertPoint(2, id, 0, 0.0f);
	shape->CurvePointInserted(fOpen, 2);
	ASSERT_EQ(3, shape->CountEdges());
	for (int32_t i = 0; i < 3; i++) {
		int32_t curve = 0;
		int32_t segment = 0;
		shape->GetEdge(i, curve, segment);
		EXPECT_EQ(segment == 0 ? 0 : K_Shape::kEdgeOpenEnd, shape->EdgeFlag(i)) << segment;
	}
}

TEST_F(KShapeInMesh, PointInsertedBeforeTheFirstSplitsTheClosingSegment)
{
	K_Shape* shape = NewShape();
	for (int32_t segment = 0; segment < 4; segment++)
		shape->AddEdge(fSquare, segment);
	const int32_t id = fBuilder.AddPoint(11.0f, -1.0f);
	Mesh().Curve(fSquare)->InsertPoint(0, id, 0, 0.0f);
	shape->CurvePointInserted(fSquare, 0);
	ASSERT_EQ(5, shape->CountEdges());
	for (int32_t segment = 0; segment < 5; segment++)
		EXPECT_TRUE(shape->ContainsEdge(fSquare, segment)) << segment;
	EXPECT_EQ(5, shape->CountPoints());
}

TEST_F(KShapeInMesh, DeletingTheLastPointOfAnOpenCurveDropsItsEdge)
{
	K_Shape* shape = NewShape();
	for (int32_t segment = 0; segment < 5; segment++)
		shape->AddEdge(fOpen, segment);
	Mesh().Curve(fOpen)->RemovePoint(5);
	shape->CurvePointDeleted(fOpen, 5);
	EXPECT_EQ((std::vector<Edge> {{fOpen, 0}, {fOpen, 1}, {fOpen, 2}, {fOpen, 3}}), Edges(*shape));

	Mesh().Curve(fOpen)->RemovePoint(2);
	shape->CurvePointDeleted(fOpen, 2);
	EXPECT_EQ((std::vector<Edge> {{fOpen, 0}, {fOpen, 1}, {fOpen, 2}}), Edges(*shape));
}

// Random inserts and deletes on a curve whose every segment is an edge of the shape: the edges
// must stay exactly the curve's segments.
TEST(KShapeUpkeep, RandomEditsKeepEveryCurveSegment)
{
	const uint32_t seed = std::random_device {}();
	std::printf("seed %u\n", seed);
	std::mt19937 random(seed);
	for (bool closed : {false, true}) {
		MeshBuilder builder;
		std::vector<VD_Vector2> corners;
		for (int i = 0; i < 6; i++)
			corners.emplace_back(float(i), float(i % 2));
		const int32_t c = builder.AddPolygon(corners, closed);
		K_Curve* curve = builder.Mesh().Curve(c);
		K_Shape* shape = builder.Mesh().AddShape(std::make_unique<K_Shape>(0));
		for (int32_t segment = 0; segment < curve->CountSegments(); segment++)
			shape->AddEdge(c, segment);
		for (int step = 0; step < 200; step++) {
			const int32_t count = curve->CountPoints();
			const bool insert = count <= 3 || (count < 12 && random() % 2 == 0);
			if (insert) {
				// An open curve only gains inner points: a new end segment belongs to no shape.
				const int32_t position = closed ? int32_t(random() % (count + 1))
				                                : 1 + int32_t(random() % (count - 1));
				const int32_t id = builder.AddPoint(float(random() % 100), float(random() % 100));
				curve->InsertPoint(position, id, 0, 0.0f);
				shape->CurvePointInserted(c, position);
			} else {
				const int32_t position = int32_t(random() % count);
				curve->RemovePoint(position);
				shape->CurvePointDeleted(c, position);
			}
			ASSERT_EQ(curve->CountSegments(), shape->CountEdges())
			    << "seed " << seed << " step " << step << " closed " << closed;
			for (int32_t segment = 0; segment < curve->CountSegments(); segment++)
				ASSERT_TRUE(shape->ContainsEdge(c, segment))
				    << "seed " << seed << " step " << step << " segment " << segment;
		}
	}
}

TEST_F(KShapeInMesh, InvalidEdgesAndCurveRemoval)
{
	K_Shape* shape = NewShape();
	shape->AddEdge(fSquare, 1);
	shape->AddEdge(fSquare, 9);
	shape->AddEdge(7, 0);
	shape->AddEdge(fOpen, 0);
	shape->RemoveInvalidEdges();
	EXPECT_EQ((std::vector<Edge> {{fSquare, 1}, {fOpen, 0}}), Edges(*shape));
	shape->RemoveEdgesOfCurve(fSquare);
	EXPECT_EQ((std::vector<Edge> {{fOpen, 0}}), Edges(*shape));
	shape->ReplaceEdge(fOpen, 0, fOpen, 3);
	EXPECT_EQ((std::vector<Edge> {{fOpen, 3}}), Edges(*shape));
}

TEST_F(KShapeInMesh, EdgesComeBackFromRememberedPoints)
{
	K_Shape* shape = NewShape();
	shape->AddEdge(fOpen, 1);
	shape->AddEdge(fOpen, 2);
	shape->RememberEdgePoints();
	// The edges now name a segment that will no longer exist after the renumbering below.
	shape->ReplaceEdge(fOpen, 1, fSquare, 0);
	shape->RestoreEdgesFromPoints();
	EXPECT_EQ((std::vector<Edge> {{fOpen, 1}, {fOpen, 2}}), Edges(*shape));
	// The pairs are gone: a second restore changes nothing.
	shape->ReplaceEdge(fOpen, 1, fSquare, 0);
	shape->RestoreEdgesFromPoints();
	EXPECT_TRUE(shape->ContainsEdge(fSquare, 0));
}

TEST_F(KShapeInMesh, CopyHasNoMeshAndWaitsForOrdering)
{
	K_Style document(0);
	K_Shape* shape = NewShape();
	shape->AddEdge(fOpen, 0);
	shape->AddEdge(fOpen, 1);
	shape->fName.Set("body");
	shape->fInheritedStyleName.Set("Skin");
	shape->fInheritedStyle = &document;
	shape->fInheritedStyle2 = &document;
	std::unique_ptr<K_Shape> copy(shape->Clone());
	EXPECT_EQ(nullptr, copy->Mesh());
	EXPECT_EQ(shape->ShapeID(), copy->ShapeID());
	EXPECT_STREQ("body", copy->Name());
	EXPECT_EQ(Edges(*shape), Edges(*copy));
	EXPECT_EQ(&document, copy->fInheritedStyle);
	EXPECT_EQ(nullptr, copy->fInheritedStyle2) << "its name is empty";
	EXPECT_TRUE(copy->IsOrderPending());
	EXPECT_FALSE(copy->IsSingleCurve());
}

// Position-dependent stand-in effect for the style queries.
class GradientLike : public K_ShapeStyle {
public:
	K_ShapeStyle* Clone() const override { return new GradientLike(*this); }
	int32_t StyleType() const override { return 9; }
	bool IsPositionDependent() const override { return true; }
};

TEST(KShapeStyles, CopyStylePropertiesLeavingTheFill)
{
	K_Shape source(0);
	source.fMyStyle.fDefineFillCol = true;
	source.fMyStyle.fFillCol.SetValue(0, VD_ColorVector(1.0f, 0.0f, 0.0f, 1.0f));
	source.fMyStyle.fDefineLineCol = true;
	source.fMyStyle.fLineCol.SetValue(0, VD_ColorVector(0.0f, 0.0f, 1.0f, 1.0f));
	source.fMyStyle.fLineWidth = 0.25f;
	source.fMyStyle.fLineCaps = 0;
	source.fMyStyle.fBrushName.Set("Chalk");
	source.f3DThickness.SetValue(0, 2.0f);
	source.fInheritedStyleName.Set("A");
	K_Style inherited(0);
	source.fInheritedStyle = &inherited;

	K_Shape target(0);
	target.fMyStyle.fFillCol.SetValue(0, VD_ColorVector(0.0f, 1.0f, 0.0f, 1.0f));
	target.fMyStyle.SetFillEffect(std::make_unique<GradientLike>());
	target.CopyStyleProperties(&source, true, false);
	EXPECT_FALSE(target.fMyStyle.fDefineFillCol);
	EXPECT_FLOAT_EQ(1.0f, target.fMyStyle.fFillCol.GetValue(0).g);
	EXPECT_NE(nullptr, target.fMyStyle.FillEffect());
	EXPECT_TRUE(target.fMyStyle.fDefineLineCol);
	EXPECT_FLOAT_EQ(1.0f, target.fMyStyle.fLineCol.GetValue(0).b);
	EXPECT_FLOAT_EQ(0.25f, target.fMyStyle.fLineWidth);
	EXPECT_EQ(0, target.fMyStyle.fLineCaps);
	EXPECT_STREQ("Chalk", target.fMyStyle.fBrushName.Buffer());
	EXPECT_FLOAT_EQ(2.0f, target.f3DThickness.GetValue(0));
	EXPECT_STREQ("A", target.fInheritedStyleName.Buffer());
	EXPECT_EQ(&inherited, target.fInheritedStyle);

	target.CopyStyleProperties(nullptr);
	target.CopyStyleProperties(&target);
	EXPECT_STREQ("A", target.fInheritedStyleName.Buffer());
}

TEST(KShapeStyles, EqualityPlainAndPositionDependence)
{
	K_Shape a(0);
	K_Shape b(0);
	EXPECT_TRUE(a.ArePropertiesEqual(b));
	b.fInheritedStyleName2.Set("B");
	EXPECT_FALSE(a.ArePropertiesEqual(b));
	b.RemoveStyles();
	EXPECT_TRUE(a.ArePropertiesEqual(b));

	EXPECT_FALSE(a.HasPositionDependentStyles());
	K_Style document(0);
	document.SetLineEffect(std::make_unique<GradientLike>());
	a.fInheritedStyle2 = &document;
	EXPECT_TRUE(a.HasPositionDependentStyles());

	b.fMyStyle.SetFillEffect2(std::make_unique<GradientLike>());
	b.fMyStyle.fBrushName.Set("Chalk");
	b.fInheritedStyleName.Set("X");
	b.fMyStyle.fLineWidth = 0.5f;
	EXPECT_TRUE(b.HasPositionDependentStyles());
	b.MakePlain();
	EXPECT_FALSE(b.HasPositionDependentStyles());
	EXPECT_TRUE(b.fMyStyle.fBrushName.IsEmpty());
	EXPECT_TRUE(b.fInheritedStyleName.IsEmpty());
	EXPECT_FLOAT_EQ(0.5f, b.fMyStyle.fLineWidth);
}

class KShapeFiles : public KShapeInMesh {
protected:
	K_Shape* StoredShape()
	{
		K_Shape* shape = NewShape();
		shape->SetName("arm");
		shape->fSelected = true;
		shape->fHidden = true;
		shape->fHasOutline = true;
		shape->fFillAllowed = false;
		shape->fEffectScale.SetValue(4, 2.0f);
		shape->fEffectOffset.SetValue(0, VD_Vector2(0.5f, -0.5f));
		shape->f3DThickness.SetValue(0, 0.5f);
		shape->fMyStyle.fLineWidth = 0.02f;
		shape->fInheritedStyleName.Set("skin-name");
		fInherited.fUUID.Set("uuid-2");
		shape->fInheritedStyle2 = &fInherited;
		shape->fInheritedStyleName2.Set("ignored");
		for (int32_t segment = 0; segment < 4; segment++)
			shape->AddEdge(fSquare, segment);
		return shape;
	}

	void ExpectStored(const K_Shape& read, int32_t curveOffset)
	{
		EXPECT_STREQ("arm", read.Name());
		EXPECT_TRUE(read.fSelected);
		EXPECT_TRUE(read.fHasOutline);
		EXPECT_FALSE(read.fFillAllowed);
		EXPECT_EQ(2, read.fEffectScale.CountKeys());
		EXPECT_FLOAT_EQ(2.0f, read.fEffectScale.GetValue(4));
		EXPECT_FLOAT_EQ(-0.5f, read.fEffectOffset.GetValue(0).y);
		EXPECT_FLOAT_EQ(0.5f, read.f3DThickness.GetValue(0));
		EXPECT_FLOAT_EQ(0.02f, read.fMyStyle.fLineWidth);
		EXPECT_FALSE(read.fMyStyle.fDefineLineWidth);
		EXPECT_STREQ("skin-name", read.fInheritedStyleName.Buffer());
		EXPECT_STREQ("uuid-2", read.fInheritedStyleName2.Buffer());
		EXPECT_EQ(nullptr, read.fInheritedStyle2);
		std::vector<Edge> expected;
		for (int32_t segment = 0; segment < 4; segment++)
			expected.emplace_back(fSquare + curveOffset, segment);
		EXPECT_EQ(expected, Edges(read));
	}

	K_Style fInherited;
};

TEST_F(KShapeFiles, JsonRoundTripAndCurveOffset)
{
	K_Shape* shape = StoredShape();
	const std::string text
	    = JsonText([&](VD_JSONDocWriter& w) { shape->WriteJSON(w, K_EffectContext()); });
	EXPECT_EQ(0u, text.find("{\"type\":\"Shape\",\"name\":\"arm\",\"id\":")) << text;
	EXPECT_NE(std::string::npos,
	    text.find("\"edges\":{\"curve\":[1,1,1,1],\"segment\":[0,1,2,3],\"flag\":[0,0,0,0]}"));
	EXPECT_NE(std::string::npos, text.find("\"inherited_style2_uuid\":\"uuid-2\""));
	EXPECT_NE(std::string::npos, text.find("\"inherited_style_name\":\"skin-name\""));

	for (int32_t offset : {0, 3}) {
		VD_JSONDocReader reader;
		JsonRoundTrip([&](VD_JSONDocWriter& w) { shape->WriteJSON(w, K_EffectContext()); }, reader);
		K_Shape read(0);
		EXPECT_TRUE(read.ReadJSON(reader, offset, K_EffectContext()));
		EXPECT_TRUE(read.fHidden);
		EXPECT_EQ(shape->ShapeID(), read.ShapeID());
		ExpectStored(read, offset);
	}
}

TEST_F(KShapeFiles, DocumentFilesLeaveTheHiddenFlagOut)
{
	K_Shape* shape = StoredShape();
	const char* project = "/tmp/doc.kovoproj";
	VD_JSONDocReader reader;
	JsonRoundTrip(
	    [&](VD_JSONDocWriter& w) { shape->WriteJSON(w, K_EffectContext()); }, reader, project);
	K_Shape read(0);
	read.fHidden = true;
	EXPECT_TRUE(read.ReadJSON(reader, 0, K_EffectContext()));
	EXPECT_FALSE(read.fHidden);
}

TEST_F(KShapeFiles, EdgesTouchingCurveEndsAreFlaggedWhenRead)
{
	K_Shape* shape = NewShape();
	for (int32_t segment = 0; segment < 5; segment++)
		shape->AddEdge(fOpen, segment);
	VD_JSONDocReader reader;
	JsonRoundTrip([&](VD_JSONDocWriter& w) { shape->WriteJSON(w, K_EffectContext()); }, reader);
	Mesh().Curve(fOpen)->Point(5)->fCurveEnd = true;
	auto read = std::make_unique<K_Shape>(0);
	read->SetMesh(&Mesh());
	EXPECT_TRUE(read->ReadJSON(reader, 0, K_EffectContext()));
	for (int32_t i = 0; i < 5; i++) {
		int32_t curve = 0;
		int32_t segment = 0;
		read->GetEdge(i, curve, segment);
		EXPECT_EQ(segment == 4 ? K_Shape::kEdgeOpenEnd : 0, read->EdgeFlag(i)) << segment;
	}
}

TEST_F(KShapeFiles, MissingStyleIsARequiredMember)
{
	VD_JSONDocReader reader;
	const char* text = "{\"type\":\"Shape\",\"name\":\"x\",\"edges\":{\"curve\":[0]}}";
	ASSERT_TRUE(reader.Parse(text, std::strlen(text)));
	K_Shape read(0);
	EXPECT_THROW(read.ReadJSON(reader, 0, K_EffectContext()), VD_JSONReader::MissingParameter);
}

TEST_F(KShapeFiles, StyleWithUnknownEffectFailsTheRead)
{
	// An effect the reader cannot make would vanish and be lost at the next save: the read
	// fails instead, with a reason the document read reports.
	VD_JSONDocReader reader;
	const char* text = "{\"type\":\"Shape\",\"name\":\"x\",\"has_fill\":false,"
	                   "\"edges\":{\"curve\":[0,0],\"segment\":[1]},"
	                   "\"style\":{\"name\":\"s\",\"line_width\":0.25,"
	                   "\"fill_style_id\":14,\"fill_style\":{}},"
	                   "\"inherited_style_name\":\"n\"}";
	ASSERT_TRUE(reader.Parse(text, std::strlen(text)));
	K_Shape read(0);
	EXPECT_THROW(read.ReadJSON(reader, 0, K_EffectContext()), VD_DocumentReader::InvalidDocument);
}

TEST(KShapeJson, MembersOfTheWrongKindAreTypeErrors)
{
	for (const char* text : {
	         "{\"name\":5,\"style\":{}}",
	         "{\"edges\":{\"curve\":[true]},\"style\":{}}",
	         "{\"edges\":[1,2],\"style\":{}}",
	         "{\"edges\":{\"curve\":[0],\"segment\":[1.5]},\"style\":{}}",
	         "{\"effect_scale\":1.0,\"style\":{}}",
	         "{\"style\":3}",
	         "{\"selected\":1,\"style\":{}}",
	     }) {
		VD_JSONDocReader reader;
		ASSERT_TRUE(reader.Parse(text, std::strlen(text))) << text;
		K_Shape read(0);
		EXPECT_THROW(read.ReadJSON(reader, 0, K_EffectContext()), VD_JSONReader::TypeMismatch)
		    << text;
	}
}

TEST_F(KShapeFiles, LegacyRoundTripAtEveryWrittenVersion)
{
	for (int32_t version : {56, 46, 37}) {
		K_Shape* shape = StoredShape();
		fInherited.fName.Set("Skin2");
		LegacyText text(version);
		shape->WriteLegacy(text.Writer(), K_EffectContext());
		K_Shape read(0);
		ASSERT_TRUE(read.ReadLegacy(text.Reader(), 2, K_EffectContext())) << text.Text();
		EXPECT_TRUE(read.fHidden);
		EXPECT_EQ(version >= 52 ? shape->ShapeID() : -1, read.ShapeID());
		EXPECT_STREQ(version >= 47 ? "uuid-2" : "Skin2", read.fInheritedStyleName2.Buffer());
		fInherited.fName.Set("");
		if (version >= 47) {
			ExpectStored(read, 2);
		} else {
			EXPECT_EQ(4, read.CountEdges());
			EXPECT_FLOAT_EQ(2.0f, read.fEffectScale.GetValue(4));
		}
	}
}

TEST_F(KShapeFiles, LegacyFailsAtTheFirstBadToken)
{
	K_Shape* shape = StoredShape();
	LegacyText text(56);
	shape->WriteLegacy(text.Writer(), K_EffectContext());
	const std::string full = text.Text();
	for (size_t cut : {size_t(3), full.find("true"), full.size() / 2, full.size() - 4}) {
		const std::string part = full.substr(0, cut);
		K_Shape read(0);
		EXPECT_FALSE(read.ReadLegacy(text.Reader(&part), 0, K_EffectContext())) << cut;
	}
}

TEST(KShapeLegacy, OldVersionsFillInEffectPlacementAndThickness)
{
	// Version 17: four plain numbers for the effect placement, no thickness, no edge flags.
	LegacyText text(17);
	VD_MemStream& out = text.Writer();
	out.WriteText("\"old\" true false true true\n1.5 0.25 2 3\n2\n\t0 1\n\t0 0\n");
	WriteOldStyleBlock(out, 17);
	out.WriteText("\"\"\n\"\"\n\n");
	K_Shape read(0);
	ASSERT_TRUE(read.ReadLegacy(text.Reader(), 0, K_EffectContext())) << text.Text();
	EXPECT_FALSE(read.fHidden) << "not stored before version 19";
	EXPECT_FALSE(read.fHasFill);
	EXPECT_TRUE(read.fHasOutline);
	EXPECT_TRUE(read.fFillAllowed);
	EXPECT_FLOAT_EQ(1.5f, read.fEffectScale.GetValue(0));
	EXPECT_FLOAT_EQ(0.25f, read.fEffectRotation.GetValue(0));
	EXPECT_FLOAT_EQ(3.0f, read.fEffectOffset.GetValue(0).y);
	EXPECT_FLOAT_EQ(0.125f, read.f3DThickness.GetValue(0));
	EXPECT_EQ(1, read.f3DThickness.CountKeys());
	EXPECT_EQ((std::vector<Edge> {{0, 1}, {0, 0}}), Edges(read));
	EXPECT_EQ(0, read.EdgeFlag(0));

	LegacyText older(11);
	VD_MemStream& out11 = older.Writer();
	out11.WriteText("\"older\" false true false\n0\n");
	WriteOldStyleBlock(out11, 11);
	out11.WriteText("\"\"\n\"\"\n");
	K_Shape read11(0);
	ASSERT_TRUE(read11.ReadLegacy(older.Reader(), 0, K_EffectContext())) << older.Text();
	EXPECT_TRUE(read11.fFillAllowed);
	EXPECT_TRUE(read11.fHasFill);
	EXPECT_FLOAT_EQ(1.0f, read11.fEffectScale.GetValue(0));
}

} // namespace
