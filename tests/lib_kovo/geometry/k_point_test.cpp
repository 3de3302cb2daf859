#include "lib_kovo/geometry/k_point.h"

#include <gtest/gtest.h>

#include <string>

#include "lib_kovo/geometry_test_util.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"

namespace {

TEST(KPoint, NewPointKeysEveryChannelAtItsFrame)
{
	for (int32_t frame : {0, 12}) {
		K_Point point(frame);
		EXPECT_EQ(1, point.fAnimPos.CountKeys());
		EXPECT_EQ(1, point.fWidth.CountKeys());
		EXPECT_EQ(1, point.fColor.CountKeys());
		EXPECT_EQ(1, point.fColorStrength.CountKeys());
		EXPECT_EQ(frame, point.fAnimPos.GetKeyWhen(0));
		EXPECT_EQ(frame, point.fWidth.GetKeyWhen(0));
		EXPECT_EQ(frame, point.fColor.GetKeyWhen(0));
		EXPECT_EQ(frame, point.fColorStrength.GetKeyWhen(0));
		EXPECT_FLOAT_EQ(1.0f, point.fWidth.GetValue(frame));
		EXPECT_FLOAT_EQ(1.0f, point.fColorStrength.GetValue(frame));
		EXPECT_EQ(-2, point.fParent);
		EXPECT_FALSE(point.fSelected || point.fHidden || point.fColored || point.fCurveEnd);
	}
}

TEST(KPoint, CopyKeepsStateButNotMeshOrPreviousSelection)
{
	K_Mesh mesh;
	K_Point point(0);
	point.SetMesh(&mesh);
	point.fSelected = true;
	point.fPrevSelected = true;
	point.fHidden = true;
	point.fPos = VD_Vector2(3.0f, 4.0f);
	point.fTempPos = VD_Vector2(9.0f, 9.0f);
	point.fParent = 5;
	point.AddCurveID(2, 1);

	std::unique_ptr<K_Point> copy(point.Clone());
	EXPECT_TRUE(copy->fSelected);
	EXPECT_FALSE(copy->fPrevSelected);
	EXPECT_TRUE(copy->fHidden);
	EXPECT_EQ(nullptr, copy->Mesh());
	EXPECT_FLOAT_EQ(3.0f, copy->fTempPos.x);
	EXPECT_FLOAT_EQ(4.0f, copy->fTempPos.y);
	EXPECT_EQ(5, copy->fParent);
	ASSERT_EQ(1, copy->CountCurves());
	EXPECT_EQ(2, copy->CurveIDAt(0));
	EXPECT_EQ(1, copy->CurvePositionAt(0));
}

TEST(KPoint, SetPosUpdatesCurrentPositionOnlyAtTheCurrentFrame)
{
	K_Point point(0);
	point.SetPos(VD_Vector2(1.0f, 2.0f), 0);
	EXPECT_FLOAT_EQ(1.0f, point.fPos.x);
	point.SetPos(VD_Vector2(5.0f, 6.0f), 10);
	EXPECT_FLOAT_EQ(1.0f, point.fPos.x);
	EXPECT_FLOAT_EQ(5.0f, point.fAnimPos.GetValue(10).x);
	EXPECT_EQ(2, point.fAnimPos.CountKeys());
}

class KPointOnCurves : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Three curves meet at the shared point; a fourth is closed.
		for (int i = 0; i < 8; i++)
			fOpen.push_back(fBuilder.AddPoint(float(i), 0.0f));
		fOpenCurve = fBuilder.AddCurve(fOpen, false);
		fShared = fBuilder.AddPoint(0.0f, 5.0f);
		const int32_t a = fBuilder.AddPoint(1.0f, 5.0f);
		const int32_t b = fBuilder.AddPoint(2.0f, 5.0f);
		const int32_t c = fBuilder.AddPoint(3.0f, 5.0f);
		fBuilder.AddCurve({fShared, a}, false);
		fBuilder.AddCurve({b, fShared}, false);
		fBuilder.AddCurve({c, fShared, a}, false);
		const int32_t d = fBuilder.AddPoint(0.0f, 9.0f);
		const int32_t e = fBuilder.AddPoint(1.0f, 9.0f);
		fClosedPoint = fBuilder.AddPoint(1.0f, 10.0f);
		fBuilder.AddCurve({d, e, fClosedPoint}, true);
	}

	K_Point* P(int32_t index) { return fBuilder.Mesh().Point(index); }

	MeshBuilder fBuilder;
	std::vector<int32_t> fOpen;
	int32_t fOpenCurve = -1;
	int32_t fShared = -1;
	int32_t fClosedPoint = -1;
};

TEST_F(KPointOnCurves, CurveIndicesWrapBothWays)
{
	K_Point* shared = P(fShared);
	ASSERT_EQ(3, shared->CountCurves());
	K_Mesh& mesh = fBuilder.Mesh();
	int32_t position = -9;
	EXPECT_EQ(mesh.Curve(shared->CurveIDAt(2)), shared->Curve(-1, position));
	EXPECT_EQ(shared->CurvePositionAt(2), position);
	EXPECT_EQ(mesh.Curve(shared->CurveIDAt(1)), shared->Curve(4, position));
	EXPECT_EQ(mesh.Curve(shared->CurveIDAt(0)), shared->Curve(-3, position));
	EXPECT_EQ(mesh.Curve(shared->CurveIDAt(0)), shared->Curve(3, position));
}

TEST_F(KPointOnCurves, PointOnNoCurveReportsAndGivesNull)
{
	K_Point lone(0);
	ConsoleCapture console;
	int32_t position = 0;
	EXPECT_EQ(nullptr, lone.Curve(0, position));
	EXPECT_EQ(nullptr, lone.Curve(-1, position));
	EXPECT_TRUE(console.Saw("K_Point:Curve - out of range"));
}

TEST_F(KPointOnCurves, DeleteCurveOutOfRangeChangesNothing)
{
	K_Point* shared = P(fShared);
	ConsoleCapture console;
	shared->DeleteCurve(3);
	shared->DeleteCurve(-1);
	EXPECT_EQ(3, shared->CountCurves());
	EXPECT_TRUE(console.Saw("K_Point:DeleteCurve - out of range"));
	const int32_t last = shared->CurveIDAt(2);
	shared->DeleteCurve(1);
	ASSERT_EQ(2, shared->CountCurves());
	EXPECT_EQ(last, shared->CurveIDAt(1));
}

TEST_F(KPointOnCurves, EndpointEdges)
{
	int32_t curve = 0;
	int32_t edge = 0;
	P(fOpen[7])->GetEndpointEdge(curve, edge);
	EXPECT_EQ(fOpenCurve, curve);
	EXPECT_EQ(6, edge);
	P(fOpen[0])->GetEndpointEdge(curve, edge);
	EXPECT_EQ(fOpenCurve, curve);
	EXPECT_EQ(0, edge);
	EXPECT_TRUE(P(fOpen[0])->IsEndpoint());
	EXPECT_FALSE(P(fOpen[3])->IsEndpoint());

	for (int32_t id : {fOpen[3], fClosedPoint, fShared}) {
		P(id)->GetEndpointEdge(curve, edge);
		EXPECT_EQ(-1, curve) << id;
		EXPECT_EQ(-1, edge) << id;
	}
}

TEST_F(KPointOnCurves, IsPointOnCurve)
{
	K_Point* point = P(fOpen[2]);
	EXPECT_TRUE(point->IsPointOnCurve(fOpenCurve));
	EXPECT_TRUE(point->IsPointOnCurve(fOpenCurve, 2));
	EXPECT_FALSE(point->IsPointOnCurve(fOpenCurve, 3));
	EXPECT_FALSE(point->IsPointOnCurve(fOpenCurve + 1));
}

TEST_F(KPointOnCurves, FlipControlHandlesNegatesOffsetKeys)
{
	K_Curve* curve = fBuilder.Mesh().Curve(fOpenCurve);
	const int32_t position = 3;
	curve->Offset(position, true)->SetValue(10, 0.2f);
	curve->Offset(position, false)->SetValue(10, -0.1f);
	P(fOpen[position])->FlipControlHandles(10);
	EXPECT_NEAR(-0.2f, curve->Offset(position, true)->GetValue(10), 1e-6f);
	EXPECT_NEAR(0.1f, curve->Offset(position, false)->GetValue(10), 1e-6f);
	EXPECT_TRUE(curve->Offset(position, true)->HasKey(10));
}

TEST_F(KPointOnCurves, SetCurvatureKeysEveryCurveThroughThePoint)
{
	K_Point* shared = P(fShared);
	shared->SetCurvature(0.7f, 5);
	for (int32_t i = 0; i < shared->CountCurves(); i++) {
		int32_t position = 0;
		K_Curve* curve = shared->Curve(i, position);
		ASSERT_NE(nullptr, curve);
		EXPECT_NEAR(0.7f, curve->Curvature(position)->GetValue(5), 1e-6f);
		EXPECT_TRUE(curve->Weight(position, true)->HasKey(5));
		EXPECT_TRUE(curve->Offset(position, false)->HasKey(5));
	}
}

TEST_F(KPointOnCurves, NegateHandleOffsetsTouchesOnlyCurrentValues)
{
	K_Curve* curve = fBuilder.Mesh().Curve(fOpenCurve);
	AnimVal* offset = curve->Offset(2, false);
	offset->SetValue(0, 0.3f);
	offset->SetCurFrame(0, false);
	P(fOpen[2])->NegateHandleOffsets();
	EXPECT_NEAR(-0.3f, offset->CurValue(), 1e-6f);
	EXPECT_NEAR(0.3f, offset->GetValue(0), 1e-6f);
}

TEST_F(KPointOnCurves, DeselectKeysClearsPositionWidthAndCurvatureKeys)
{
	K_Point* point = P(fOpen[4]);
	point->fAnimPos.SetValue(6, VD_Vector2(1.0f, 1.0f));
	point->fWidth.SetValue(6, 2.0f);
	int32_t position = 0;
	K_Curve* curve = point->Curve(0, position);
	curve->Curvature(position)->SetValue(6, 0.5f);
	for (AnimChannel* channel : std::initializer_list<AnimChannel*> {
	         &point->fAnimPos, &point->fWidth, curve->Curvature(position)}) {
		channel->SetKeySelectedByID(0, true);
		channel->SetKeySelectedByID(1, true);
	}
	point->DeselectKeys();
	for (const AnimChannel* channel : std::initializer_list<const AnimChannel*> {
	         &point->fAnimPos, &point->fWidth, curve->Curvature(position)}) {
		EXPECT_FALSE(channel->IsKeySelectedByID(0));
		EXPECT_FALSE(channel->IsKeySelectedByID(1));
	}
}

K_Point MakeStoredPoint()
{
	K_Point point(0);
	point.SetPos(VD_Vector2(1.5f, -2.0f), 0);
	point.fAnimPos.SetValue(8, VD_Vector2(4.0f, 4.0f));
	point.fWidth.SetValue(0, 2.5f);
	point.fParent = 3;
	point.fSelected = true;
	point.fHidden = true;
	point.fColored = true;
	point.fColor.SetValue(0, VD_ColorVector(1.0f, 0.0f, 0.0f, 1.0f));
	point.fColorStrength.SetValue(0, 0.5f);
	point.AddCurveID(0, 4);
	point.AddCurveID(2, 0);
	return point;
}

void ExpectSameStoredPoint(const K_Point& expected, const K_Point& read, int32_t curveOffset)
{
	EXPECT_FLOAT_EQ(1.5f, read.fPos.x);
	EXPECT_FLOAT_EQ(-2.0f, read.fPos.y);
	EXPECT_EQ(2, read.fAnimPos.CountKeys());
	EXPECT_FLOAT_EQ(4.0f, read.fAnimPos.GetValue(8).x);
	EXPECT_FLOAT_EQ(2.5f, read.fWidth.GetValue(0));
	EXPECT_EQ(3, read.fParent);
	EXPECT_TRUE(read.fSelected);
	EXPECT_TRUE(read.fColored);
	EXPECT_FLOAT_EQ(0.0f, read.fColor.GetValue(0).g);
	EXPECT_FLOAT_EQ(0.5f, read.fColorStrength.GetValue(0));
	ASSERT_EQ(expected.CountCurves(), read.CountCurves());
	for (int32_t i = 0; i < read.CountCurves(); i++) {
		EXPECT_EQ(expected.CurveIDAt(i) + curveOffset, read.CurveIDAt(i));
		EXPECT_EQ(expected.CurvePositionAt(i), read.CurvePositionAt(i));
	}
}

TEST(KPointJson, InMemoryCopyKeepsHiddenFlagAndCurveOffsetApplies)
{
	const K_Point point = MakeStoredPoint();
	const std::string text = JsonText([&](VD_JSONDocWriter& w) { point.WriteJSON(w); });
	EXPECT_NE(std::string::npos, text.find("\"hidden\":true"));
	EXPECT_EQ(0u, text.find("{\"type\":\"Point\",\"position\":"));

	VD_JSONDocReader reader;
	JsonRoundTrip([&](VD_JSONDocWriter& w) { point.WriteJSON(w); }, reader);
	K_Point read(0);
	EXPECT_TRUE(read.ReadJSON(reader, 5));
	EXPECT_TRUE(read.fHidden);
	ExpectSameStoredPoint(point, read, 5);
}

TEST(KPointJson, DocumentFileLeavesHiddenFlagOut)
{
	const K_Point point = MakeStoredPoint();
	const char* project = "/tmp/doc.kovoproj";
	const std::string text = JsonText([&](VD_JSONDocWriter& w) { point.WriteJSON(w); }, project);
	EXPECT_EQ(std::string::npos, text.find("hidden"));

	VD_JSONDocReader reader;
	JsonRoundTrip([&](VD_JSONDocWriter& w) { point.WriteJSON(w); }, reader, project);
	K_Point read(0);
	EXPECT_TRUE(read.ReadJSON(reader, 0));
	EXPECT_FALSE(read.fHidden);
	ExpectSameStoredPoint(point, read, 0);
}

TEST(KPointJson, MissingMembersLeaveFieldsAlone)
{
	VD_JSONDocReader reader;
	const char* text = "{\"type\":\"Point\",\"parent\":7}";
	ASSERT_TRUE(reader.Parse(text, std::strlen(text)));
	K_Point read(0);
	read.fSelected = true;
	read.AddCurveID(1, 1);
	EXPECT_TRUE(read.ReadJSON(reader, 0));
	EXPECT_EQ(7, read.fParent);
	EXPECT_TRUE(read.fSelected);
	EXPECT_EQ(1, read.CountCurves());
}

TEST(KPointJson, MembersOfTheWrongKindAreTypeErrors)
{
	for (const char* text : {
	         "{\"curves\":[5]}",
	         "{\"curves\":[{\"curve\":\"0\"}]}",
	         "{\"curves\":{}}",
	         "{\"position\":[1,2]}",
	         "{\"parent\":1.5}",
	     }) {
		VD_JSONDocReader reader;
		ASSERT_TRUE(reader.Parse(text, std::strlen(text))) << text;
		K_Point read(0);
		EXPECT_THROW((void)read.ReadJSON(reader, 0), VD_JSONReader::TypeMismatch) << text;
	}
}

TEST(KPointLegacy, MemoryCopyRoundTripsAtEveryWrittenVersion)
{
	for (int32_t version : {56, 46, 37}) {
		const K_Point point = MakeStoredPoint();
		LegacyText text(version);
		point.WriteLegacy(text.Writer());
		K_Point read(0);
		ASSERT_TRUE(read.ReadLegacy(text.Reader(), 2)) << version << "\n" << text.Text();
		EXPECT_TRUE(read.fHidden);
		EXPECT_EQ(version >= 47, read.fColored) << version;
		EXPECT_EQ(3, read.fParent);
		ASSERT_EQ(2, read.CountCurves());
		EXPECT_EQ(2, read.CurveIDAt(0));
		EXPECT_EQ(4, read.CurvePositionAt(0));
		EXPECT_EQ(4, read.CurveIDAt(1));
	}
}

TEST(KPointLegacy, FileStreamLeavesHiddenLineOut)
{
	ScratchDir dir;
	const std::string path = dir.File("point.txt");
	const K_Point point = MakeStoredPoint();
	{
		VD_FileStream out;
		ASSERT_EQ(0, out.Open(path.c_str(), "w"));
		out.SetVersion(56);
		point.WriteLegacy(out);
		ASSERT_TRUE(out.Close());
	}
	LegacyText memory(56);
	point.WriteLegacy(memory.Writer());

	VD_FileStream in;
	ASSERT_EQ(0, in.Open(path.c_str(), true));
	in.SetVersion(56);
	K_Point read(0);
	ASSERT_TRUE(read.ReadLegacy(in, 0));
	EXPECT_FALSE(read.fHidden);
	ExpectSameStoredPoint(point, read, 0);
	EXPECT_LT(in.Size(), static_cast<int32_t>(memory.Text().size()));
}

TEST(KPointLegacy, Version12StoresWidthAsPlainNumber)
{
	LegacyText source(12);
	K_Point point(0);
	point.fAnimPos.WriteLegacy(source.Writer(), true, false);
	const std::string text = source.Text() + "0.75\n-1\nfalse\nfalse\n1\n\t3 2 \n";
	K_Point read(0);
	ASSERT_TRUE(read.ReadLegacy(source.Reader(&text), 0)) << text;
	EXPECT_EQ(1, read.fWidth.CountKeys());
	EXPECT_EQ(0, read.fWidth.GetKeyWhen(0));
	EXPECT_FLOAT_EQ(0.75f, read.fWidth.GetValue(0));
	EXPECT_EQ(-1, read.fParent);
	ASSERT_EQ(1, read.CountCurves());
	EXPECT_EQ(3, read.CurveIDAt(0));
}

TEST(KPointLegacy, TruncatedTextFails)
{
	const K_Point point = MakeStoredPoint();
	LegacyText text(56);
	point.WriteLegacy(text.Writer());
	const std::string full = text.Text();
	// Cut inside the curve list and inside the flags.
	for (size_t cut : {full.size() - 4, full.rfind("true")}) {
		const std::string part = full.substr(0, cut);
		K_Point read(0);
		EXPECT_FALSE(read.ReadLegacy(text.Reader(&part), 0)) << part;
	}
}

} // namespace
